/*
 * Lays out cell text once on a fixed 96 dpi image, so measured heights and painted glyph positions
 * never depend on the screen, and then draws it. layoutCellText splits the text at line breaks and
 * shrinks fonts larger than LargestLayoutPixelSize, recording a glyphScale. It passes each
 * paragraph to layoutParagraph, which appends lines to one shared CellText and advances its
 * height. drawCellText places each stored line by alignment, scales the glyph runs back up, and
 * draws underline and strike-out itself through drawDecoration, because the runs were stripped of
 * them.
 */
#include "text_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The font engine keeps no glyphs larger than about 255 pixels, and breaking lines in such a
// font rasterises a glyph at every line end; larger fonts are laid out at this size and scaled.
constexpr int LargestLayoutPixelSize = 200;

// All measuring happens on this device so that layout never depends on the screen.
const QPaintDevice &logicalDevice()
{
    // Built once on the first call; a 1x1 image is enough because it is only used for metrics and
    // never painted on.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

void layoutParagraph(const QString &paragraph, const QFont &font, qreal width, int lineHeight, TextLines what,
                     CellText &out)
{
    // An empty paragraph, such as the one after a trailing line break, still takes one line
    // height; it gets no runs and width 0, so drawCellText draws no decoration for it.
    if (paragraph.isEmpty()) {
        if (what == TextLines::Paint)
            out.lines.append(CellTextLine{{}, 0, 0, out.height});
        out.height += lineHeight;
        return;
    }
    QTextLayout layout(paragraph, font, &logicalDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    // The width is at least 1, so a zero or negative cell width still lets wrapping break after
    // every character instead of failing. Every line sits at the origin, which makes its glyph
    // runs relative to its own top-left corner; the vertical place is kept in CellTextLine::top
    // instead.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (what == TextLines::Measure) {
        // Height counts lineHeight from the unscaled font rather than the layout's own line
        // heights, so Measure and Paint agree: 3 wrapped lines at lineHeight 20 add 60.
        out.height += layout.lineCount() * lineHeight;
        return;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QList<QGlyphRun> runs = line.glyphRuns();
        for (QGlyphRun &run : runs) {
            // Cleared so that decorations come only from drawDecoration; otherwise an underlined
            // font would be underlined twice.
            run.setUnderline(false);
            run.setStrikeOut(false);
            run.setOverline(false);
        }
        // Width and ascent are scaled back to the requested font size while the runs stay at
        // layout size: with glyphScale 1.5, a natural width of 100 is stored as 150.
        out.lines.append(CellTextLine{runs, line.naturalTextWidth() * out.glyphScale, line.ascent() * out.glyphScale,
                                      out.height});
        out.height += lineHeight;
    }
}

QList<TextDecoration> decorationsOf(const QFont &font)
{
    const QFontMetricsF metrics(font, &logicalDevice());
    QList<TextDecoration> decorations;
    // underlinePos is measured downward from the baseline, so it is stored as is.
    if (font.underline())
        decorations.append({metrics.underlinePos(), metrics.lineWidth()});
    // strikeOutPos is a distance above the baseline; negating it gives the negative "above" offset
    // that TextDecoration expects.
    if (font.strikeOut())
        decorations.append({-metrics.strikeOutPos(), metrics.lineWidth()});
    return decorations;
}

// At least one device pixel thick and on whole device pixels, so that no resolution
// loses the line to rounding or to a faint antialiased smear.
void drawDecoration(QPainter &painter, const QRectF &logical)
{
    // The rectangle is mapped to device pixels, its top rounded and its height kept at least 1: a
    // 0.3-pixel line rounds to 0 and is drawn 1 pixel thick. The transform is reset so that the
    // fill lands on whole pixels, and save/restore gives the caller back its transform.
    const QRectF device = painter.deviceTransform().mapRect(logical);
    const qreal top = std::round(device.top());
    const qreal height = std::max<qreal>(1, std::round(device.height()));
    const QColor colour = painter.pen().color();
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRectF(device.left(), top, device.width(), height), colour);
    painter.restore();
}

} // namespace

int textLineHeight(const QFont &font)
{
    const QFontMetrics metrics(font, &logicalDevice());
    // A negative leading is counted as 0, so the line height is never less than the font height.
    return metrics.height() + std::max(0, metrics.leading());
}

CellText layoutCellText(const QString &text, const QFont &font, int width, TextLines what)
{
    // CR LF is tried first so that it counts as one break: "a\r\nb" gives two paragraphs, not "a",
    // "" and "b".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    CellText out;
    if (what == TextLines::Paint)
        out.decorations = decorationsOf(font);
    const int lineHeight = textLineHeight(font);
    QFont layoutFont(font);
    // pixelSize() is -1 for fonts sized in points, so only pixel-sized fonts are scaled. A 300 px
    // font is laid out at 200 px with glyphScale 1.5.
    if (font.pixelSize() > LargestLayoutPixelSize) {
        out.glyphScale = qreal(font.pixelSize()) / LargestLayoutPixelSize;
        layoutFont.setPixelSize(LargestLayoutPixelSize);
    }
    for (const QString &paragraph : text.split(breaks))
        layoutParagraph(paragraph, layoutFont, width / out.glyphScale, lineHeight, what, out);
    return out;
}

void drawCellText(QPainter &painter, const CellText &text, const QRect &rect, int horzAlign)
{
    for (const CellTextLine &line : text.lines) {
        const qreal free = rect.width() - line.width;
        // free is negative when a line is wider than rect; centred text then overhangs both sides.
        // Any horzAlign other than 1 or 2 aligns left.
        const qreal dx = horzAlign == 1 ? free / 2 : horzAlign == 2 ? free : 0;
        const QPointF origin(rect.x() + dx, rect.y() + line.top);
        // An exact comparison is enough because glyphScale keeps its default 1 unless
        // layoutCellText set a scale.
        if (text.glyphScale == 1) {
            for (const QGlyphRun &run : line.runs)
                painter.drawGlyphRun(origin, run);
        } else {
            painter.save();
            painter.translate(origin);
            painter.scale(text.glyphScale, text.glyphScale);
            for (const QGlyphRun &run : line.runs)
                painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
        }
        // Empty lines have width 0 and get no underline or strike-out.
        if (line.width <= 0)
            continue;
        for (const TextDecoration &d : text.decorations)
            drawDecoration(painter, QRectF(origin.x(), origin.y() + line.baseline + d.offset - d.thickness / 2,
                                           line.width, d.thickness));
    }
}
