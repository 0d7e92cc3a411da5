/*
 * Queries the company ledger rows of one owner. firstShown presets the dates and fills the owner
 * box. runQuery needs owner text, builds a CompanyLedger::Query with null dates when "全部日期" is
 * checked, reopens the shared ledger dataset under CompanyLedger::condition, and reads the totals
 * through CompanyLedger::totals into three read-only boxes.
 */
#include "ledger_query_window.h"

#include "communion.h"
#include "company_ledger.h"
#include "data_grid.h"
#include "dataset.h"
#include "finance_data_module.h"
#include "grid_printer.h"
#include "money.h"
#include "prompt_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds a right-aligned, read-only box with a ReadOnlyColor background for one total.
QLineEdit *totalBox()
{
    auto *box = new QLineEdit;
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ReadOnlyColor);
    box->setPalette(p);
    return box;
}

// Builds a date box with a calendar popup and ISO day display.
QDateEdit *dayBox()
{
    auto *box = new QDateEdit;
    box->setDisplayFormat("yyyy-MM-dd");
    box->setCalendarPopup(true);
    return box;
}

} // namespace

TFmCwsz::TFmCwsz(QWidget *parent)
    : TFormMaintenance(parent), m_owner(new QComboBox), m_from(dayBox()), m_to(dayBox()),
      m_allDates(new QCheckBox(QStringLiteral("全部日期"))), m_income(totalBox()), m_expense(totalBox()),
      m_balance(totalBox())
{
    setObjectName(QStringLiteral("FmCwsz"));
    setWindowTitle(QStringLiteral("公司各机构财务收支"));
    setCommands({Command::First, Command::Prior, Command::Next, Command::Last, Command::Search, Command::Print,
                 Command::Preview, Command::Close});
    // The shared data-module dataset is closed so the grid stays empty until the first query.
    DataSet *ledger = DMCwgl().ADOQRChargeOwnItems();
    ledger->close();
    setMainDataSet(ledger);
    m_owner->setEditable(true);

    auto *query = new QGroupBox(QStringLiteral("查询"));
    auto *fields = new QGridLayout(query);
    fields->addWidget(new QLabel(QStringLiteral("机构名称")), 0, 0);
    fields->addWidget(m_owner, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("起始日期")), 0, 2);
    fields->addWidget(m_from, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("终止日期")), 0, 4);
    fields->addWidget(m_to, 0, 5);
    auto *run = new QPushButton(QStringLiteral("查询"));
    fields->addWidget(run, 0, 6);
    fields->addWidget(m_allDates, 1, 6);
    // Checking "全部日期" disables both date boxes. Their dates are kept but ignored by runQuery.
    for (QDateEdit *box : {m_from, m_to})
        connect(m_allDates, &QCheckBox::toggled, box, &QWidget::setDisabled);
    fields->addWidget(new QLabel(QStringLiteral("总收入")), 1, 0);
    fields->addWidget(m_income, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("总支出")), 1, 2);
    fields->addWidget(m_expense, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("总余额")), 1, 4);
    fields->addWidget(m_balance, 1, 5);
    clientLayout()->addWidget(query);
    connect(run, &QPushButton::clicked, this, [this] { guarded([this] { runQuery(); }); });

    auto *grid = new DataGrid;
    grid->setColumns({GridColumn("FinanceDate", QStringLiteral("资金发生日期")).withFormat("yyyy-mm-dd"),
                      GridColumn("FinanceIn", QStringLiteral("收入")).withFormat("0.00").withFooter(GridFooter::sum("0.00")),
                      GridColumn("FinanceOut", QStringLiteral("支出")).withFormat("0.00").withFooter(GridFooter::sum("0.00")),
                      GridColumn("ConsignBillCode", QStringLiteral("发货单号")),
                      GridColumn("SubmitBillCode", QStringLiteral("托运单号")), GridColumn("Operator", QStringLiteral("经办人")),
                      GridColumn("Remark", QStringLiteral("说明")), GridColumn("IOType", QStringLiteral("收支类型"))});
    grid->setReadOnly(true);
    clientLayout()->addWidget(grid, 1);
    setGrid(grid);
    gridPrinter()->setHeaderCenterText(QStringLiteral("公司各机构财务收支"));
    setInitialSize({748, 570});
}

// The dates and owners are read when the window is first shown, not in the constructor. A
// mid-month server day gives the range from the 1st of that month to that day. An index of -1
// leaves the owner box empty, so runQuery prompts until a name is picked or typed.
void TFmCwsz::firstShown()
{
    TFormMaintenance::firstShown();
    const QDate today = ServerNow().date();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);
    for (const SqlRecord &owner : Database::shared()->rows(
             "select OwnName from Work_ChargeOwn where OwnName <> '司机' order by OwnID"))
        m_owner->addItem(owner.value(0).toString());
    m_owner->setCurrentIndex(-1);
}

void TFmCwsz::runQuery()
{
    // The box is editable, so typed text counts as well as a listed name. Blank or spaces only is
    // refused.
    const QString owner = m_owner->currentText().trimmed();
    if (owner.isEmpty()) {
        PromptService::instance().information(this, QStringLiteral("请选择机构名称！"));
        return;
    }
    const bool allDates = m_allDates->isChecked();
    // Null QDates stand for "every day" when the check box is ticked.
    const CompanyLedger::Query query{owner, allDates ? QDate() : m_from->date(), allDates ? QDate() : m_to->date()};
    DataSet *ledger = mainDataSet();
    // Closes the dataset first so the new SQL and condition take effect on the reopen.
    ledger->close();
    ledger->setSql(QStringLiteral("select * from Finace_ChargeOwnItems order by FinanceDate, ItemsID"));
    ledger->setCondition(CompanyLedger::condition(query));
    ledger->open();
    // The totals come from a separate database query, not from the grid footers.
    const CompanyLedger::Totals totals = CompanyLedger::totals(*ledger->database(), query);
    m_income->setText(Money::format(totals.income));
    m_expense->setText(Money::format(totals.expense));
    m_balance->setText(Money::format(totals.balance));
}
