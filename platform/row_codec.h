#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

enum class FieldType { Unknown, Integer, Float, Bool, DateTime, String, Blob };

// A row is kept as one compact byte string: per column a tag byte and the value.
// Large result sets stay small this way and are converted to QVariant only when read.
namespace RowCodec {

enum Tag : char { Null = 0, Int = 1, Real = 2, Text = 3, Bytes = 4 };

void appendNull(QByteArray &row);
void appendInt(QByteArray &row, qint64 value);
void appendReal(QByteArray &row, double value);
void appendText(QByteArray &row, const char *utf8, int length);
void appendBytes(QByteArray &row, const char *data, int length);
void appendVariant(QByteArray &row, const QVariant &value);
QByteArray encode(const QVector<QVariant> &values);

// Tag of the column's stored value, and the value converted to the field type.
Tag tagAt(const QByteArray &row, int column);
QVariant valueAt(const QByteArray &row, int column, FieldType type);

// Converts a value to what a field of the given type holds (invalid stays null).
QVariant convert(const QVariant &value, FieldType type);
QDateTime parseDateTime(QStringView text);
bool isNumeric(const QVariant &value);
QString dateTimeText(const QDateTime &value);

} // namespace RowCodec
