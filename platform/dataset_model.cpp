/*
 * Presents a data set as a Qt table model: rows are the view positions the model has been told
 * about, and columns are GridColumns resolved to fields by name. A DataSetLink forwards the data
 * set's signals to onReset and the row handlers, which keep m_rowCount in step or fall back to a
 * full reset when the counts disagree. Reads go through valueAt and displayTextAt with the row as
 * view position. Edits go through writeCell, which moves the data set to the row, puts it into
 * edit and writes through the field. m_fields must be resolved again whenever the columns or the
 * data set change, since fieldAt reads only that cache.
 */
#include "dataset_model.h"

#include "dataset.h"
#include "dataset_link.h"

#include <QBrush>

namespace {

// Applies a column format to numbers and date-times; other types show their plain string, and null
// shows as empty text.
QString formatted(const QVariant &value, const QString &format)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return DisplayFormat::number(value.toDouble(), format);
    case QMetaType::QDateTime: return DisplayFormat::dateTime(value.toDateTime(), format);
    default: return value.toString();
    }
}

bool isNumeric(const Field &field)
{
    return field.type() == FieldType::Integer || field.type() == FieldType::Float;
}

} // namespace

QVariant GridCell::value(const QString &fieldName) const
{
    const Field *f = dataSet ? dataSet->findField(fieldName) : nullptr;
    // An unknown field, or a row outside the data set's rows, gives null.
    if (!f || row < 0 || row >= dataSet->rowCount())
        return {};
    return dataSet->valueAt(row, f->index());
}

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The row handlers call the model's private on* methods, which the link reaches as a friend.
    DataSetLink::Handlers h = DataSetLink::rowsTo(this);
    // Editability of the current row follows the state.
    h.stateChanged = [this] { onRowChanged(m_dataSet->position()); };
    m_link = new DataSetLink(this, h);
}

void DataSetModel::setDataSet(DataSet *dataSet)
{
    // Set before the reset so onReset counts rows and builds columns from the new set.
    m_dataSet = dataSet;
    m_link->setDataSet(dataSet);
    onReset();
}

DataSet *DataSetModel::dataSet() const { return m_dataSet; }

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list means columns follow the visible fields and are rebuilt on each reset.
    m_autoColumns = columns.isEmpty();
    if (m_autoColumns)
        rebuildAutoColumns();
    resolveFields();
    endResetModel();
    emit columnsChanged();
}

void DataSetModel::setColumn(int index, const GridColumn &column)
{
    // Changing one column makes the list the model's own, so later resets no longer rebuild it.
    m_autoColumns = false;
    m_columns[index] = column;
    resolveFields();
    emit headerDataChanged(Qt::Horizontal, index, index);
    // With no rows, index(m_rowCount - 1, ...) would be invalid, so dataChanged goes out only when
    // rows exist.
    if (m_rowCount > 0)
        emit dataChanged(this->index(0, index), this->index(m_rowCount - 1, index));
}

Field *DataSetModel::fieldAt(int column) const
{
    // Null for a column out of range or one whose field name did not resolve.
    return column >= 0 && size_t(column) < m_fields.size() ? m_fields[size_t(column)] : nullptr;
}

QString DataSetModel::title(int column) const
{
    // An explicit title wins, then the field's display label, then the column's field name when no
    // field matched.
    if (!m_columns[column].title.isEmpty())
        return m_columns[column].title;
    const Field *f = fieldAt(column);
    return f ? f->displayLabel() : m_columns[column].field;
}

QString DataSetModel::cellText(int row, int column) const
{
    const Field *f = fieldAt(column);
    if (!f || row < 0 || row >= m_rowCount)
        return {};
    const QString &format = m_columns[column].format;
    // The field formats its own text when the column has no format or the field has onGetText;
    // onGetText takes precedence over a column format.
    if (format.isEmpty() || f->onGetText)
        return m_dataSet->displayTextAt(row, f->index());
    return formatted(m_dataSet->valueAt(row, f->index()), format);
}

Qt::Alignment DataSetModel::alignment(int column) const
{
    if (m_columns[column].alignment)
        return m_columns[column].alignment;
    const Field *f = fieldAt(column);
    // Numbers are right-aligned unless the field shows them as text through onGetText.
    const bool right = f && isNumeric(*f) && !f->onGetText;
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void DataSetModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
}

bool DataSetModel::isEditable(int column) const
{
    const Field *f = fieldAt(column);
    // Every level must allow the edit: the model, the data set, the column and the field, and only
    // data fields qualify, so calculated and lookup columns never edit.
    return !m_readOnly && f && m_dataSet->isActive() && !m_dataSet->isReadOnly() && !m_columns[column].readOnly &&
           !f->readOnly && f->kind() == Field::Kind::Data;
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !fieldAt(index.column()))
        return {};
    const bool checkBox = isCheckBox(index.column());
    switch (role) {
    // Check box columns show only their check state, never text.
    case Qt::DisplayRole: return checkBox ? QVariant() : QVariant(cellText(index.row(), index.column()));
    case Qt::CheckStateRole: return checkBox ? QVariant(int(checkState(index))) : QVariant();
    case Qt::EditRole: return editText(index.row(), index.column());
    case Qt::TextAlignmentRole: return int(alignment(index.column()));
    case Qt::BackgroundRole: {
        const QColor c = cellColors(index).background;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = cellColors(index).text;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return title(section);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A check box toggles in place and never opens a text editor.
    if (isCheckBox(index.column()))
        return isEditable(index.column()) ? f | Qt::ItemIsUserCheckable : f;
    // A read-only column with "…" still opens its editor, for the button only.
    const bool button = !m_readOnly && m_columns[index.column()].editButton && fieldAt(index.column());
    if (isEditable(index.column()) || button)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !isEditable(index.column()))
        return false;
    if (role == Qt::CheckStateRole && isCheckBox(index.column())) {
        // Check boxes store 1 or 0, whatever the field's type.
        const int stored = value.toInt() == Qt::Checked ? 1 : 0;
        return writeCell(index, [stored](Field &f) { f.setValue(stored); });
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Leaving an editor untouched must not put the row into edit.
    if (!m_dataSet->isEditing() && text == editText(index.row(), index.column()))
        return false;
    return writeCell(index, [&text](Field &f) { f.setText(text); });
}

Qt::CheckState DataSetModel::checkState(const QModelIndex &index) const
{
    // Any value that converts to true counts as checked.
    const QVariant v = m_dataSet->valueAt(index.row(), fieldAt(index.column())->index());
    return v.toBool() ? Qt::Checked : Qt::Unchecked;
}

bool DataSetModel::writeCell(const QModelIndex &index, const std::function<void(Field &)> &write)
{
    try {
        // Moving posts a pending edit, so only move when the cell is on another row.
        if (m_dataSet->position() != index.row())
            m_dataSet->setPosition(index.row());
        // edit can leave the set out of edit mode without throwing, so the state is checked before
        // writing.
        m_dataSet->edit();
        if (!m_dataSet->isEditing())
            return false;
        write(*fieldAt(index.column()));
        return true;
    } catch (const AbortSignal &) {
        return false;
    } catch (const DbError &e) {
        // A typed text the field refuses is not a failed save.
        const QString reason = userMessage(e, m_dataSet->database());
        // A refused value is shown as it stands; other errors get a fixed heading in front.
        emit editFailed(e.kind() == DbError::Kind::InvalidValue ? reason : QStringLiteral("保存失败！\n") + reason);
        return false;
    }
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level has rows, and whether more exist is left to the data set's cursor.
    return !parent.isValid() && m_dataSet && m_dataSet->isActive() && m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_dataSet->fetchMore();
}

void DataSetModel::onReset()
{
    beginResetModel();
    // A closed or missing data set shows no rows.
    m_rowCount = m_dataSet && m_dataSet->isActive() ? int(m_dataSet->rowCount()) : 0;
    // columnsChanged goes out only when the field list really changed, and only after the reset
    // ends.
    const bool rebuilt = m_autoColumns && rebuildAutoColumns();
    resolveFields();
    endResetModel();
    if (rebuilt)
        emit columnsChanged();
}

// The data set reports changes after making them; a count that does not match what the
// signal says (rows fetched while a row went away) is answered with a reset.
void DataSetModel::onRowsFetched(qsizetype first, qsizetype last)
{
    // Example: 10 rows and a fetch of 10..14 with the set now at 15 gives 10 + 5 = 15, so rows
    // insert at 10; if a row went away meanwhile the set holds 14 and the model resets.
    if (first > m_rowCount || m_rowCount + (last - first + 1) != m_dataSet->rowCount()) {
        onReset();
        return;
    }
    beginInsertRows({}, int(first), int(last));
    m_rowCount += int(last - first + 1);
    endInsertRows();
}

void DataSetModel::onRowInserted(qsizetype position)
{
    // A position past the end, or a count that did not grow by exactly one, means a change was
    // missed, so the model resets.
    if (position > m_rowCount || m_rowCount + 1 != m_dataSet->rowCount()) {
        onReset();
        return;
    }
    beginInsertRows({}, int(position), int(position));
    ++m_rowCount;
    endInsertRows();
}

void DataSetModel::onRowRemoved(qsizetype position)
{
    // Removal needs a position inside the known rows and a count one lower; anything else resets.
    if (position >= m_rowCount || m_rowCount - 1 != m_dataSet->rowCount()) {
        onReset();
        return;
    }
    beginRemoveRows({}, int(position), int(position));
    --m_rowCount;
    endRemoveRows();
}

void DataSetModel::onRowChanged(qsizetype position)
{
    // The whole row is marked changed; positions outside the known rows are ignored.
    if (position >= 0 && position < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(int(position), 0), index(int(position), columnCount() - 1));
}

// Returns whether the field list differs from the columns shown so far.
bool DataSetModel::rebuildAutoColumns()
{
    // One plain column per visible field, in field order.
    QList<GridColumn> columns;
    if (m_dataSet)
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            if (m_dataSet->field(i)->visible)
                columns << GridColumn(m_dataSet->field(i)->name());
    const auto sameField = [](const GridColumn &a, const GridColumn &b) { return a.field == b.field; };
    // Compared by field name only, so when the fields are unchanged the existing columns and their
    // settings stay.
    if (std::equal(columns.begin(), columns.end(), m_columns.begin(), m_columns.end(), sameField))
        return false;
    m_columns = columns;
    return true;
}

void DataSetModel::resolveFields()
{
    // Columns naming unknown fields, and every column without a data set, resolve to null and show
    // nothing.
    m_fields.clear();
    for (const GridColumn &c : m_columns)
        m_fields.push_back(m_dataSet ? m_dataSet->findField(c.field) : nullptr);
}

QString DataSetModel::editText(int row, int column) const
{
    const Field *f = fieldAt(column);
    if (!f || row >= m_rowCount)
        return {};
    const QVariant v = m_dataSet->valueAt(row, f->index());
    // Fields with onGetText and date-times edit in their display form.
    if (f->onGetText || v.typeId() == QMetaType::QDateTime)
        return f->formatValue(v);
    // Doubles use 'g' form with up to 15 significant digits, e.g. 1234.5 stays 1234.5 and 1e20
    // becomes 1e+20.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

CellColors DataSetModel::cellColors(const QModelIndex &index) const
{
    // Starts from the column's colour as background with no text colour; the hook may change
    // either for this cell.
    CellColors colors{m_columns[index.column()].color, {}};
    if (m_cellColors)
        m_cellColors(GridCell{m_dataSet, index.row(), index.column()}, colors);
    return colors;
}
