/*
 * Runs the search window. Condition rows are typed into an in-memory table through a grid whose
 * first three columns are picked from lists. A check list chooses which result columns show, and a
 * column of buttons drives the commands. Every button command and every entry into a condition
 * cell runs through guarded, so data set refusals and database errors end only that command. The
 * SearchFilter made in SetSearchDataSet puts the collected terms on the caller's data set.
 * Entering a cell, adding or clearing conditions takes them off again, and done and the destructor
 * remove them for good.
 */
#include "search_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "prompt_service.h"
#include "qel_button.h"
#include "search_filter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {
// Field names of the condition table; runSearch reads each row's four values through them, in this
// order, into a SearchTerm.
const QString JoinField = QStringLiteral("LJF");
const QString NameField = QStringLiteral("FieldName");
const QString OperatorField = QStringLiteral("YSF");
const QString ValueField = QStringLiteral("NL");
// The join filled into a later row that names its field but has no join yet.
const QString And = QStringLiteral("并且");
const QString Caption = QStringLiteral("警告");
// How many display-list items start ticked: items one to ten are checked, the eleventh on is not.
constexpr int ShownAtFirst = 10;
} // namespace

// An AbortSignal ends the command quietly and a DbError becomes an error prompt. The target's
// database is passed only while the data set still exists, as m_target turns null once it is
// destroyed.
template <typename F> void TFmSearch::guarded(F &&command)
{
    try {
        command();
    } catch (const AbortSignal &) {
        // A check of the data set refused silently; it has said why if it had to.
    } catch (const DbError &e) {
        PromptService::instance().error(this, userMessage(e, m_target ? m_target->database() : nullptr));
    }
}

TFmSearch::TFmSearch(QWidget *owner)
    : QDialog(owner), m_conditions(new MemTable(this)), m_conditionGrid(new DataGrid),
      m_displayList(new QListWidget), m_resultGrid(new DataGrid), m_printer(new GridPrinter(m_resultGrid, this))
{
    setObjectName(QStringLiteral("FmSearch"));
    m_conditions->setObjectName(QStringLiteral("ClientDataSetSelTerm"));
    m_conditions->addField(JoinField, FieldType::String, 20)->setDisplayLabel(QStringLiteral("逻辑符"));
    m_conditions->addField(NameField, FieldType::String, 20)->setDisplayLabel(QStringLiteral("字段名称"));
    m_conditions->addField(OperatorField, FieldType::String, 20)->setDisplayLabel(QStringLiteral("运算符"));
    // Not cut to a size: a long text is searched for as typed.
    m_conditions->addField(ValueField, FieldType::String)->setDisplayLabel(QStringLiteral("字段内容"));
    // Picking another field sets the row's value to a single space, so a value typed for the old
    // field does not stay with the new one.
    m_conditions->onDataChange = [](DataSet &rows, Field *field) {
        if (field->name() == NameField)
            rows.setValue(ValueField, QStringLiteral(" "));
    };
    m_conditions->open();

    m_printer->setMargins({2.0, 2.0, 2.0, 2.0});
    m_printer->setOptions(GridPrinter::StretchRows);
    m_printer->setPrintFont(QFont(QStringLiteral("宋体"), 9));

    buildLayout();
    StyleWindow(this);
    resize(820, 560);
    // One empty row to start with, so the grid has a condition to fill in.
    m_conditions->append();
}

// The filter holds a reference to the data set, so nothing is removed once m_target has turned
// null; exceptions are dropped because a destructor must not throw.
TFmSearch::~TFmSearch()
{
    if (!m_filter || !m_target)
        return;
    try {
        m_filter->remove();
    } catch (...) {
        // The window goes either way; the caller's data set reports its own state.
    }
}

void TFmSearch::open(QWidget *caller, const QString &callerCaption, DataSet &dataSet)
{
    // The window lives on the stack only for the modal loop; its destructor runs when exec
    // returns.
    TFmSearch search(caller);
    search.setWindowTitle(callerCaption + QStringLiteral("综合查询"));
    search.setPrintTitle(callerCaption);
    search.SetSearchDataSet(&dataSet);
    search.exec();
}

void TFmSearch::buildLayout()
{
    m_conditionGrid->setObjectName(QStringLiteral("DBGridSelTerm"));
    m_conditionGrid->setTitleSort(false);
    m_conditionGrid->setFitColumnsToWidth(true);
    m_conditionGrid->setDataSet(m_conditions);
    // The same operators, spelled the same way, as SearchTerm::op lists.
    const QStringList operators{"=", ">", "<", "<>", ">=", "<=", "like"};
    m_conditionGrid->setColumns({GridColumn(JoinField, {}, 60).withPickList({And, QStringLiteral("或者")}).withPickOnly(),
                                 GridColumn(NameField, {}, 120).withPickOnly(),
                                 GridColumn(OperatorField, {}, 60).withPickList(operators).withPickOnly(),
                                 GridColumn(ValueField, {}, 170)});
    // A key counts as typing when it gives text whose first character is printable, or when it is
    // Backspace or Delete with text; a key without text gives false whatever its key code.
    m_conditionGrid->onKeyPress = [this](QKeyEvent *event) {
        // The first three columns are picked from their lists, never typed.
        const QString text = event->text();
        const bool typing = !text.isEmpty() && (text[0].isPrint() || event->key() == Qt::Key_Backspace ||
                                                event->key() == Qt::Key_Delete);
        return typing && isPickedColumn(m_conditionGrid->currentIndex().column());
    };
    // Moving to another column and moving to another row both go through enterCondition, which
    // takes the search off first.
    connect(m_conditionGrid, &DataGrid::columnEntered, this, [this](int column) { enterCondition(column); });
    connect(m_conditions, &DataSet::currentChanged, this,
            [this] { enterCondition(m_conditionGrid->currentIndex().column()); });

    m_displayList->setObjectName(QStringLiteral("CheckListBoxFieldDisplay"));
    m_displayList->setFixedWidth(150);
    connect(m_displayList, &QListWidget::itemChanged, this, [this] { applyDisplayList(); });

    m_resultGrid->setObjectName(QStringLiteral("DBGrid"));
    m_resultGrid->setReadOnly(true);
    m_resultGrid->setTitleSort(false);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    addButton(QStringLiteral("增加条件"), QStringLiteral("ButtonAddRow"), &TFmSearch::addCondition);
    addButton(QStringLiteral("删除条件"), QStringLiteral("ButtonClearRow"), &TFmSearch::deleteCondition);
    addButton(QStringLiteral("清除条件"), QStringLiteral("ButtonClear"), &TFmSearch::clearConditions);
    addButton(QStringLiteral("查询"), QStringLiteral("Buttonsel"), &TFmSearch::runSearch);
    addButton(QStringLiteral("打印"), QStringLiteral("ButtonPrint"), &TFmSearch::printResults);
    // Exit has no command of its own; reject ends in done, which removes the search keeping the
    // current row.
    TQelButton *exit = addButton(QStringLiteral("退出"), QStringLiteral("ButtonExit"), nullptr);
    connect(exit, &QAbstractButton::clicked, this, &QDialog::reject);
    for (TQelButton *button : std::as_const(m_buttons))
        buttons->addWidget(button);
    buttons->addStretch();

    auto *panel = new QFrame;
    auto *top = new QHBoxLayout(panel);
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(m_conditionGrid, 1);
    top->addWidget(m_displayList);
    top->addLayout(buttons);
    // Six buttons of 25 pixels, five gaps of 6 and margins of 6 above and below: 150 + 30 + 12 =
    // 192.
    panel->setFixedHeight(6 * 25 + 5 * 6 + 2 * 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_resultGrid, 1);
}

TQelButton *TFmSearch::addButton(const QString &caption, const QString &objectName, void (TFmSearch::*command)())
{
    auto *button = new TQelButton(caption);
    button->setObjectName(objectName);
    button->setFixedSize(75, 25);
    // Enter in a condition cell ends the edit; it must not click a button as well.
    button->setAutoDefault(false);
    // The member pointer is captured by value and called on this inside guarded, so every button
    // command gets the same error handling.
    if (command)
        connect(button, &QAbstractButton::clicked, this, [this, command] { guarded([&] { (this->*command)(); }); });
    m_buttons << button;
    return button;
}

void TFmSearch::SetSearchDataSet(DataSet *dataSet)
{
    m_target = dataSet;
    // Until this runs m_filter is null, and runSearch and removeSearch do nothing.
    m_filter = std::make_unique<SearchFilter>(*dataSet);
    m_resultGrid->setDataSet(dataSet);
    QList<GridColumn> columns;
    // Result columns are the visible fields in field order, the order displayLabels also gives, so
    // display-list item i matches result column i in applyDisplayList.
    for (int i = 0; i < dataSet->fieldCount(); ++i)
        if (dataSet->field(i)->visible)
            columns << GridColumn(dataSet->field(i)->name());
    m_resultGrid->setColumns(columns);

    // Signals are blocked while filling, so the columns are applied once, below, and not once per
    // item.
    const QSignalBlocker quiet(m_displayList);
    m_displayList->clear();
    for (const QString &label : SearchFields::displayLabels(*dataSet)) {
        auto *item = new QListWidgetItem(label, m_displayList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // count() already includes the new item, so the first item sees 1 and the tenth sees 10,
        // and both are ticked.
        item->setCheckState(m_displayList->count() <= ShownAtFirst ? Qt::Checked : Qt::Unchecked);
    }
    applyDisplayList();

    // The column is copied first so that only its pick list changes.
    GridColumn names = m_conditionGrid->column(FieldColumn);
    names.pickList = SearchFields::conditionLabels(*dataSet);
    m_conditionGrid->setColumn(FieldColumn, names);
}

void TFmSearch::applyDisplayList()
{
    // Stops at the shorter of the list and the column count, so neither is indexed past its end.
    for (int i = 0; i < m_displayList->count() && i < m_resultGrid->columnCount(); ++i)
        m_resultGrid->setColumnVisible(i, m_displayList->item(i)->checkState() == Qt::Checked);
}

bool TFmSearch::isPickedColumn(int column) const
{
    return column == JoinColumn || column == FieldColumn || column == OperatorColumn;
}

bool TFmSearch::hasFieldName() const
{
    // A row counts only while one is being edited (an appended row not yet posted) or when the
    // table has a current position; only then is the field name read.
    const bool onRow = m_conditions->isEditing() || m_conditions->position() >= 0;
    return onRow && !m_conditions->value(NameField).toString().isEmpty();
}

void TFmSearch::removeSearch()
{
    if (m_filter)
        m_filter->remove();
}

// Entering a column or another condition row shows every row again; "逻辑符" is not
// picked on the first row; a row with its field named gets "并且" and "=" to start with.
void TFmSearch::enterCondition(int column)
{
    // Set while addCondition or clearConditions moves rows, so their moves do not remove the
    // search or fill defaults.
    if (m_busy)
        return;
    guarded([&] {
        removeSearch();
        const bool firstRow = m_conditions->position() <= 0;
        // The join of the first row cannot be edited; the join of any later row can.
        m_conditionGrid->setColumnReadOnly(JoinColumn, firstRow);
        // A row without a field, or entry into the field column itself, gets no defaults.
        if (!hasFieldName() || column == FieldColumn)
            return;
        if (!m_conditions->isEditing())
            m_conditions->edit();
        if (!firstRow && m_conditions->value(JoinField).toString().isEmpty())
            m_conditions->setValue(JoinField, And);
        if (m_conditions->value(OperatorField).toString().isEmpty())
            m_conditions->setValue(OperatorField, QStringLiteral("="));
    });
}

void TFmSearch::addCondition()
{
    // Pending cell text is committed first, so the check below sees a field just picked.
    m_conditionGrid->finishEditing(true);
    // A new row is added only to an empty table or after a row that names its field, so at most
    // one row lacks a field at a time.
    if (m_conditions->isEmpty() || hasFieldName()) {
        {
            const QScopedValueRollback busy(m_busy, true);
            m_conditions->append();
        }
        // The new row is selected at its join column, the first cell to fill.
        m_conditionGrid->setCurrentIndex(m_conditionGrid->model()->index(int(m_conditions->position()), JoinColumn));
        m_conditionGrid->setFocus();
    } else {
        PromptService::instance().information(this, QStringLiteral("您还没有输入当前的查询条件！"), Caption);
    }
    removeSearch();
}

void TFmSearch::deleteCondition()
{
    m_conditionGrid->finishEditing(true);
    if (!hasFieldName()) {
        PromptService::instance().information(this, QStringLiteral("您还没有输入查询条件！"), Caption);
        return;
    }
    if (PromptService::instance().confirm(this, QStringLiteral("是否要删除当前的查询条件！"), QStringLiteral("询问")))
        m_conditions->remove();
}

void TFmSearch::clearConditions()
{
    // An unfinished cell edit is dropped, not committed. Then the first row is removed until none
    // is left.
    m_conditionGrid->finishEditing(false);
    {
        const QScopedValueRollback busy(m_busy, true);
        if (m_conditions->isEditing())
            m_conditions->cancel();
        while (!m_conditions->isEmpty()) {
            m_conditions->first();
            m_conditions->remove();
        }
    }
    removeSearch();
}

void TFmSearch::runSearch()
{
    m_conditionGrid->finishEditing(true);
    if (!m_filter)
        return;
    // Posting first makes the row being edited part of rowCount and its values readable by
    // valueAt.
    if (m_conditions->isEditing())
        m_conditions->post();
    QList<SearchTerm> terms;
    // Reads by row index, without moving the current row, so the grid's position and the
    // cell-entry handling are untouched.
    const auto text = [this](qsizetype row, const QString &field) {
        return m_conditions->valueAt(row, m_conditions->fieldByName(field)->index()).toString();
    };
    for (qsizetype row = 0; row < m_conditions->rowCount(); ++row)
        terms << SearchTerm{text(row, JoinField), text(row, NameField), text(row, OperatorField), text(row, ValueField)};
    // A refused search leaves the data set unfiltered; the conditions stay for correcting.
    if (const std::optional<QString> refusal = m_filter->apply(terms))
        PromptService::instance().warning(this, *refusal, Caption);
}

void TFmSearch::printResults()
{
    // The title is set on each print, so a later setPrintTitle still counts.
    m_printer->setHeaderCenterText(m_printTitle);
    m_printer->preview();
}

void TFmSearch::done(int result)
{
    // Guarded, so a failure to remove the search still closes the window; the edit in progress is
    // dropped, not posted.
    guarded([&] {
        m_conditionGrid->finishEditing(false);
        if (m_filter && m_target)
            m_filter->removeKeepingCurrent();
    });
    QDialog::done(result);
}
