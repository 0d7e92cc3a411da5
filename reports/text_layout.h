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
    QList<QGlyphRun> runs; // relative to the line's top-left corner, in units of CellText::glyphScale
    qreal width = 0;
    qreal baseline = 0; // below the line's top
    int top = 0;
};

// Underline or strike-out: where it runs below the baseline (negative: above) and how thick.
struct TextDecoration
{
    qreal offset = 0;
    qreal thickness = 1;
};

struct CellText
{
    QList<CellTextLine> lines;
    int height = 0;
    // Very large fonts are laid out smaller; their glyph runs are drawn scaled by this.
    qreal glyphScale = 1;
    // Drawn by drawCellText itself: left to the glyph runs, they vanish at some resolutions.
    QList<TextDecoration> decorations;
};

// The height of one text line of the font: ascent, descent and external leading.
int textLineHeight(const QFont &font);

// Measuring needs only the height; painting needs the lines and their glyphs.
enum class TextLines { Measure, Paint };

// Breaks text at CR LF (also lone CR or LF) and wraps each paragraph to width, at word
// boundaries where possible and anywhere otherwise. A trailing line break adds an empty line.
// With TextLines::Measure only the height is set; the lines are broken the same way.
CellText layoutCellText(const QString &text, const QFont &font, int width, TextLines what = TextLines::Paint);

// horzAlign: 0 left, 1 centre, 2 right, within rect's width. Decorations take the pen's colour.
void drawCellText(QPainter &painter, const CellText &text, const QRect &rect, int horzAlign);
