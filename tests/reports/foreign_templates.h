#pragma once

// Template files written byte by byte from the format description, with what another program
// would have stored: its own measured heights, stale rectangles, unclaimed bytes. The engine's
// reader and writer play no part here, so these files check them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <array>
#include <vector>

namespace foreign {

struct Cell
{
    qint32 width = 100;
    QByteArray text; // raw bytes as stored
    qint32 requiredHeight = 4;
    qint32 blockHeight = 0;
    qint32 minHeight = 0;
    qint32 textMargin = 5;
    std::array<quint8, 4> borders{1, 1, 1, 1};
    std::array<qint32, 4> borderWidths{1, 1, 1, 1};
    qint32 diagonals = 0;
    quint32 foreColor = 0x000000;
    quint32 backColor = 0xFFFFFF;
    qint32 horzAlign = 0;
    qint32 vertAlign = 1;
    qint32 lfHeight = -16;
    qint32 lfWeight = 400;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 134;
    std::array<quint8, 4> lfRest{3, 2, 1, 2}; // out and clip precision, quality, pitch and family
    QByteArray face = "\xCB\xCE\xCC\xE5"; // 宋体
    QPair<qint32, qint32> owner{-1, -1};
    QList<QPair<qint32, qint32>> merged;
    // What the other program's layout left in the recomputed fields.
    qint32 staleIndex = 7;
    qint32 staleLeft = 3;
    std::array<qint32, 8> staleRects{1, 2, 3, 4, 5, 6, 7, 8};
};

struct Line
{
    qint32 userHeight = 22;
    qint32 reserved = 0;
    QList<Cell> cells;
    // Recomputed fields as the other program left them.
    qint32 staleIndex = 9;
    qint32 staleContentHeight = 19;
    qint32 staleTop = 300;
    std::array<qint32, 4> staleRect{10, 20, 30, 40};
};

struct File
{
    quint8 orientation = 0;
    qint32 zoom = 100;
    qint32 pageWidth = 794;
    qint32 pageHeight = 1123;
    std::array<qint32, 4> marginsPx{77, 77, 77, 77};
    std::array<qint32, 4> marginsMm{20, 20, 20, 20};
    quint8 headerOnNewPage = 1;
    qint32 maxDataLines = 57;
    qint32 tablesPerPage = 1;
    QList<Line> lines;
};

class Bytes
{
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
};

inline QByteArray write(const File &f)
{
    Bytes b;
    b.u8(0x55);
    b.u8(0xAA);
    b.u8(f.orientation);
    b.i32(f.zoom);
    b.i32(f.pageWidth);
    b.i32(f.pageHeight);
    for (qint32 v : f.marginsPx)
        b.i32(v);
    for (qint32 v : f.marginsMm)
        b.i32(v);
    b.u8(f.headerOnNewPage);
    b.i32(f.maxDataLines);
    b.i32(f.tablesPerPage);
    b.i32(qint32(f.lines.size()));
    for (const Line &line : f.lines)
        b.i32(qint32(line.cells.size()));
    for (const Line &line : f.lines) {
        b.i32(line.staleIndex);
        b.i32(line.staleContentHeight);
        b.i32(line.userHeight);
        b.i32(line.staleTop);
        for (qint32 v : line.staleRect)
            b.i32(v);
        b.i32(line.reserved);
        for (const Cell &c : line.cells) {
            b.i32(c.textMargin);
            b.i32(c.staleIndex);
            b.i32(c.staleLeft);
            b.i32(c.width);
            for (qint32 v : c.staleRects)
                b.i32(v);
            b.i32(c.minHeight);
            b.i32(c.requiredHeight);
            b.i32(c.blockHeight);
            for (int i = 0; i < 4; ++i) {
                b.u8(c.borders[size_t(i)]);
                b.i32(c.borderWidths[size_t(i)]);
            }
            b.i32(c.diagonals);
            b.i32(qint32(c.foreColor));
            b.i32(qint32(c.backColor));
            b.i32(c.horzAlign);
            b.i32(c.vertAlign);
            b.i32(qint32(c.text.size()));
            b.out.append(c.text);
            for (qint32 v : {c.lfHeight, 0, 0, 0, c.lfWeight})
                b.i32(v);
            for (quint8 v : {c.lfItalic, c.lfUnderline, c.lfStrikeOut, c.lfCharSet})
                b.u8(v);
            for (quint8 v : c.lfRest)
                b.u8(v);
            b.out.append(c.face.leftJustified(32, '\0', true));
            b.i32(c.owner.first);
            b.i32(c.owner.second);
            b.i32(qint32(c.merged.size()));
            for (const auto &[line, cell] : c.merged) {
                b.i32(line);
                b.i32(cell);
            }
        }
    }
    return b.out;
}

// The file with every field that a reader recomputes zeroed: zoom and page size; a line's
// index, content height, top and rectangle; a cell's index, left and rectangles; the required
// height of cells in blocks and the block height of block top cells.
inline QByteArray withoutRecomputedFields(QByteArray bytes)
{
    const auto int32At = [&bytes](qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    const auto clear = [&bytes](qsizetype at, qsizetype length) { bytes.replace(at, length, QByteArray(length, '\0')); };
    clear(3, 12);
    const qint32 lineCount = int32At(56);
    std::vector<qint32> cellCounts;
    for (qint32 l = 0; l < lineCount; ++l)
        cellCounts.push_back(int32At(60 + 4 * l));
    qsizetype at = 60 + 4 * qsizetype(lineCount);
    for (qint32 cells : cellCounts) {
        clear(at, 8);
        clear(at + 12, 20);
        at += 36;
        for (qint32 i = 0; i < cells; ++i) {
            const qint32 textLength = int32At(at + 100);
            const qsizetype tail = at + 164 + textLength;
            const bool merged = int32At(tail) >= 0 && int32At(tail + 4) >= 0;
            const qint32 mergedCount = int32At(tail + 8);
            clear(at + 4, 8);
            clear(at + 16, 32);
            if (merged || mergedCount > 0)
                clear(at + 52, 4);
            if (mergedCount > 0)
                clear(at + 56, 4);
            at = tail + 12 + 8 * qsizetype(mergedCount);
        }
    }
    return bytes;
}

} // namespace foreign
