// Drawing of the report on screen and on paper.
#include "report_model.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// A back colour equal to White gets no fill of its own.
constexpr ColorRef White = 0xFFFFFF;
// Length of each arm of the corner marks at the margins, in logical units.
constexpr int MarkLength = 25;

// Lines run through pixel centres: a line at x covers the logical unit x to x + 1, on the
// aliased screen and on paper alike.
void drawLine(QPainter &painter, QPoint from, QPoint to)
{
    const QPointF centre(0.5, 0.5);
    painter.drawLine(QPointF(from) + centre, QPointF(to) + centre);
}

void drawEdge(QPainter &painter, const QPen &pen, QPoint from, QPoint to)
{
    if (pen.style() == Qt::NoPen)
        return;
    painter.setPen(pen);
    drawLine(painter, from, to);
}

} // namespace

void TReportCell::PaintCell(QPainter &painter, bool printing) const
{
    // Cells with an owner draw nothing here.
    if (m_ownerCell)
        return;
    const QRect &r = m_cellRect;
    const int left = r.x(), top = r.y(), right = rightEdge(r), bottom = bottomEdge(r);
    const TReportControl *control = Control();
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    // On paper the white inside fill is left out.
    if (!printing)
        painter.fillRect(rectFromEdges(left + 1, top + 1, right, bottom), Qt::white);
    if (m_backColor != White)
        painter.fillRect(rectFromEdges(left, top + 1, right + 1, bottom), toQColor(m_backColor));

    const QPen gridPen = (!printing && control->ShowGridLine()) ? QPen(QColor(192, 192, 192), 1) : QPen(Qt::NoPen);
    // A set border draws black at its own width; an unset one draws the grid only where gridHere
    // holds.
    const auto edgePen = [&](bool on, int width, bool gridHere) {
        if (on)
            return QPen(Qt::black, width);
        return gridHere ? gridPen : QPen(Qt::NoPen);
    };
    // Elsewhere the neighbours' right and bottom edges serve as the grid.
    drawEdge(painter, edgePen(m_leftLine, m_leftLineWidth, m_index == 0), {left, top}, {left, bottom});
    drawEdge(painter, edgePen(m_topLine, m_topLineWidth, m_line->Index() == 0), {left, top}, {right, top});
    drawEdge(painter, edgePen(m_rightLine, m_rightLineWidth, true), {right, top}, {right, bottom});
    drawEdge(painter, edgePen(m_bottomLine, m_bottomLineWidth, true), {left, bottom}, {right, bottom});

    painter.setPen(QPen(Qt::black, 1));
    // Midpoints for the half diagonals: top 10 and bottom 35 give 22.5, rounded to 23.
    const int midY = roundHalfUp((top + bottom) / 2.0);
    const int midX = roundHalfUp((left + right) / 2.0);
    const QPoint topLeft(left + 1, top + 1), topRight(right - 1, top + 1);
    // Each set bit draws one line from a top corner inset by one unit, to the far corner, the far
    // side's middle or the bottom's middle.
    const struct { int bit; QPoint from, to; } diagonals[] = {
        {LeftDiagonal1, topLeft, {right - 1, bottom - 1}},
        {LeftDiagonal2, topLeft, {right - 1, midY}},
        {LeftDiagonal3, topLeft, {midX, bottom - 1}},
        {RightDiagonal1, topRight, {left + 1, bottom - 1}},
        {RightDiagonal2, topRight, {left + 1, midY}},
        {RightDiagonal3, topRight, {midX, bottom - 1}},
    };
    for (const auto &d : diagonals) {
        if (m_diagonals & d.bit)
            drawLine(painter, d.from, d.to);
    }

    // A symbol takes the whole cell inside its borders and margin; a text the symbol cannot
    // carry (a placeholder, Chinese in a Code 128) stays readable as letters.
    const QRect symbolArea = rectFromEdges(m_textRect.x(), top + m_topLineWidth + 1, rightEdge(m_textRect),
                                           bottom - m_bottomLineWidth);
    const bool symbolDrawn = drawSymbol(painter, symbolArea, m_symbol, m_text, toQColor(m_foreColor), m_horzAlign);
    // Text falls back only when no symbol was drawn, there is text, and the text rectangle has
    // area; it is clipped to that rectangle.
    if (!symbolDrawn && !m_text.isEmpty() && m_textRect.width() > 0 && m_textRect.height() > 0) {
        painter.setPen(toQColor(m_foreColor));
        painter.setClipRect(m_textRect, Qt::IntersectClip);
        drawCellText(painter, TextLayout(), m_textRect, m_horzAlign);
    }
    painter.restore();
}

void TReportControl::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The page is scaled to fit the widget, keeping its proportions.
    const qreal scale = std::min(qreal(width()) / m_pageWidth, qreal(height()) / m_pageHeight);
    painter.scale(scale, scale);
    const QRect update = logicalUpdateRect(event->rect(), m_zoom);
    paintPageDecoration(painter);

    for (const auto &line : m_lines) {
        for (const auto &cell : line->m_cells) {
            const QRect &r = cell->CellRect();
            // Relies on a line's cells running left to right: once one starts past the update
            // area, the rest of the line is skipped.
            if (r.x() > rightEdge(update) || r.y() > bottomEdge(update))
                break;
            // Cells wholly left of or above the area, and owned cells, are skipped.
            if (rightEdge(r) < update.x() || bottomEdge(r) < update.y() || cell->OwnerCell())
                continue;
            cell->PaintCell(painter, false);
        }
    }
    // Selected cells are shown by inverting what was painted, only inside the update area.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const TReportCell *cell : std::as_const(m_selectedCells)) {
        const QRect inverted = cell->CellRect() & update;
        if (!inverted.isEmpty())
            painter.fillRect(inverted, Qt::black);
    }
    // Drawn last, so the guide inverts the finished cells and selection.
    paintGuide(painter);
}

void TReportControl::paintPageDecoration(QPainter &painter) const
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // Shrunk by one so the 1-unit outline stays inside the page.
    painter.drawRect(QRect(0, 0, m_pageWidth - 1, m_pageHeight - 1));

    painter.setPen(QPen(QColor(128, 128, 128), 1));
    const int l = m_marginsPx.left(), t = m_marginsPx.top();
    const int r = m_pageWidth - m_marginsPx.right(), b = m_pageHeight - m_marginsPx.bottom();
    // At each margin corner two arms of MarkLength point outward, away from the printable area.
    const struct { QPoint corner; int dx, dy; } marks[] = {
        {{l, t}, -MarkLength, -MarkLength},
        {{r, t}, MarkLength, -MarkLength},
        {{l, b}, -MarkLength, MarkLength},
        {{r, b}, MarkLength, MarkLength},
    };
    for (const auto &m : marks) {
        drawLine(painter, m.corner, m.corner + QPoint(0, m.dy));
        drawLine(painter, m.corner, m.corner + QPoint(m.dx, 0));
    }
}

void TReportControl::PaintPrintedPage(QPainter &painter, const QRect &target) const
{
    painter.save();
    painter.translate(target.topLeft());
    // Isotropic: the page keeps its proportions and fits the target.
    const qreal scale = std::min(qreal(target.width()) / m_pageWidth, qreal(target.height()) / m_pageHeight);
    painter.scale(scale, scale);
    // Unantialiased thin pens are drawn one device pixel wide; borders must scale with the page.
    painter.setRenderHint(QPainter::Antialiasing);
    // Cells off the page would draw nothing; huge reports would only spend time on them.
    const QRect page(0, 0, m_pageWidth, m_pageHeight);
    for (const auto &line : m_lines) {
        for (const auto &cell : line->m_cells) {
            // Half the widest border plus one: widths 1, 3, 2 and 1 give a reach of 2.
            const int reach = std::max({cell->LeftLineWidth(), cell->TopLineWidth(), cell->RightLineWidth(),
                                        cell->BottomLineWidth()}) / 2 + 1;
            if (cell->CellRect().adjusted(-reach, -reach, reach, reach).intersects(page))
                cell->PaintCell(painter, true);
        }
    }
    painter.restore();
}

bool TReportControl::PrintPage(QPrinter *printer) const
{
    // A single page printed as a one-page job.
    return PrintPages(printer, {this});
}

bool TReportControl::PrintPages(QPrinter *printer, const QList<const TReportControl *> &pages)
{
    // An empty list prints nothing and returns false.
    if (pages.isEmpty())
        return false;
    const TReportControl *first = pages.first();
    printer->setDocName(first->m_title);
    // Page layout comes from the first page only; if the printer refuses it whole, size and
    // orientation are set on their own.
    if (!printer->setPageLayout(first->m_pageLayout)) {
        printer->setPageSize(first->m_pageLayout.pageSize());
        printer->setPageOrientation(first->m_pageLayout.orientation());
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // Each page is fitted into the same device-pixel page rectangle.
    const QSize page = printer->pageRect(QPrinter::DevicePixel).size().toSize();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A new sheet is started before every page after the first.
        if (i > 0 && !printer->newPage())
            return false;
        pages[i]->PaintPrintedPage(painter, QRect(QPoint(0, 0), page));
    }
    // Success is the result of ending the painter.
    return painter.end();
}
