/*
 * Encodes a row of QVariant values into a compact byte string, reads single columns back, and
 * keeps such rows packed in large blocks. Each column is one Stored tag byte followed by a payload
 * whose size the tag fixes or prefixes, so reading a column walks every tag before it. Integers
 * take the narrowest width that holds them, and whole-cent amounts and 19-byte date texts get
 * packed forms that decode exactly. valueAt turns the decoded value into the field's declared type
 * through convert. RowStore copies each encoded row, behind a 32-bit length, into 2 MiB-aligned
 * blocks and indexes it by block and offset.
 */
#include "row_codec.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace RowCodec {

namespace {

// Stored tags: the value's kind and how many bytes it takes. Amounts in whole cents are
// kept as cents, date-time texts "yyyy-MM-dd HH:mm:ss" as their seven numbers; both come
// back exactly as they went in.
enum Stored : char {
    // These byte values are what rows hold, so the append functions, seek, natural and tagAt must
    // all agree on them.
    SNull = 0, SInt8, SInt16, SInt32, SInt64, SReal, SCents16, SCents32, SText8, SText32, SDateText, SBytes
};

// This is the length of "yyyy-MM-dd HH:mm:ss"; only texts of exactly this byte length are tried
// for the packed date form.
constexpr int DateTextLength = 19;

// Values are written in native byte order with no alignment, since payloads sit at any offset;
// that is why reads go through memcpy.
template <typename T> void appendRaw(QByteArray &row, T value)
{
    row.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T> T readRaw(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Points at the tag byte of the column.
const char *seek(const QByteArray &row, int column)
{
    const char *p = row.constData();
    for (int i = 0; i < column; ++i) {
        // Each payload size follows from its tag: fixed widths, a one-byte length for SText8, or a
        // four-byte length for SText32 and SBytes. SNull has no payload. The cost grows with the
        // column index.
        switch (*p++) {
        case SInt8: p += 1; break;
        case SInt16: p += 2; break;
        case SInt32: p += 4; break;
        case SInt64:
        case SReal: p += 8; break;
        case SCents16: p += 2; break;
        case SCents32: p += 4; break;
        case SDateText: p += 7; break;
        case SText8: p += 1 + quint8(*p); break;
        case SText32:
        case SBytes: p += 4 + readRaw<quint32>(p); break;
        default: break;
        }
    }
    return p;
}

QVariant natural(const char *p)
{
    switch (*p) {
    // Every integer width comes back as qint64 and the cent forms as double, so a stored 1234 in
    // SCents16 reads as 12.34.
    case SInt8: return QVariant(qint64(qint8(p[1])));
    case SInt16: return QVariant(qint64(readRaw<qint16>(p + 1)));
    case SInt32: return QVariant(qint64(readRaw<qint32>(p + 1)));
    case SInt64: return QVariant(readRaw<qint64>(p + 1));
    case SReal: return QVariant(readRaw<double>(p + 1));
    case SCents16: return QVariant(readRaw<qint16>(p + 1) / 100.0);
    case SCents32: return QVariant(readRaw<qint32>(p + 1) / 100.0);
    case SDateText: {
        const char *d = p + 1;
        // Zero padding rebuilds the same 19 characters that were packed.
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", readRaw<quint16>(d), d[2], d[3], d[4], d[5], d[6]);
    }
    case SText8: return QString::fromUtf8(p + 2, quint8(p[1]));
    case SText32: return QString::fromUtf8(p + 5, readRaw<quint32>(p + 1));
    case SBytes: return QByteArray(p + 5, readRaw<quint32>(p + 1));
    default: return {};
    }
}

int twoDigits(QStringView t, int at) { return (t[at].unicode() - '0') * 10 + (t[at + 1].unicode() - '0'); }

bool digitsAt(QStringView t, int at, int n)
{
    for (int i = at; i < at + n; ++i)
        if (i >= t.size() || !t[i].isDigit())
            return false;
    return true;
}

// Blocks of a huge page each where the system has them: the first touch of every 4 KiB
// page costs a fault, which for a million rows is more than reading them.
constexpr qsizetype BlockSize = 2 << 20;

int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // -1 flags any non-digit, because valid values are never negative.
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

bool appendDateText(QByteArray &row, const char *t)
{
    // Separators must sit at fixed places. The parts are checked only as digits, not as a calendar
    // date, and the text still comes back unchanged.
    if (t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    const int year = digits(t, 4), parts[5] = {digits(t + 5, 2), digits(t + 8, 2), digits(t + 11, 2),
                                               digits(t + 14, 2), digits(t + 17, 2)};
    if (year < 0 || std::any_of(std::begin(parts), std::end(parts), [](int v) { return v < 0; }))
        return false;
    row.append(char(SDateText));
    // The year takes two bytes and the five other parts one byte each, which is 8 bytes with the
    // tag instead of 21 as SText8.
    appendRaw(row, quint16(year));
    for (int v : parts)
        row.append(char(v));
    return true;
}

} // namespace

void appendNull(QByteArray &row) { row.append(char(SNull)); }

void appendInt(QByteArray &row, qint64 value)
{
    // The narrowest width whose cast gives the same value back is chosen. 100 fits SInt8 in 2
    // bytes; 300 changes when cast to qint8, so it goes to SInt16 in 3 bytes.
    if (value == qint8(value)) {
        row.append(char(SInt8));
        row.append(char(value));
    } else if (value == qint16(value)) {
        row.append(char(SInt16));
        appendRaw(row, qint16(value));
    } else if (value == qint32(value)) {
        row.append(char(SInt32));
        appendRaw(row, qint32(value));
    } else {
        row.append(char(SInt64));
        appendRaw(row, value);
    }
}

void appendReal(QByteArray &row, double value)
{
    const double cents = std::nearbyint(value * 100);
    // A value is packed as cents only when the cents fit a qint32 and divide back to exactly the
    // same double; negative zero would lose its sign. 12.34 gives 1234 and back 12.34, stored as
    // SCents16 in 3 bytes. 0.125 gives 12.5, which nearbyint rounds to 12 under the default mode;
    // 0.12 differs, so it stays SReal in 9 bytes.
    if (std::abs(cents) < 2147483647.0 && cents / 100.0 == value && !(value == 0 && std::signbit(value))) {
        const qint32 c = qint32(cents);
        if (c == qint16(c)) {
            row.append(char(SCents16));
            appendRaw(row, qint16(c));
        } else {
            row.append(char(SCents32));
            appendRaw(row, c);
        }
        return;
    }
    row.append(char(SReal));
    appendRaw(row, value);
}

void appendText(QByteArray &row, const char *utf8, int length)
{
    // A 19-byte text that fails the date layout falls through to the ordinary text form.
    if (length == DateTextLength && appendDateText(row, utf8))
        return;
    // Lengths below 256 use a one-byte length (2 header bytes); longer ones use four bytes (5
    // header bytes).
    if (length < 256) {
        row.append(char(SText8));
        row.append(char(quint8(length)));
    } else {
        row.append(char(SText32));
        appendRaw(row, quint32(length));
    }
    row.append(utf8, length);
}

void appendBytes(QByteArray &row, const char *data, int length)
{
    row.append(char(SBytes));
    appendRaw(row, quint32(length));
    row.append(data, length);
}

void appendVariant(QByteArray &row, const QVariant &value)
{
    // Invalid and null variants, such as a null QString, are both stored as SNull.
    if (!value.isValid() || value.isNull()) {
        appendNull(row);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long: appendInt(row, value.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: appendReal(row, value.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        appendBytes(row, b.constData(), int(b.size()));
        break;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // Dates and date-times go through text, so a valid one ends up as SDateText; a QDate
        // becomes its midnight.
        const QByteArray t = dateTimeText(value.toDateTime()).toUtf8();
        appendText(row, t.constData(), int(t.size()));
        break;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        appendText(row, t.constData(), int(t.size()));
    }
    }
}

QByteArray encode(const QVector<QVariant> &values)
{
    QByteArray row;
    row.reserve(values.size() * 12);
    for (const QVariant &v : values)
        appendVariant(row, v);
    return row;
}

Tag tagAt(const QByteArray &row, int column)
{
    // The public Tag hides the packing: cent forms report Real, and SDateText reports Text because
    // natural returns it as a QString.
    switch (*seek(row, column)) {
    case SInt8:
    case SInt16:
    case SInt32:
    case SInt64: return Int;
    case SReal:
    case SCents16:
    case SCents32: return Real;
    case SText8:
    case SText32:
    case SDateText: return Text;
    case SBytes: return Bytes;
    default: return Null;
    }
}

QVariant valueAt(const QByteArray &row, int column, FieldType type)
{
    return convert(natural(seek(row, column)), type);
}

QVariant convert(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Integer:
        // A column typed by its first value (an expression) may hold fractions further down:
        // they are kept, not made whole.
        if (value.typeId() == QMetaType::Double && value.toDouble() != std::trunc(value.toDouble()))
            return value;
        // Whole doubles and strings first try an exact integer parse of their text and fall back
        // to rounding. "42" gives 42. "12.0" fails the exact parse and rounds to 12. A double 3.0
        // prints as "3" and gives 3.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::QString) {
            bool exact = false;
            const qint64 whole = value.toString().toLongLong(&exact);
            return QVariant(exact ? whole : qint64(std::llround(value.toDouble())));
        }
        return QVariant(value.toLongLong());
    case FieldType::Float: return QVariant(value.toDouble());
    case FieldType::Bool:
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            // Only "t", "true" and "1" are true, after trimming and ignoring case; any other text
            // is false.
            return QVariant(s == u"t" || s == u"true" || s == u"1");
        }
        return QVariant(value.toLongLong() != 0);
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        // Strings, decoded SDateText included, are read by parseDateTime.
        return QVariant(parseDateTime(value.toString()));
    case FieldType::String:
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return dateTimeText(value.toDateTime());
        return QVariant(value.toString());
    case FieldType::Blob: return QVariant(value.toByteArray());
    case FieldType::Unknown: return value;
    }
    return value;
}

QDateTime parseDateTime(QStringView t)
{
    t = t.trimmed();
    // Only the digit positions are checked, not the separators, and the year is built from two
    // digit pairs.
    if (!digitsAt(t, 0, 4) || !digitsAt(t, 5, 2) || !digitsAt(t, 8, 2))
        return {};
    const QDate date(twoDigits(t, 0) * 100 + twoDigits(t, 2), twoDigits(t, 5), twoDigits(t, 8));
    int h = 0, m = 0, s = 0, ms = 0;
    // The time is optional. When hours and minutes are present, missing seconds stay 0. Up to
    // three fraction digits after a "." at position 19 give milliseconds, so ".25" adds 250.
    if (t.size() >= 16 && digitsAt(t, 11, 2) && digitsAt(t, 14, 2)) {
        h = twoDigits(t, 11);
        m = twoDigits(t, 14);
        if (digitsAt(t, 17, 2))
            s = twoDigits(t, 17);
        if (t.size() > 20 && t[19] == u'.') {
            int scale = 100;
            for (int i = 20; i < t.size() && t[i].isDigit() && scale > 0; ++i, scale /= 10)
                ms += (t[i].unicode() - '0') * scale;
        }
    }
    return QDateTime(date, QTime(h, m, s, ms));
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

QString dateTimeText(const QDateTime &value)
{
    // This is the same layout that appendDateText packs.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace RowCodec

void RowStore::FreeBlock::operator()(char *block) const { std::free(block); }

RowStore::Block RowStore::allocateBlock(qsizetype size)
{
    // The size is rounded up to a whole number of BlockSize, since aligned_alloc needs a size that
    // is a multiple of the alignment; a 5 MiB row gets a 6 MiB block.
    const size_t bytes = size_t((size + RowCodec::BlockSize - 1) / RowCodec::BlockSize * RowCodec::BlockSize);
    char *block = static_cast<char *>(std::aligned_alloc(size_t(RowCodec::BlockSize), bytes));
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // This is only a hint; the block is used whether or not the system grants huge pages.
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return Block(block);
}

QByteArray RowStore::operator[](qsizetype row) const
{
    const Place at = m_index[size_t(row)];
    const char *p = m_blocks[at.block].get() + at.offset;
    quint32 length;
    std::memcpy(&length, p, sizeof length);
    // fromRawData does not copy: the result points into the block and stays valid only until
    // clear() frees the blocks.
    return QByteArray::fromRawData(p + sizeof length, length);
}

RowStore::Place RowStore::store(const QByteArray &row)
{
    const qsizetype need = qsizetype(sizeof(quint32)) + row.size();
    // A new block starts when the row does not fit the rest of the current one, and that leftover
    // space is not reused. A block is at least BlockSize, or the row's size when larger, so a row
    // never spans blocks.
    if (m_blocks.empty() || m_used + need > m_blockSize) {
        m_blockSize = qMax(need, RowCodec::BlockSize);
        m_blocks.push_back(allocateBlock(m_blockSize));
        m_used = 0;
    }
    char *p = m_blocks.back().get() + m_used;
    const quint32 length = quint32(row.size());
    std::memcpy(p, &length, sizeof length);
    std::memcpy(p + sizeof length, row.constData(), size_t(row.size()));
    const Place at{quint32(m_blocks.size() - 1), quint32(m_used)};
    m_used += need;
    return at;
}

void RowStore::push_back(const QByteArray &row) { m_index.push_back(store(row)); }

// The new bytes are appended and the index is repointed; the old copy stays in its block until
// clear().
void RowStore::set(qsizetype row, const QByteArray &bytes) { m_index[size_t(row)] = store(bytes); }

void RowStore::clear()
{
    m_blocks.clear();
    m_index.clear();
    // Zeroing m_blockSize and m_used forces the next store to allocate a fresh block.
    m_used = m_blockSize = 0;
}
