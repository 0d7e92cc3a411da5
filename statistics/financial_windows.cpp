/*
 * Two finance windows built on the shared database. Tfmgsdqcwzk shows four read-only lists in a
 * two-by-two layout. Its count reopens them one after another with the four position queries, then
 * writes the sum of one column of each into the panel above them. Tfmgscwsztj takes a date range
 * and an owner. Its count reads the ledger totals, then the categories, then the items of the
 * current category as a detail of the category list. It remembers the conditions it counted, and
 * its print actions run only while those conditions are still the ones on screen.
 */
#include "financial_windows.h"

#include "busy_dialog.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "statement_headings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <cmath>

using namespace StatisticsSupport;
using StatementHeadings::generalNumber;
namespace Q = StatisticsQueries;

namespace {
// First entry of the owner box; count turns it into an empty owner, which the ledger queries read
// as every owner.
const QString AllOwners = QStringLiteral("全部");

// A currency value in general format: at most four decimals.
QString currencyText(double value) { return generalNumber(std::round(value * 10000) / 10000); }

} // namespace

// ---- 公司当前财务状况 ---------------------------------------------------------------------

Tfmgsdqcwzk::Tfmgsdqcwzk(QWidget *parent) : TFormBaseChild(parent), m_panel(new QLabel)
{
    setObjectName(QStringLiteral("fmgsdqcwzk"));
    setWindowTitle(QStringLiteral("公司当前财务状况"));
    // The four lists share one index throughout: columns[i], titles[i], m_lists[i], m_grids[i],
    // and in count queries[i] and summed[i] all refer to the same list, so their orders must stay
    // aligned.
    const QList<QList<GridColumn>> columns{
        {text("OwnName", QStringLiteral("机构名称")), money("zsr", QStringLiteral("总收入")),
         money("zzc", QStringLiteral("总支出")), money("ye", QStringLiteral("余额"))},
        {text("CustomerNo", QStringLiteral("客户编号")), GridColumn("CustomerName", QStringLiteral("客户名称"), 170),
         text("Handset", QStringLiteral("手机")), money("NowBalance", QStringLiteral("当前欠款"))},
        {text("DriverNO", QStringLiteral("司机编号")), text("DriverName", QStringLiteral("司机姓名")),
         text("Mobile", QStringLiteral("手机")), money("TotalChargeDriver", QStringLiteral("应付司机总额"))},
        {text("BillCode", QStringLiteral("托运单号")), GridColumn("CustomerName", QStringLiteral("托运人"), 150),
         GridColumn("DrawManName", QStringLiteral("收货人"), 130), text("GoodsName", QStringLiteral("货物名")),
         text("Amount", QStringLiteral("数量")), money("SettleValue", QStringLiteral("已结运费")),
         money("TotalCharge", QStringLiteral("合计运费")), money("qk", QStringLiteral("欠款"))}};
    const QStringList titles{QStringLiteral("公司各机构财务收支"), QStringLiteral("应收客户情况"),
                             QStringLiteral("应付司机情况"), QStringLiteral("货到付款未结情况")};
    // Each column set gets its own read-only DataSet; the grids are named DBGrid1 to DBGrid4 from
    // the loop index.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        auto *data = new DataSet(Database::shared(), this);
        data->setReadOnly(true);
        m_lists << data;
        m_grids << readOnlyGrid(data, columns[i], QStringLiteral("DBGrid%1").arg(i + 1));
    }

    QToolBar *bar = makeToolBar();
    addToolAction(bar, QStyle::SP_BrowserReload, QStringLiteral("统计"), [this] { count(); });
    // The lambda reads m_printer only when the action fires, so it may be added here before the
    // printer is created below.
    addToolAction(bar, QStyle::SP_FileDialogInfoView, QStringLiteral("货到付款"), [this] { m_printer->preview(); });
    addCloseAction(bar);

    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setMinimumHeight(24);
    auto *lists = new QGridLayout;
    // i / 2 gives the row and i % 2 the column: lists 0 and 1 fill the top row, 2 and 3 the bottom
    // one.
    for (int i = 0; i < 4; ++i)
        lists->addWidget(titled(titles[i], m_grids[i]), i / 2, i % 2);
    clientLayout()->addWidget(bar);
    clientLayout()->addWidget(m_panel);
    clientLayout()->addLayout(lists, 1);
    // Only the cash-on-delivery grid, the fourth, gets a printer, headed with its own title.
    m_printer = new GridPrinter(m_grids[3], this);
    m_printer->setHeaderCenterText(titles[3]);
    setInitialSize(QSize(1000, 640));
}

// Puts a centred heading above the grid; the grid gets stretch 1 so it takes all the extra height.
QWidget *Tfmgsdqcwzk::titled(const QString &title, DataGrid *grid)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(title);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(grid, 1);
    return box;
}

void Tfmgsdqcwzk::count()
{
    // Same order as m_lists, so that queries[i] reopens list i.
    const QList<StatisticsQuery> queries{Q::ownerBalances(), Q::consignorDebts(), Q::driverCredits(),
                                         Q::unsettledCashOnDelivery()};
    const QStringList summed{QStringLiteral("ye"), QStringLiteral("NowBalance"), QStringLiteral("TotalChargeDriver"),
                             QStringLiteral("qk")};
    // Stops at the first list that fails to reopen; the lists after it are not read again and keep
    // what they showed before.
    for (qsizetype i = 0; i < queries.size(); ++i)
        if (!reopen(m_lists[i], queries[i]))
            break;
    // Summed from what the lists show, so that a count cancelled halfway leaves the panel
    // agreeing with the lists it already refreshed.
    QList<double> sums;
    // A list that is not active adds 0 to its total.
    for (qsizetype i = 0; i < queries.size(); ++i)
        sums << (m_lists[i]->isActive() ? sumOf(m_lists[i], summed[i]) : 0.0);
    // Each total goes through currencyText, so for example 12.345678 becomes 12.3457.
    m_panel->setText(QStringLiteral("  公司总资金:") + currencyText(sums[0]) + QStringLiteral("     应收客户总额:") +
                     currencyText(sums[1]) + QStringLiteral("     应付司机总额:") + currencyText(sums[2]) +
                     QStringLiteral("     货到付款待结费用:") + currencyText(sums[3]));
}

// ---- 公司财务收支统计 ---------------------------------------------------------------------

Tfmgscwsztj::Tfmgscwsztj(QWidget *parent)
    : TFormBaseChild(parent), m_from(datePicker(QStringLiteral("DTP1"), 30)), m_to(datePicker(QStringLiteral("DTP2"), 0)),
      m_owner(new QComboBox), m_count(new QPushButton(QStringLiteral("统计"))), m_income(new QLabel(QStringLiteral("收入"))),
      m_expense(new QLabel(QStringLiteral("支出"))), m_result(new QLabel(QStringLiteral("收益"))),
      m_main(new DataSet(Database::shared(), this)), m_items(new DataSet(Database::shared(), this))
{
    // The category grid sums F_IO in its footer; the item grid sums income and expense separately.
    setObjectName(QStringLiteral("fmgscwsztj"));
    setWindowTitle(QStringLiteral("公司财务收支统计"));
    m_main->setReadOnly(true);
    m_items->setReadOnly(true);
    m_mainGrid = readOnlyGrid(m_main,
                              {text("IO", QStringLiteral("类型")).withFooter(GridFooter::label(QStringLiteral("合计"))),
                               text("IOType", QStringLiteral("分类")), summed(money("F_IO", QStringLiteral("费用")))},
                              QStringLiteral("DBGridmain"));
    m_itemGrid = readOnlyGrid(
        m_items,
        {text("OwnName", QStringLiteral("公司机构")).withFooter(GridFooter::label(QStringLiteral("合计"))),
         day("FinanceDate", QStringLiteral("发生日期")), summed(money("FinanceIn", QStringLiteral("收入"))),
         summed(money("FinanceOut", QStringLiteral("支出"))), text("ConsignBillCode", QStringLiteral("发货单号")),
         text("SubmitBillCode", QStringLiteral("托运单号")), text("Operator", QStringLiteral("经办人")),
         text("Remark", QStringLiteral("说明"))},
        QStringLiteral("DBGridex"));

    // The move actions step through the categories, and because of the master link set in count,
    // each step changes the items shown.
    QToolBar *bar = makeToolBar();
    addMoveActions(bar, m_main);
    bar->addSeparator();
    // Two print pairs: the first prints the categories, the second, labelled 明细, prints the items
    // of the current category.
    addPrintActions(bar, [this](bool preview) { printCategories(preview); });
    addPrintActions(bar, [this](bool preview) { printItems(preview); }, QStringLiteral("明细"));
    addCloseAction(bar);

    m_owner->setObjectName(QStringLiteral("ComboBox1"));
    m_owner->setEditable(true);
    m_owner->setMinimumWidth(120);
    // Lets eventFilter refresh the owner list each time the box gains focus.
    m_owner->installEventFilter(this);
    fillOwners();
    m_count->setObjectName(QStringLiteral("BtnCount"));
    auto *group = new QGroupBox;
    auto *row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("日期")));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("-")));
    row->addWidget(m_to);
    row->addWidget(new QLabel(QStringLiteral("机构")));
    row->addWidget(m_owner);
    row->addWidget(m_count);
    row->addSpacing(16);
    for (QLabel *label : {m_income, m_expense, m_result}) {
        label->setMinimumWidth(110);
        row->addWidget(label);
    }
    m_income->setObjectName(QStringLiteral("I"));
    m_expense->setObjectName(QStringLiteral("O"));
    m_result->setObjectName(QStringLiteral("IO"));
    row->addStretch(1);
    connect(m_count, &QPushButton::clicked, this, [this] { guarded([this] { count(); }); });

    auto *lists = new QSplitter(Qt::Horizontal);
    lists->addWidget(m_mainGrid);
    lists->addWidget(m_itemGrid);
    lists->setSizes({280, 620});
    clientLayout()->addWidget(bar);
    clientLayout()->addWidget(group);
    clientLayout()->addWidget(lists, 1);

    m_mainPrinter = gridPrinter(m_mainGrid, {{}, 15, 40, GridPrinter::StretchRows | GridPrinter::FitToPageWidth}, this);
    m_mainPrinter->setHeaderLeftText(QStringLiteral("收支汇总"));
    m_itemPrinter = gridPrinter(m_itemGrid, {{}, 15, 20, {}}, this);
    setInitialSize(QSize(960, 600));
}

// On every focus-in the owner list is read again, so owners added while the window is open appear;
// the event still goes on to the base filter.
bool Tfmgscwsztj::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && event->type() == QEvent::FocusIn)
        guarded([this] { fillOwners(); });
    return TFormBaseChild::eventFilter(watched, event);
}

// Refills the box from Work_ChargeOwn in OwnID order, leaving out the owner named 司机. The typed
// text is saved first because clear() would drop it, and it is put back afterwards; when the box
// was empty, 全部 is selected instead.
void Tfmgscwsztj::fillOwners()
{
    const QString typed = m_owner->currentText();
    QStringList owners{AllOwners};
    for (const SqlRecord &r : Database::shared()->rows(
             QStringLiteral("select OwnName from Work_ChargeOwn where OwnName <> :driver order by OwnID"),
             {{QStringLiteral("driver"), QStringLiteral("司机")}}))
        owners << r.value(0).toString();
    m_owner->clear();
    m_owner->addItems(owners);
    m_owner->setCurrentText(typed.isEmpty() ? AllOwners : typed);
}

Tfmgscwsztj::Conditions Tfmgscwsztj::shown() const
{
    return {m_owner->currentText(), {m_from->date(), m_to->date()}};
}

// Order matters: the totals are read first, and if that read or the category reopen fails, nothing
// else changes and m_counted keeps the conditions of the previous count.
void Tfmgscwsztj::count()
{
    const Conditions c = shown();
    const QString owner = c.ownerText == AllOwners ? QString() : c.ownerText;
    Database &db = *m_main->database();
    const StatisticsQuery totals = Q::ledgerTotals(owner, c.range.from, c.range.to);
    const auto totalRows = BusyDialog::read(totals.sql, totals.params, this);
    if (!totalRows || !reopen(m_main, Q::ledgerCategories(db.dialect(), owner, c.range.from, c.range.to)))
        return;
    // The items are closed before their SQL and parameters change, then opened as a detail whose
    // :IO and :IOType follow the IO and IOType of the current category row.
    m_items->close();
    const StatisticsQuery items = Q::ledgerCategoryItems(owner, c.range.from, c.range.to);
    m_items->setSql(items.sql);
    for (auto it = items.params.begin(); it != items.params.end(); ++it)
        m_items->setParam(it.key(), it.value());
    m_items->setMaster(m_main, {{QStringLiteral("IO"), QStringLiteral("IO")}, {QStringLiteral("IOType"), QStringLiteral("IOType")}});
    m_items->open();

    // The totals query gives one row holding I, O and F_IO for the whole selection.
    const SqlRecord sums = db.rows(*totalRows).first();
    m_income->setText(QStringLiteral("收入  ") + generalNumber(sums.value(QStringLiteral("I")).toDouble()));
    m_expense->setText(QStringLiteral("支出  ") + generalNumber(sums.value(QStringLiteral("O")).toDouble()));
    m_result->setText(QStringLiteral("收益  ") + generalNumber(sums.value(QStringLiteral("F_IO")).toDouble()));
    // Recorded last, so that only a count that got this far counts for printing.
    m_counted = c;
}

// Before the first count this returns false without any message; after it, a difference between
// the counted and the shown conditions shows the count-again notice.
bool Tfmgscwsztj::countedShown() const
{
    if (!m_counted)
        return false;
    if (*m_counted == shown())
        return true;
    ShowInfo(countAgain());
    return false;
}

// Valid only after countedShown has returned true, because it dereferences m_counted.
QString Tfmgscwsztj::rangeText() const
{
    return QStringLiteral("日期：") + m_counted->range.from.toString(DateFormat) + QStringLiteral(" 至 ") +
           m_counted->range.to.toString(DateFormat);
}

// The heading shows the counted range, the owner text as it was typed and the three total labels
// on a second line.
void Tfmgscwsztj::printCategories(bool preview)
{
    if (!countedShown())
        return;
    printGrid(m_mainPrinter,
              rangeText() + QStringLiteral("      机构：") + m_counted->ownerText + u'\n' +
                  QStringList{m_income->text(), m_expense->text(), m_result->text()}.join(QStringLiteral("     ")),
              preview);
}

// The heading is built from the current category row; for type X and io Y it reads X(Y)明细清单, and
// both parts are empty when there are no categories.
void Tfmgscwsztj::printItems(bool preview)
{
    if (!countedShown())
        return;
    const QString io = m_main->isEmpty() ? QString() : m_main->value(QStringLiteral("IO")).toString();
    const QString type = m_main->isEmpty() ? QString() : m_main->value(QStringLiteral("IOType")).toString();
    m_itemPrinter->setHeaderLeftText(type + u'(' + io + QStringLiteral(")明细清单"));
    printGrid(m_itemPrinter, rangeText() + QStringLiteral("      类型：") + io + QStringLiteral("        机构：") + m_counted->ownerText,
              preview);
}
