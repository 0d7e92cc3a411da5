#pragma once

#include "dataset_model.h"
#include "grid_column.h"

#include <QTableView>
#include <functional>

class DataSet;
class DataSetLink;
class GridHeader;
class SumList;
class QKeyEvent;

// The list of a window: a table over a data set that follows the data set's current row
// and moves it, with configurable columns, multi-level titles, a footer row of sums and
// texts, title-click sorting with markers, a cell-colour hook, in-place editing and
// frozen columns at the left.
//
// Windows configure it like this:
//   grid->setColumns({GridColumn("BillCode", "托运单号").withFooter(GridFooter::label("合计：")),
//                     GridColumn("Weight").withFormat("0.00").withFooter(GridFooter::sum("0.00"))});
//   grid->setDataSet(query);
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    using CellColorHook = DataSetModel::CellColorHook;
    static constexpr QRgb StandardFixedColor = 0xE1E1E1;
    static constexpr QRgb OliveTitleColor = 0x808000;

    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }

    // Columns. Without any, the grid shows every visible field of the data set.
    void setColumns(const QList<GridColumn> &columns);
    int addColumn(const GridColumn &column);
    int columnCount() const;
    const GridColumn &column(int index) const;
    void setColumn(int index, const GridColumn &column);
    int columnIndex(const QString &fieldName) const;
    void setColumnVisible(int index, bool visible);
    void setColumnReadOnly(int index, bool readOnly);
    // Shown columns in display order, and what they show.
    QList<int> visibleColumns() const;
    QString titleText(int column) const;
    int rowCount() const;
    QString cellText(int row, int column) const;
    Qt::Alignment cellAlignment(int column) const;
    // The colours the cell shows: the column's and the colour hook's; invalid: the grid's own.
    CellColors cellColors(int row, int column) const;

    // Footer row: shown while some column has a footer.
    bool hasFooter() const;
    QString footerText(int column) const;
    Qt::Alignment footerAlignment(int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // Closes an open cell editor, writing its text to the field first when `commit`.
    void finishEditing(bool commit);
    // A title click sorts the data set by the column's field (on by default); windows
    // that sort themselves turn it off and handle titleClicked.
    void setTitleSort(bool on) { m_titleSort = on; }
    bool titleSort() const { return m_titleSort; }
    // Columns share the grid's width in proportion to their own widths.
    void setFitColumnsToWidth(bool on);
    bool fitColumnsToWidth() const { return m_fitColumns; }
    // The first `count` shown columns, titles and footer cells included, stay in place when
    // the grid scrolls sideways; the others scroll beneath them by the pixel.
    void setFixedColumns(int count);
    int fixedColumns() const;
    void setCellColorHook(CellColorHook hook);
    // Called for every key the grid receives; true when the window handled it.
    std::function<bool(QKeyEvent *)> onKeyPress;

    // Look, as the window styling sets it.
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setUseMultiTitle(bool on);
    bool useMultiTitle() const;
    void setFixedColor(const QColor &color);
    QColor fixedColor() const;
    void setTitleColor(const QColor &color);
    QColor titleColor() const;
    void setFlat(bool flat);
    bool isFlat() const;
    GridHeader *titleHeader() const { return m_header; }

    // Frozen cells are found and shown where they stand, not where they scrolled to.
    QModelIndex indexAt(const QPoint &point) const override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void titleClicked(int column);
    void columnEntered(int column);
    void editButtonClicked(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateEditorGeometries() override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    class FooterBar;

    void onDataSetReset();
    void onTitleClicked(int column);
    void sortByTitle(int column);
    void applyColumns();
    void updateSumFields();
    void refreshLayout();
    void fitColumns();
    int initialWidth(int column) const;
    void followDataSet();
    void moveDataSet(int row);
    void showSortMarker();
    void showError(const QString &message);
    bool scrolledBeneathFrozen() const;
    void paintFrozenCells(const QRegion &dirty);
    void paintCell(QPainter &painter, const QStyleOptionViewItem &base, const QModelIndex &index);

    DataSetModel *m_model;
    GridHeader *m_header;
    SumList *m_sums;
    DataSetLink *m_link;
    FooterBar *m_footer;
    int m_tag = 0;
    bool m_titleSort = true;
    bool m_fitColumns = false;
    bool m_following = false;
};
