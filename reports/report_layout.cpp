// Measuring, placing and invalidating of report lines and cells.
#include "report_model.h"

#include <algorithm>
#include <cmath>

namespace {

// Grows the rectangle one pixel to the right and at the bottom, so the pixels just past its
// exclusive edges are repainted too: (0, 0, 10, 10) becomes 11 by 11.
QRect enlargedByOne(const QRect &r)
{
    return r.adjusted(0, 0, 1, 1);
}

} // namespace

// A merged cell hands the work to its owner, which measures the whole block. A block owner keeps
// only its borders as its own required height, so its line does not grow from the text. It stores
// the text's need as the block height for measureMergedCells to share out. Its own line is updated
// first because that pass counts the line's height as given.
void TReportCell::MeasureCell()
{
    if (m_ownerCell) {
        m_ownerCell->measureMergedCells();
        return;
    }
    measureText();
    // Text height plus two pixels plus the top and bottom line widths, for example 16 + 2 + 1 + 1
    // = 20.
    const int needed = m_textHeight + 2 + m_topLineWidth + m_bottomLineWidth;
    if (m_mergedCells.isEmpty()) {
        m_requiredHeight = needed;
        return;
    }
    m_blockHeight = needed;
    m_requiredHeight = MinimumHeight();
    m_line->UpdateLineCells();
    measureMergedCells();
}

// A block's text needs what its lines do not give: only its bottom line grows, by the
// difference. One pass over the block, however many cells it has.
void TReportCell::measureMergedCells()
{
    qint64 given = m_line->Height();
    TReportCell *bottom = nullptr;
    for (TReportCell *m : std::as_const(m_mergedCells)) {
        m->m_requiredHeight = m->MinimumHeight();
        m->m_line->UpdateLineCells();
        given += m->m_line->Height();
        // By position, not by Top: tops are stale until the layout that follows.
        if (!bottom || m->m_line->Index() > bottom->m_line->Index())
            bottom = m;
    }
    if (bottom && given < m_blockHeight)
        bottom->m_requiredHeight = saturated(bottom->m_line->Height() + (m_blockHeight - given));
}

// The width of the rectangle the text is drawn into, so that measuring and drawing break the
// text the same way.
int TReportCell::textWidth() const
{
    // Matches the text rectangle of CalcCellRects. Width 100 and margin 5 give 88 for a plain cell
    // and 89 for a block owner, whose text rectangle reaches one pixel further right.
    return m_width - 2 * m_textMargin - (m_mergedCells.isEmpty() ? 2 : 1);
}

// Drops the cached layout, so TextLayout builds it again. A width of 0 or less, or an empty text
// while no editor is open in the control, measures as 0. With an editor open, an empty cell
// measures as one character, so it gets one text line's height.
void TReportCell::measureText()
{
    m_textLayout.reset();
    const bool editorOpen = Control()->InplaceEditor() != nullptr;
    if (textWidth() <= 0 || (m_text.isEmpty() && !editorOpen)) {
        m_textHeight = 0;
        return;
    }
    m_textHeight = layoutCellText(m_text.isEmpty() ? QStringLiteral("郭") : m_text, m_font.toQFont(), textWidth(),
                                  TextLines::Measure)
                       .height;
}

const CellText &TReportCell::TextLayout() const
{
    if (!m_textLayout) {
        m_textLayout = m_text.isEmpty() || textWidth() <= 0 ? CellText{}
                                                            : layoutCellText(m_text, m_font.toQFont(), textWidth());
    }
    return *m_textLayout;
}

// The cell rectangle spans the cell's own line plus, for a block owner, every merged cell's line.
// The text height comes from the required height, or from the block height for an owner.
void TReportCell::CalcCellRects()
{
    const qint64 top = m_line->Top();
    const qint64 left = m_left;
    qint64 height = m_line->Height();
    qint64 textRight = left + m_width - m_textMargin - 1;
    qint64 textHeight = m_requiredHeight - 2 - m_topLineWidth - m_bottomLineWidth;
    qint64 needed = m_requiredHeight;
    if (!m_mergedCells.isEmpty()) {
        for (const TReportCell *m : std::as_const(m_mergedCells))
            height += m->m_line->Height();
        textRight = left + m_width - m_textMargin;
        textHeight = m_blockHeight - 2 - m_topLineWidth - m_bottomLineWidth;
        needed = m_blockHeight;
    }
    m_cellRect = rectFromEdges(saturated(left), saturated(top), saturated(left + m_width), saturated(top + height));
    const qint64 free = height - needed;
    // Trunc(free / 2 + 0.5), in integers: the division truncates toward zero as Trunc does.
    const qint64 shift = m_vertAlign == 1 ? (free + 1) / 2 : m_vertAlign == 2 ? free : 0;
    const qint64 textTop = top + m_topLineWidth + 1 + shift;
    m_textRect = rectFromEdges(saturated(left + m_textMargin + 1), saturated(textTop), saturated(textRight),
                               saturated(textTop + textHeight));
}

// Content height is the largest required or minimum height among the cells. A line without cells
// gets 0, so Height is then its user height. Cells are renumbered and set side by side from the
// left margin. SetLeft works with the line's current top, which can be stale until Relayout.
void TReportLine::UpdateLineCells()
{
    m_contentHeight = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        TReportCell *cell = m_cells[i].get();
        m_contentHeight = std::max({m_contentHeight, cell->RequiredHeight(), cell->MinHeight()});
        cell->setIndex(int(i));
    }
    qint64 left = m_control->MarginsPx().left();
    for (const auto &cell : m_cells) {
        cell->SetLeft(saturated(left));
        left += cell->Width();
    }
}

// Lines are numbered first because measureMergedCells picks a block's bottom line by index. Blocks
// are measured next, then every line's height is updated. Only then are lines stacked from the top
// margin and their cells' rectangles computed.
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

    // The widget's height in logical units: at zoom 200, a widget 1000 pixels high gives 500. A
    // line starting below it is not repainted when only its bottom changed.
    const int clientBottom = roundHalfUp(height() * 100.0 / m_zoom);
    qint64 top = m_marginsPx.top();
    for (const auto &line : m_lines) {
        line->m_top = saturated(top);
        const QRect oldRect = line->m_lineRect;
        qint64 width = 0;
        for (const auto &cell : line->m_cells) {
            cell->CalcCellRects();
            width += cell->Width();
        }
        const qint64 left = line->m_cells.empty() ? m_marginsPx.left() : line->m_cells.front()->Left();
        line->m_lineRect = rectFromEdges(saturated(left), line->m_top, saturated(left + width),
                                         saturated(line->m_top + qint64(line->Height())));
        top += line->Height();

        const QRect &newRect = line->m_lineRect;
        const bool sidesMoved = oldRect.x() != newRect.x() || oldRect.y() != newRect.y()
                                || rightEdge(oldRect) != rightEdge(newRect);
        const bool bottomMoved = bottomEdge(oldRect) != bottomEdge(newRect) && newRect.y() <= clientBottom;
        if (!sidesMoved && !bottomMoved)
            continue;
        // A line that moved also repaints the whole block of each merged cell in it, since the
        // owner's rectangle covers this line.
        for (const auto &cell : line->m_cells) {
            if (cell->OwnerCell())
                InvalidateLogical(enlargedByOne(cell->OwnerCell()->CellRect()));
        }
        InvalidateLogical(enlargedByOne(oldRect));
        InvalidateLogical(enlargedByOne(newRect));
    }
}

// Left and top round down, while right and bottom round up and gain one pixel, so every partly
// touched device pixel is covered. At zoom 150, x 3 gives 4 and right edge 7 gives 11 + 1 = 12.
void TReportControl::InvalidateLogical(const QRect &rect)
{
    const double scale = m_zoom / 100.0;
    const auto device = [scale](int v, double (*round)(double)) {
        return int(std::clamp(round(v * scale), -double(MaxLayoutExtent), double(MaxLayoutExtent)));
    };
    update(rectFromEdges(device(rect.x(), std::floor), device(rect.y(), std::floor),
                         device(rightEdge(rect), std::ceil) + 1, device(bottomEdge(rect), std::ceil) + 1));
}

// Each edge is divided by the zoom factor and rounded half up: at zoom 200, device x 5 gives 3.
QRect logicalUpdateRect(const QRect &device, int zoom)
{
    if (zoom == 100)
        return device;
    const auto logical = [zoom](int v) { return roundHalfUp(v * 100.0 / zoom); };
    return rectFromEdges(logical(device.x()), logical(device.y()), logical(rightEdge(device)),
                         logical(bottomEdge(device)));
}
