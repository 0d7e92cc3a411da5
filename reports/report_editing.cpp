// Editing operations on lines, cells and the selection, as the report editor's commands call them.
#include "report_model.h"

#include <QSet>

#include <map>

namespace {

// Height for new lines: NewTable's user height and the content height CopyLine gives a copied
// line.
constexpr int NewLineHeight = 22;
// Lower limit for cell widths in NewTable and SetCellWidth.
constexpr int MinCellWidth = 10;
// A vertical split gives no part less than this.
constexpr int SplitPartWidth = 12;

int cellRight(const TReportCell *cell)
{
    return cell->Left() + cell->Width();
}

// The cells and every cell merged into them, without repeats, in the order given.
QList<TReportCell *> withMergedCells(const QList<TReportCell *> &cells)
{
    QList<TReportCell *> all;
    for (TReportCell *cell : cells) {
        if (!all.contains(cell))
            all.append(cell);
        for (TReportCell *m : cell->MergedCells()) {
            if (!all.contains(m))
                all.append(m);
        }
    }
    return all;
}

// Line index to that line's cells, left to right.
using CellsByLine = std::map<int, QList<TReportCell *>>;

// std::map keeps lines ordered by index, top to bottom; cells within a line are sorted by their
// own index.
CellsByLine cellsByLine(const QList<TReportCell *> &cells)
{
    CellsByLine byLine;
    for (TReportCell *cell : cells)
        byLine[cell->Line()->Index()].append(cell);
    for (auto &[index, line] : byLine)
        std::sort(line.begin(), line.end(), [](auto *a, auto *b) { return a->Index() < b->Index(); });
    return byLine;
}

// Lines that follow each other, each with the same span, wholly covered by its cells.
bool formsOneRectangle(const CellsByLine &byLine)
{
    // Needs a non-empty map; CombineCells only calls it with at least two cells.
    const QList<TReportCell *> &first = byLine.begin()->second;
    const int left = first.first()->Left(), right = cellRight(first.last());
    int expectedIndex = byLine.begin()->first;
    for (const auto &[index, cells] : byLine) {
        int width = 0;
        for (const TReportCell *cell : cells)
            width += cell->Width();
        if (index != expectedIndex++ || cells.first()->Left() != left || cellRight(cells.last()) != right
            || width != right - left)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- helpers

TReportLine *TReportControl::insertLine(int index)
{
    // Sets only the new line's own index.
    const auto at = m_lines.insert(m_lines.begin() + index, std::make_unique<TReportLine>(this));
    (*at)->m_index = index;
    return at->get();
}

void TReportControl::removeLine(TReportLine *line)
{
    // Invalidated while the line still exists, since the erase destroys it and its cells.
    InvalidateLogical(line->LineRect().adjusted(0, 0, 1, 1));
    std::erase_if(m_lines, [line](const auto &l) { return l.get() == line; });
}

// Copies geometry, borders, colours, alignment and font but not the text, and clears the cached
// rectangles so they are worked out again. With joinBlock, a target whose source sits in another
// cell's block joins that block too.
void TReportControl::CopyCellProps(TReportCell *target, TReportCell *source, bool insertMode, bool joinBlock)
{
    target->m_textMargin = source->m_textMargin;
    target->m_index = source->m_index;
    target->m_left = source->m_left;
    target->m_width = source->m_width;
    target->m_minHeight = source->m_minHeight;
    target->m_requiredHeight = source->m_requiredHeight;
    target->m_leftLine = source->m_leftLine;
    target->m_topLine = source->m_topLine;
    target->m_rightLine = source->m_rightLine;
    target->m_bottomLine = source->m_bottomLine;
    target->m_leftLineWidth = source->m_leftLineWidth;
    target->m_topLineWidth = source->m_topLineWidth;
    target->m_rightLineWidth = source->m_rightLineWidth;
    target->m_bottomLineWidth = source->m_bottomLineWidth;
    target->m_diagonals = source->m_diagonals;
    target->m_foreColor = source->m_foreColor;
    target->m_backColor = source->m_backColor;
    target->m_horzAlign = source->m_horzAlign;
    target->m_vertAlign = source->m_vertAlign;
    target->m_font = source->m_font;
    target->m_cellRect = QRect();
    target->m_textRect = QRect();

    // A source that owns a block, or stands alone, has no owner and gives the target no block.
    TReportCell *owner = source->m_ownerCell;
    if (!owner || !joinBlock)
        return;
    if (insertMode) {
        // Insert mode places the target just before its source in the owner's list; otherwise
        // MergeInto appends it.
        owner->m_mergedCells.insert(owner->m_mergedCells.indexOf(source), target);
        target->m_ownerCell = owner;
    } else {
        MergeInto(owner, target);
    }
}

// InsertLine passes insertMode true and AddLine false, which picks how each copy enters its
// source's block.
void TReportControl::CopyLine(TReportLine *line, TReportLine *source, bool insertMode)
{
    line->m_userHeight = 0;
    line->m_contentHeight = NewLineHeight;
    for (const auto &cell : source->m_cells)
        CopyCellProps(line->AppendCell(), cell.get(), insertMode);
}

// Blocks stay flat: the cell's own merged cells move to the owner rather than nesting, and the
// cell's text is appended to the owner's and cleared. A cell already in the owner's block is left
// alone.
void TReportControl::MergeInto(TReportCell *owner, TReportCell *cell)
{
    if (owner->m_mergedCells.contains(cell))
        return;
    cell->m_ownerCell = owner;
    owner->m_text += cell->m_text;
    cell->m_text.clear();
    owner->m_mergedCells.append(cell);
    // Copied because ReleaseMerged empties the cell's list.
    const QList<TReportCell *> carried = cell->m_mergedCells;
    ReleaseMerged(cell);
    for (TReportCell *m : carried) {
        m->m_ownerCell = owner;
        owner->m_mergedCells.append(m);
    }
}

// Frees every cell of the block and remeasures each now that it has no owner; the owner's own
// owner link is untouched.
void TReportControl::ReleaseMerged(TReportCell *owner)
{
    const QList<TReportCell *> released = owner->m_mergedCells;
    owner->m_mergedCells.clear();
    for (TReportCell *m : released) {
        m->m_ownerCell = nullptr;
        m->MeasureCell();
    }
    // A former block top needs the height of its text in its own line again.
    if (!released.isEmpty())
        owner->MeasureCell();
}

void TReportControl::repaintCell(const TReportCell *cell)
{
    InvalidateLogical(cell->CellRect().adjusted(0, 0, 1, 1));
}

// Lays every line out again from the left margin with the proposed widths, treating width 0 as a
// removed cell, and records how far each cell's edges would move. Take an owner at left 50, width
// 40, with its merged cell below at the same place. Doubling the owner gives shifts (0, 40)
// against (0, 0), so the answer is false.
bool TReportControl::blocksStayAligned(const QHash<const TReportCell *, int> &widths) const
{
    // Compares how far each edge moves: a block of an older file may already be uneven.
    QHash<const TReportCell *, QPair<int, int>> shift;
    for (const auto &line : m_lines) {
        int left = m_marginsPx.left();
        for (const auto &cell : line->m_cells) {
            const int width = widths.value(cell.get(), cell->Width());
            // Removed cells take no room and get no entry, so they are left out of the comparison.
            if (width == 0)
                continue;
            shift.insert(cell.get(), {left - cell->Left(), left + width - cellRight(cell.get())});
            left += width;
        }
    }
    for (auto it = shift.cbegin(); it != shift.cend(); ++it) {
        for (const TReportCell *m : it.key()->MergedCells()) {
            if (shift.contains(m) && shift.value(m) != it.value())
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- lines

bool TReportControl::NewTable(int columns, int rows)
{
    // Works only on an empty control with at least one column and one row.
    if (!m_lines.empty() || columns < 1 || rows < 1)
        return false;
    const int available = m_pageWidth - m_marginsPx.left() - m_marginsPx.right();
    // Rounded rather than floored: 700 pixels over 3 columns gives 233-pixel cells ending at left
    // + 699.
    const int width = roundHalfUp(double(available) / columns);
    TReportLine *first = AppendLine();
    first->m_top = m_marginsPx.top();
    first->m_userHeight = NewLineHeight;
    for (int i = 0; i < columns; ++i) {
        TReportCell *cell = first->AppendCell();
        cell->m_left = m_marginsPx.left() + i * width;
        cell->m_width = std::max(width, MinCellWidth);
        cell->MeasureCell();
    }
    // Each AddLine copies the last line's cells; the user height then replaces the 0 that CopyLine
    // set.
    for (int i = 1; i < rows; ++i) {
        AddLine();
        m_lines.back()->m_userHeight = NewLineHeight;
    }
    Relayout();
    update();
    return true;
}

bool TReportControl::InsertLine()
{
    if (m_selectedCells.isEmpty())
        return false;
    TReportLine *source = m_selectedCells.first()->Line();
    // The copy goes in at the source line's index, so it lands above the selected cell's line.
    CopyLine(insertLine(source->Index()), source, true);
    Relayout();
    return true;
}

bool TReportControl::AddLine()
{
    // Copies the last line whatever is selected, refusing only with several selected cells or no
    // lines.
    if (m_selectedCells.size() > 1 || m_lines.empty())
        return false;
    TReportLine *source = m_lines.back().get();
    CopyLine(AppendLine(), source, false);
    Relayout();
    return true;
}

bool TReportControl::DeleteLines()
{
    if (m_selectedCells.isEmpty())
        return false;
    EndCellEdit();
    // Keyed by index so a line with several selected cells is removed once; the walk goes from the
    // bottom line up.
    std::map<int, TReportLine *> doomed;
    for (TReportCell *cell : std::as_const(m_selectedCells))
        doomed.emplace(cell->Line()->Index(), cell->Line());
    // Cleared before any cell is destroyed, so the selection holds no deleted cells.
    ClearSelection();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        for (const auto &cell : it->second->m_cells) {
            // A cell merged into a block elsewhere leaves it, and an owner left without merged
            // cells is remeasured; ReleaseMerged below frees any cells this cell owned.
            if (TReportCell *owner = cell->OwnerCell()) {
                owner->m_mergedCells.removeOne(cell.get());
                if (owner->m_mergedCells.isEmpty())
                    owner->MeasureCell();
            }
            ReleaseMerged(cell.get());
        }
        removeLine(it->second);
    }
    Relayout();
    return true;
}

void TReportControl::SetLineHeight(int height)
{
    for (TReportCell *cell : std::as_const(m_selectedCells))
        cell->Line()->m_userHeight = height;
    Relayout();
}

// ---------------------------------------------------------------- cells

EditOutcome TReportControl::InsertCell()
{
    if (m_selectedCells.size() != 1)
        return EditOutcome::NotApplicable;
    TReportCell *selected = m_selectedCells.first();
    // The new cell pushes the selected one and everything right of it aside.
    if (!blocksStayAligned({{selected, 2 * selected->Width()}}))
        return EditOutcome::BreaksBlock;
    TReportLine *line = selected->Line();
    // The copy takes the selected cell's index, so it appears left of it.
    CopyCellProps(line->InsertCell(selected->Index()), selected, false);
    Relayout();
    return EditOutcome::Done;
}

bool TReportControl::AddCell()
{
    if (m_selectedCells.size() != 1)
        return false;
    TReportLine *line = m_selectedCells.first()->Line();
    TReportCell *last = line->m_cells.back().get();
    TReportCell *cell = line->AppendCell();
    // Copies the line's last cell, not the selected one, outside any block, and places it at that
    // cell's right edge; no alignment check is made.
    CopyCellProps(cell, last, false, false);
    cell->m_left = cellRight(last);
    Relayout();
    return true;
}

EditOutcome TReportControl::DeleteCells()
{
    const QList<TReportCell *> selected = m_selectedCells;
    if (selected.isEmpty())
        return EditOutcome::NotApplicable;
    // Selected cells and their blocks get width 0 for the alignment check.
    QHash<const TReportCell *, int> removed;
    for (TReportCell *cell : withMergedCells(selected))
        removed.insert(cell, 0);
    if (!blocksStayAligned(removed))
        return EditOutcome::BreaksBlock;
    EndCellEdit();
    ClearSelection();
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        TReportCell *cell = *it;
        // Repainted while the cell still exists; its block's cells are removed with it.
        repaintCell(cell);
        for (TReportCell *m : std::as_const(cell->m_mergedCells))
            m->Line()->RemoveCell(m);
        cell->m_mergedCells.clear();
        cell->Line()->RemoveCell(cell);
    }
    // Lines left without cells are dropped, each invalidated before it goes.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if ((*it)->m_cells.empty()) {
            InvalidateLogical((*it)->LineRect().adjusted(0, 0, 1, 1));
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    }
    Relayout();
    return EditOutcome::Done;
}

void TReportControl::ClearCellText()
{
    for (TReportCell *cell : std::as_const(m_selectedCells))
        cell->SetText(QString());
    update();
}

EditOutcome TReportControl::CombineCells()
{
    if (m_selectedCells.size() < 2)
        return EditOutcome::NotApplicable;
    // Blocks touched by the selection are taken whole, so the rectangle test covers them too.
    const QList<TReportCell *> taken = withMergedCells(m_selectedCells);
    const CellsByLine byLine = cellsByLine(taken);
    if (!formsOneRectangle(byLine))
        return EditOutcome::NotApplicable;

    EndCellEdit();
    ClearSelection();
    // Every existing block is dissolved before the new one is formed.
    for (TReportCell *cell : taken)
        ReleaseMerged(cell);
    TReportCell *owner = nullptr;
    for (const auto &[index, cells] : byLine) {
        // On each line the leftmost cell absorbs the widths of the others, which are removed. The
        // first line's survivor owns the new block, and the rest are merged into it from top to
        // bottom. Selecting A(30), B(50) over C(30), D(50) leaves A 80 wide, owning C 80 wide.
        TReportCell *staying = cells.first();
        for (qsizetype i = 1; i < cells.size(); ++i) {
            staying->m_width += cells[i]->Width();
            staying->Line()->RemoveCell(cells[i]);
        }
        staying->MeasureCell();
        if (owner)
            MergeInto(owner, staying);
        else
            owner = staying;
    }
    SelectCell(owner);
    Relayout();
    repaintCell(owner);
    return EditOutcome::Done;
}

bool TReportControl::VSplitCell(int count)
{
    if (m_selectedCells.size() != 1)
        return false;
    TReportCell *cell = m_selectedCells.first();
    const int width = cell->Width();
    // Parts are capped so none drops far below SplitPartWidth. Width 50 with count 5 gives min(5,
    // round(4.17)) = 4 parts of 13, 13, 12 and 12, with the remainder going to the first parts.
    // Widths under 18 give one part and are refused.
    const int parts = std::min(count, roundHalfUp(double(width) / SplitPartWidth));
    if (parts < 2)
        return false;
    // The parts share the width exactly, so that nothing right of the cell moves.
    const auto partWidth = [&](int i) { return width / parts + (i < width % parts ? 1 : 0); };
    const QList<TReportCell *> merged = cell->MergedCells();
    // The cell and every cell of its block narrow to the first part's width.
    cell->m_width = partWidth(0);
    for (TReportCell *m : merged)
        m->m_width = partWidth(0);

    TReportCell *previous = cell;
    QList<TReportCell *> previousBelow = merged;
    for (int i = 1; i < parts; ++i) {
        // Each part goes right of the previous one, outside any block. For each line of the cell's
        // block a piece goes right of the previous piece and joins the part's block, so every
        // column of the split keeps the original block's height.
        TReportCell *part = cell->Line()->InsertCell(previous->Index() + 1);
        CopyCellProps(part, cell, false, false);
        part->m_width = partWidth(i);
        part->MeasureCell();
        for (TReportCell *&below : previousBelow) {
            TReportCell *piece = below->Line()->InsertCell(below->Index() + 1);
            CopyCellProps(piece, part, false);
            MergeInto(part, piece);
            below = piece;
        }
        previous = part;
        cell->Line()->UpdateLineCells();
        for (TReportCell *below : std::as_const(previousBelow))
            below->Line()->UpdateLineCells();
    }
    cell->MeasureCell();
    Relayout();
    return true;
}

bool TReportControl::SplitCell()
{
    // Only a block owner can be split; the old extents are repainted before the block is released.
    if (m_selectedCells.size() != 1 || m_selectedCells.first()->MergedCells().isEmpty())
        return false;
    TReportCell *owner = m_selectedCells.first();
    for (TReportCell *m : owner->MergedCells())
        repaintCell(m);
    repaintCell(owner);
    ReleaseMerged(owner);
    Relayout();
    return true;
}

EditOutcome TReportControl::SetCellWidth(int width)
{
    // Width 5 becomes 10. Selected cells and their blocks all take the width, and nothing changes
    // if a block would come out uneven.
    width = std::max(width, MinCellWidth);
    QHash<const TReportCell *, int> widths;
    for (TReportCell *cell : withMergedCells(m_selectedCells))
        widths.insert(cell, width);
    if (!blocksStayAligned(widths))
        return EditOutcome::BreaksBlock;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        const_cast<TReportCell *>(it.key())->SetWidth(width);
    Relayout();
    return EditOutcome::Done;
}

// ---------------------------------------------------------------- looks

void TReportControl::SetCellBorders(bool left, bool top, bool right, bool bottom, int leftWidth, int topWidth,
                                    int rightWidth, int bottomWidth)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetLeftLine(left);
        cell->SetTopLine(top);
        cell->SetRightLine(right);
        cell->SetBottomLine(bottom);
        cell->SetLeftLineWidth(leftWidth);
        cell->SetTopLineWidth(topWidth);
        cell->SetRightLineWidth(rightWidth);
        cell->SetBottomLineWidth(bottomWidth);
        repaintCell(cell);
    }
    Relayout();
}

void TReportControl::SetCellDiagonals(int bits)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetDiagonals(bits);
        // Diagonals, colours and symbols only repaint; borders and fonts also run Relayout.
        repaintCell(cell);
    }
}

void TReportControl::SetCellFont(const LogFont &font)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetFont(font);
        repaintCell(cell);
    }
    Relayout();
}

void TReportControl::SetCellColors(ColorRef fore, ColorRef back)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetForeColor(fore);
        cell->SetBackColor(back);
        repaintCell(cell);
    }
}

void TReportControl::SetCellSymbol(CellSymbol symbol)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetSymbol(symbol);
        repaintCell(cell);
    }
}

void TReportControl::SetCellAlign(int horz, int vert)
{
    for (TReportCell *cell : std::as_const(m_selectedCells)) {
        cell->SetHorzAlign(horz);
        cell->SetVertAlign(vert);
        // Alignment recomputes the cell's rectangles directly instead of running a full Relayout.
        cell->CalcCellRects();
        repaintCell(cell);
    }
}
