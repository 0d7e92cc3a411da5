#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// A cell can show its text as a machine-readable symbol instead of letters.
//
// The template format has no field for it, so the choice rides behind the cell's text: the
// stored text ends at its first NUL for every reader, and a NUL followed by a tag names the
// symbol. Readers that do not know the tag print the filled text as letters, which is what a
// clerk would type in anyway.
enum class CellSymbol {
    Text,
    Code128,
    QrCode,
};

// The symbol a stored text's bytes after its first NUL name; Text for anything else.
CellSymbol symbolOfTrailer(QByteArrayView afterNul);
// The bytes, NUL included, that a text of this symbol ends with; empty for Text.
QByteArray symbolTrailer(CellSymbol symbol);

// The captions the report editor offers, in the enum's order.
QStringList symbolCaptions();

// Draws data as the symbol, as large as rect allows with every module a whole number of the
// device's pixels, so that bars stay sharp at any printer resolution. False, drawing nothing,
// when the data cannot be encoded (Code 128 takes Latin-1 only) or the rect is too small.
bool drawSymbol(QPainter &painter, const QRectF &rect, CellSymbol symbol, const QString &data, const QColor &colour,
                int horzAlign);
