/*
 * Holds the shared setup of the master file windows. A subclass constructor first sets the main
 * data set. It then calls setEntry, which builds the form from that set's table description, then
 * setCaption, which needs that form, then setGridColumns, which opens the set. The entry form and
 * the read-only list share the data set, and the list is disabled during an edit. The picker
 * search boxes filter with like conditions. Activating the window, or closing it as a picker,
 * removes the filter and keeps the current row.
 */
#include "master_file_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "entry_form.h"
#include "grid_printer.h"
#include "record_filter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormMasterFile::TFormMasterFile(QWidget *parent) : TFormMaintenance(parent) {}

void TFormMasterFile::setEntry(const QStringList &columns, int formColumns)
{
    DataSet *data = mainDataSet();
    m_entry = new EntryForm(data, *data->tableDef(), columns, formColumns, this);
    m_entry->setObjectName(QStringLiteral("EntryArea"));
    clientLayout()->addWidget(m_entry);
}

void TFormMasterFile::setCaption(const QString &column, const QString &caption)
{
    // A label is renamed only when its buddy is the column's editor.
    for (QLabel *label : m_entry->findChildren<QLabel *>())
        if (label->buddy() == m_entry->editor(column))
            label->setText(caption);
}

void TFormMasterFile::setGridColumns(const QList<GridColumn> &columns, int fixedColumns)
{
    // Open before the columns are made: their widths come from the fields.
    if (!mainDataSet()->isActive())
        mainDataSet()->open();
    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setDataSet(mainDataSet());
    grid->setColumns(columns);
    // The list is read-only: rows change only through the entry form.
    grid->setReadOnly(true);
    grid->setFixedColumns(fixedColumns);
    clientLayout()->addWidget(grid, 1);
    setGrid(grid, GridRole::List);
}

void TFormMasterFile::setPickerFilter(const QString &codeColumn, const QString &nameColumn, const QString &codeCaption,
                                      const QString &nameCaption)
{
    m_codeColumn = codeColumn;
    m_nameColumn = nameColumn;
    const auto addBox = [this](const QString &caption, const char *name) {
        auto *box = new QLineEdit;
        box->setObjectName(QString::fromLatin1(name));
        box->setMaximumWidth(120);
        pickerFilterLayout()->addWidget(new QLabel(caption));
        pickerFilterLayout()->addWidget(box);
        // Both Enter in a box and the 查询 button run applyPickerFilter through guarded.
        connect(box, &QLineEdit::returnPressed, this, [this] { guarded([this] { applyPickerFilter(); }); });
        return box;
    };
    m_codeBox = addBox(codeCaption, "EditCode");
    // An empty name column gives a code box only, as in the goods window.
    if (!nameColumn.isEmpty())
        m_nameBox = addBox(nameCaption, "EditName");
    auto *query = new QPushButton(QStringLiteral("查询"));
    query->setObjectName(QStringLiteral("BtnQuery"));
    pickerFilterLayout()->addWidget(query);
    connect(query, &QPushButton::clicked, this, [this] { guarded([this] { applyPickerFilter(); }); });
}

void TFormMasterFile::setPrintHeader(const QString &text, Qt::Alignment alignment)
{
    GridPrinter *printer = gridPrinter();
    printer->setMargins(QMarginsF(0.2, 0.2, 0.2, 0.2));
    // Any alignment without AlignLeft centres the header text.
    if (alignment & Qt::AlignLeft)
        printer->setHeaderLeftText(text);
    else
        printer->setHeaderCenterText(text);
}

void TFormMasterFile::applyPickerFilter()
{
    DataSet *data = mainDataSet();
    if (!data || !data->isActive())
        return;
    QStringList parts;
    const auto contains = [](const QString &column, const QLineEdit *box) {
        // The text is trimmed, and a missing box or blank text adds no condition.
        const QString text = box ? box->text().trimmed() : QString();
        // For example, "A1" in the code box and "Li" in the name box give Mid_Namecode like '%X%'
        // and Mid_C like '%Y%', joined by and, where X and Y are the likeText of A1 and Li.
        return text.isEmpty() ? QString() : QStringLiteral("%1 like '%%2%'").arg(column, RecordFilter::likeText(text));
    };
    for (const QString &part : {contains(m_codeColumn, m_codeBox), contains(m_nameColumn, m_nameBox)})
        if (!part.isEmpty())
            parts << part;
    // When both boxes are blank the filter is switched off rather than set to an empty condition.
    if (parts.isEmpty()) {
        data->setFiltered(false);
        return;
    }
    data->setFilter(parts.join(QStringLiteral(" and ")));
    data->setFiltered(true);
}

void TFormMasterFile::addRecord()
{
    TFormMaintenance::addRecord();
    // Focus moves to the entry form so that typing starts there; a window without setEntry skips
    // this.
    if (m_entry)
        m_entry->setFocus();
}

void TFormMasterFile::editRecord()
{
    TFormMaintenance::editRecord();
    if (m_entry)
        m_entry->setFocus();
}

void TFormMasterFile::updateCommands()
{
    TFormMaintenance::updateCommands();
    DataSet *data = mainDataSet();
    // The list is disabled during an edit so the user cannot select another row while one is
    // pending.
    if (grid())
        grid()->setEnabled(!(data && data->isEditing()));
    // The window's state handling turns plain boxes read-only; the picker's boxes stay open.
    for (QLineEdit *box : {m_codeBox, m_nameBox}) {
        if (!box)
            continue;
        box->setReadOnly(false);
        // Resetting to the default palette removes the read-only colouring that the state handling
        // gave the box.
        box->setPalette(QPalette());
    }
}

void TFormMasterFile::activated()
{
    TFormMaintenance::activated();
    // Each activation shows every row again, even if a picker or an earlier search left a filter.
    removeFilter();
}

void TFormMasterFile::closing()
{
    // Only a picker clears its filter when it closes; a child window's filter goes at its next
    // activation.
    if (isPicker())
        removeFilter();
    TFormMaintenance::closing();
}

void TFormMasterFile::removeFilter()
{
    DataSet *data = mainDataSet();
    if (!data || !data->isActive() || !data->isFiltered() || data->isEditing())
        return;
    const bool onRow = !data->isEmpty();
    // The current row is bookmarked before the filter is dropped and restored afterwards. The
    // third of five filtered rows stays current among all rows. An empty result or an invalid
    // bookmark leaves the position where setFiltered put it.
    const DataSet::Bookmark current = onRow ? data->bookmark() : DataSet::Bookmark();
    data->setFiltered(false);
    if (onRow && data->bookmarkValid(current))
        data->gotoBookmark(current);
}
