#include "text_layout.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace {

// All measuring happens on this device so that layout never depends on the screen.
const QPaintDevice &logicalDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

void layoutParagraph(const QString &paragraph, const QFont &font, int width, int lineHeight, CellText &out)
{
    if (paragraph.isEmpty()) {
        out.lines.append(CellTextLine{{}, 0, out.height});
        out.height += lineHeight;
        return;
    }
    QTextLayout layout(paragraph, font, &logicalDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out.lines.append(CellTextLine{line.glyphRuns(), line.naturalTextWidth(), out.height});
        out.height += lineHeight;
    }
}

} // namespace

int textLineHeight(const QFont &font)
{
    const QFontMetrics metrics(font, &logicalDevice());
    return metrics.height() + std::max(0, metrics.leading());
}

CellText layoutCellText(const QString &text, const QFont &font, int width)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    CellText out;
    const int lineHeight = textLineHeight(font);
    for (const QString &paragraph : text.split(breaks))
        layoutParagraph(paragraph, font, width, lineHeight, out);
    return out;
}

void drawCellText(QPainter &painter, const CellText &text, const QRect &rect, int horzAlign)
{
    for (const CellTextLine &line : text.lines) {
        const qreal free = rect.width() - line.width;
        const qreal dx = horzAlign == 1 ? free / 2 : horzAlign == 2 ? free : 0;
        const QPointF origin(rect.x() + dx, rect.y() + line.top);
        for (const QGlyphRun &run : line.runs)
            painter.drawGlyphRun(origin, run);
    }
}
