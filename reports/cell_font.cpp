/*
 * Converts between the LogFont record and QFont, and between packed ColorRef values and QColor.
 * Face names pass through the GBK codec in both directions.
 */
#include "cell_font.h"

#include "gbk_codec.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DefaultPixelSize = 16;

// A positive height is a cell height. The font is measured at that pixel size and the em size is
// scaled down to fit: a cell of 20 with a measured height of 25 gives 400 / 25 = 16. The result is
// at least 1.
int emPixelsForCellHeight(const QFont &font, int cellHeight)
{
    QFont probe(font);
    probe.setPixelSize(cellHeight);
    const qreal height = QFontMetricsF(probe).height();
    return height > 0 ? std::max(1, int(std::lround(cellHeight * cellHeight / height))) : cellHeight;
}

} // namespace

QFont LogFont::toQFont() const
{
    QFont font(gbk::decode(lfFaceName));
    font.setHintingPreference(QFont::PreferNoHinting);
    // A negative height is the em size in pixels; zero means the default of 16.
    if (lfHeight < 0)
        font.setPixelSize(-lfHeight);
    else if (lfHeight > 0)
        font.setPixelSize(emPixelsForCellHeight(font, lfHeight));
    else
        font.setPixelSize(DefaultPixelSize);
    if (lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(lfWeight, 1, 1000)));
    font.setItalic(lfItalic != 0);
    font.setUnderline(lfUnderline != 0);
    font.setStrikeOut(lfStrikeOut != 0);
    return font;
}

LogFont LogFont::fromQFont(const QFont &font)
{
    LogFont lf;
    // Without a pixel size, points are converted at 96 dpi and rounded: 9 pt gives 12 px, and 10
    // pt gives 13.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::trunc(font.pointSizeF() * 96.0 / 72.0 + 0.5));
    lf.lfHeight = -pixels;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    lf.lfFaceName = gbk::encode(font.family(), FaceNameSize - 1);
    return lf;
}

QColor toQColor(ColorRef color)
{
    // Red is the low byte, then green, then blue: 0x00FF8000 gives red 0x00, green 0x80 and blue
    // 0xFF.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

ColorRef toColorRef(const QColor &color)
{
    return ColorRef(color.red()) | ColorRef(color.green()) << 8 | ColorRef(color.blue()) << 16;
}
