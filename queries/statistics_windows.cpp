/*
 * Four statistics windows built on TStatisticsWindow. The base gives each a tool bar for moving,
 * printing and closing, a run button whose clicks go through guarded to the window's run, and a
 * main grid with its printer. A run takes dates or a year from the condition box, gets a statement
 * from StatisticsQueries and reads it through BusyDialog. The freight and month windows add the
 * rows up into memory tables, while the profit and line windows show the query's rows themselves.
 * Where a detail grid sits below, afterScroll on the main rows reopens it for the current day, and
 * summaries, charts and print texts are read back from the main rows.
 */
#include "statistics_windows.h"

#include "busy_dialog.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "money.h"
#include "statistics_pieces.h"
#include "statistics_queries.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <array>
#include <cmath>
#include <vector>
#include <utility>

using namespace StatisticsSupport;

namespace {
// Sums as the general number format shows them.
QString general(double value) { return QString::number(value, 'g', 15); }

// A currency sum: at most four decimals.
QString currency(double value) { return general(std::round(value * 10000.0) / 10000.0); }

// The data set is closed first, then every parameter of the query is bound by its key, then it is
// opened on the new text.
void reopen(DataSet *rows, const StatisticsQuery &query)
{
    rows->close();
    rows->setSql(query.sql);
    for (auto it = query.params.begin(); it != query.params.end(); ++it)
        rows->setParam(it.key(), it.value());
    rows->open();
}

double sumOf(DataSet *rows, const QString &field)
{
    // All rows are fetched first, so a partly read result is summed whole; rows are walked in
    // shown order through storeRowAt.
    rows->fetchAll();
    double sum = 0;
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        sum += rows->storeValue(rows->storeRowAt(r), field).toDouble();
    return sum;
}

// The part after the first "|": "货到付款|X" gives "X"; a title without "|" is returned whole, since
// indexOf's -1 plus 1 is 0.
QString lowerTitle(const QString &title) { return title.mid(title.indexOf(u'|') + 1); }

QGroupBox *conditionBox(const QList<QWidget *> &widgets)
{
    auto *group = new QGroupBox(QStringLiteral("条件"));
    auto *row = new QHBoxLayout(group);
    for (QWidget *w : widgets)
        row->addWidget(w);
    // The stretch keeps the conditions packed to the left.
    row->addStretch(1);
    return group;
}

QSplitter *beside(QWidget *grid, QWidget *chart, const QList<int> &sizes)
{
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(grid);
    split->addWidget(chart);
    // Added width goes three parts to the grid and two to the chart; sizes sets the starting
    // split.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes(sizes);
    return split;
}

QSplitter *above(QWidget *top, QWidget *bottom)
{
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(top);
    split->addWidget(bottom);
    // The same 3:2 share of added height, top over bottom.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}
} // namespace

// ---- shared ------------------------------------------------------------------------------

TStatisticsWindow::TStatisticsWindow(const QString &objectName, const QString &caption, const QString &runCaption,
                                     QWidget *parent)
    : TFormBaseChild(parent), m_toolBar(makeToolBar()), m_run(new QPushButton(runCaption))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Clicks call the window's own run through guarded.
    m_run->setObjectName(QStringLiteral("BitBtn1"));
    connect(m_run, &QPushButton::clicked, this, [this] { guarded([this] { run(); }); });
    buildToolBar();
    // The tool bar is the first widget of the client layout; each window adds its condition box
    // and grids below it.
    clientLayout()->addWidget(m_toolBar);
}

void TStatisticsWindow::buildToolBar()
{
    // The data set is asked for when an action is used, so the actions follow whatever setMainGrid
    // set, and get null before that.
    addMoveActions(m_toolBar, [this]() -> DataSet * { return m_main ? m_main->dataSet() : nullptr; });
    m_toolBar->addSeparator();
    addPrintActions(m_toolBar, [this](bool preview) { printMain(preview); });
    addCloseAction(m_toolBar);
}

QAction *TStatisticsWindow::addTool(const QString &caption, std::function<void()> handler)
{
    auto *action = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), caption, m_toolBar);
    connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
    // Before the separator that precedes "关闭".
    const QList<QAction *> actions = m_toolBar->actions();
    // The separator stays second to last, so each added tool goes after the tools added before it.
    // This needs buildToolBar's actions in place, which the constructor sees to.
    m_toolBar->insertAction(actions.at(actions.size() - 2), action);
    return action;
}

void TStatisticsWindow::setMainGrid(DataGrid *grid)
{
    m_main = grid;
    // The header takes the window title as it stands when the main grid is set.
    m_mainPrinter = new GridPrinter(grid, this);
    m_mainPrinter->setHeaderCenterText(windowTitle());
}

void TStatisticsWindow::printMain(bool preview)
{
    // The text above the grid comes from each window's own mainPrintText.
    printGrid(m_mainPrinter, mainPrintText(), preview);
}

// ---- 运费统计 ------------------------------------------------------------------------------

namespace {
// Settlement texts compared with BalanceType in run; they also title the two fixed columns and
// chart series.
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");
// Collect-on-delivery freight of an owner without a column of its own (none, or one added
// while the window is open): kept apart so that the totals still add up.
const QString NoOwner = QStringLiteral("NoOwner");
} // namespace

// The dates start at 30 days before today and at today.
Tfmyftj::Tfmyftj(QWidget *parent)
    : TStatisticsWindow(QStringLiteral("fmyftj"), QStringLiteral("运费统计"), QStringLiteral("统计"), parent),
      m_from(datePicker(QStringLiteral("DateTimePicker1"), QDate::currentDate().addDays(-30))),
      m_to(datePicker(QStringLiteral("DateTimePicker2"), QDate::currentDate())), m_days(new MemTable(this)),
      m_detailRows(new DataSet(Database::shared(), this)), m_chart(new StatisticsChart), m_summary(new QLabel)
{
    m_detailRows->setReadOnly(true);
    buildDays();
    clientLayout()->addWidget(conditionBox({new QLabel(QStringLiteral("起始日期")), m_from,
                                            new QLabel(QStringLiteral("终止日期")), m_to, runButton()}));
    m_summary->setObjectName(QStringLiteral("Label3"));
    clientLayout()->addWidget(m_summary);

    m_detail = readOnlyGrid(m_detailRows,
                            {GridColumn("FHD", QStringLiteral("发货单")), GridColumn("TYD", QStringLiteral("托运单")),
                             GridColumn("SimpleCustomer", QStringLiteral("托运人简称")), GridColumn("GoodsName", QStringLiteral("物品")),
                             GridColumn("Amount", QStringLiteral("数量")), money("TotalCharge", QStringLiteral("合计费用")),
                             GridColumn("BalanceType", QStringLiteral("结算方式")), GridColumn("OwnName", QStringLiteral("运费归属"))},
                            QStringLiteral("DBGridEh2"));
    m_chart->setObjectName(QStringLiteral("Chart"));
    m_chart->setMinimumWidth(260);
    clientLayout()->addWidget(above(beside(mainGrid(), m_chart, {560, 340}), m_detail), 1);

    mainPrinter()->setMargins(QMarginsF(1.0, 1.5, 1.0, 1.5));
    // The chart is printed on a page of its own after the main grid.
    mainPrinter()->extraPage = [this](QPainter &painter, const QRectF &page) { m_chart->paint(painter, page); };
    m_detailPrinter = new GridPrinter(m_detail, this);
    m_detailPrinter->setHeaderCenterText(QStringLiteral("日运费明细"));
    m_detailPrinter->setOptions(GridPrinter::StretchRows);
    m_detailPrinter->setMargins(QMarginsF(1.0, 1.0, 1.0, 1.0));
    // Both detail tools rebuild the text above the grid from the current day each time they run.
    addTool(QStringLiteral("打印明细"), [this] {
        m_detailPrinter->setTextAboveGrid(detailPrintText());
        m_detailPrinter->print();
    });
    addTool(QStringLiteral("预览明细"), [this] {
        m_detailPrinter->setTextAboveGrid(detailPrintText());
        m_detailPrinter->preview();
    });
    setInitialSize(QSize(900, 620));
}

void Tfmyftj::firstShown()
{
    TStatisticsWindow::firstShown();
    showMaximisedInArea();
}

// One column per freight owner as the owners stand when the window opens.
void Tfmyftj::buildDays()
{
    // Fixed fields come first: the day text, YF for paid freight, WF for unpaid. After them comes
    // one field per owner, named by its OwnID, and NoOwner comes last.
    QList<GridColumn> columns{GridColumn("date", QStringLiteral("日期")), GridColumn("YF", Paid), GridColumn("WF", Unpaid)};
    m_days->addField(QStringLiteral("date"), FieldType::String, 10);
    m_days->addField(QStringLiteral("YF"), FieldType::Float);
    m_days->addField(QStringLiteral("WF"), FieldType::Float);
    // Owners are read once here. An owner added later has no field, and its freight goes to
    // NoOwner in run.
    for (const SqlRecord &owner : Database::shared()->rows(QStringLiteral("select OwnID, OwnName from Work_ChargeOwn order by OwnID"))) {
        const QString field = owner.value(0).toString();
        // A two-level title; lowerTitle takes the owner's name back out for the summary and print
        // texts.
        const QString title = QStringLiteral("货到付款|") + owner.value(1).toString();
        m_days->addField(field, FieldType::Float);
        m_owners << qMakePair(field, title);
        columns << GridColumn(field, title);
    }
    m_days->addField(NoOwner, FieldType::Float);
    // Hidden until a run finds freight without an owner column.
    columns << GridColumn(NoOwner, QStringLiteral("货到付款|无归属")).withVisible(false);
    m_days->open();
    // Moving on the day rows reopens the detail for the new day.
    m_days->afterScroll = [this](DataSet &) { openDetail(); };
    setMainGrid(readOnlyGrid(m_days, columns, QStringLiteral("DBGridEh1")));
}

void Tfmyftj::run()
{
    const StatisticsQuery q = StatisticsQueries::freightByDay(Database::shared()->dialect(), m_from->date(), m_to->date());
    // A null result leaves the table, summary and chart as they were.
    const auto rows = BusyDialog::read(q.sql, q.params, this);
    if (!rows)
        return;
    // afterScroll is taken off while the table is refilled, so appends and first() do not reopen
    // the detail once per row. The guard puts it back and enables controls however run leaves,
    // which is after openDetail below.
    const auto afterScroll = std::exchange(m_days->afterScroll, nullptr);
    m_days->disableControls();
    const auto restore = qScopeGuard([&] {
        m_days->afterScroll = afterScroll;
        m_days->enableControls();
    });
    m_days->emptyTable();
    // Index order of each day's sums: 0 YF, 1 WF, 2 NoOwner, then the owners from 3 in m_owners
    // order; amountOfOwner maps each owner's OwnID to its index.
    QStringList amounts{QStringLiteral("YF"), QStringLiteral("WF"), NoOwner};
    for (const auto &owner : std::as_const(m_owners))
        amounts << owner.first;
    // The days are added up first, each found through a hash, and then written as rows in
    // the order the statement gives them (by day): the cost grows with the rows, not with
    // the square of the days.
    QHash<QString, qsizetype> amountOfOwner;
    for (qsizetype i = 3; i < amounts.size(); ++i)
        amountOfOwner.insert(amounts[i], i);
    struct Day
    {
        QString date;
        QVector<double> amounts;
    };
    std::vector<Day> days;
    QHash<QString, size_t> dayIndex;
    // A day seen for the first time gets the next slot in days and that slot's index in dayIndex,
    // so days keep the statement's order.
    for (const SqlRecord &r : Database::shared()->rows(*rows)) {
        const QString date = r.value(QStringLiteral("date")).toString();
        auto found = dayIndex.constFind(date);
        if (found == dayIndex.constEnd()) {
            found = dayIndex.insert(date, days.size());
            days.push_back({date, QVector<double>(amounts.size(), 0.0)});
        }
        const QString settlement = r.value(QStringLiteral("BalanceType")).toString();
        // 已付 goes to index 0 and 未付 to 1. Any other settlement goes to its owner's index, or to 2
        // when the OwnID has no column: an OwnID "5" with no owner field is added to NoOwner.
        const qsizetype amount = settlement == Paid     ? 0
                                 : settlement == Unpaid ? 1
                                                        : amountOfOwner.value(r.value(QStringLiteral("OwnID")).toString(), 2);
        double &sum = days[*found].amounts[amount];
        // Rounded after each addition, so a day's figure carries no floating-point residue from
        // many small sums.
        sum = Money::round(sum + r.value(QStringLiteral("TotalCharge")).toDouble());
    }
    for (const Day &d : days) {
        m_days->append();
        m_days->setValue(QStringLiteral("date"), d.date);
        for (qsizetype i = 0; i < amounts.size(); ++i)
            m_days->setValue(amounts[i], d.amounts[i]);
        m_days->post();
    }
    const double noOwner = sumOf(m_days, NoOwner);
    // The NoOwner column shows only when some day has such freight.
    mainGrid()->setColumnVisible(mainGrid()->columnIndex(NoOwner), noOwner != 0);
    const double paid = sumOf(m_days, QStringLiteral("YF")), unpaid = sumOf(m_days, QStringLiteral("WF"));
    QString owners;
    // 货到付款 is NoOwner plus every owner's column; the grand total adds paid and unpaid to it and is
    // rounded again.
    double collected = noOwner;
    for (const auto &owner : std::as_const(m_owners)) {
        const double total = sumOf(m_days, owner.first);
        collected += total;
        owners += lowerTitle(owner.second) + u' ' + general(total) + QStringLiteral("    ");
    }
    if (noOwner != 0)
        owners += QStringLiteral("无归属 ") + general(noOwner) + QStringLiteral("    ");
    m_summary->setText(QStringLiteral("  总计:") + general(Money::round(paid + unpaid + collected)) + QStringLiteral("    已付:") +
                       general(paid) + QStringLiteral("    未付:") + general(unpaid) + QStringLiteral("\r\n  货到付款:") +
                       general(Money::round(collected)) + QStringLiteral("         其中:  ") + owners);
    // afterScroll is still detached here, so first() does not open the detail and openDetail is
    // called directly.
    m_days->first();
    openDetail();
    updateChart();
}

void Tfmyftj::openDetail()
{
    // With no current row (an empty table) the detail is closed instead of queried.
    const qsizetype row = m_days->currentStoreRow();
    if (row < 0) {
        m_detailRows->close();
        return;
    }
    // The day text is read back with DateFormat into the date that freightOfDay needs.
    const QDate day = QDate::fromString(m_days->storeValue(row, QStringLiteral("date")).toString(), DateFormat);
    reopen(m_detailRows, StatisticsQueries::freightOfDay(Database::shared()->dialect(), day));
}

void Tfmyftj::updateChart()
{
    QStringList days;
    ChartSeries paid{Paid, {}}, unpaid{Unpaid, {}}, collected{QStringLiteral("货到付款"), {}};
    for (qsizetype r = 0; r < m_days->rowCount(); ++r) {
        const qsizetype row = m_days->storeRowAt(r);
        // The axis label drops the first five characters of the day text.
        days << m_days->storeValue(row, QStringLiteral("date")).toString().mid(5);
        paid.values << m_days->storeValue(row, QStringLiteral("YF")).toDouble();
        unpaid.values << m_days->storeValue(row, QStringLiteral("WF")).toDouble();
        double sum = m_days->storeValue(row, NoOwner).toDouble();
        for (const auto &owner : std::as_const(m_owners))
            sum += m_days->storeValue(row, owner.first).toDouble();
        // A day's 货到付款 figure is NoOwner plus every owner, rounded as in the summary.
        collected.values << Money::round(sum);
    }
    m_chart->showFigures(StatisticsChart::Shape::Line, days, {paid, unpaid, collected});
}

QString Tfmyftj::mainPrintText() const
{
    // The label's "\r\n" becomes "\n" in the printed text; the copy is taken so replace can change
    // it.
    return QStringLiteral("  起始日期：") + m_from->date().toString(DateFormat) + QStringLiteral("     终止日期：") +
           m_to->date().toString(DateFormat) + u'\n' + QString(m_summary->text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString Tfmyftj::detailPrintText() const
{
    // An inactive table, or one without a current row, gives no text above the detail.
    const qsizetype row = m_days->isActive() ? m_days->currentStoreRow() : -1;
    if (row < 0)
        return {};
    const auto value = [&](const QString &field) { return m_days->storeValue(row, field).toDouble(); };
    double collected = value(NoOwner);
    QString owners;
    for (const auto &owner : std::as_const(m_owners)) {
        collected += value(owner.first);
        owners += lowerTitle(owner.second) + u' ' + general(value(owner.first)) + QStringLiteral("      ");
    }
    return QStringLiteral("      日期:") + m_days->storeValue(row, QStringLiteral("date")).toString() +
           QStringLiteral("\n      已付:") + general(value(QStringLiteral("YF"))) + QStringLiteral("      未付:") +
           general(value(QStringLiteral("WF"))) + QStringLiteral("\n      货到付款:") + general(Money::round(collected)) +
           QStringLiteral("    其中:  ") + owners;
}

// ---- 毛利润统计 ----------------------------------------------------------------------------

Tfmmlrtj::Tfmmlrtj(QWidget *parent)
    : TStatisticsWindow(QStringLiteral("fmmlrtj"), QStringLiteral("毛利润统计"), QStringLiteral("统计"), parent),
      m_from(datePicker(QStringLiteral("DateTimePicker1"), QDate::currentDate().addDays(-30))),
      m_to(datePicker(QStringLiteral("DateTimePicker2"), QDate::currentDate())),
      m_daysData(new DataSet(Database::shared(), this)), m_detailRows(new DataSet(Database::shared(), this)),
      m_summary(new QLabel)
{
    // Both data sets only show rows.
    for (DataSet *rows : {m_daysData, m_detailRows})
        rows->setReadOnly(true);
    clientLayout()->addWidget(conditionBox({new QLabel(QStringLiteral("起始日期")), m_from,
                                            new QLabel(QStringLiteral("终止日期")), m_to, runButton()}));
    m_summary->setObjectName(QStringLiteral("Label3"));
    clientLayout()->addWidget(m_summary);
    // A local helper that shadows the money used by 运费统计: here a money column is a plain
    // GridColumn.
    const auto money = [](const char *field, const QString &title) { return GridColumn(QString::fromLatin1(field), title); };
    setMainGrid(readOnlyGrid(m_daysData,
                             {GridColumn("date", QStringLiteral("日期")), money("hjyf", QStringLiteral("合计运费")),
                              money("qcyf", QStringLiteral("全程运费")), money("mlr", QStringLiteral("毛利润"))},
                             QStringLiteral("DBGridEh1")));
    m_detail = readOnlyGrid(m_detailRows,
                            {GridColumn("BillCode", QStringLiteral("发货单")), GridColumn("VehicleCode", QStringLiteral("车牌号")),
                             GridColumn("DriverName", QStringLiteral("司机")), money("ShipChargeTotal", QStringLiteral("合计运费")),
                             money("ShipChargeDriver", QStringLiteral("全程运费")), money("ProfitCoarse", QStringLiteral("毛利润"))},
                            QStringLiteral("DBGridEh2"));
    clientLayout()->addWidget(above(mainGrid(), m_detail), 1);
    mainPrinter()->setMargins(QMarginsF(1.0, 1.5, 1.0, 1.5));
    // Scrolling on the day rows reopens the detail for the current day.
    m_daysData->afterScroll = [this](DataSet &) { openDetail(); };
    setInitialSize(QSize(720, 560));
}

void Tfmmlrtj::run()
{
    const StatisticsQuery q = StatisticsQueries::profitByDay(Database::shared()->dialect(), m_from->date(), m_to->date());
    // A false result leaves the days, detail and summary as they were.
    if (!BusyDialog::reopen(m_daysData, q.sql, q.params, this))
        return;
    // Called directly after the reopen, so the detail matches the current day of the new rows.
    openDetail();
    // Each total is summed over all fetched day rows and shown to at most four decimals.
    m_summary->setText(QStringLiteral("  合计运费:") + currency(sumOf(m_daysData, QStringLiteral("hjyf"))) +
                       QStringLiteral("    全程运费:") + currency(sumOf(m_daysData, QStringLiteral("qcyf"))) +
                       QStringLiteral("    毛利润:") + currency(sumOf(m_daysData, QStringLiteral("mlr"))));
}

void Tfmmlrtj::openDetail()
{
    // As in the freight window, no current row closes the detail.
    const qsizetype row = m_daysData->isActive() ? m_daysData->currentStoreRow() : -1;
    if (row < 0) {
        m_detailRows->close();
        return;
    }
    const QDate day = QDate::fromString(m_daysData->storeValue(row, QStringLiteral("date")).toString(), DateFormat);
    reopen(m_detailRows, StatisticsQueries::profitOfDay(Database::shared()->dialect(), day));
}

QString Tfmmlrtj::mainPrintText() const
{
    return QStringLiteral("  起始日期：") + m_from->date().toString(DateFormat) + QStringLiteral("  终止日期：") +
           m_to->date().toString(DateFormat) + u'\n' + m_summary->text();
}

// ---- 运单按月对比分析 -------------------------------------------------------------------------

Tfmydaydbfx::Tfmydaydbfx(QWidget *parent)
    : TStatisticsWindow(QStringLiteral("fmydaydbfx"), QStringLiteral("运单按月对比分析"), QStringLiteral("分析"), parent),
      m_year(new QSpinBox), m_byFreight(new QRadioButton(QStringLiteral("按运费"))),
      m_byCount(new QRadioButton(QStringLiteral("按数量"))), m_consignors(new MemTable(this)), m_chart(new StatisticsChart)
{
    m_year->setObjectName(QStringLiteral("Edit1"));
    m_year->setRange(1900, 2900);
    m_year->setValue(QDate::currentDate().year());
    m_byFreight->setChecked(true);
    auto *mode = new QGroupBox(QStringLiteral("分析方式"));
    mode->setObjectName(QStringLiteral("RadioGroup1"));
    auto *modeRow = new QHBoxLayout(mode);
    modeRow->addWidget(m_byFreight);
    modeRow->addWidget(m_byCount);
    // As the default button, it runs the analysis on Enter in the year box.
    runButton()->setDefault(true);
    runButton()->setAutoDefault(true);
    clientLayout()->addWidget(conditionBox({new QLabel(QStringLiteral("年份")), m_year, mode, runButton()}));

    // id, DW for the consignor's name, and one Float field per month, named "1" to "12".
    m_consignors->addField(QStringLiteral("id"), FieldType::Integer);
    m_consignors->addField(QStringLiteral("DW"), FieldType::String, 40);
    for (int month = 1; month <= 12; ++month)
        m_consignors->addField(QString::number(month), FieldType::Float);
    // zj adds up a row's twelve month fields when read, so run never writes it.
    m_consignors->addCalculatedField(QStringLiteral("zj"), FieldType::Float, [](const DataSet &rows, qsizetype row) {
        double sum = 0;
        for (int month = 1; month <= 12; ++month)
            sum += rows.storeValue(row, QString::number(month)).toDouble();
        return QVariant(sum);
    });
    m_consignors->open();
    setMainGrid(readOnlyGrid(m_consignors, columns(false), QStringLiteral("DBGridEh1")));
    m_chart->setObjectName(QStringLiteral("Chart"));
    m_chart->setMinimumWidth(260);
    clientLayout()->addWidget(beside(mainGrid(), m_chart, {1100, 330}), 1);
    // Drawn once on the empty table, so the window opens with twelve zero columns.
    updateChart();
    mainPrinter()->setOptions(GridPrinter::FitToPageWidth);
    mainPrinter()->setMargins(QMarginsF(1.0, 1.0, 1.0, 1.0));
    mainPrinter()->extraPage = [this](QPainter &painter, const QRectF &page) { m_chart->paint(painter, page); };
    setInitialSize(QSize(1440, 560));
}

QList<GridColumn> Tfmydaydbfx::columns(bool byCount) const
{
    // Freight shows two decimals, counts have no format; the footers sum with the same format.
    const QString format = byCount ? QString() : QStringLiteral("0.00");
    QList<GridColumn> out{GridColumn("id").withVisible(false),
                          GridColumn("DW", QStringLiteral("客户"), 150).withFooter(GridFooter::label(QStringLiteral("合计")))};
    for (int month = 1; month <= 12; ++month)
        out << GridColumn(QString::number(month), QStringLiteral("月份|%1").arg(month), 70).withFormat(format).withFooter(GridFooter::sum(format));
    out << GridColumn("zj", QStringLiteral("总计"), 84).withFormat(format).withFooter(GridFooter::sum(format));
    return out;
}

void Tfmydaydbfx::run()
{
    const bool byCount = m_byCount->isChecked();
    const StatisticsQuery q = StatisticsQueries::monthly(Database::shared()->dialect(), m_year->value(), byCount);
    const auto rows = BusyDialog::read(q.sql, q.params, this);
    if (!rows)
        return;
    m_consignors->disableControls();
    // The guard enables controls again however run returns.
    const auto restore = qScopeGuard([this] { m_consignors->enableControls(); });
    m_consignors->emptyTable();
    // Columns are reset for the chosen mode before rows are written.
    mainGrid()->setColumns(columns(byCount));
    // Each consignor's months are added up first, the consignor found through a hash, and
    // written as rows in the order of their first row in the statement's result.
    struct Consignor
    {
        QVariant id;
        QVariant name;
        std::array<double, 12> months{};
    };
    std::vector<Consignor> consignors;
    QHash<QString, size_t> consignorIndex;
    for (const SqlRecord &r : Database::shared()->rows(*rows)) {
        const QVariant id = r.value(QStringLiteral("CustomerID"));
        // Consignors are keyed by the text of their CustomerID. The first row for an ID fixes the
        // consignor's place, and since monthly sorts by zh descending, the consignor with the
        // largest single month comes first.
        auto found = consignorIndex.constFind(id.toString());
        if (found == consignorIndex.constEnd()) {
            found = consignorIndex.insert(id.toString(), consignors.size());
            consignors.push_back({id, r.value(QStringLiteral("Customer")), {}});
        }
        const int month = r.value(QStringLiteral("mon")).toInt();
        // A month outside 1 to 12 is dropped; a null mon reads as 0 and is dropped too.
        if (month >= 1 && month <= 12)
            consignors[*found].months[size_t(month - 1)] += r.value(QStringLiteral("zh")).toDouble();
    }
    for (const Consignor &c : consignors) {
        m_consignors->append();
        m_consignors->setValue(QStringLiteral("id"), c.id);
        m_consignors->setValue(QStringLiteral("DW"), c.name);
        for (int month = 1; month <= 12; ++month)
            m_consignors->setValue(QString::number(month), c.months[size_t(month - 1)]);
        m_consignors->post();
    }
    m_consignors->first();
    updateChart();
}

void Tfmydaydbfx::updateChart()
{
    QStringList months;
    // The series name follows the radio button as it is now; the constructor's call names it 运费.
    ChartSeries totals{m_byCount->isChecked() ? QStringLiteral("数量") : QStringLiteral("运费"), {}};
    for (int month = 1; month <= 12; ++month) {
        months << QString::number(month);
        // Each month's figure is summed over all consignors.
        totals.values << sumOf(m_consignors, QString::number(month));
    }
    m_chart->showFigures(StatisticsChart::Shape::Columns, months, {totals});
}

QString Tfmydaydbfx::mainPrintText() const { return QStringLiteral("   年份：") + m_year->text(); }

// ---- 专线统计 ------------------------------------------------------------------------------

TFm_linequery::TFm_linequery(QWidget *parent)
    : TStatisticsWindow(QStringLiteral("Fm_linequery"), QStringLiteral("专线统计"), QStringLiteral("查询"), parent),
      m_from(datePicker(QStringLiteral("DateTimePicker1"), ServerNow().date())),
      m_to(datePicker(QStringLiteral("DateTimePicker2"), ServerNow().date())), m_line(new QComboBox),
      m_rows(new DataSet(Database::shared(), this))
{
    m_rows->setObjectName(QStringLiteral("ADOQuery"));
    m_rows->setReadOnly(true);
    m_line->setObjectName(QStringLiteral("CB"));
    // Editable, so a line typed in is used through currentText as well.
    m_line->setEditable(true);
    // A blank first entry: a blank line adds no term in lineWaybills, so every line is shown.
    m_line->addItem(QString());
    for (const SqlRecord &line : Database::shared()->rows(QStringLiteral("select sp_line from info_sp_line order by ID")))
        m_line->addItem(line.value(0).toString());
    m_line->setMinimumWidth(120);
    clientLayout()->addWidget(conditionBox({new QLabel(QStringLiteral("起始日期")), m_from, new QLabel(QStringLiteral("终止日期")),
                                            m_to, new QLabel(QStringLiteral("专线")), m_line, runButton()}));
    const auto column = [](const char *field, const char *title) {
        return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title));
    };
    setMainGrid(readOnlyGrid(m_rows,
                             {column("BillCode", "托运单号"), column("SimpleDrawMan", "收货人"), column("DrawAddress", "收货地址"),
                              column("SimpleCustomer", "托运人"), column("GoodsName", "货名"), column("Amount", "件数"),
                              column("TotalCharge", "合计运费"), column("BalanceType", "结算方式"),
                              column("consigndate", "发货日期").withFormat(DateFormat), column("vehiclecode", "车牌号"),
                              column("mobile", "司机手机"), column("office", "办事处")},
                             QStringLiteral("DBGrid1")));
    clientLayout()->addWidget(mainGrid(), 1);
    mainPrinter()->setHeaderCenterText(QStringLiteral("接单统计表"));
    mainPrinter()->setMargins(QMarginsF(1.0, 2.0, 1.0, 2.0));
    // Runs once in the constructor, so the window opens on its starting dates.
    run();
    setInitialSize(QSize(900, 520));
}

void TFm_linequery::run()
{
    const StatisticsQuery q =
        StatisticsQueries::lineWaybills(Database::shared()->dialect(), m_from->date(), m_to->date(), m_line->currentText());
    // A false result from reopen needs no further handling here.
    BusyDialog::reopen(m_rows, q.sql, q.params, this);
}

QString TFm_linequery::mainPrintText() const
{
    // The dates and the line's name, with "线" after it.
    return m_from->date().toString(DateFormat) + QStringLiteral("至") + m_to->date().toString(DateFormat) + QStringLiteral("  ") +
           m_line->currentText() + QStringLiteral("线");
}
