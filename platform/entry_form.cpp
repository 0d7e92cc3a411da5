/*
 * Builds an entry area from a table description, with one caption and one editor per column. The
 * editor is picked by the column's choices, codes, lookup or type, and is placed on a page for its
 * group. Pages are made on first use by pageFor, and each has its own grid whose next free slot is
 * counted on the grid itself, so addColumn and addEditor append in call order. Editors are kept by
 * lower-cased column name, so editor, binding and replaceEditor ignore case.
 */
#include "entry_form.h"

#include "dataset.h"
#include "editor_binding.h"
#include "picture_editor.h"
#include "table_definition.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Named columns are taken as given, and addColumn later skips unknown ones; with none named, every
// non-identity column is used in table order.
QStringList entryColumns(const TableDef &table, const QStringList &named)
{
    if (!named.isEmpty())
        return named;
    QStringList all;
    for (const ColumnDef &c : table.columns)
        if (c.type != ColumnType::Identity)
            all << c.name;
    return all;
}

QGridLayout *formGrid(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(12, 12, 12, 12);
    return grid;
}

// The next free cell of a form grid: caption in an even column, editor beside it. A wide
// editor (memo, picture) takes a row of its own across every editor column.
void addRow(QGridLayout *grid, int formColumns, QLabel *caption, QWidget *editor, bool wide)
{
    // The slot count is a property of each page's grid, so every page numbers its rows on its own.
    // With formColumns 2 and three slots used, a narrow editor lands in row 1 at grid column 2. A
    // wide one first rounds up to slot 4, then lands in row 2 at column 0, spans three grid
    // columns and leaves the count at 6.
    int pairs = grid->property("freightPairs").toInt();
    if (wide && pairs % formColumns != 0)
        pairs += formColumns - pairs % formColumns;
    const int row = pairs / formColumns, column = (pairs % formColumns) * 2;
    grid->setProperty("freightPairs", wide ? pairs + formColumns : pairs + 1);
    caption->setAlignment(Qt::AlignRight | (wide ? Qt::AlignTop : Qt::AlignVCenter));
    caption->setBuddy(editor);
    grid->addWidget(caption, row, column);
    grid->addWidget(editor, row, column + 1, 1, wide ? formColumns * 2 - 1 : 1);
    grid->setColumnStretch(column + 1, 1);
    // The row below takes the spare height. This row's stretch is then reset, undoing the 1 a
    // previous call gave it, so only the last row grows, plus any wide row at 2.
    grid->setRowStretch(row + 1, 1);
    grid->setRowStretch(row, wide ? 2 : 0);
}

} // namespace

// formColumns is kept at least 1 because addRow divides by it and takes remainders.
EntryForm::EntryForm(DataSet *dataSet, const TableDef &table, const QStringList &columns, int formColumns,
                     QWidget *parent)
    : QWidget(parent), m_dataSet(dataSet), m_table(table), m_formColumns(qMax(1, formColumns))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &name : entryColumns(table, columns))
        addColumn(name);
}

void EntryForm::addColumn(const QString &column)
{
    const ColumnDef *c = m_table.column(column);
    if (!c)
        return;
    QWidget *editor = makeEditor(*c);
    editor->setObjectName(c->name);
    m_editors.insert(c->name.toLower(), editor);
    QWidget *page = pageFor(c->group);
    const bool wide = c->type == ColumnType::LongText || c->type == ColumnType::Binary;
    addRow(static_cast<QGridLayout *>(page->layout()), m_formColumns, new QLabel(c->displayLabel()), editor, wide);
}

void EntryForm::addEditor(const QString &caption, QWidget *editor, const QString &group)
{
    addRow(static_cast<QGridLayout *>(pageFor(group)->layout()), m_formColumns, new QLabel(caption), editor, false);
}

QWidget *EntryForm::pageFor(const QString &group)
{
    if (QWidget *page = m_pages.value(group))
        return page;
    // "Main/Address" gives tab "Main" and box "Address"; "Main" alone gives an empty box and so a
    // plain page inside the tab.
    const QString tab = group.section(u'/', 0, 0);
    const QString box = group.section(u'/', 1);
    QWidget *page = nullptr;
    if (group.isEmpty()) {
        page = new QWidget;
        formGrid(page);
        // Inserted at index 0 so the ungrouped page stays above the tab widget even when a grouped
        // column created the tabs first.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, page);
    } else {
        auto *tabs = findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (!tabs) {
            tabs = new QTabWidget(this);
            layout()->addWidget(tabs);
        }
        // The tab page is stored under the tab name plus a unit separator, so it does not clash
        // with the entry for group "tab", which maps to the grid page inside it.
        QWidget *tabPage = m_pages.value(tab + u'\x1f');
        if (!tabPage) {
            tabPage = new QWidget;
            new QVBoxLayout(tabPage);
            tabs->addTab(tabPage, tab);
            m_pages.insert(tab + u'\x1f', tabPage);
        }
        if (box.isEmpty()) {
            page = new QWidget;
        } else {
            page = new QGroupBox(box);
        }
        formGrid(page);
        static_cast<QVBoxLayout *>(tabPage->layout())->addWidget(page);
    }
    m_pages.insert(group, page);
    return page;
}

QWidget *EntryForm::makeEditor(const ColumnDef &c)
{
    if (c.type == ColumnType::Binary)
        return new PictureEditor(m_dataSet, c.name);
    EditorBinding *binding = nullptr;
    // Fixed choices win over coded values, which win over a lookup; only then does the column type
    // pick the editor.
    if (!c.choices.isEmpty()) {
        binding = EditorBinding::dropDown(new QComboBox, m_dataSet, c.name, c.choices);
    } else if (!c.codes.isEmpty()) {
        auto *box = new QComboBox;
        QStringList texts;
        for (const CodedValue &v : c.codes)
            texts << v.text;
        binding = EditorBinding::dropDown(box, m_dataSet, c.name, texts);
    } else if (c.lookup.isValid()) {
        // The list data set is a child of the form and is opened here read-only. It selects the
        // key column and, when the names differ beyond case, the result column, sorted by the
        // shown text.
        auto *list = new DataSet(m_dataSet->database(), this);
        const QString columns = c.lookup.keyColumn.compare(c.lookup.resultColumn, Qt::CaseInsensitive) == 0
                                    ? c.lookup.keyColumn
                                    : c.lookup.keyColumn + QStringLiteral(", ") + c.lookup.resultColumn;
        list->setSql(QStringLiteral("select %1 from %2 order by %3").arg(columns, c.lookup.table, c.lookup.resultColumn));
        list->setReadOnly(true);
        list->open();
        binding = EditorBinding::lookupList(new QComboBox, m_dataSet, c.name, list, c.lookup.keyColumn, c.lookup.resultColumn);
    } else {
        switch (c.type) {
        case ColumnType::LongText: binding = EditorBinding::memo(new QPlainTextEdit, m_dataSet, c.name); break;
        case ColumnType::DateTime: binding = EditorBinding::date(new QDateEdit, m_dataSet, c.name); break;
        case ColumnType::Integer:
        case ColumnType::Float:
        case ColumnType::Bit:
        case ColumnType::Binary:
        case ColumnType::Identity: binding = EditorBinding::number(new QLineEdit, m_dataSet, c.name); break;
        case ColumnType::Text: {
            auto *box = new QLineEdit;
            if (c.size > 0)
                box->setMaxLength(c.size);
            binding = EditorBinding::text(box, m_dataSet, c.name);
            break;
        }
        }
    }
    if (c.required)
        binding->required(c.missingMessage());
    // Read-only columns get no tag, so the data set's edit state does not change them.
    if (c.readOnly)
        binding->setReadOnly(true);
    else
        binding->tagged(1);
    return binding->editor();
}

void EntryForm::replaceEditor(const QString &column, QWidget *editor)
{
    QWidget *old = m_editors.value(column.toLower());
    if (!old)
        return;
    editor->setObjectName(old->objectName());
    // replaceWidget hands back the layout item that held the old editor, which is deleted; the new
    // editor takes its cell and span.
    delete old->parentWidget()->layout()->replaceWidget(old, editor);
    for (QLabel *caption : old->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (caption->buddy() == old)
            caption->setBuddy(editor);
    m_editors.insert(column.toLower(), editor);
    // The old editor is deleted only after the captions are repointed, because the buddy search
    // goes through its parent.
    delete old;
}

EditorBinding *EntryForm::binding(const QString &column) const
{
    const QWidget *e = editor(column);
    return e ? EditorBinding::of(e) : nullptr;
}
