#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>

// A cell's font, kept as the 60-byte Windows LOGFONTA record so that templates
// round-trip exactly; painting maps it to a QFont.
struct LogFont
{
    qint32 lfHeight = -16; // negative: character height in 1/96 inch; positive: cell height
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 1; // DEFAULT_CHARSET
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    QByteArray lfFaceName = "\xCB\xCE\xCC\xE5"; // "宋体" in GBK, at most 31 bytes

    static constexpr int RecordSize = 60;
    static constexpr int FaceNameSize = 32;

    bool operator==(const LogFont &) const = default;

    QFont toQFont() const;
    static LogFont fromQFont(const QFont &font);
};

// Windows COLORREF, 0x00BBGGRR. Kept raw so that unusual values survive a round trip.
using ColorRef = quint32;

QColor toQColor(ColorRef color);
ColorRef toColorRef(const QColor &color);
