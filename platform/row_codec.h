#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

enum class FieldType { Unknown, Integer, Float, Bool, DateTime, String, Blob };

// A row is kept as one compact byte string: per column a tag byte and the value, whole
// numbers and text lengths in as few bytes as they need. Large result sets stay small
// this way and are converted to QVariant only when read.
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

// Encoded rows end to end in large blocks: no allocation per row, a few bytes of index.
class RowStore
{
public:
    qsizetype size() const { return qsizetype(m_index.size()); }
    bool empty() const { return m_index.empty(); }
    // The row's bytes, without a copy; valid until the store is cleared.
    QByteArray operator[](qsizetype row) const;
    void push_back(const QByteArray &row);
    // A changed row takes new space; the old bytes stay unused until the store is cleared.
    void set(qsizetype row, const QByteArray &bytes);
    void clear();

private:
    struct Place
    {
        quint32 block;
        quint32 offset;
    };
    struct FreeBlock
    {
        void operator()(char *block) const;
    };
    using Block = std::unique_ptr<char, FreeBlock>;
    static Block allocateBlock(qsizetype size);
    Place store(const QByteArray &row);

    std::vector<Block> m_blocks;
    qsizetype m_used = 0; // in the last block
    qsizetype m_blockSize = 0;
    std::vector<Place> m_index;
};
