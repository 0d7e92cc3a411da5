/*
 * Reads and writes .ept templates, with every integer little-endian. Parser walks the bytes in
 * file order through a bounds-checked Reader: the header, then one cell count per line, then each
 * line record followed by its cells. Once all records are read, it checks that merged blocks agree
 * from both sides. Reader keeps only the first failure, labelled with the current line and cell,
 * so parsing stops at one named field. serialize writes the same fields in the same order, and
 * lineRecordOffset sums the same record sizes to find where a line starts in that output.
 */
#include "ept_format.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace ept {
namespace {

// Bounds-checked little-endian reader. The first failure is kept with the field it met and
// the offset of that field; once a read fails every later read fails too.
class Reader
{
public:
    Reader(QByteArrayView data, ParseError *error) : m_data(data), m_error(error) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    // After a failure nothing remains, so the size checks in readCounts and readCell fail on their
    // own once reading has stopped.
    qsizetype remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    // The record the next fields belong to: the header (line < 0), a line (cell < 0) or a cell.
    void enter(int line, int cell)
    {
        m_line = line;
        m_cell = cell;
    }

    // Only the first failure reaches error. Later calls just keep m_ok false, so the report always
    // names the earliest bad field.
    void fail(qsizetype offset, const char *field, const QString &problem)
    {
        if (m_ok && m_error)
            *m_error = {offset, qualified(field), problem};
        m_ok = false;
    }

    QByteArrayView bytes(qsizetype n, const char *field)
    {
        if (!m_ok)
            return {};
        // Comparing against the remaining bytes, instead of computing m_pos + n, cannot overflow
        // even for a huge n.
        if (n > m_data.size() - m_pos) {
            fail(m_pos, field, QStringLiteral("the file ends after %1 bytes").arg(m_data.size()));
            return {};
        }
        const QByteArrayView view = m_data.sliced(m_pos, n);
        m_pos += n;
        return view;
    }
    quint8 u8(const char *field)
    {
        const QByteArrayView b = bytes(1, field);
        return b.isEmpty() ? 0 : quint8(b[0]);
    }
    bool boolean(const char *field)
    {
        // The offset is taken before reading, so the error points at the byte itself and not past
        // it.
        const qsizetype at = m_pos;
        const quint8 v = u8(field);
        if (v > 1)
            fail(at, field, QStringLiteral("%1 is neither 0 nor 1").arg(v));
        return v != 0;
    }
    qint32 i32(const char *field)
    {
        const QByteArrayView b = bytes(4, field);
        return b.size() == 4 ? qFromLittleEndian<qint32>(b.data()) : 0;
    }
    qint32 ranged(const char *field, qint32 min, qint32 max)
    {
        const qsizetype at = m_pos;
        const qint32 v = i32(field);
        // A read that already failed returned 0. The m_ok test keeps that 0 from being judged
        // against the range.
        if (m_ok && v < min)
            fail(at, field, QStringLiteral("%1 is below %2").arg(v).arg(min));
        else if (m_ok && v > max)
            fail(at, field, QStringLiteral("%1 is above %2").arg(v).arg(max));
        return v;
    }
    // A size field: anything outside [0, MaxSize] makes the file invalid.
    qint32 size(const char *field) { return ranged(field, 0, MaxSize); }
    // Reads happen left to right because a braced list evaluates its elements in order: left, top,
    // right, bottom.
    Edges edges(const char *field) { return {i32(field), i32(field), i32(field), i32(field)}; }

    QString qualified(const char *field) const
    {
        const QString name = QString::fromLatin1(field);
        if (m_line < 0)
            return name;
        if (m_cell < 0)
            return QStringLiteral("line %1, %2").arg(m_line).arg(name);
        return QStringLiteral("line %1, cell %2, %3").arg(m_line).arg(m_cell).arg(name);
    }

private:
    QByteArrayView m_data;
    ParseError *m_error;
    qsizetype m_pos = 0;
    bool m_ok = true;
    int m_line = -1;
    int m_cell = -1;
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
    // The cast keeps the bit pattern, so a colour such as 0xFFFFFFFF is written as the same four
    // bytes it was read from.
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

// The record is 60 bytes: five 4-byte integers, eight single bytes and the 32-byte face name, in
// that order.
LogFont readFont(Reader &r)
{
    LogFont f;
    // Only the height is range-checked. Heights from -1000 to 1000 pass, and the other integers
    // are taken as they are.
    f.lfHeight = r.ranged("Font.lfHeight", -MaxFontHeight, MaxFontHeight);
    f.lfWidth = r.i32("Font.lfWidth");
    f.lfEscapement = r.i32("Font.lfEscapement");
    f.lfOrientation = r.i32("Font.lfOrientation");
    f.lfWeight = r.i32("Font.lfWeight");
    f.lfItalic = r.u8("Font.lfItalic");
    f.lfUnderline = r.u8("Font.lfUnderline");
    f.lfStrikeOut = r.u8("Font.lfStrikeOut");
    f.lfCharSet = r.u8("Font.lfCharSet");
    f.lfOutPrecision = r.u8("Font.lfOutPrecision");
    f.lfClipPrecision = r.u8("Font.lfClipPrecision");
    f.lfQuality = r.u8("Font.lfQuality");
    f.lfPitchAndFamily = r.u8("Font.lfPitchAndFamily");
    // The last byte of the name is its terminator, even when the file has none there.
    const QByteArrayView record = r.bytes(LogFont::FaceNameSize, "Font.lfFaceName");
    // After a failed read, record is empty and face becomes empty too. Otherwise at most the first
    // 31 bytes count.
    const QByteArrayView face = record.first(std::min<qsizetype>(record.size(), LogFont::FaceNameSize - 1));
    const qsizetype nul = face.indexOf('\0');
    // Bytes after the first NUL are dropped, so a name stored as "Arial", a NUL and junk reads
    // back as "Arial".
    f.lfFaceName = face.first(nul < 0 ? face.size() : nul).toByteArray();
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
    // The name is cut to 31 bytes and padded with NULs to 32, so the last byte is always a
    // terminator.
    QByteArray face = f.lfFaceName.left(LogFont::FaceNameSize - 1);
    face.append(LogFont::FaceNameSize - face.size(), '\0');
    w.out.append(face);
}

QString describe(const CellRef &ref)
{
    return QStringLiteral("(%1, %2)").arg(ref.line).arg(ref.cell);
}

CellRef readRef(Reader &r, const char *field)
{
    // A separate statement makes the line read before the cell, matching the file order.
    const qint32 line = r.i32(field);
    return {line, r.i32(field)};
}

// Where the references of a cell record are, for naming them when blocks disagree.
struct CellOffsets
{
    qsizetype owner = 0;
    qsizetype merged = 0; // the first entry of the list
};

class Parser
{
public:
    // r is declared before f and is the only member the constructor initialises.
    Parser(QByteArrayView data, ParseError *error) : r(data, error) {}

    std::optional<File> run()
    {
        // Counts are checked against the file size before any list is reserved for them.
        if (!readHeader() || !readCounts())
            return std::nullopt;
        f.lines.reserve(m_cellCounts.size());
        for (qint32 l = 0; r.ok() && l < m_cellCounts.size(); ++l)
            readLine(l);
        // Parsing never reaches blocksAgree unless every record was read, because that check
        // indexes every cell.
        if (!r.ok() || !blocksAgree())
            return std::nullopt;
        return std::move(f);
    }

private:
    bool readHeader()
    {
        const QByteArrayView signature = r.bytes(2, "signature");
        // The bytes 55 AA read little-endian give 0xAA55. The message shows the bytes actually
        // found, in hex separated by spaces.
        if (r.ok() && qFromLittleEndian<quint16>(signature.data()) != Signature) {
            const QString found = QString::fromLatin1(signature.toByteArray().toHex(' ').toUpper());
            r.fail(0, "signature", QStringLiteral("%1 instead of 55 AA").arg(found));
        }
        f.orientation = r.u8("orientation");
        // The orientation byte sits at offset 2, just after the 2-byte signature.
        if (f.orientation > 1)
            r.fail(2, "orientation", QStringLiteral("%1 is neither 0 nor 1").arg(f.orientation));
        f.zoom = r.i32("Zoom");
        f.pageWidth = r.i32("PageWidth");
        f.pageHeight = r.i32("PageHeight");
        const char *marginNames[] = {"LeftMarginPx", "TopMarginPx", "RightMarginPx", "BottomMarginPx",
                                     "LeftMarginMm", "TopMarginMm", "RightMarginMm", "BottomMarginMm"};
        for (int i = 0; i < 4; ++i)
            f.marginsPx[i] = r.size(marginNames[i]);
        for (int i = 0; i < 4; ++i)
            f.marginsMm[i] = r.size(marginNames[4 + i]);
        f.headerOnNewPage = r.boolean("HeaderOnNewPage");
        f.maxDataLines = r.i32("MaxDataLines");
        f.tablesPerPage = r.i32("TablesPerPage");
        return r.ok();
    }

    // Refuses counts the data cannot hold before anything is allocated for them.
    bool readCounts()
    {
        const qsizetype at = r.pos();
        const qint32 lineCount = r.ranged("line count", 0, MaxLines);
        // Each line needs 4 bytes for its cell count, so 3 lines need at least 12 bytes to remain.
        if (r.ok() && qsizetype(lineCount) * 4 > r.remaining())
            r.fail(at, "line count", QStringLiteral("%1 lines do not fit in the file").arg(lineCount));
        qint64 totalCells = 0;
        for (qint32 l = 0; r.ok() && l < lineCount; ++l) {
            const QByteArray field = QByteArray("cell count of line ") + QByteArray::number(l);
            const qint32 count = r.ranged(field.constData(), 1, MaxCellsPerLine);
            m_cellCounts.append(count);
            totalCells += count;
        }
        // Each line record takes 36 bytes and each cell at least 176, so 2 lines holding 5 cells
        // need at least 72 + 880 = 952 bytes. 64-bit sums keep 10000 lines of 10000 cells from
        // overflowing.
        if (r.ok() && qint64(lineCount) * LineRecordSize + totalCells * CellRecordFixedSize > r.remaining()) {
            // HeaderSize is the offset just after the line count, which is where the first cell
            // count starts.
            r.fail(HeaderSize, "cell counts",
                   QStringLiteral("%1 lines of %2 cells do not fit in the file").arg(lineCount).arg(totalCells));
        }
        return r.ok();
    }

    void readLine(qint32 l)
    {
        r.enter(l, -1);
        Line line;
        line.index = r.i32("Index");
        line.contentHeight = r.i32("ContentHeight");
        line.userHeight = r.size("UserHeight");
        line.top = r.i32("Top");
        line.lineRect = r.edges("LineRect");
        line.reserved = r.i32("reserved");
        // The cell count has already been ranged to 1..10000 and checked against the file size, so
        // the reserve is bounded.
        line.cells.reserve(m_cellCounts[l]);
        for (qint32 i = 0; r.ok() && i < m_cellCounts[l]; ++i) {
            r.enter(l, i);
            line.cells.append(readCell());
        }
        f.lines.append(std::move(line));
    }

    Cell readCell()
    {
        Cell c;
        c.textMargin = r.size("TextMargin");
        c.index = r.i32("Index");
        c.left = r.i32("Left");
        // Width may be negative but no larger than MaxSize.
        c.width = r.ranged("Width", std::numeric_limits<qint32>::min(), MaxSize);
        c.cellRect = r.edges("CellRect");
        c.textRect = r.edges("TextRect");
        c.minHeight = r.size("MinHeight");
        c.requiredHeight = r.i32("RequiredHeight");
        c.blockHeight = r.i32("BlockHeight");
        c.leftLine = r.boolean("LeftLine");
        c.leftLineWidth = r.size("LeftLineWidth");
        c.topLine = r.boolean("TopLine");
        c.topLineWidth = r.size("TopLineWidth");
        c.rightLine = r.boolean("RightLine");
        c.rightLineWidth = r.size("RightLineWidth");
        c.bottomLine = r.boolean("BottomLine");
        c.bottomLineWidth = r.size("BottomLineWidth");
        c.diagonals = r.i32("Diagonals");
        c.foreColor = quint32(r.i32("ForeColor"));
        c.backColor = quint32(r.i32("BackColor"));
        c.horzAlign = r.i32("HorzAlign");
        c.vertAlign = r.i32("VertAlign");
        // The text keeps all its bytes, including any NUL and the symbol trailer behind it.
        const qint32 textLength = r.ranged("text length", 0, MaxTextBytes);
        c.text = r.bytes(textLength, "text").toByteArray();
        c.font = readFont(r);

        CellOffsets offsets;
        offsets.owner = r.pos();
        c.owner = readRef(r, "OwnerCell");
        // The owner index is only checked for range here. Whether the two sides agree waits for
        // blocksAgree, once every cell exists.
        if (r.ok() && !c.owner.isNone() && !refersToCell(c.owner))
            r.fail(offsets.owner, "OwnerCell", describe(c.owner) + QStringLiteral(" is no cell of the report"));
        const qsizetype countAt = r.pos();
        // Merged cells must lie in distinct lines below the owner, so a block can list at most one
        // cell fewer than there are lines.
        const qint32 mergedCount = r.ranged("MergedCells count", 0, qint32(m_cellCounts.size()) - 1);
        // Each entry takes 8 bytes, so the count is refused before the loop reads any entry.
        if (r.ok() && qsizetype(mergedCount) * 8 > r.remaining())
            r.fail(countAt, "MergedCells count", QStringLiteral("%1 entries do not fit in the file").arg(mergedCount));
        offsets.merged = r.pos();
        for (qint32 i = 0; r.ok() && i < mergedCount; ++i) {
            const qsizetype at = r.pos();
            const CellRef ref = readRef(r, "MergedCells");
            if (r.ok() && !refersToCell(ref))
                r.fail(at, "MergedCells",
                       QStringLiteral("entry %1, %2, is no cell of the report").arg(i).arg(describe(ref)));
            c.merged.append(ref);
        }
        // Offsets are pushed in file order. blocksAgree finds them again by each cell's flattened
        // index.
        m_offsets.push_back(offsets);
        return c;
    }

    bool refersToCell(const CellRef &ref) const
    {
        return ref.line >= 0 && ref.line < m_cellCounts.size() && ref.cell >= 0 && ref.cell < m_cellCounts[ref.line];
    }

    const Cell &cellAt(const CellRef &ref) const { return f.lines[ref.line].cells[ref.cell]; }

    // Both sides of every block must agree: an owner lists exactly the cells that name it, no
    // cell is owner and merged at once, and the merged cells lie in distinct lines below the
    // owner. Linear in the number of cells, so that one huge block reads as fast as many cells.
    bool blocksAgree()
    {
        // lineStart holds running totals of cell counts, so lines of 3 and 2 cells give {0, 3, 5},
        // and cell (1, 1) flattens to 4.
        std::vector<qsizetype> lineStart(size_t(f.lines.size()) + 1, 0);
        for (qsizetype l = 0; l < f.lines.size(); ++l)
            lineStart[size_t(l) + 1] = lineStart[size_t(l)] + f.lines[l].cells.size();
        const auto flat = [&lineStart](const CellRef &ref) { return size_t(lineStart[size_t(ref.line)] + ref.cell); };
        std::vector<bool> listed(lineStart.back(), false);
        std::vector<qsizetype> lastOwnerInLine(size_t(f.lines.size()), -1);

        for (qint32 l = 0; l < f.lines.size(); ++l) {
            for (qint32 i = 0; i < f.lines[l].cells.size(); ++i) {
                const CellRef self{l, i};
                const Cell &c = cellAt(self);
                const CellOffsets &at = m_offsets[flat(self)];
                r.enter(l, i);
                // A cell that both names an owner and lists merged cells is refused. So is a cell
                // whose owner is itself merged into a block, which forbids chains.
                if (!c.owner.isNone() && !c.merged.isEmpty())
                    r.fail(at.owner, "OwnerCell", QStringLiteral("a merged cell cannot hold merged cells of its own"));
                else if (!c.owner.isNone() && !cellAt(c.owner).owner.isNone())
                    r.fail(at.owner, "OwnerCell", describe(c.owner) + QStringLiteral(" is itself merged into a block"));
                for (qsizetype j = 0; r.ok() && j < c.merged.size(); ++j) {
                    const CellRef &m = c.merged[j];
                    // Each entry is 8 bytes, so entry j starts 8 * j bytes after the list's first
                    // entry.
                    const qsizetype entryAt = at.merged + 8 * j;
                    const auto entryFault = [&](const QString &what) {
                        r.fail(entryAt, "MergedCells",
                               QStringLiteral("entry %1, %2, %3").arg(j).arg(describe(m), what));
                    };
                    // The entry must name this cell as its owner. Since a cell names only one
                    // owner, a second owner listing the same cell fails here.
                    if (cellAt(m).owner != self)
                        entryFault(QStringLiteral("does not name this cell as its owner"));
                    else if (m.line <= l)
                        entryFault(QStringLiteral("is not below this cell"));
                    else if (lastOwnerInLine[size_t(m.line)] == qsizetype(flat(self)))
                        entryFault(QStringLiteral("is a second cell of the block in that line"));
                    lastOwnerInLine[size_t(m.line)] = qsizetype(flat(self));
                    listed[flat(m)] = true;
                }
                if (!r.ok())
                    return false;
            }
        }
        // The second pass catches the other side: a cell that names an owner which never listed
        // it.
        for (qint32 l = 0; l < f.lines.size(); ++l) {
            for (qint32 i = 0; i < f.lines[l].cells.size(); ++i) {
                const CellRef self{l, i};
                const Cell &c = cellAt(self);
                if (c.owner.isNone() || listed[flat(self)])
                    continue;
                r.enter(l, i);
                r.fail(m_offsets[flat(self)].owner, "OwnerCell",
                       describe(c.owner) + QStringLiteral(" does not list this cell among its MergedCells"));
                return false;
            }
        }
        return true;
    }

    Reader r;
    File f;
    QList<qint32> m_cellCounts;
    std::vector<CellOffsets> m_offsets; // in file order
};

// The text is counted cut to MaxTextBytes and each merged entry adds 8 bytes, matching exactly
// what serialize writes.
qsizetype cellRecordSize(const Cell &c)
{
    return CellRecordFixedSize + std::min<qsizetype>(c.text.size(), MaxTextBytes) + 8 * c.merged.size();
}

} // namespace

QString ParseError::toString() const
{
    return QStringLiteral("%1 at offset %2: %3").arg(field).arg(offset).arg(problem);
}

std::optional<File> parse(QByteArrayView data, ParseError *error)
{
    return Parser(data, error).run();
}

qsizetype lineRecordOffset(const File &file, qsizetype line)
{
    // Records begin after the fixed header and one 4-byte cell count per line. Passing
    // lines.size() as line gives the end of the data.
    qsizetype offset = HeaderSize + 4 * file.lines.size();
    for (qsizetype l = 0; l < line; ++l) {
        offset += LineRecordSize;
        for (const Cell &c : file.lines[l].cells)
            offset += cellRecordSize(c);
    }
    return offset;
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
        w.i32(line.reserved);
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
            // The length written is the length after cutting, so the record stays consistent with
            // parse and with cellRecordSize.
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
