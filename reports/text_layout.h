#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

class QPainter;
class QRect;

// A cell text broken into lines once, with 1/96-inch metrics, so that screen and paper
// show the same lines with the same glyph positions.
struct CellTextLine
{
    QList<QGlyphRun> runs; // positioned relative to the line's top-left corner
    qreal width = 0;
    int top = 0;
};

struct CellText
{
    QList<CellTextLine> lines;
    int height = 0;
};

// The height of one text line of the font: ascent, descent and external leading.
int textLineHeight(const QFont &font);

// Breaks text at CR LF (also lone CR or LF) and wraps each paragraph to width, at word
// boundaries where possible and anywhere otherwise. A trailing line break adds an empty line.
CellText layoutCellText(const QString &text, const QFont &font, int width);

// horzAlign: 0 left, 1 centre, 2 right, within rect's width.
void drawCellText(QPainter &painter, const CellText &text, const QRect &rect, int horzAlign);
