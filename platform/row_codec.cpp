#include "row_codec.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace RowCodec {

namespace {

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
        switch (*p++) {
        case Int:
        case Real: p += 8; break;
        case Text:
        case Bytes: p += 4 + readRaw<quint32>(p); break;
        default: break;
        }
    }
    return p;
}

QVariant natural(const char *p)
{
    switch (*p) {
    case Int: return QVariant(readRaw<qint64>(p + 1));
    case Real: return QVariant(readRaw<double>(p + 1));
    case Text: return QString::fromUtf8(p + 5, readRaw<quint32>(p + 1));
    case Bytes: return QByteArray(p + 5, readRaw<quint32>(p + 1));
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

} // namespace

void appendNull(QByteArray &row) { row.append(char(Null)); }

void appendInt(QByteArray &row, qint64 value)
{
    row.append(char(Int));
    appendRaw(row, value);
}

void appendReal(QByteArray &row, double value)
{
    row.append(char(Real));
    appendRaw(row, value);
}

void appendText(QByteArray &row, const char *utf8, int length)
{
    row.append(char(Text));
    appendRaw(row, quint32(length));
    row.append(utf8, length);
}

void appendBytes(QByteArray &row, const char *data, int length)
{
    row.append(char(Bytes));
    appendRaw(row, quint32(length));
    row.append(data, length);
}

void appendVariant(QByteArray &row, const QVariant &value)
{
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

Tag tagAt(const QByteArray &row, int column) { return Tag(*seek(row, column)); }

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
            return QVariant(s == u"t" || s == u"true" || s == u"1");
        }
        return QVariant(value.toLongLong() != 0);
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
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
    if (!digitsAt(t, 0, 4) || !digitsAt(t, 5, 2) || !digitsAt(t, 8, 2))
        return {};
    const QDate date(twoDigits(t, 0) * 100 + twoDigits(t, 2), twoDigits(t, 5), twoDigits(t, 8));
    int h = 0, m = 0, s = 0, ms = 0;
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
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace RowCodec
