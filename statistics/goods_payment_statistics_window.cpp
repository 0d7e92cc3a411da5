/*
 * One window for goods payments that the company collects for a consignor. The user types a
 * consignor number or picks one, then chooses a range. runQuery reopens the list, fetches every
 * row and walks them to total three amounts into the line above the grid, then records the
 * conditions it read. print uses those recorded conditions for its heading and refuses while the
 * boxes show different ones.
 */
#include "goods_payment_statistics_window.h"

#include "communion.h"
#include "consignors_window.h"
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
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

using namespace StatisticsSupport;
using StatementHeadings::generalNumber;

Tfmwtjhktj::Tfmwtjhktj(QWidget *parent)
    : TFormBaseChild(parent), m_consignor(new QLineEdit), m_pick(new QToolButton),
      m_from(datePicker(QStringLiteral("DateTimePicker1"), 30)), m_to(datePicker(QStringLiteral("DateTimePicker2"), 0)),
      m_query(new QPushButton(QStringLiteral("查询"))), m_totalsLine(new QLabel),
      m_rows(new DataSet(Database::shared(), this))
{
    setObjectName(QStringLiteral("fmwtjhktj"));
    setWindowTitle(QStringLiteral("代结货款统计"));
    m_rows->setReadOnly(true);
    // The paid-on flag shows as a tick.
    m_rows->addCalculatedField(QStringLiteral("CompanyPaid"), FieldType::String, [](const DataSet &d, qsizetype row) {
        return d.storeValue(row, QStringLiteral("GoodsValueCompanyOK")).toInt() == 1 ? QStringLiteral("√") : QString();
    });
    m_grid = readOnlyGrid(
        m_rows,
        {text("BillCode", QStringLiteral("托运单")), text("DrawManName", QStringLiteral("收货人")),
         text("GoodsName", QStringLiteral("物品")), money("ShipCharge", QStringLiteral("运费")),
         money("GoodsValue", QStringLiteral("代结货款")), money("GoodsValueHave", QStringLiteral("实结货款|金额")),
         text("GoodsValueOwn", QStringLiteral("实结货款|收取机构")), day("GoodsValuedate", QStringLiteral("实结货款|日期")),
         text("CompanyPaid", QStringLiteral("公司支付货款|已支付")), text("PaymentOwn", QStringLiteral("公司支付货款|支付机构")),
         day("GoodsValueCompanydate", QStringLiteral("公司支付货款|支付日期"))},
        QStringLiteral("DBGrid1"));

    QToolBar *bar = makeToolBar();
    addMoveActions(bar, m_rows);
    bar->addSeparator();
    addPrintActions(bar, [this](bool preview) { print(preview); });
    addCloseAction(bar);

    auto *group = new QGroupBox;
    auto *row = new QHBoxLayout(group);
    m_consignor->setObjectName(QStringLiteral("Editkh"));
    m_pick->setText(QStringLiteral("…"));
    row->addWidget(new QLabel(QStringLiteral("托运人编号")));
    row->addWidget(m_consignor);
    row->addWidget(m_pick);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("起始日期")));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("终止日期")));
    row->addWidget(m_to);
    row->addWidget(m_query);
    row->addStretch(1);
    // As the default button, Enter pressed in the boxes runs the query.
    m_query->setDefault(true);
    connect(m_pick, &QToolButton::clicked, this, [this] { guarded([this] { pickConsignor(); }); });
    connect(m_query, &QPushButton::clicked, this, [this] { guarded([this] { runQuery(); }); });

    m_totalsLine->setObjectName(QStringLiteral("LabelTotals"));
    clientLayout()->addWidget(bar);
    clientLayout()->addWidget(group);
    clientLayout()->addWidget(m_totalsLine);
    clientLayout()->addWidget(m_grid, 1);
    m_printer = gridPrinter(m_grid, {QStringLiteral("委托结货款统计"), 1, 0.5, GridPrinter::StretchRows}, this);
    setInitialSize(QSize(900, 520));
}

// The consignor number is trimmed, so surrounding spaces never make the conditions differ.
Tfmwtjhktj::Conditions Tfmwtjhktj::shown() const
{
    return {m_consignor->text().trimmed(), {m_from->date(), m_to->date()}};
}

// Opens the consignor list as a picker; on acceptance the box takes the CustomerNo of the picker's
// current row, and on cancel it is left as it was.
void Tfmwtjhktj::pickConsignor()
{
    auto picker = CreatePicker<TFmKhzl>(this);
    if (picker->execPicker())
        m_consignor->setText(picker->mainDataSet()->value(QStringLiteral("CustomerNo")).toString());
}

void Tfmwtjhktj::runQuery()
{
    const Conditions c = shown();
    // Controls stay disabled while the rows are walked; the scope guard enables them again on
    // every exit, including the early return.
    m_rows->disableControls();
    const auto enable = qScopeGuard([this] { m_rows->enableControls(); });
    if (!reopen(m_rows, StatisticsQueries::goodsPaymentStatistics(c.consignor, c.range.from, c.range.to)))
        return;
    // Fetches every row so that rowCount covers the whole result and not only what has been loaded
    // so far.
    m_rows->fetchAll();
    double value = 0, collected = 0, paidOn = 0;
    // Each visible row is mapped to its store row. paidOn adds the collected amount, not the due
    // one, of rows flagged 1: for rows with GoodsValue 100 and 50, GoodsValueHave 80 and 50 and
    // flags 1 and 0, the totals are 150, 130 and 80.
    for (qsizetype i = 0; i < m_rows->rowCount(); ++i) {
        const qsizetype store = m_rows->storeRowAt(i);
        const double have = m_rows->storeValue(store, QStringLiteral("GoodsValueHave")).toDouble();
        value += m_rows->storeValue(store, QStringLiteral("GoodsValue")).toDouble();
        collected += have;
        if (m_rows->storeValue(store, QStringLiteral("GoodsValueCompanyOK")).toInt() == 1)
            paidOn += have;
    }
    m_totalsLine->setText(QStringLiteral("   代结货款合计:") + generalNumber(value) + QStringLiteral("     代结货款实结:") +
                          generalNumber(collected) + QStringLiteral("      已支付给托运人结货款合计:") +
                          generalNumber(paidOn));
    m_rows->first();
    m_queried = c;
}

// Does nothing before the first query; after it, different conditions in the boxes bring up a
// notice that names the 查询 button.
void Tfmwtjhktj::print(bool preview)
{
    if (!m_queried)
        return;
    if (*m_queried != shown()) {
        ShowInfo(countAgain(QStringLiteral("查询")));
        return;
    }
    printGrid(m_printer,
              QStringLiteral("  托运人编号:") + m_queried->consignor + QStringLiteral("        起始日期：") +
                  m_queried->range.from.toString(DateFormat) + QStringLiteral("       终止日期：") +
                  m_queried->range.to.toString(DateFormat) + u'\n' + m_totalsLine->text(),
              preview);
}
