/*
 * One generic two-list window, TFormPartyStatistics, drives five statistics windows that differ
 * only in the Definition they pass. A Definition gives labels, field names, the totals and detail
 * query builders, columns, print settings, heading builders and whether the window opens
 * maximised. count reads the per-party totals for the chosen range, then opens the detail as a
 * child list that follows the current totals row. filter sets a condition on the totals by code
 * and name, and the print actions build their headings from the counted range and the current
 * party, refusing while the pickers show another range.
 */
#include "settlement_statistics_windows.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "statement_headings.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>

using namespace StatisticsSupport;
namespace Q = StatisticsQueries;
namespace H = StatementHeadings;

namespace {
// Spaces used to push the end date further along a heading line.
QString blanks(int count) { return QString(count, u' '); }

// The figures before the range of a settlement detail heading: yf and sf of its statement.
H::Figures figuresBefore(Database &db, const StatisticsQuery &query)
{
    // An empty result gives default figures; otherwise yf and sf are taken from the first row.
    const QList<SqlRecord> rows = db.rows(query.sql, query.params);
    if (rows.isEmpty())
        return {};
    return {rows.first().value(QStringLiteral("yf")).toDouble(), rows.first().value(QStringLiteral("sf")).toDouble()};
}

double broughtForward(Database &db, const StatisticsQuery &query)
{
    // The first value of the query's result, as a double.
    return db.scalar(query.sql, query.params).toDouble();
}

// Puts the 合计: label in the footer of the column it wraps.
GridColumn withTotalLabel(GridColumn column) { return column.withFooter(GridFooter::label(QStringLiteral("合计:"))); }

// Short names for the two print option sets that the definitions below reuse.
const GridPrinter::Options Stretched = GridPrinter::StretchRows;
const GridPrinter::Options Fitted = GridPrinter::StretchRows | GridPrinter::FitToPageWidth;
} // namespace

TFormPartyStatistics::TFormPartyStatistics(const Definition &definition, QWidget *parent)
    : TFormBaseChild(parent), m_definition(definition), m_from(datePicker(QStringLiteral("DateTimePicker1"), 30)),
      m_to(datePicker(QStringLiteral("DateTimePicker2"), 0)), m_code(new QLineEdit),
      m_count(new QPushButton(QStringLiteral("统计"))), m_filter(new QPushButton(QStringLiteral("查询"))),
      m_totals(new DataSet(Database::shared(), this)), m_detail(new DataSet(Database::shared(), this))
{
    setObjectName(definition.objectName);
    setWindowTitle(definition.caption);
    m_totals->setReadOnly(true);
    m_detail->setReadOnly(true);
    m_totalsGrid = readOnlyGrid(m_totals, definition.totalsColumns, QStringLiteral("DBGrid1"));
    m_detailGrid = readOnlyGrid(m_detail, definition.detailColumns, QStringLiteral("DBGrid2"));
    clientLayout()->addWidget(buildToolBar());
    clientLayout()->addWidget(buildConditions());
    auto *lists = new QSplitter(Qt::Vertical);
    lists->addWidget(m_totalsGrid);
    lists->addWidget(m_detailGrid);
    lists->setSizes({260, 260});
    clientLayout()->addWidget(lists, 1);

    // A totals printer exists only when the definition gives the totals print a header;
    // printTotals checks for it.
    if (!definition.totalsPrint.header.isEmpty())
        m_totalsPrinter = gridPrinter(m_totalsGrid, definition.totalsPrint, this);
    m_detailPrinter = gridPrinter(m_detailGrid, definition.detailPrint, this);
    setInitialSize(QSize(760, 560));
}

// Maximising happens after the base class has handled the first show, and only for definitions
// that ask for it.
void TFormPartyStatistics::firstShown()
{
    TFormBaseChild::firstShown();
    if (m_definition.maximised)
        showMaximisedInArea();
}

// Without a totals printer there is one print pair, and it prints the detail; otherwise the first
// pair prints the totals and the second, labelled 明细, prints the detail.
QToolBar *TFormPartyStatistics::buildToolBar()
{
    QToolBar *bar = makeToolBar();
    addMoveActions(bar, m_totals);
    bar->addSeparator();
    if (m_definition.totalsPrint.header.isEmpty()) {
        addPrintActions(bar, [this](bool preview) { printDetail(preview); });
    } else {
        addPrintActions(bar, [this](bool preview) { printTotals(preview); });
        addPrintActions(bar, [this](bool preview) { printDetail(preview); }, QStringLiteral("明细"));
    }
    addCloseAction(bar);
    return bar;
}

// The name box is created only when the definition gives a name label, so m_name stays null for
// the statement windows. The loop below skips it in that case, and pressing Enter in any box that
// exists runs filter.
QWidget *TFormPartyStatistics::buildConditions()
{
    auto *group = new QGroupBox;
    auto *row = new QHBoxLayout(group);
    m_code->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(new QLabel(m_definition.codeLabel));
    row->addWidget(m_code);
    if (!m_definition.nameLabel.isEmpty()) {
        m_name = new QLineEdit;
        m_name->setObjectName(QStringLiteral("Edit2"));
        row->addWidget(new QLabel(m_definition.nameLabel));
        row->addWidget(m_name);
    }
    m_filter->setObjectName(QStringLiteral("BtnQuery"));
    m_filter->setDefault(true);
    m_filter->setAutoDefault(true);
    row->addWidget(m_filter);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("起始日期")));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("终止日期")));
    row->addWidget(m_to);
    m_count->setObjectName(QStringLiteral("BtnCount"));
    row->addWidget(m_count);
    row->addStretch(1);
    connect(m_count, &QPushButton::clicked, this, [this] { guarded([this] { count(); }); });
    connect(m_filter, &QPushButton::clicked, this, [this] { guarded([this] { filter(); }); });
    for (QLineEdit *box : {m_code, m_name})
        if (box)
            connect(box, &QLineEdit::returnPressed, this, [this] { guarded([this] { filter(); }); });
    return group;
}

// When the totals fail to reopen, the detail and m_counted keep what the last count gave them.
void TFormPartyStatistics::count()
{
    const Range range{m_from->date(), m_to->date()};
    if (!reopen(m_totals, m_definition.totals(range.from, range.to)))
        return;
    m_detail->close();
    // The detail is built with an empty code because the master link fills it in: the detail
    // parameter named by detailParam takes the codeField value of the current totals row, for
    // example DriverNo from DriverNO.
    const StatisticsQuery detail = m_definition.detail({}, range.from, range.to);
    m_detail->setSql(detail.sql);
    for (auto it = detail.params.begin(); it != detail.params.end(); ++it)
        m_detail->setParam(it.key(), it.value());
    m_detail->setMaster(m_totals, {{m_definition.detailParam, m_definition.codeField}});
    // The range is recorded only after both lists have been opened.
    m_detail->open();
    m_counted = range;
}

// Each box with text, once trimmed, adds a contains condition on its field; all the conditions
// must hold together, and a missing name box adds none.
void TFormPartyStatistics::filter()
{
    QList<SqlCondition> terms;
    const auto contains = [&terms](QLineEdit *box, const QString &field) {
        const QString typed = box ? box->text().trimmed() : QString();
        if (!typed.isEmpty())
            terms << SqlCondition(field, SqlCondition::Op::Contains, typed);
    };
    contains(m_code, m_definition.codeField);
    contains(m_name, m_definition.nameField);
    m_totals->setCondition(SqlCondition::allOf(terms));
}

// m_counted is empty before any count, so it never equals the shown range and the count-again
// notice appears.
bool TFormPartyStatistics::countedRangeShown() const
{
    if (m_counted == Range{m_from->date(), m_to->date()})
        return true;
    ShowInfo(countAgain());
    return false;
}

// Reads the current totals row; a field the totals lack gives a null value, hence an empty text or
// 0, as yf and sf do for the receipt feedback totals.
TFormPartyStatistics::Party TFormPartyStatistics::selectedParty() const
{
    const auto value = [this](const QString &field) {
        const Field *f = m_totals->findField(field);
        return f ? f->value() : QVariant();
    };
    return {value(m_definition.codeField).toString(), value(m_definition.nameField).toString(),
            value(QStringLiteral("yf")).toDouble(), value(QStringLiteral("sf")).toDouble()};
}

void TFormPartyStatistics::printTotals(bool preview)
{
    if (!m_totalsPrinter || !m_totals->isActive() || !countedRangeShown())
        return;
    printGrid(m_totalsPrinter, m_definition.totalsHeading(*m_counted, selectedParty()), preview);
}

// The heading above the grid is set only when the totals have a current row, since it is built
// from that row's party.
void TFormPartyStatistics::printDetail(bool preview)
{
    if (!m_totals->isActive() || !countedRangeShown())
        return;
    if (!m_totals->isEmpty())
        m_detailPrinter->setTextAboveGrid(m_definition.detailHeading(*m_totals->database(), *m_counted, selectedParty()));
    preview ? m_detailPrinter->preview() : m_detailPrinter->print();
}

// ---- the windows -----------------------------------------------------------------------

Tfmkhyfjstj::Tfmkhyfjstj(QWidget *parent)
    : TFormPartyStatistics(
          {QStringLiteral("fmkhyfjstj"),
           QStringLiteral("托运人运费结算统计"),
           QStringLiteral("托运人编号"),
           QStringLiteral("托运人名称"),
           QStringLiteral("CustomerNo"),
           QStringLiteral("Customer"),
           QStringLiteral("CustomerNo"),
           &Q::consignorSettlementTotals,
           &Q::consignorSettlementDetail,
           {text("CustomerNo", QStringLiteral("托运人编号")), GridColumn("Customer", QStringLiteral("托运人"), 200),
            money("yf", QStringLiteral("应付总额")), money("sf", QStringLiteral("已付总额"))},
           {day("ChargeDate", QStringLiteral("发生日期")), money("ChargeDue", QStringLiteral("应付金额")),
            money("ChargHas", QStringLiteral("已付金额")), text("ChargeMan", QStringLiteral("交款人")),
            text("Operator", QStringLiteral("收款人")), GridColumn("Remark", QStringLiteral("说明"), 240)},
           {QStringLiteral("托运人运费结算统计"), 1.5, 5, Stretched | GridPrinter::OptimalColumnWidths},
           {QStringLiteral("托运人运费结算明细统计"), 1, 1, Fitted},
           [](const Range &r, const Party &) {
               // The totals heading shows only the counted range, with the two dates 31 spaces
               // apart.
               return QStringLiteral("起始日期：") + r.from.toString(DateFormat) + blanks(31) + QStringLiteral("终止日期：") +
                      r.to.toString(DateFormat) + u'\n';
           },
           [](Database &db, const Range &r, const Party &p) {
               // The detail heading compares yf and sf before the range, read for this consignor,
               // with the due and paid amounts of the current totals row.
               return H::settlementDetail(QStringLiteral("托运人："), p.name, r.from, r.to,
                                          figuresBefore(db, Q::consignorSettlementBefore(p.code, r.from)),
                                          {p.due, p.paid});
           },
           true},
          parent)
{
}

// Driver settlement uses the same layout with its own query builders and columns, and it does not
// ask to open maximised.
Tfmsjyfjstj::Tfmsjyfjstj(QWidget *parent)
    : TFormPartyStatistics(
          {QStringLiteral("fmsjyfjstj"),
           QStringLiteral("司机运费结算统计"),
           QStringLiteral("编号"),
           QStringLiteral("姓名"),
           QStringLiteral("DriverNo"),
           QStringLiteral("Customer"),
           QStringLiteral("DriverNo"),
           &Q::driverSettlementTotals,
           &Q::driverSettlementDetail,
           {text("DriverNo", QStringLiteral("编号")), text("Customer", QStringLiteral("姓名")),
            money("yf", QStringLiteral("应付")), money("sf", QStringLiteral("已付")), money("wf", QStringLiteral("未付"))},
           {day("FinanceDate", QStringLiteral("发生日期")), text("ConsignBillCode", QStringLiteral("发货单号")),
            text("SubmitBillCode", QStringLiteral("托运单号")), money("ShipChargeDriver", QStringLiteral("应付全程运费")),
            money("ChargeToDriver", QStringLiteral("支付运费")), text("Operator", QStringLiteral("经办人")),
            text("Remark", QStringLiteral("说明"))},
           {QStringLiteral("司机运费结算统计"), 1.5, 5, Fitted},
           {QStringLiteral("司机运费结算明细统计"), 1.5, 1, GridPrinter::OptimalColumnWidths},
           [](const Range &r, const Party &p) {
               // Names the current driver on its own line above the range.
               return QStringLiteral("司机：") + p.name + u'\n' + QStringLiteral("起始日期：") + r.from.toString(DateFormat) +
                      blanks(21) + QStringLiteral("终止日期：") + r.to.toString(DateFormat);
           },
           [](Database &db, const Range &r, const Party &p) {
               // Same as the consignor detail heading, with the figures before the range read from
               // the driver's entries.
               return H::settlementDetail(QStringLiteral("司机："), p.name, r.from, r.to,
                                          figuresBefore(db, Q::driverSettlementBefore(p.code, r.from)),
                                          {p.due, p.paid});
           }},
          parent)
{
}

// No totals print settings are given, so this window prints only the detail, under a heading of
// the consignor's name and the range.
Tfmhdfktj::Tfmhdfktj(QWidget *parent)
    : TFormPartyStatistics(
          {QStringLiteral("fmhdfktj"),
           QStringLiteral("回单反馈统计"),
           QStringLiteral("托运人编号"),
           QStringLiteral("托运人名称"),
           QStringLiteral("CustomerNo"),
           QStringLiteral("Customer"),
           QStringLiteral("CustomerNo"),
           &Q::receiptFeedbackTotals,
           &Q::receiptFeedbackDetail,
           {text("CustomerNo", QStringLiteral("托运人编号")), GridColumn("Customer", QStringLiteral("托运人"), 200)},
           {text("ReturnBillCode", QStringLiteral("回单")), text("BackCodeorg", QStringLiteral("回单反馈机构")),
            text("BillCode", QStringLiteral("托运单")), text("consignbillcode", QStringLiteral("发货单")),
            day("consigndate", QStringLiteral("发货日期")), text("drivername", QStringLiteral("司机")),
            text("mobile", QStringLiteral("司机电话")), text("GoodsName", QStringLiteral("货物")),
            text("Amount", QStringLiteral("数量")), text("Weight", QStringLiteral("重量")),
            text("Volume", QStringLiteral("体积")), money("TotalCharge", QStringLiteral("运费"))},
           {},
           {QStringLiteral("回单反馈统计"), 1, 1, GridPrinter::OptimalColumnWidths},
           {},
           [](Database &, const Range &r, const Party &p) { return H::receiptDetail(p.name, r.from, r.to); },
           true},
          parent)
{
}

// The statement windows have no name label, so only the code box is shown and filter matches on
// the code alone.
Tfmkhyfjsdzd::Tfmkhyfjsdzd(QWidget *parent)
    : TFormPartyStatistics(
          {QStringLiteral("fmkhyfjsdzd"),
           QStringLiteral("托运人运费结算对帐单"),
           QStringLiteral("托运人编号："),
           {},
           QStringLiteral("CustomerNo"),
           QStringLiteral("CustomerName"),
           QStringLiteral("CustomerNo"),
           &Q::consignorStatementTotals,
           &Q::consignorStatementDetail,
           {text("CustomerNo", QStringLiteral("托运人编号")), GridColumn("CustomerName", QStringLiteral("托运人"), 200),
            money("yf", QStringLiteral("应付总额")), money("sf", QStringLiteral("已结总额"))},
           {withTotalLabel(day("SubmitDate", QStringLiteral("托运日期"))), text("BillCode", QStringLiteral("托运单")),
            text("DrawManName", QStringLiteral("收货人")), text("GoodsName", QStringLiteral("货名")),
            text("Amount", QStringLiteral("数量")), text("Weight", QStringLiteral("重量")),
            text("Volume", QStringLiteral("体积")), summed(money("TotalCharge", QStringLiteral("运费"))),
            summed(money("SettleValue", QStringLiteral("已结费用")))},
           {QStringLiteral("托运人运费结算对帐单"), 1.5, 4, Stretched},
           {QStringLiteral("托运人运费结算明细对帐单"), 1.5, 2, Fitted},
           [](const Range &r, const Party &) {
               // A single line with both counted dates.
               return QStringLiteral("  起始日期：") + r.from.toString(DateFormat) + QStringLiteral("     终止日期：") +
                      r.to.toString(DateFormat);
           },
           [](Database &db, const Range &r, const Party &p) {
               // Brought forward is the unsettled amount from before the range, and the in-range
               // balance is due minus paid: due 500 and paid 300 give 200.
               return H::statement(QStringLiteral("托运人："), p.name, r.from, r.to,
                                   broughtForward(db, Q::consignorStatementBefore(p.code, r.from)), p.due - p.paid);
           },
           true},
          parent)
{
}

// The driver statement pairs the parameter DriverNo with the totals field DriverNO.
Tfmsjyfjsdzd::Tfmsjyfjsdzd(QWidget *parent)
    : TFormPartyStatistics(
          {QStringLiteral("fmsjyfjsdzd"),
           QStringLiteral("司机运费结算对帐单"),
           QStringLiteral("司机编号："),
           {},
           QStringLiteral("DriverNO"),
           QStringLiteral("DriverName"),
           QStringLiteral("DriverNo"),
           &Q::driverStatementTotals,
           &Q::driverStatementDetail,
           {text("DriverNO", QStringLiteral("编号")), text("DriverName", QStringLiteral("姓名")),
            money("yf", QStringLiteral("应付总额")), money("sf", QStringLiteral("支付总额"))},
           {withTotalLabel(day("ConsignDate", QStringLiteral("发货日期"))), text("BillCode", QStringLiteral("发货单")),
            summed(money("ShipChargeDriver", QStringLiteral("全程运费"))),
            summed(money("ChargeHas", QStringLiteral("已付司机运费")))},
           {QStringLiteral("司机运费结算对帐单"), 1.5, 4, Stretched},
           {QStringLiteral("司机运费结算明细对帐单"), 1.5, 2, Fitted},
           [](const Range &r, const Party &) {
               // The same one-line range heading as the consignor statement.
               return QStringLiteral("  起始日期：") + r.from.toString(DateFormat) + QStringLiteral("     终止日期：") +
                      r.to.toString(DateFormat);
           },
           [](Database &db, const Range &r, const Party &p) {
               // Brought forward comes from the driver's shipments before the range, and the
               // balance is due minus paid from the current totals row.
               return H::statement(QStringLiteral("司机："), p.name, r.from, r.to,
                                   broughtForward(db, Q::driverStatementBefore(p.code, r.from)), p.due - p.paid);
           }},
          parent)
{
}
