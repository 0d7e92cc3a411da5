#include "ept_format.h"

#include <QtEndian>

#include <algorithm>

namespace ept {
namespace {

// Bounds-checked little-endian reader: once a read fails every later read fails too.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    bool ok() const { return m_ok; }
    qsizetype remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    void fail() { m_ok = false; }

    QByteArrayView bytes(qsizetype n)
    {
        if (!m_ok || n < 0 || n > remaining()) {
            m_ok = false;
            return {};
        }
        const QByteArrayView view = m_data.sliced(m_pos, n);
        m_pos += n;
        return view;
    }
    quint8 u8()
    {
        const QByteArrayView b = bytes(1);
        return b.isEmpty() ? 0 : quint8(b[0]);
    }
    bool boolean() { return u8() != 0; }
    qint32 i32()
    {
        const QByteArrayView b = bytes(4);
        return b.size() == 4 ? qFromLittleEndian<qint32>(b.data()) : 0;
    }
    quint32 u32() { return quint32(i32()); }
    quint16 u16()
    {
        const QByteArrayView b = bytes(2);
        return b.size() == 2 ? qFromLittleEndian<quint16>(b.data()) : 0;
    }
    Edges edges() { return {i32(), i32(), i32(), i32()}; }
    // A size field: anything outside [0, MaxSize] makes the file invalid.
    qint32 size()
    {
        const qint32 v = i32();
        if (v < 0 || v > MaxSize)
            m_ok = false;
        return v;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

class Writer
{
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void u32(quint32 v) { i32(qint32(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    void edges(const Edges &e)
    {
        for (qint32 v : e)
            i32(v);
    }
};

LogFont readFont(Reader &r)
{
    LogFont f;
    f.lfHeight = r.i32();
    f.lfWidth = r.i32();
    f.lfEscapement = r.i32();
    f.lfOrientation = r.i32();
    f.lfWeight = r.i32();
    f.lfItalic = r.u8();
    f.lfUnderline = r.u8();
    f.lfStrikeOut = r.u8();
    f.lfCharSet = r.u8();
    f.lfOutPrecision = r.u8();
    f.lfClipPrecision = r.u8();
    f.lfQuality = r.u8();
    f.lfPitchAndFamily = r.u8();
    // The last byte of the name is its terminator, even when the file has none there.
    const QByteArrayView record = r.bytes(LogFont::FaceNameSize);
    const QByteArrayView face = record.first(std::min<qsizetype>(record.size(), LogFont::FaceNameSize - 1));
    const qsizetype nul = face.indexOf('\0');
    f.lfFaceName = face.first(nul < 0 ? face.size() : nul).toByteArray();
    if (f.lfHeight < -MaxFontHeight || f.lfHeight > MaxFontHeight)
        r.fail();
    return f;
}

void writeFont(Writer &w, const LogFont &f)
{
    w.i32(f.lfHeight);
    w.i32(f.lfWidth);
    w.i32(f.lfEscapement);
    w.i32(f.lfOrientation);
    w.i32(f.lfWeight);
    for (quint8 b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                     f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
        w.u8(b);
    QByteArray face = f.lfFaceName.left(LogFont::FaceNameSize - 1);
    face.append(LogFont::FaceNameSize - face.size(), '\0');
    w.out.append(face);
}

bool refersToCell(const CellRef &ref, const QList<qint32> &cellCounts)
{
    return ref.line >= 0 && ref.line < cellCounts.size() && ref.cell >= 0 && ref.cell < cellCounts[ref.line];
}

Cell readCell(Reader &r, const QList<qint32> &cellCounts)
{
    Cell c;
    c.textMargin = r.size();
    c.index = r.i32();
    c.left = r.i32();
    c.width = r.i32();
    if (c.width > MaxSize)
        r.fail();
    c.cellRect = r.edges();
    c.textRect = r.edges();
    c.minHeight = r.size();
    c.requiredHeight = r.i32();
    c.blockHeight = r.i32();
    c.leftLine = r.boolean();
    c.leftLineWidth = r.size();
    c.topLine = r.boolean();
    c.topLineWidth = r.size();
    c.rightLine = r.boolean();
    c.rightLineWidth = r.size();
    c.bottomLine = r.boolean();
    c.bottomLineWidth = r.size();
    c.diagonals = r.i32();
    c.foreColor = r.u32();
    c.backColor = r.u32();
    c.horzAlign = r.i32();
    c.vertAlign = r.i32();
    const qint32 textLength = r.i32();
    if (textLength < 0 || textLength > MaxTextBytes)
        r.fail();
    const QByteArrayView text = r.bytes(textLength);
    const qsizetype nul = text.indexOf('\0');
    c.text = text.first(nul < 0 ? text.size() : nul).toByteArray();
    c.font = readFont(r);
    c.owner = {r.i32(), r.i32()};
    if (!c.owner.isNone() && !refersToCell(c.owner, cellCounts))
        r.fail();
    const qint32 mergedCount = r.i32();
    if (mergedCount < 0 || mergedCount >= cellCounts.size() || qsizetype(mergedCount) * 8 > r.remaining())
        r.fail();
    for (qint32 i = 0; r.ok() && i < mergedCount; ++i) {
        const CellRef ref{r.i32(), r.i32()};
        if (!refersToCell(ref, cellCounts))
            r.fail();
        c.merged.append(ref);
    }
    return c;
}

const Cell &cellAt(const File &f, const CellRef &ref)
{
    return f.lines[ref.line].cells[ref.cell];
}

// Both sides of every block must agree: an owner lists exactly the cells that name it,
// no cell is owner and merged at once, and the merged cells lie in distinct lines below the owner.
bool blocksAgree(const File &f)
{
    for (qint32 l = 0; l < f.lines.size(); ++l) {
        for (qint32 i = 0; i < f.lines[l].cells.size(); ++i) {
            const Cell &c = f.lines[l].cells[i];
            const CellRef self{l, i};
            if (!c.owner.isNone()) {
                const Cell &owner = cellAt(f, c.owner);
                if (!c.merged.isEmpty() || !owner.owner.isNone() || !owner.merged.contains(self))
                    return false;
            }
            QList<qint32> mergedLines;
            for (const CellRef &m : c.merged) {
                if (cellAt(f, m).owner != self || m.line <= l || mergedLines.contains(m.line))
                    return false;
                mergedLines.append(m.line);
            }
        }
    }
    return true;
}

} // namespace

std::optional<File> parse(QByteArrayView data)
{
    Reader r(data);
    if (r.u16() != Signature)
        return std::nullopt;
    File f;
    f.orientation = r.u8() != 0 ? 1 : 0;
    f.zoom = r.i32();
    f.pageWidth = r.i32();
    f.pageHeight = r.i32();
    for (qint32 &m : f.marginsPx)
        m = r.size();
    for (qint32 &m : f.marginsMm)
        m = r.size();
    f.headerOnNewPage = r.boolean();
    f.maxDataLines = r.i32();
    f.tablesPerPage = r.i32();

    const qint32 lineCount = r.i32();
    if (lineCount < 0 || lineCount > MaxLines || qsizetype(lineCount) * 4 > r.remaining())
        return std::nullopt;
    QList<qint32> cellCounts;
    qint64 totalCells = 0;
    for (qint32 l = 0; l < lineCount; ++l) {
        const qint32 count = r.i32();
        if (count < 1 || count > MaxCellsPerLine)
            return std::nullopt;
        cellCounts.append(count);
        totalCells += count;
    }
    // Refuse counts the data cannot hold before allocating anything for them.
    if (!r.ok() || qint64(lineCount) * LineRecordSize + totalCells * CellRecordFixedSize > r.remaining())
        return std::nullopt;

    f.lines.reserve(lineCount);
    for (qint32 l = 0; r.ok() && l < lineCount; ++l) {
        Line line;
        line.index = r.i32();
        line.contentHeight = r.i32();
        line.userHeight = r.size();
        line.top = r.i32();
        line.lineRect = r.edges();
        r.i32(); // reserved
        line.cells.reserve(cellCounts[l]);
        for (qint32 i = 0; r.ok() && i < cellCounts[l]; ++i)
            line.cells.append(readCell(r, cellCounts));
        f.lines.append(std::move(line));
    }
    if (!r.ok() || !blocksAgree(f))
        return std::nullopt;
    return f;
}

QByteArray serialize(const File &f)
{
    Writer w;
    w.u16(Signature);
    w.u8(f.orientation);
    w.i32(f.zoom);
    w.i32(f.pageWidth);
    w.i32(f.pageHeight);
    w.edges(f.marginsPx);
    w.edges(f.marginsMm);
    w.boolean(f.headerOnNewPage);
    w.i32(f.maxDataLines);
    w.i32(f.tablesPerPage);
    w.i32(qint32(f.lines.size()));
    for (const Line &line : f.lines)
        w.i32(qint32(line.cells.size()));
    for (const Line &line : f.lines) {
        w.i32(line.index);
        w.i32(line.contentHeight);
        w.i32(line.userHeight);
        w.i32(line.top);
        w.edges(line.lineRect);
        w.i32(0); // reserved
        for (const Cell &c : line.cells) {
            w.i32(c.textMargin);
            w.i32(c.index);
            w.i32(c.left);
            w.i32(c.width);
            w.edges(c.cellRect);
            w.edges(c.textRect);
            w.i32(c.minHeight);
            w.i32(c.requiredHeight);
            w.i32(c.blockHeight);
            w.boolean(c.leftLine);
            w.i32(c.leftLineWidth);
            w.boolean(c.topLine);
            w.i32(c.topLineWidth);
            w.boolean(c.rightLine);
            w.i32(c.rightLineWidth);
            w.boolean(c.bottomLine);
            w.i32(c.bottomLineWidth);
            w.i32(c.diagonals);
            w.u32(c.foreColor);
            w.u32(c.backColor);
            w.i32(c.horzAlign);
            w.i32(c.vertAlign);
            const QByteArray text = c.text.left(MaxTextBytes);
            w.i32(qint32(text.size()));
            w.out.append(text);
            writeFont(w, c.font);
            w.i32(c.owner.line);
            w.i32(c.owner.cell);
            w.i32(qint32(c.merged.size()));
            for (const CellRef &m : c.merged) {
                w.i32(m.line);
                w.i32(m.cell);
            }
        }
    }
    return w.out;
}

} // namespace ept
