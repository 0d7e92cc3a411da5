/*
 * A table view that shows a DataSet through a DataSetModel and keeps its current cell and the data
 * set's position in step both ways: the link moves the cell when the data set moves, and
 * currentChanged moves the data set when the user moves the cell, with m_following stopping the
 * echo. A SumList feeds a footer strip kept in the viewport's bottom margin. Frozen columns are
 * painted a second time over the left edge, and hit tests, rects, scrolling and editor geometry
 * are adjusted to match. Clicking a title sorts the data set, and the sort marker follows the data
 * set's sort text.
 */
#include "data_grid.h"

#include "dataset.h"
#include "dataset_link.h"
#include "grid_delegate.h"
#include "grid_header.h"
#include "prompt_service.h"
#include "sum_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

namespace {

// Space between text and cell edges, added on both sides to row height, footer height and widths
// computed from display widths.
constexpr int CellPadding = 3;
// Lower bound for a column stretched by fitColumns, so a small share still leaves a visible
// section.
constexpr int MinimumFitWidth = 8;

// One sort field and its direction; an empty field stands for no sort.
struct SortKey
{
    QString field;
    bool descending = false;
};

// The first key of a sort text such as "Weight DESC, BillCode".
SortKey firstSortKey(const QString &sort)
{
    // Only the text before the first comma counts: "Weight DESC, BillCode" gives the words Weight
    // and DESC, so field Weight, descending. A second word other than DESC, in any case, reads as
    // ascending.
    const QStringList words = sort.section(u',', 0, 0).split(u' ', Qt::SkipEmptyParts);
    // A blank sort text gives an empty key, which shows as no sort marker.
    if (words.isEmpty())
        return {};
    return {words[0], words.size() > 1 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0};
}

} // namespace

// The footer row between the cells and the horizontal scroll bar, its cells lined up
// with the title sections.
class DataGrid::FooterBar : public QWidget
{
public:
    explicit FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid) { setObjectName(QStringLiteral("gridFooter")); }
    // One text line plus padding on both sides, the height of a data row; the width is set by
    // updateGeometries.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 2 * CellPadding}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_grid->fixedColor());
        const GridHeader *header = m_grid->titleHeader();
        // Scrolling footer cells are clipped to the right of the frozen width so they cannot paint
        // over the frozen ones; frozen cells may use the whole strip.
        const QRect scrolling = rect().adjusted(header->frozenWidth(), 0, 0, 0);
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            painter.setClipRect(header->isFrozen(c) ? rect() : scrolling);
            // Positions and sizes come from the header, so footer cells line up with the titles as
            // sections move, resize or scroll.
            const QRect cell(header->shownPosition(c), 0, header->sectionSize(c), height());
            paintFixedCell(painter, cell, m_grid->fixedColor(), m_grid->isFlat());
            const QColor color = m_grid->column(c).footer.color;
            // A column's own footer colour wins; an invalid one falls back to the palette's text
            // colour.
            painter.setPen(color.isValid() ? color : palette().color(QPalette::WindowText));
            painter.drawText(cell.adjusted(CellPadding, 0, -CellPadding, 0), int(m_grid->footerAlignment(c)),
                             m_grid->footerText(c));
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_header(new GridHeader(this)),
      m_sums(new SumList(this)), m_footer(new FooterBar(this))
{
    // Both a reset and a move of the data set's row bring the grid's current cell to the data
    // set's row.
    DataSetLink::Handlers followed;
    followed.reset = [this] { onDataSetReset(); };
    followed.currentChanged = [this](qsizetype) { followDataSet(); };
    m_link = new DataSetLink(this, followed);
    setHorizontalHeader(m_header);
    setModel(m_model);
    auto *delegate = new GridDelegate(m_model, this);
    setItemDelegate(delegate);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    verticalHeader()->hide();
    // Rows have one fixed height taken from the font, recomputed in changeEvent when the font
    // changes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * CellPadding);
    // Stays hidden until updateGeometries finds a column with a footer.
    m_footer->hide();

    // A new column list resets widths, visibility and summed fields in applyColumns.
    connect(m_model, &DataSetModel::columnsChanged, this, &DataGrid::applyColumns);
    connect(m_model, &DataSetModel::editFailed, this, &DataGrid::showError);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::refreshLayout);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DataGrid::refreshLayout);
    connect(delegate, &GridDelegate::editButtonClicked, this, &DataGrid::editButtonClicked);
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    // The footer repaints whenever its sums, the title sections or the horizontal scroll change,
    // since its cells follow all of them.
    connect(m_sums, &SumList::changed, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // Frozen cells are repainted over the scrolled cells, so a section resize must repaint the
    // whole viewport to place them again.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        if (fixedColumns() > 0)
            viewport()->update();
    });
}

void DataGrid::setDataSet(DataSet *dataSet)
{
    // The model hears the data set first, so the sums and the grid see it caught up.
    m_sums->setDataSet(nullptr);
    m_link->setDataSet(nullptr);
    m_model->setDataSet(dataSet);
    m_sums->setDataSet(dataSet);
    m_link->setDataSet(dataSet);
    // Runs the reset handling for the new data set: sort marker, current cell and footer.
    onDataSetReset();
}

DataSet *DataGrid::dataSet() const { return m_model->dataSet(); }

void DataGrid::setColumns(const QList<GridColumn> &columns) { m_model->setColumns(columns); }

int DataGrid::addColumn(const GridColumn &column)
{
    // When hasOwnColumns is false the list starts empty, so the added column becomes the only one
    // and index 0 is returned.
    QList<GridColumn> columns = m_model->hasOwnColumns() ? m_model->columns() : QList<GridColumn>();
    columns << column;
    setColumns(columns);
    return int(columns.size()) - 1;
}

int DataGrid::columnCount() const { return int(m_model->columns().size()); }

// No range check: index must be below columnCount.
const GridColumn &DataGrid::column(int index) const { return m_model->columns()[index]; }

void DataGrid::setColumn(int index, const GridColumn &column)
{
    // Copied, because setColumn replaces the stored column and the comparisons below need the old
    // values.
    const GridColumn old = this->column(index);
    m_model->setColumn(index, column);
    // Only a changed width resets the section, so a width the user dragged survives other changes.
    if (old.width != column.width)
        m_header->resizeSection(index, initialWidth(index));
    setColumnHidden(index, !column.visible);
    // Summed fields are rebuilt only when a footer kind or a field changes, the two things that
    // decide what is summed.
    if (old.footer.kind != column.footer.kind || old.field != column.field)
        updateSumFields();
    refreshLayout();
}

int DataGrid::columnIndex(const QString &fieldName) const
{
    const QList<GridColumn> &columns = m_model->columns();
    // Field names match regardless of case; the first match wins.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(int index, bool visible)
{
    // Goes through setColumn so the header, hidden state and layout follow the change.
    GridColumn c = column(index);
    c.visible = visible;
    setColumn(index, c);
}

void DataGrid::setColumnReadOnly(int index, bool readOnly)
{
    GridColumn c = column(index);
    c.readOnly = readOnly;
    setColumn(index, c);
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> logical;
    // The header fills the list with the logical indexes of the columns it shows.
    m_header->visibleTitles(&logical);
    return logical;
}

QString DataGrid::titleText(int column) const { return m_model->title(column); }

int DataGrid::rowCount() const { return m_model->rowCount(); }

QString DataGrid::cellText(int row, int column) const { return m_model->cellText(row, column); }

Qt::Alignment DataGrid::cellAlignment(int column) const { return m_model->alignment(column); }

CellColors DataGrid::cellColors(int row, int column) const
{
    const QModelIndex index = m_model->index(row, column);
    // A role with no brush gives an invalid QColor, leaving the caller to use its default.
    const auto colour = [&index](int role) {
        const QVariant brush = index.data(role);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    };
    return {colour(Qt::BackgroundRole), colour(Qt::ForegroundRole)};
}

bool DataGrid::hasFooter() const
{
    const QList<GridColumn> &columns = m_model->columns();
    // The footer strip appears as soon as any one column has a footer kind other than None.
    return std::any_of(columns.begin(), columns.end(),
                       [](const GridColumn &c) { return c.footer.kind != GridFooter::Kind::None; });
}

QString DataGrid::footerText(int column) const
{
    const GridFooter &footer = this->column(column).footer;
    switch (footer.kind) {
    case GridFooter::Kind::Text: return footer.text;
    case GridFooter::Kind::Sum: {
        // Without a format the sum prints with up to 15 significant digits, so 0.1 + 0.2 shows as
        // 0.3.
        const double sum = m_sums->sum(this->column(column).field);
        return footer.format.isEmpty() ? QString::number(sum, 'g', 15) : DisplayFormat::number(sum, footer.format);
    }
    case GridFooter::Kind::None: break;
    }
    return {};
}

Qt::Alignment DataGrid::footerAlignment(int column) const
{
    const bool sum = this->column(column).footer.kind == GridFooter::Kind::Sum;
    // Sums are right-aligned like numbers; text footers read from the left.
    return (sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void DataGrid::setReadOnly(bool readOnly) { m_model->setReadOnly(readOnly); }

bool DataGrid::isReadOnly() const { return m_model->isReadOnly(); }

void DataGrid::finishEditing(bool commit)
{
    const QModelIndex current = currentIndex();
    // Only an open editor on the current cell is handled; with commit its value is written through
    // the delegate before the editor closes, otherwise it is just closed.
    QWidget *editor = current.isValid() ? indexWidget(current) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = itemDelegateForIndex(current);
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::setFitColumnsToWidth(bool on)
{
    m_fitColumns = on;
    // Turning fitting off goes back to each column's initial width through applyColumns.
    if (on)
        fitColumns();
    else
        applyColumns();
}

void DataGrid::setFixedColumns(int count)
{
    m_header->setFrozenCount(count);
    // A column wider than what the frozen ones leave is then still seen to its end.
    setHorizontalScrollMode(count > 0 ? ScrollPerPixel : ScrollPerItem);
    viewport()->update();
    m_footer->update();
}

int DataGrid::fixedColumns() const { return m_header->frozenCount(); }

void DataGrid::setCellColorHook(CellColorHook hook)
{
    // Repaints at once so the new colours show without waiting for a data change.
    m_model->setCellColorHook(std::move(hook));
    viewport()->update();
}

void DataGrid::setUseMultiTitle(bool on)
{
    m_header->setMultiLevel(on);
    // The title height depends on single or multiple levels, so the layout and footer are placed
    // again.
    refreshLayout();
}

bool DataGrid::useMultiTitle() const { return m_header->isMultiLevel(); }

void DataGrid::setFixedColor(const QColor &color)
{
    m_header->setFixedColor(color);
    // The footer cells use the same fixed colour as the titles.
    m_footer->update();
}

QColor DataGrid::fixedColor() const { return m_header->fixedColor(); }

void DataGrid::setTitleColor(const QColor &color) { m_header->setTitleColor(color); }

QColor DataGrid::titleColor() const { return m_header->titleColor(); }

void DataGrid::setFlat(bool flat)
{
    m_header->setFlat(flat);
    m_footer->update();
}

bool DataGrid::isFlat() const { return m_header->isFlat(); }

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // columnEntered fires only when the column changes, not on moves within one column.
    if (current.isValid() && current.column() != previous.column())
        emit columnEntered(current.column());
    // m_following marks cell moves made by followDataSet; without it, following the data set would
    // set its position again. A row that differs from the data set's means the user moved.
    if (!m_following && current.isValid() && dataSet() && current.row() != dataSet()->position())
        moveDataSet(current.row());
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // A hook that returns true keeps the key from the view.
    if (onKeyPress && onKeyPress(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * CellPadding);
        refreshLayout();
    }
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Fitted widths depend on the viewport width, so they are shared out again.
    fitColumns();
}

// The footer takes a strip at the bottom of the viewport's area, above the scroll bar.
// Setting the margin resizes the viewport, which comes back here once more with the
// margin already in place.
void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const int footerHeight = hasFooter() ? m_footer->sizeHint().height() : 0;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect area = viewport()->geometry();
    // bottom() + 1 is the first pixel below the viewport, inside the margin just set.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footerHeight);
    m_footer->setVisible(footerHeight > 0);
}

// ---- frozen columns -----------------------------------------------------------------
// The view scrolls all columns as usual; the frozen ones are painted again over the left
// edge, and points and rects there are taken as theirs. Editors, keys and the current cell
// stay the one view's own.

bool DataGrid::scrolledBeneathFrozen() const { return horizontalOffset() > 0 && m_header->frozenWidth() > 0; }

QModelIndex DataGrid::indexAt(const QPoint &point) const
{
    // A point over the frozen strip hits the frozen cell painted there: with offset 120, x 30 is
    // asked as x -90, which the view maps back to content x 30, inside the frozen column.
    if (scrolledBeneathFrozen() && point.x() < m_header->frozenWidth())
        return QTableView::indexAt(point - QPoint(horizontalOffset(), 0));
    return QTableView::indexAt(point);
}

QRect DataGrid::visualRect(const QModelIndex &index) const
{
    const QRect rect = QTableView::visualRect(index);
    // Frozen cells are reported where they are painted, shifted right by the scroll offset to
    // their unscrolled place.
    return index.isValid() && m_header->isFrozen(index.column()) ? rect.translated(horizontalOffset(), 0) : rect;
}

QRegion DataGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region = QTableView::visualRegionForSelection(selection);
    // Unscrolled, the frozen cells sit where the view already puts them.
    if (!scrolledBeneathFrozen())
        return region;
    // Adds the painted rects of frozen selected cells, from the range's top row to its bottom row,
    // so selection repaints reach the copy over the left edge.
    for (const QItemSelectionRange &range : selection)
        for (int column = range.left(); column <= range.right(); ++column)
            if (m_header->isFrozen(column))
                region += visualRect(m_model->index(range.top(), column))
                              .united(visualRect(m_model->index(range.bottom(), column)));
    return region;
}

// Rows as the view scrolls them; columns so that a scrolling cell is not hidden beneath
// the frozen ones (its left edge first when it is wider than the rest of the view), and a
// frozen cell keeps the columns where they are.
void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int frozen = m_header->frozenWidth();
    if (frozen <= 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    // Kept from before the base call, which settles the row; the column's offset is then worked
    // out from this value.
    int offset = bar->value();
    QTableView::scrollTo(index, hint);
    if (!m_header->isFrozen(index.column())) {
        // left is the offset that puts the cell just right of the frozen strip, right the smallest
        // one that shows its right edge. With frozen 80, section at 500 wide 100, viewport 400:
        // left 420, right 200; offset 450 becomes 420, offset 100 becomes 200.
        const int left = m_header->sectionPosition(index.column()) - frozen;
        const int right = m_header->sectionPosition(index.column()) + m_header->sectionSize(index.column()) -
                          viewport()->width();
        if (offset > left)
            offset = left;
        else if (offset < right)
            offset = qMin(right, left);
    }
    // For a frozen cell this restores the old offset, undoing any sideways scroll of the base
    // call.
    bar->setValue(offset);
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Moved pixels would carry the frozen cells along.
    if (dx != 0 && m_header->frozenWidth() > 0) {
        viewport()->update();
        m_header->viewport()->update();
    }
}

// An editor of a scrolling cell is cut where it slides beneath the frozen columns, and
// wholly beneath them it goes out of sight as it would beyond the view, keeping its focus.
void DataGrid::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    const QModelIndex current = currentIndex();
    QWidget *editor = current.isValid() ? indexWidget(current) : nullptr;
    if (!editor)
        return;
    // The editor's pixels left of the frozen edge; a frozen cell's editor is never cut. With
    // frozen width 80 and an editor at x 50, 100 wide, 30 pixels are masked off; at x -30, 110
    // exceed its width and it moves out of sight.
    const int hidden = m_header->isFrozen(current.column()) ? 0 : m_header->frozenWidth() - editor->x();
    if (hidden <= 0)
        editor->clearMask();
    else if (hidden < editor->width())
        editor->setMask(QRegion(hidden, 0, editor->width() - hidden, editor->height()));
    else
        editor->move(-editor->width(), editor->y());
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_header->frozenWidth() > 0)
        paintFrozenCells(event->region());
}

void DataGrid::paintFrozenCells(const QRegion &dirty)
{
    const QRect area(0, 0, m_header->frozenWidth(), viewport()->height());
    QPainter painter(viewport());
    painter.setClipRegion(dirty & area);
    // Filling first hides the scrolled cells that lie beneath the strip.
    painter.fillRect(area, viewport()->palette().brush(viewport()->backgroundRole()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // rowAt gives -1 past the rows: with no rows firstRow is 0 and lastRow -1, so nothing is
    // drawn; when the rows end inside the view the last row is used.
    const int firstRow = qMax(0, rowAt(0));
    const int lastRow = rowAt(viewport()->height() - 1) < 0 ? rowCount() - 1 : rowAt(viewport()->height() - 1);
    QList<int> columns;
    for (int column : visibleColumns())
        if (m_header->isFrozen(column))
            columns << column;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column : columns)
            paintCell(painter, option, m_model->index(row, column));
    // Grid lines are drawn only when the view shows its own.
    if (!showGrid())
        return;
    painter.setPen(QPen(gridColor, 0, gridStyle()));
    if (lastRow >= firstRow) {
        // Vertical lines stop at the bottom of the last row, as the view's own do.
        const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow) - 1;
        for (int column : columns) {
            const int x = m_header->shownPosition(column) + m_header->sectionSize(column) - 1;
            painter.drawLine(x, 0, x, bottom);
        }
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = rowViewportPosition(row) + rowHeight(row) - 1;
        painter.drawLine(0, y, area.right(), y);
    }
    // The edge the other columns scroll beneath.
    painter.setPen(QPen(gridColor.darker(160), 0));
    painter.drawLine(area.right(), 0, area.right(), area.bottom());
}

// As the view paints a cell of its own.
void DataGrid::paintCell(QPainter &painter, const QStyleOptionViewItem &base, const QModelIndex &index)
{
    QStyleOptionViewItem option = base;
    option.rect = visualRect(index);
    if (selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    // Item flags can disable a cell only in an enabled view; a disabled view keeps its own state.
    if (base.state & QStyle::State_Enabled) {
        const bool enabled = m_model->flags(index).testFlag(Qt::ItemIsEnabled);
        option.state.setFlag(QStyle::State_Enabled, enabled);
        option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
    }
    // The focus frame is drawn only while the grid or its viewport has focus.
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus()))
        option.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
}

void DataGrid::onDataSetReset()
{
    // A reset can bring a new sort, row or sums, so the marker, current cell and footer are all
    // brought up to date.
    showSortMarker();
    followDataSet();
    m_footer->update();
}

void DataGrid::onTitleClicked(int column)
{
    emit titleClicked(column);
    sortByTitle(column);
    // The header flips its own marker on a click; the data set's sort decides it.
    showSortMarker();
}

void DataGrid::sortByTitle(int column)
{
    const Field *field = m_model->fieldAt(column);
    // Needs title sorting on, a column bound to a field and an open data set.
    if (!m_titleSort || !field || !dataSet()->isActive())
        return;
    const SortKey current = firstSortKey(dataSet()->sort());
    // Only a click on the field already sorted ascending sorts descending; any other click sorts
    // ascending. Sort "Weight", click Weight: "Weight DESC"; click again: "Weight". The new sort
    // text has this one key only.
    const bool descending = current.field.compare(field->name(), Qt::CaseInsensitive) == 0 && !current.descending;
    try {
        dataSet()->setSort(descending ? field->name() + QStringLiteral(" DESC") : field->name());
    } catch (const AbortSignal &) {
    } catch (const DbError &e) {
        // An abort is dropped silently; a database error is shown in the user's terms.
        showError(userMessage(e, dataSet()->database()));
    }
}

void DataGrid::applyColumns()
{
    for (int c = 0; c < columnCount(); ++c) {
        // Every column goes back to its initial width, dropping dragged widths, before fitting may
        // stretch them.
        m_header->resizeSection(c, initialWidth(c));
        setColumnHidden(c, !column(c).visible);
    }
    updateSumFields();
    fitColumns();
    refreshLayout();
}

void DataGrid::updateSumFields()
{
    QStringList fields;
    for (const GridColumn &c : m_model->columns())
        if (c.footer.kind == GridFooter::Kind::Sum)
            fields << c.field;
    m_sums->setFields(fields);
}

void DataGrid::refreshLayout()
{
    m_header->refreshHeight();
    updateGeometries();
    m_footer->update();
}

void DataGrid::fitColumns()
{
    const QList<int> columns = visibleColumns();
    int total = 0;
    // Each visible column gets a share of the viewport in proportion to its initial width; the
    // last takes what is left so the total matches. Widths 100 and 50 in a 300 viewport become 200
    // and 100.
    for (int c : columns)
        total += initialWidth(c);
    const int available = viewport()->width();
    // With fitting off, resizes keep the widths as they are.
    if (!m_fitColumns || total <= 0 || available <= 0)
        return;
    int left = available;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The product is taken in 64 bits before the division.
        const int width = i + 1 == columns.size() ? left : int(qint64(initialWidth(columns[i])) * available / total);
        m_header->resizeSection(columns[i], qMax(width, MinimumFitWidth));
        left -= width;
    }
}

int DataGrid::initialWidth(int column) const
{
    // An explicit column width wins; then the field's display width in average characters plus
    // padding, e.g. 10 characters at 7 pixels give 76; otherwise the header's default.
    if (this->column(column).width > 0)
        return this->column(column).width;
    const Field *field = m_model->fieldAt(column);
    if (field && field->displayWidth > 0)
        return field->displayWidth * fontMetrics().averageCharWidth() + 2 * CellPadding;
    return m_header->defaultSectionSize();
}

void DataGrid::followDataSet()
{
    const DataSet *ds = dataSet();
    const qsizetype row = ds && ds->isActive() ? ds->position() : -1;
    // Nothing to follow without an active data set, or when its row lies outside the model's rows.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Keeps the current column, or takes the first visible one when there is no current cell.
    const int column = currentIndex().isValid() ? currentIndex().column() : visibleColumns().value(0, 0);
    // Set for this one call and restored after, so currentChanged does not move the data set back.
    QScopedValueRollback guard(m_following, true);
    setCurrentIndex(m_model->index(int(row), column));
}

void DataGrid::moveDataSet(int row)
{
    try {
        dataSet()->setPosition(row);
    } catch (const AbortSignal &) {
    } catch (const DbError &e) {
        // Moving posts the row being left.
        showError(QStringLiteral("保存失败！\n") + userMessage(e, dataSet()->database()));
    }
    // Refused (a check stopped the post of the row being left): back to where the data set is.
    if (dataSet()->position() != row)
        QMetaObject::invokeMethod(this, &DataGrid::followDataSet, Qt::QueuedConnection);
}

void DataGrid::showSortMarker()
{
    const SortKey key = dataSet() ? firstSortKey(dataSet()->sort()) : SortKey{};
    // The first sort key picks the column; -1 clears the marker when there is no sort or no column
    // for its field.
    const int column = key.field.isEmpty() ? -1 : columnIndex(key.field);
    m_header->setSortIndicator(column, key.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Errors are shown through PromptService with the grid as parent.
void DataGrid::showError(const QString &message) { PromptService::instance().error(this, message); }
