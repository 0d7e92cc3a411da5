#pragma once

#include "cell_font.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The .ept template file as plain records, one field per stored field.
namespace ept {

constexpr quint16 Signature = 0xAA55;
constexpr int HeaderSize = 60; // up to and including the line count
constexpr int LineRecordSize = 36;
constexpr int CellRecordFixedSize = 176;
constexpr int MaxTextBytes = 1000;
constexpr int MaxLines = 10000;
constexpr int MaxCellsPerLine = 10000;
// Sizes above this are refused: they cannot be meant and would overflow the layout sums.
constexpr int MaxSize = 32767;
constexpr int MaxFontHeight = 1000;

using Edges = std::array<qint32, 4>; // left, top, right, bottom

struct CellRef
{
    qint32 line = -1;
    qint32 cell = -1;
    bool isNone() const { return line < 0 || cell < 0; }
    bool operator==(const CellRef &) const = default;
};

struct Cell
{
    qint32 textMargin = 5;
    qint32 index = -1;
    qint32 left = 0;
    qint32 width = 0;
    Edges cellRect{};
    Edges textRect{};
    qint32 minHeight = 0;
    qint32 requiredHeight = 0;
    qint32 blockHeight = 0;
    bool leftLine = true;
    qint32 leftLineWidth = 1;
    bool topLine = true;
    qint32 topLineWidth = 1;
    bool rightLine = true;
    qint32 rightLineWidth = 1;
    bool bottomLine = true;
    qint32 bottomLineWidth = 1;
    qint32 diagonals = 0;
    ColorRef foreColor = 0x000000;
    ColorRef backColor = 0xFFFFFF;
    qint32 horzAlign = 0;
    qint32 vertAlign = 1;
    // The stored GBK bytes, at most MaxTextBytes; the text ends at the first NUL, if any.
    QByteArray text;
    LogFont font;
    CellRef owner;
    QList<CellRef> merged;
    bool operator==(const Cell &) const = default;
};

struct Line
{
    qint32 index = 0;
    qint32 contentHeight = 0;
    qint32 userHeight = 0;
    qint32 top = 0;
    Edges lineRect{};
    qint32 reserved = 0; // the record's last four bytes, which no field claims
    QList<Cell> cells;
    bool operator==(const Line &) const = default;
};

struct File
{
    quint8 orientation = 0; // 0 portrait, 1 landscape
    qint32 zoom = 100;
    qint32 pageWidth = 0;
    qint32 pageHeight = 0;
    Edges marginsPx{}; // left, top, right, bottom
    Edges marginsMm{};
    bool headerOnNewPage = true;
    qint32 maxDataLines = 57;
    qint32 tablesPerPage = 1;
    QList<Line> lines;
    bool operator==(const File &) const = default;
};

// Why a file was refused: the field and the offset of its first byte, so that the
// author of a template can find and mend it.
struct ParseError
{
    qsizetype offset = 0;
    QString field;   // e.g. "line 2, cell 0, Width"
    QString problem; // e.g. "40000 is above 32767"
    QString toString() const;
};

// Refuses (nullopt, with the reason in error) anything that is not a complete, consistent
// template: wrong signature, truncation, impossible counts or sizes, texts over MaxTextBytes,
// references outside the report and blocks whose two sides disagree.
std::optional<File> parse(QByteArrayView data, ParseError *error = nullptr);

// Texts longer than MaxTextBytes are written cut to that length.
QByteArray serialize(const File &file);

// Where the record of a line starts in serialize(file).
qsizetype lineRecordOffset(const File &file, qsizetype line);

} // namespace ept
