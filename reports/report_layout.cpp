// Measuring, placing and invalidating of report lines and cells.
#include "report_model.h"

#include <cmath>

namespace {

QRect enlargedByOne(const QRect &r)
{
    return r.adjusted(0, 0, 1, 1);
}

} // namespace

void TReportCell::MeasureCell()
{
    if (m_ownerCell) {
        // A block's text needs what its lines do not give: only its bottom line grows, by the difference.
        TReportCell *owner = m_ownerCell;
        m_requiredHeight = MinimumHeight();
        int sum = 0;
        int greatestIndex = -1;
        TReportCell *bottom = nullptr;
        for (TReportCell *m : std::as_const(owner->m_mergedCells)) {
            m->m_requiredHeight = m->MinimumHeight();
            m->m_line->UpdateLineCells();
            sum += m->m_line->Height();
            // By position, not by Top: tops are stale until the layout that follows.
            if (m->m_line->Index() > greatestIndex) {
                greatestIndex = m->m_line->Index();
                bottom = m;
            }
        }
        const int given = owner->m_line->Height() + sum;
        if (bottom == this && given < owner->m_blockHeight)
            m_requiredHeight = m_line->Height() + (owner->m_blockHeight - given);
        return;
    }
    measureText();
    const int needed = m_textLayout.height + 2 + m_topLineWidth + m_bottomLineWidth;
    if (m_mergedCells.isEmpty()) {
        m_requiredHeight = needed;
        return;
    }
    m_blockHeight = needed;
    m_requiredHeight = MinimumHeight();
    m_line->UpdateLineCells();
    for (TReportCell *m : std::as_const(m_mergedCells))
        m->MeasureCell();
}

// Lays the text out at the width of the rectangle it is drawn into, so that measuring and
// drawing break it the same way.
void TReportCell::measureText()
{
    const int textWidth = m_width - 2 * m_textMargin - (m_mergedCells.isEmpty() ? 2 : 1);
    const bool editorOpen = Control()->InplaceEditor() != nullptr;
    if (textWidth <= 0 || (m_text.isEmpty() && !editorOpen)) {
        m_textLayout = {};
        return;
    }
    m_textLayout = layoutCellText(m_text.isEmpty() ? QStringLiteral("郭") : m_text, m_font.toQFont(), textWidth);
    if (m_text.isEmpty())
        m_textLayout.lines.clear();
}

void TReportCell::CalcCellRects()
{
    const int top = m_line->Top();
    int height = m_line->Height();
    int textRight = m_left + m_width - m_textMargin - 1;
    int textHeight = m_requiredHeight - 2 - m_topLineWidth - m_bottomLineWidth;
    int needed = m_requiredHeight;
    if (!m_mergedCells.isEmpty()) {
        for (const TReportCell *m : std::as_const(m_mergedCells))
            height += m->m_line->Height();
        textRight = m_left + m_width - m_textMargin;
        textHeight = m_blockHeight - 2 - m_topLineWidth - m_bottomLineWidth;
        needed = m_blockHeight;
    }
    m_cellRect = rectFromEdges(m_left, top, m_left + m_width, top + height);
    const int free = height - needed;
    const int shift = m_vertAlign == 1 ? roundHalfUp(free / 2.0) : m_vertAlign == 2 ? free : 0;
    const int textTop = top + m_topLineWidth + 1 + shift;
    m_textRect = rectFromEdges(m_left + m_textMargin + 1, textTop, textRight, textTop + textHeight);
}

void TReportLine::UpdateLineCells()
{
    m_contentHeight = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        TReportCell *cell = m_cells[i].get();
        m_contentHeight = std::max({m_contentHeight, cell->RequiredHeight(), cell->MinHeight()});
        cell->setIndex(int(i));
    }
    int left = m_control->MarginsPx().left();
    for (const auto &cell : m_cells) {
        cell->SetLeft(left);
        left += cell->Width();
    }
}

void TReportControl::Relayout()
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i]->m_index = int(i);
    for (const auto &line : m_lines) {
        for (const auto &cell : line->m_cells) {
            if (!cell->MergedCells().isEmpty())
                cell->MeasureCell();
        }
    }
    for (const auto &line : m_lines)
        line->UpdateLineCells();

    const int clientBottom = roundHalfUp(height() * 100.0 / m_zoom);
    int top = m_marginsPx.top();
    for (const auto &line : m_lines) {
        line->m_top = top;
        const QRect oldRect = line->m_lineRect;
        int width = 0;
        for (const auto &cell : line->m_cells) {
            cell->CalcCellRects();
            width += cell->Width();
        }
        const int left = line->m_cells.empty() ? m_marginsPx.left() : line->m_cells.front()->Left();
        line->m_lineRect = QRect(left, top, width, line->Height());
        top += line->Height();

        const QRect &newRect = line->m_lineRect;
        const bool sidesMoved = oldRect.x() != newRect.x() || oldRect.y() != newRect.y()
                                || rightEdge(oldRect) != rightEdge(newRect);
        const bool bottomMoved = bottomEdge(oldRect) != bottomEdge(newRect) && newRect.y() <= clientBottom;
        if (!sidesMoved && !bottomMoved)
            continue;
        for (const auto &cell : line->m_cells) {
            if (cell->OwnerCell())
                InvalidateLogical(enlargedByOne(cell->OwnerCell()->CellRect()));
        }
        InvalidateLogical(enlargedByOne(oldRect));
        InvalidateLogical(enlargedByOne(newRect));
    }
}

void TReportControl::InvalidateLogical(const QRect &rect)
{
    const double scale = m_zoom / 100.0;
    const int left = int(std::floor(rect.x() * scale));
    const int top = int(std::floor(rect.y() * scale));
    const int right = int(std::ceil(rightEdge(rect) * scale)) + 1;
    const int bottom = int(std::ceil(bottomEdge(rect) * scale)) + 1;
    update(rectFromEdges(left, top, right, bottom));
}

QRect logicalUpdateRect(const QRect &device, int zoom)
{
    if (zoom == 100)
        return device;
    const auto logical = [zoom](int v) { return roundHalfUp(v * 100.0 / zoom); };
    return rectFromEdges(logical(device.x()), logical(device.y()), logical(rightEdge(device)),
                         logical(bottomEdge(device)));
}
