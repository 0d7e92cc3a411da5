#pragma once

#include <QByteArray>
#include <QString>

// Template files and the export file keep their texts as code page 936 (GBK) bytes.
namespace gbk {

// Characters GBK cannot represent become '?'. With maxBytes >= 0 the result is cut
// at the last whole character that fits.
QByteArray encode(const QString &text, qsizetype maxBytes = -1);

// Invalid byte sequences become '?', as encode writes unrepresentable characters, so that
// the text in memory is the text that will be written.
QString decode(QByteArrayView bytes);

} // namespace gbk
