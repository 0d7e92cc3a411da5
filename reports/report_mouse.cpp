// Selecting, border dragging and in-place editing with the mouse.
#include "cell_inplace_edit.h"
#include "report_model.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A point at most 3 units short of a cell's right or bottom edge grabs that border; with a right
// edge at 120, x from 117 on counts.
constexpr int EdgeGrip = 3;
// Within 5 units of a cell's left edge the cursor is the up arrow instead of the text beam.
constexpr int LeftGrip = 5;
// Column drags keep each dragged cell and each right neighbour at least this wide.
constexpr int MinCellWidth = 10;
constexpr int MinEditWidth = 10;

int cellRight(const TReportCell *cell)
{
    return cell->Left() + cell->Width();
}

bool nearRight(const TReportCell *cell, QPoint p)
{
    return rightEdge(cell->CellRect()) - p.x() <= EdgeGrip;
}

bool nearBottom(const TReportCell *cell, QPoint p)
{
    return bottomEdge(cell->CellRect()) - p.y() <= EdgeGrip;
}

// The cell whose line a height drag on cell changes: a block grows or shrinks at its bottom line.
TReportCell *heightCellOf(TReportCell *cell)
{
    TReportCell *bottom = cell;
    for (TReportCell *m : cell->MergedCells()) {
        if (m->Line()->Top() > bottom->Line()->Top())
            bottom = m;
    }
    return bottom;
}

TReportCell *rightNeighbour(const TReportCell *cell)
{
    const TReportLine *line = cell->Line();
    return cell->Index() + 1 < line->CellCount() ? line->GetCell(cell->Index() + 1) : nullptr;
}

} // namespace

// At zoom 150, device x 151 gives 100.67 and so logical 101.
QPoint TReportControl::toLogical(QPoint device) const
{
    return {roundHalfUp(device.x() * 100.0 / m_zoom), roundHalfUp(device.y() * 100.0 / m_zoom)};
}

// Right is tested before bottom, so a bottom-right corner shows the horizontal sizing cursor;
// outside every cell it is the arrow.
Qt::CursorShape TReportControl::cursorAt(QPoint point) const
{
    const TReportCell *cell = CellAt(point);
    if (!cell)
        return Qt::ArrowCursor;
    if (nearRight(cell, point))
        return Qt::SizeHorCursor;
    if (nearBottom(cell, point))
        return Qt::SizeVerCursor;
    if (point.x() - cell->Left() <= LeftGrip)
        return Qt::UpArrowCursor;
    return Qt::IBeamCursor;
}

// ---------------------------------------------------------------- mouse events

void TReportControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Editing works at full size; the double click that may follow still has the zoomed position.
    m_unzoomedByPress = m_zoom != 100;
    if (m_unzoomedByPress) {
        SetZoom(100);
        // A press that resets the zoom neither selects nor starts a drag.
        return;
    }
    const QPoint point = toLogical(event->position().toPoint());
    TReportCell *hit = CellAt(point);
    // A press inside the cell being edited belongs to the editor and keeps the edit open; any
    // other press commits it.
    if (m_editingCell && hit == m_editingCell)
        return;
    EndCellEdit();
    // A border grab wins over selecting and leaves the selection as it was.
    if (beginBorderDrag(point))
        return;
    ClearSelection();
    SelectCell(hit);
    m_drag = Drag::Selecting;
    m_dragOrigin = point;
}

void TReportControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = toLogical(event->position().toPoint());
    switch (m_drag) {
    case Drag::None: setCursor(cursorAt(point)); break;
    case Drag::Selecting: selectRubberBand(point); break;
    case Drag::LineHeight: moveGuide(point.y()); break;
    case Drag::ColumnWidth: moveGuide(point.x()); break;
    }
}

void TReportControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Invalidated while m_drag still names the drag, because guideStrip picks its orientation from
    // it.
    InvalidateLogical(guideStrip());
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::LineHeight || drag == Drag::ColumnWidth) {
        if (drag == Drag::LineHeight)
            finishLineDrag();
        else
            finishColumnDrag();
        Relayout();
    }
    m_dragCell = nullptr;
    m_dragCells.clear();
    setCursor(cursorAt(toLogical(event->position().toPoint())));
}

void TReportControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Editing opens only at 100 percent and only if the press before it did not just reset the
    // zoom.
    if (event->button() == Qt::LeftButton && m_zoom == 100 && !m_unzoomedByPress)
        BeginCellEdit(toLogical(event->position().toPoint()));
}

void TReportControl::contextMenuEvent(QContextMenuEvent *event)
{
    TReportCell *hit = CellAt(toLogical(event->pos()));
    if (m_editingCell && hit == m_editingCell)
        return;
    EndCellEdit();
    // A right click on a selected cell keeps a multi-cell selection; on any other cell the
    // selection becomes that cell.
    if (!IsSelected(hit)) {
        ClearSelection();
        SelectCell(hit);
    }
}

// ---------------------------------------------------------------- rubber band

void TReportControl::selectRubberBand(QPoint point)
{
    // QRect(p1, p2) spans both corners; shrinking by one drops the pointer's own unit, and the
    // minimum of 1 keeps the band non-empty. From (10,10) to (40,20) the band is 30 by 10.
    QRect band = QRect(m_dragOrigin, point).normalized();
    band.setWidth(std::max(band.width() - 1, 1));
    band.setHeight(std::max(band.height() - 1, 1));
    const QList<TReportCell *> selected = m_selectedCells;
    for (TReportCell *cell : selected) {
        if (!cell->CellRect().intersects(band))
            DeselectCell(cell);
    }
    for (const auto &line : m_lines) {
        if (!line->LineRect().intersects(band))
            continue;
        for (const auto &cell : line->m_cells) {
            if (cell->CellRect().intersects(band))
                SelectCell(cell.get());
        }
    }
}

// ---------------------------------------------------------------- border drags

bool TReportControl::beginBorderDrag(QPoint point)
{
    TReportCell *cell = CellAt(point);
    if (!cell || (!nearBottom(cell, point) && !nearRight(cell, point)))
        return false;
    m_dragCell = cell;
    m_dragCells.clear();
    // Near both borders, the height drag wins.
    if (nearBottom(cell, point)) {
        m_drag = Drag::LineHeight;
        // The line keeps at least 5 units and may grow to 10 short of the window's logical height;
        // a 600-pixel window at zoom 120 allows up to 490.
        m_guideMin = heightCellOf(cell)->Line()->Top() + 5;
        m_guideMax = roundHalfUp(height() * 100.0 / m_zoom) - 10;
        setCursor(Qt::SizeVerCursor);
        moveGuide(point.y());
    } else {
        m_drag = Drag::ColumnWidth;
        collectColumnCells(cell);
        setCursor(Qt::SizeHorCursor);
        moveGuide(point.x());
    }
    return true;
}

// The cells whose right edge moves with the dragged one, and the bounds that keep every
// one of them and its right neighbour at least 10 wide.
void TReportControl::collectColumnCells(TReportCell *cell)
{
    const int edge = cellRight(cell);
    const TReportCell *neighbour = rightNeighbour(cell);
    // With a selection touching the dragged border, only edges of selected cells or of cells left
    // of a selected one move; otherwise every cell whose right edge lies on the same x moves.
    const bool selectedOnly = !m_selectedCells.isEmpty() && (IsSelected(cell) || IsSelected(neighbour));
    for (const auto &line : m_lines) {
        for (const auto &c : line->m_cells) {
            if (cellRight(c.get()) != edge)
                continue;
            if (!selectedOnly || IsSelected(c.get()) || IsSelected(rightNeighbour(c.get())))
                m_dragCells.append(c.get());
            // In selected-only mode a line stops at its first cell on that edge, taken or not.
            if (selectedOnly)
                break;
        }
    }
    // Always taken, and first, since finishColumnDrag checks the neighbour of the first cell.
    if (!m_dragCells.contains(cell))
        m_dragCells.prepend(cell);
    const int clientWidth = roundHalfUp(width() * 100.0 / m_zoom);
    m_guideMin = 0;
    m_guideMax = clientWidth - MinCellWidth;
    // Cells with left 50 and 80 give a minimum of 90; neighbours ending at 200 and 180 cap the
    // maximum at 170.
    for (const TReportCell *c : std::as_const(m_dragCells)) {
        m_guideMin = std::max(m_guideMin, c->Left() + MinCellWidth);
        if (const TReportCell *next = rightNeighbour(c))
            m_guideMax = std::min(m_guideMax, cellRight(next) - MinCellWidth);
    }
}

QRect TReportControl::guideStrip() const
{
    // Page-high for a column drag, page-wide otherwise, which includes no drag at all.
    return m_drag == Drag::ColumnWidth ? QRect(m_guide, 0, 1, m_pageHeight) : QRect(0, m_guide, m_pageWidth, 1);
}

void TReportControl::moveGuide(int position)
{
    InvalidateLogical(guideStrip());
    // max(min, max) keeps std::clamp's range valid when the bounds cross, pinning the guide at the
    // minimum.
    m_guide = std::clamp(position, m_guideMin, std::max(m_guideMin, m_guideMax));
    InvalidateLogical(guideStrip());
}

void TReportControl::paintGuide(QPainter &painter) const
{
    if (m_drag != Drag::LineHeight && m_drag != Drag::ColumnWidth)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    if (m_drag == Drag::ColumnWidth)
        painter.drawLine(QPointF(m_guide + 0.5, 0), QPointF(m_guide + 0.5, m_pageHeight));
    else
        painter.drawLine(QPointF(0, m_guide + 0.5), QPointF(m_pageWidth, m_guide + 0.5));
    painter.restore();
}

void TReportControl::finishLineDrag()
{
    TReportCell *cell = heightCellOf(m_dragCell);
    cell->MeasureCell();
    TReportLine *line = cell->Line();
    // Top 200 and guide 236 give a user height of 36.
    line->SetUserHeight(m_guide - line->Top());
}

void TReportControl::finishColumnDrag()
{
    QList<TReportCell *> taken = m_dragCells;
    for (const TReportCell *c : std::as_const(m_dragCells)) {
        for (TReportCell *m : c->MergedCells()) {
            if (!taken.contains(m))
                taken.append(m);
        }
    }
    const TReportCell *firstNeighbour = rightNeighbour(taken.first());
    // A first neighbour that has an owner cancels the drag.
    if (firstNeighbour && firstNeighbour->OwnerCell())
        return;
    int lowest = 0;
    for (const TReportCell *c : std::as_const(taken))
        lowest = std::max(lowest, bottomEdge(c->CellRect()));
    QHash<const TReportCell *, int> widths;
    for (TReportCell *c : std::as_const(taken)) {
        // The cell and its neighbour trade the difference, so the shared border moves and the
        // neighbour's right edge stays: right 120, guide 135 gives +15 and -15.
        const int delta = m_guide - cellRight(c);
        widths.insert(c, c->Width() + delta);
        if (TReportCell *next = rightNeighbour(c)) {
            // Every check returns before any width is set, so a refused drag changes nothing.
            if (bottomEdge(next->CellRect()) > lowest)
                return;
            widths.insert(next, next->Width() - delta);
        }
    }
    if (!blocksStayAligned(widths))
        return;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        auto *cell = const_cast<TReportCell *>(it.key());
        repaintCell(cell);
        cell->SetWidth(it.value());
    }
}

// ---------------------------------------------------------------- in-place editing

void TReportControl::BeginCellEdit(QPoint point)
{
    ClearSelection();
    TReportCell *cell = CellAt(point);
    // Null cells and cells 10 wide or narrower get no editor; the selection is already cleared.
    if (!cell || cell->Width() <= MinEditWidth)
        return;
    EndCellEdit();
    auto *editor = new TCellInplaceEdit(cell, this);
    SetInplaceEditor(editor, cell);
    // With the editor open an empty cell measures one text line, so the editor has room.
    cell->MeasureCell();
    Relayout();
    placeEditor();
    // Connected after placeEditor fills the editor, so editorTextChanged sees only later changes.
    connect(editor, &QPlainTextEdit::textChanged, this, &TReportControl::editorTextChanged);
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

void TReportControl::EndCellEdit()
{
    auto *editor = qobject_cast<TCellInplaceEdit *>(m_inplaceEditor.data());
    // Without an editor this does nothing, which lets the press handlers call it unconditionally.
    if (!editor)
        return;
    TReportCell *cell = m_editingCell;
    // Cell and text are taken before releaseEditor; then the text is set, the cell re-measured and
    // its line updated before the relayout.
    const QString text = editor->CellText();
    editor->clearFocus();
    releaseEditor();
    cell->SetText(text);
    cell->MeasureCell();
    cell->Line()->UpdateLineCells();
    Relayout();
}

void TReportControl::editorTextChanged()
{
    auto *editor = qobject_cast<TCellInplaceEdit *>(m_inplaceEditor.data());
    // Each change of the editor text goes into the cell at once; re-measuring waits for
    // EndCellEdit.
    if (editor && m_editingCell)
        m_editingCell->SetText(editor->CellText());
}

void TReportControl::placeEditor()
{
    auto *editor = qobject_cast<TCellInplaceEdit *>(m_inplaceEditor.data());
    if (!editor || !m_editingCell)
        return;
    editor->SetCellText(m_editingCell->Text());
    const QRect r = m_editingCell->TextRect();
    // At zoom 150 a logical x of 41 becomes 61.5 and so 62.
    const double scale = m_zoom / 100.0;
    editor->setGeometry(QRect(roundHalfUp(r.x() * scale), roundHalfUp(r.y() * scale), roundHalfUp(r.width() * scale),
                              roundHalfUp(r.height() * scale)));
}
