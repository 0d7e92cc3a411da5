#pragma once

#include "grid_column.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <vector>

class DataSet;
class DataSetLink;
class Field;

// Table model over a data set for DataGrid: one row per row the data set has read so
// far (more are fetched as the view scrolls), one column per grid column.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using CellColorHook = std::function<void(const GridCell &, CellColors &)>;

    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    // Without columns of its own the model shows every visible field of the data set.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    bool hasOwnColumns() const { return !m_autoColumns; }
    void setColumn(int index, const GridColumn &column);
    Field *fieldAt(int column) const;
    QString title(int column) const;
    QString cellText(int row, int column) const;
    Qt::Alignment alignment(int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    bool isEditable(int column) const;
    bool isCheckBox(int column) const { return m_columns[column].checkBox; }
    void setCellColorHook(CellColorHook hook) { m_cellColors = std::move(hook); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // The set of columns changed: widths and visibility need applying again.
    void columnsChanged();
    void editFailed(const QString &message);

private:
    friend class DataSetLink;
    void onReset();
    void onRowsFetched(qsizetype first, qsizetype last);
    void onRowInserted(qsizetype position);
    void onRowRemoved(qsizetype position);
    void onRowChanged(qsizetype position);
    bool rebuildAutoColumns();
    void resolveFields();
    QString editText(int row, int column) const;
    CellColors cellColors(const QModelIndex &index) const;
    Qt::CheckState checkState(const QModelIndex &index) const;
    bool writeCell(const QModelIndex &index, const std::function<void(Field &)> &write);

    QPointer<DataSet> m_dataSet;
    DataSetLink *m_link;
    QList<GridColumn> m_columns;
    bool m_autoColumns = true;
    std::vector<Field *> m_fields;
    int m_rowCount = 0;
    bool m_readOnly = false;
    CellColorHook m_cellColors;
};
