/*
 * Provides maintenance windows for company ledger entries that are first saved and later confirmed
 * by a separate "确认" command. TConfirmedEntriesWindow receives the dataset, table, key column,
 * entry columns, prompt and a confirm function from each subclass. addRecord refuses while the
 * table holds an unconfirmed row. updateCommands blocks editing, deleting and confirming of
 * confirmed rows. confirmRecord saves pending edits, snapshots the key and entry columns, hands
 * them to the confirm function, then requeries and relocates by key. TFmDayIO adds side and
 * category lists in which the categories follow the chosen side. TFmZjlz gives both ends of a
 * transfer an owner list.
 */
#include "ledger_entry_windows.h"

#include "communion.h"
#include "company_ledger.h"
#include "data_grid.h"
#include "dataset.h"
#include "editor_binding.h"
#include "entry_form.h"
#include "finance_data_module.h"
#include "grid_printer.h"
#include "prompt_service.h"
#include "session.h"

#include <QAction>
#include <QComboBox>

namespace {

// Drivers hold no ledger of their own: the owner lists leave them out.
void useOwnerList(TConfirmedEntriesWindow *window, const QString &column, const QString &missing)
{
    // The owner dataset is parented to the window, so it lives as long as the window. It is opened
    // at once so the list is filled before the first edit.
    DataSet *entries = window->mainDataSet();
    auto *owners = new DataSet(entries->database(), window);
    owners->setSql(QStringLiteral("select OwnID, OwnName from Work_ChargeOwn where OwnName <> '司机' order by OwnID"));
    owners->setReadOnly(true);
    owners->open();
    auto *box = new QComboBox;
    // The box stores OwnID in the entry column and shows OwnName. An empty choice fails with the
    // given message.
    EditorBinding::lookupList(box, entries, column, owners, QStringLiteral("OwnID"), QStringLiteral("OwnName"))
        ->required(missing)
        ->tagged(1);
    // Takes the place of the plain editor that EntryForm built for this column.
    window->entryForm()->replaceEditor(column, box);
}

} // namespace

DataSet *dailyEntriesDataSet(Database *db, QObject *parent)
{
    auto *entries = new DataSet(db, parent);
    entries->setSql(QStringLiteral("select * from finace_dayIO order by FinanceDate, DayIOID"));
    // Before each post, copies the owner's name for the chosen OwnID from Work_ChargeOwn, so the
    // grid's OwnName column stays in step with the number. An unknown OwnID yields no row and an
    // empty name.
    entries->beforePost = [](DataSet &d) {
        d.setValue(QStringLiteral("OwnName"),
                   d.database()->scalar(QStringLiteral("select OwnName from Work_ChargeOwn where OwnID = :id"),
                                        {{QStringLiteral("id"), d.value(QStringLiteral("OwnID"))}}));
    };
    // A new row starts unconfirmed and as an expense ("支").
    entries->afterInsert = [](DataSet &d) {
        d.setValue(QStringLiteral("AffirmOK"), 0);
        d.setValue(QStringLiteral("IO"), QStringLiteral("支"));
    };
    return entries;
}

TConfirmedEntriesWindow::TConfirmedEntriesWindow(DataSet *entries, const QString &table, const QString &key,
                                                 const QStringList &columns, const QString &question, Confirm confirm,
                                                 QWidget *parent)
    : TFormMaintenance(parent), m_table(table), m_key(key), m_columns(columns), m_question(question), m_confirm(confirm)
{
    setMainDataSet(entries);
    // m_confirmAction gets its value here. updateCommands checks it for null because the base
    // class may update commands before this point.
    m_confirmAction = addCommand(QStringLiteral("确认"), QStringLiteral("ToolButton11"), [this] { confirmRecord(); },
                                 Enabling::Always, Command::Cancel);
    m_entry = new EntryForm(entries, *entries->database()->tableDef(table), columns, 2);
    clientLayout()->addWidget(m_entry);
    auto *grid = new DataGrid;
    clientLayout()->addWidget(grid, 1);
    setGrid(grid);
}

// Only a row in Browse state counts as confirmed. A row being edited never does, so its edit stays
// possible.
bool TConfirmedEntriesWindow::isConfirmed() const
{
    DataSet *entries = mainDataSet();
    return entries->isActive() && !entries->isEmpty() && entries->state() == DataSet::State::Browse &&
           entries->value(QStringLiteral("AffirmOK")).toInt() != 0;
}

// The base class decides first, and this only switches commands further off. Confirm also stays on
// while editing because confirmRecord saves the edit before confirming.
void TConfirmedEntriesWindow::updateCommands()
{
    TFormMaintenance::updateCommands();
    if (!m_confirmAction) // still being built
        return;
    const bool confirmed = isConfirmed();
    DataSet *entries = mainDataSet();
    const bool rows = entries->isActive() && !entries->isEmpty();
    // Edit and Delete go off for a confirmed row even when the base class enabled them.
    action(Command::Edit)->setEnabled(action(Command::Edit)->isEnabled() && !confirmed);
    action(Command::Delete)->setEnabled(action(Command::Delete)->isEnabled() && !confirmed);
    m_confirmAction->setEnabled((rows || entries->isEditing()) && !confirmed);
}

// Counts unconfirmed rows across the whole table, not just the loaded ones. Any count above zero
// blocks the insert.
void TConfirmedEntriesWindow::addRecord()
{
    DataSet *entries = mainDataSet();
    if (entries->database()->scalar(QStringLiteral("select count(*) from %1 where AffirmOK = 0").arg(m_table)).toInt() > 0) {
        ShowInfo(QStringLiteral("请先确认上一条记录！"));
        return;
    }
    TFormMaintenance::addRecord();
    // The date defaults to the start of the server's current day, and the operator to the
    // signed-in user.
    entries->setValue(QStringLiteral("FinanceDate"), ServerNow().date().startOfDay());
    entries->setValue(QStringLiteral("Operator"), session().CurrentOperatorName);
}

void TConfirmedEntriesWindow::confirmRecord()
{
    DataSet *entries = mainDataSet();
    // A failed or cancelled save stops here, so only a stored row is ever confirmed.
    if (entries->isEditing() && saveRecord() != SaveResult::Saved)
        return;
    // A confirmed row, no row or a closed dataset ends without asking.
    if (!entries->isActive() || entries->isEmpty() || isConfirmed())
        return;
    if (PromptService::instance().question(this, m_question) != PromptService::Answer::Yes)
        return;
    // Snapshots the key and each entry column as the window shows them. The confirm function works
    // from these values, not from a fresh read.
    const QVariant id = entries->value(m_key);
    QVariantMap asRead{{m_key, id}};
    for (const QString &column : std::as_const(m_columns))
        asRead.insert(column, entries->value(column));
    try {
        // A false result means another user confirmed first, and nothing was booked twice. A
        // DbError shows its message under "确认失败！".
        if (!m_confirm(*entries->database(), asRead, session().CurrentOperatorName))
            ShowInfo(QStringLiteral("该记录已由其他用户确认，未重复记账。"));
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("确认失败！\n") + e.message());
    }
    // Requeries after success or failure and returns to the same key, so AffirmOK and the command
    // states reflect the database.
    entries->requery();
    entries->locate(m_key, id);
}

TFmDayIO::TFmDayIO(QWidget *parent)
    : TConfirmedEntriesWindow(dailyEntriesDataSet(Database::shared()),
          QStringLiteral("finace_dayIO"), QStringLiteral("DayIOID"),
          {"OwnID", "FinanceDate", "IO", "IOType", "Finance", "Operator", "Remark"},
          QStringLiteral("是否确认要当前收支信息？"), &CompanyLedger::confirmDailyEntry, parent)
{
    // dailyEntriesDataSet was called with no parent in the base initializer, so the window takes
    // ownership of the dataset here.
    mainDataSet()->setParent(this);
    // Created after the base constructor ran. Until then the member keeps its nullptr default.
    m_categories = new DataSet(mainDataSet()->database(), this);
    setObjectName(QStringLiteral("FmDayIO"));
    setWindowTitle(QStringLiteral("公司日常财务收支"));
    grid()->setColumns({GridColumn("OwnName", QStringLiteral("公司机构")), GridColumn("IO", QStringLiteral("收/支")),
                        GridColumn("IOType", QStringLiteral("收支分类")),
                        GridColumn("FinanceDate", QStringLiteral("发生日期")).withFormat("yyyy-mm-dd"),
                        GridColumn("Finance", QStringLiteral("金额")).withFormat("0.00"),
                        GridColumn("Remark", QStringLiteral("说明")), GridColumn("Operator", QStringLiteral("经办人"))});
    grid()->setReadOnly(true);
    gridPrinter()->setHeaderCenterText(QStringLiteral("公司日常财务收支"));
    setInitialSize({700, 520});

    useOwnerList(this, QStringLiteral("OwnID"), QStringLiteral("请选择公司机构！"));
    auto *side = new QComboBox;
    EditorBinding::dropDown(side, mainDataSet(), QStringLiteral("IO"), {QStringLiteral("收"), QStringLiteral("支")})
        ->required(QStringLiteral("请选择收支分类！"))
        ->tagged(1);
    entryForm()->replaceEditor(QStringLiteral("IO"), side);
    // The categories are read per side through the :io parameter that listCategories sets.
    m_categories->setSql(QStringLiteral("select IOType from Finace_IOType where IO = :io order by ID"));
    m_categories->setReadOnly(true);
    auto *category = new QComboBox;
    EditorBinding::lookupList(category, mainDataSet(), QStringLiteral("IOType"), m_categories, QStringLiteral("IOType"),
                              QStringLiteral("IOType"))
        ->required(QStringLiteral("请选择收支分类！"))
        ->tagged(1);
    entryForm()->replaceEditor(QStringLiteral("IOType"), category);
    entryForm()->binding(QStringLiteral("Finance"))->required(QStringLiteral("请输入金额！"));
    // A reset, a row change and a field change can each alter the side that the category list must
    // follow.
    connect(mainDataSet(), &DataSet::reset, this, [this] { guarded([this] { listCategories(); }); });
    connect(mainDataSet(), &DataSet::currentChanged, this, [this] { guarded([this] { listCategories(); }); });
    connect(mainDataSet(), &DataSet::fieldChanged, this, [this](Field *field) { guarded([this, field] { sideChanged(field); }); });
    listCategories();
}

// Uses an empty side when there is no row being edited or shown. It requeries only when the side
// differs from the current parameter. For example, moving between two "支" rows leaves the list
// alone, while moving to a "收" row requeries. The first call opens the dataset.
void TFmDayIO::listCategories()
{
    DataSet *entries = mainDataSet();
    const bool row = entries->isActive() && (entries->isEditing() || !entries->isEmpty());
    const QString side = row ? entries->value(QStringLiteral("IO")).toString() : QString();
    if (m_categories->isActive() && m_categories->param(QStringLiteral("io")).toString() == side)
        return;
    m_categories->setParam(QStringLiteral("io"), side);
    if (m_categories->isActive())
        m_categories->requery();
    else
        m_categories->open();
}

// The name comparison ignores case. Clearing IOType raises fieldChanged again, but for IOType,
// which returns at the first check, so there is no loop.
void TFmDayIO::sideChanged(Field *field)
{
    if (field->name().compare(QStringLiteral("IO"), Qt::CaseInsensitive) != 0)
        return;
    mainDataSet()->setValue(QStringLiteral("IOType"), QVariant());
    listCategories();
}

// The dataset belongs to the DMCwgl data module and is not reparented. Both owner columns get a
// list with its own required message.
TFmZjlz::TFmZjlz(QWidget *parent)
    : TConfirmedEntriesWindow(DMCwgl().ADOQRChargeOwnFlow(), QStringLiteral("Finace_ChargeOwnFlow"),
                              QStringLiteral("FlowID"),
                              {"FromOwnID", "ToOwnID", "FinanceDate", "ChargeFlow", "Remark", "Operator"},
                              QStringLiteral("是否确认要资金流转？"), &CompanyLedger::confirmTransfer, parent)
{
    setObjectName(QStringLiteral("FmZjlz"));
    setWindowTitle(QStringLiteral("公司各机构之间资金流转"));
    grid()->setColumns({GridColumn("FromOwnID", QStringLiteral("资金流出的机构")),
                        GridColumn("ToOwnID", QStringLiteral("资金流入的机构")),
                        GridColumn("FinanceDate", QStringLiteral("发生日期")).withFormat("yyyy-mm-dd"),
                        GridColumn("ChargeFlow", QStringLiteral("资金发生额")).withFormat("0.00").withFooter(GridFooter::sum("0.00")),
                        GridColumn("Remark", QStringLiteral("说明")), GridColumn("Operator", QStringLiteral("经办人"))});
    grid()->setReadOnly(true);
    gridPrinter()->setHeaderCenterText(QStringLiteral("公司各机构之间资金流转"));
    setInitialSize({700, 520});
    useOwnerList(this, QStringLiteral("FromOwnID"), QStringLiteral("请选择资金流出的机构！"));
    useOwnerList(this, QStringLiteral("ToOwnID"), QStringLiteral("请选择资金流入的机构！"));
}
