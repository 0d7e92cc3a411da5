/*
 * Builds five statistics windows of vehicle records from one shared window, each configured by a
 * Definition giving the table, the date column, the summed amounts and the grid columns of one
 * record kind. The constructor calls open(false), which loads the three read-only data sets over
 * every record; "统计" reruns open(true) with the two pickers' bounds and then redraws the chart.
 * The totals set sums each amount per vehicle, the detail set follows the selected totals row
 * through VehicleCode, and the all-records set lists every record by date. updateChart ranks the
 * totals through chartBars, and the totals printout adds the chart as an extra page.
 */
#include "vehicle_statistics_windows.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "statistics_chart.h"
#include "statistics_pieces.h"
#include "vehicle_data_module.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

using namespace StatisticsSupport;

namespace {
// The first column of the all-records list carries the footer's "合计".
QList<GridColumn> withTotalLabel(QList<GridColumn> columns, const QString &label = QStringLiteral("合计"))
{
    // The label replaces any footer the first column already had, so the list must not be empty.
    // The daily-cost window passes an empty QString here.
    columns.first().withFooter(GridFooter::label(label));
    return columns;
}
} // namespace

// Sorts a copy, largest first amount first; equal amounts go by plate text. With shown = 2 and
// totals A 5, B 9, C 5, D 1, the order becomes B 9, A 5, C 5, D 1, and the result is B, A and "其他"
// 6. An empty list, or one of at most shown bars, returns without any "其他".
QList<VehicleTotalBar> chartBars(const QList<VehicleTotalBar> &totals, int shown)
{
    QList<VehicleTotalBar> sorted = totals;
    std::ranges::stable_sort(sorted, [](const VehicleTotalBar &a, const VehicleTotalBar &b) {
        // A bar with no values ranks as 0.
        const double x = a.values.value(0), y = b.values.value(0);
        return x != y ? x > y : a.label < b.label;
    });
    if (sorted.size() <= shown)
        return sorted;
    // "其他" has as many values as the largest bar, and every bar past shown is added into it,
    // amount by amount; value(v) adds 0 where a bar has fewer values.
    VehicleTotalBar rest{QStringLiteral("其他"), QVector<double>(sorted.first().values.size(), 0.0)};
    for (qsizetype i = shown; i < sorted.size(); ++i)
        for (qsizetype v = 0; v < rest.values.size(); ++v)
            rest.values[v] += sorted[i].values.value(v);
    sorted.resize(shown);
    sorted << rest;
    return sorted;
}

// The order matters: the data sets are opened by open(false) before the grids are built on them,
// and updateChart runs only after the sets are open.
TFormVehicleStatistics::TFormVehicleStatistics(const Definition &definition, QWidget *parent)
    : TFormBaseChild(parent), m_definition(definition), m_toolBar(makeToolBar()),
      m_from(datePicker(QStringLiteral("DTP1"), 30)), m_to(datePicker(QStringLiteral("DTP2"), 0)),
      m_count(new QPushButton(QStringLiteral("统计"))), m_totalsData(new DataSet(DMVehicle().database(), this)),
      m_detailData(new DataSet(DMVehicle().database(), this)), m_allData(new DataSet(DMVehicle().database(), this)),
      m_chartView(new StatisticsChart)
{
    setObjectName(definition.objectName);
    setWindowTitle(definition.caption);
    for (DataSet *data : {m_totalsData, m_detailData, m_allData})
        data->setReadOnly(true);
    buildToolBar();
    clientLayout()->addWidget(m_toolBar);
    clientLayout()->addWidget(buildConditions());

    // The first lists cover every record, whatever the pickers show.
    open(false);
    // The plate column followed by one money column per amount, named by the alias that the totals
    // query gives each sum.
    QList<GridColumn> totals{text(QStringLiteral("vehiclecode"), QStringLiteral("车牌号"))};
    for (const Amount &amount : definition.amounts)
        totals << money(amount.alias, amount.title);
    m_totals = readOnlyGrid(m_totalsData, totals, QStringLiteral("DBGrid1"));
    m_detail = readOnlyGrid(m_detailData, definition.detailColumns, QStringLiteral("DBGrid2"));
    m_all = readOnlyGrid(m_allData, definition.allColumns, QStringLiteral("DBGrid3"));

    m_chartView->setObjectName(QStringLiteral("Chart"));
    m_chartView->setMinimumWidth(260);
    updateChart();

    auto *top = new QSplitter(Qt::Horizontal);
    top->addWidget(m_totals);
    top->addWidget(m_chartView);
    top->setStretchFactor(1, 1);
    top->setSizes({260, 540});
    auto *lists = new QSplitter(Qt::Vertical);
    lists->addWidget(top);
    lists->addWidget(m_detail);
    lists->addWidget(m_all);
    lists->setSizes({300, 110, 170});
    clientLayout()->addWidget(lists, 1);

    m_totalsPrinter = new GridPrinter(m_totals, this);
    m_allPrinter = new GridPrinter(m_all, this);
    for (GridPrinter *printer : {m_totalsPrinter, m_allPrinter}) {
        printer->setMargins(QMarginsF(0.2, 0.2, 0.2, 0.2));
        printer->setHeaderLeftText(definition.printCaption);
    }
    // The totals printout gets an extra page, on which the chart paints itself as it is at
    // printing time.
    m_totalsPrinter->extraPage = [this](QPainter &painter, const QRectF &page) { m_chartView->paint(painter, page); };
    if (definition.allFitToTexts)
        m_allPrinter->setOptions(GridPrinter::OptimalColumnWidths);
    setInitialSize(QSize(820, 620));
}

void TFormVehicleStatistics::buildToolBar()
{
    const auto add = [this](QStyle::StandardPixmap icon, const QString &caption, std::function<void()> run) {
        addToolAction(m_toolBar, icon, caption, std::move(run));
    };
    add(QStyle::SP_FileDialogInfoView, QStringLiteral("汇总预览"), [this] { printTotals(true); });
    add(QStyle::SP_DialogApplyButton, QStringLiteral("汇总打印"), [this] { printTotals(false); });
    m_toolBar->addSeparator();
    add(QStyle::SP_FileDialogInfoView, QStringLiteral("全部预览"), [this] { printAll(true); });
    add(QStyle::SP_DialogApplyButton, QStringLiteral("全部打印"), [this] { printAll(false); });
    addCloseAction(m_toolBar);
}

QWidget *TFormVehicleStatistics::buildConditions()
{
    auto *group = new QGroupBox(QStringLiteral("条件"));
    auto *row = new QHBoxLayout(group);
    m_count->setObjectName(QStringLiteral("BtnCount"));
    row->addWidget(new QLabel(m_definition.dateLabel));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("-")));
    row->addWidget(m_to);
    row->addSpacing(12);
    row->addWidget(m_count);
    row->addStretch(1);
    connect(m_count, &QPushButton::clicked, this, [this] { guarded([this] { count(); }); });
    return group;
}

// Without a range every record counts, as on opening.
void TFormVehicleStatistics::open(bool inRange)
{
    const Definition &s = m_definition;
    // The range is appended after "where 1=1", so it can always begin with " and". The upper bound
    // is the day after the "to" date and uses "<", so records stamped at any time of that last day
    // still count.
    const QString range = inRange ? QStringLiteral(" and %1 >= :fromDay and %1 < :dayAfterTo").arg(s.dateColumn)
                                  : QString();
    QStringList sums;
    for (const Amount &amount : s.amounts)
        sums << QStringLiteral("sum(%1) as %2").arg(amount.column, amount.alias);
    // The vehicle join is an inner one, while the driver join is an outer one, so a vehicle with
    // no driver still lists its records, with an empty drivername.
    const QString records =
        s.withDriver
            ? QStringLiteral("select %1.*, Info_Driver.DriverName as drivername from %1 "
                             "join Info_Vehicle on %1.VehicleCode = Info_Vehicle.VehicleCode "
                             "left outer join Info_Driver on Info_Vehicle.DriverID = Info_Driver.DriverID where 1=1")
                  .arg(s.table)
            : QStringLiteral("select * from %1 where 1=1").arg(s.table);
    // These parameters are bound only for a ranged query; the unranged SQL has no placeholders for
    // them.
    const SqlParams bounds{{QStringLiteral("fromDay"), m_from->date()},
                           {QStringLiteral("dayAfterTo"), m_to->date().addDays(1)}};
    // Each set is closed before its SQL is replaced, and its parameters are set before it is
    // opened again below.
    const auto reopen = [&](DataSet *data, const QString &sql) {
        data->close();
        data->setSql(sql);
        if (inRange)
            for (auto it = bounds.begin(); it != bounds.end(); ++it)
                data->setParam(it.key(), it.value());
    };
    reopen(m_allData, records + range + QStringLiteral(" order by %1").arg(s.dateColumn));
    // Each sum takes its amount's alias, and the plate is aliased as lowercase vehiclecode. That
    // is the name the chart reads and the detail set's master link uses.
    reopen(m_totalsData, QStringLiteral("select VehicleCode as vehiclecode, %1 from %2 where 1=1%3 "
                                        "group by VehicleCode order by VehicleCode")
                             .arg(sums.join(QStringLiteral(", ")), s.table, range));
    // :VehicleCode is not bound here; setMaster below maps it to the totals row's vehiclecode.
    reopen(m_detailData, QStringLiteral("select * from %1 where VehicleCode = :VehicleCode%2 order by %3")
                             .arg(s.table, range, s.dateColumn));
    m_allData->open();
    // The totals are opened before the detail set is linked to them, so the detail can start on
    // the first totals row.
    m_totalsData->open();
    m_detailData->setMaster(m_totalsData, {{QStringLiteral("VehicleCode"), QStringLiteral("vehiclecode")}});
    m_detailData->open();
}

void TFormVehicleStatistics::count()
{
    open(true);
    updateChart();
}

void TFormVehicleStatistics::updateChart()
{
    // fetchAll makes rowCount cover every totals row and not only those fetched so far. Each row's
    // values are then read through its store row.
    m_totalsData->fetchAll();
    QList<VehicleTotalBar> totals;
    totals.reserve(m_totalsData->rowCount());
    for (qsizetype row = 0; row < m_totalsData->rowCount(); ++row) {
        const qsizetype store = m_totalsData->storeRowAt(row);
        VehicleTotalBar bar{m_totalsData->storeValue(store, QStringLiteral("vehiclecode")).toString(), {}};
        for (const Amount &amount : std::as_const(m_definition.amounts))
            bar.values << m_totalsData->storeValue(store, amount.alias).toDouble();
        totals << bar;
    }
    // With 14 vehicles this gives 10 named bars plus "其他", which holds the other four vehicles'
    // sums.
    m_bars = chartBars(totals, ChartVehicles);

    QStringList plates;
    QList<ChartSeries> series;
    // There is one series per amount. Each series takes one value per bar, in bar order, so series
    // v at position i is amount v of bar i.
    for (const Amount &amount : std::as_const(m_definition.amounts))
        series << ChartSeries{amount.title, {}};
    for (const VehicleTotalBar &bar : std::as_const(m_bars)) {
        plates << bar.label;
        for (qsizetype v = 0; v < series.size(); ++v)
            series[v].values << bar.values.value(v);
    }
    m_chartView->showFigures(StatisticsChart::Shape::Bars, plates, series);
}

QString TFormVehicleStatistics::rangeLine() const
{
    // The printed header line, for example "年审日期：<from> 至 <to>", taken from the pickers' dates at
    // the moment of printing.
    return m_definition.dateLabel + QStringLiteral("：") + m_from->date().toString(DateFormat) + QStringLiteral(" 至 ") +
           m_to->date().toString(DateFormat);
}

void TFormVehicleStatistics::printTotals(bool preview)
{
    printGrid(m_totalsPrinter, rangeLine(), preview);
}

void TFormVehicleStatistics::printAll(bool preview)
{
    printGrid(m_allPrinter, rangeLine(), preview);
}

// ---- the five windows ------------------------------------------------------------------

TFm_nstj::TFm_nstj(QWidget *parent)
    : TFormVehicleStatistics(
          {QStringLiteral("Fm_nstj"), QStringLiteral("车审统计"), QStringLiteral("车审统计"), QStringLiteral("年审日期"),
           QStringLiteral("AuditDate"), QStringLiteral("Veh_AuditRecord"),
           {{QStringLiteral("AuditCharge"), QStringLiteral("charge"), QStringLiteral("年审费用")}},
           {day("AuditDate", QStringLiteral("年审日期")), day("EndDate", QStringLiteral("有效日期")),
            money("AuditCharge", QStringLiteral("年审费用")), text("AuditMan", QStringLiteral("负责人"))},
           withTotalLabel({text("Vehiclecode", QStringLiteral("车牌号")), text("drivername", QStringLiteral("司机")),
                           day("AuditDate", QStringLiteral("年审日期")), day("EndDate", QStringLiteral("有效日期")),
                           summed(money("AuditCharge", QStringLiteral("年审费用"))),
                           text("AuditMan", QStringLiteral("负责人"))}),
           true},
          parent)
{
}

// The range runs on BeginDate, so a policy is counted in the period in which it starts. Drivers
// come from the vehicle file, as in the inspection window.
TFm_tbtj::TFm_tbtj(QWidget *parent)
    : TFormVehicleStatistics(
          {QStringLiteral("Fm_tbtj"), QStringLiteral("投保统计"), QStringLiteral("投保记录"), QStringLiteral("投保日期"),
           QStringLiteral("BeginDate"), QStringLiteral("Veh_InsureRecord"),
           {{QStringLiteral("InsureCharge"), QStringLiteral("charge"), QStringLiteral("投保费用")}},
           {text("InsureName", QStringLiteral("险种")), money("InsureCharge", QStringLiteral("投保费用")),
            day("BeginDate", QStringLiteral("开始日期")), day("EndDate", QStringLiteral("结束日期")),
            text("Operator", QStringLiteral("经办人"))},
           withTotalLabel({text("VehicleCode", QStringLiteral("车牌号")), text("drivername", QStringLiteral("司机")),
                           text("InsureName", QStringLiteral("险种")),
                           summed(money("InsureCharge", QStringLiteral("投保费用"))),
                           day("BeginDate", QStringLiteral("投保日期")), day("EndDate", QStringLiteral("结束日期")),
                           text("Operator", QStringLiteral("经办人"))}),
           true},
          parent)
{
}

// Two amounts give two total columns and two chart series; the vehicles are ranked by accident
// cost alone, since chartBars sorts on the first amount. Drivers are read from the record itself,
// and the all-records printout fits its columns to their texts.
TFm_sgtj::TFm_sgtj(QWidget *parent)
    : TFormVehicleStatistics(
          {QStringLiteral("Fm_sgtj"), QStringLiteral("事故统计"), QStringLiteral("事故统计"), QStringLiteral("事故日期"),
           QStringLiteral("AccidentDate"), QStringLiteral("Veh_AccidentRecord"),
           {{QStringLiteral("AccidentCharge"), QStringLiteral("charge"), QStringLiteral("事故费用")},
            {QStringLiteral("InsureCharge"), QStringLiteral("insure"), QStringLiteral("保险赔偿")}},
           {text("Driver", QStringLiteral("司机")), day("AccidentDate", QStringLiteral("事故日期")),
            text("Address", QStringLiteral("事故地点")), text("Principal", QStringLiteral("主负责人")),
            text("PeaceBreaker", QStringLiteral("肇事者")), money("AccidentCharge", QStringLiteral("事故费用")),
            money("InsureCharge", QStringLiteral("保险赔偿")), text("DisposeMan", QStringLiteral("处理人")),
            text("DisposeOrgan", QStringLiteral("处理机构")), text("DisposeResult", QStringLiteral("处理结果"))},
           withTotalLabel({text("VehicleCode", QStringLiteral("车牌号")), text("Driver", QStringLiteral("司机")),
                           day("AccidentDate", QStringLiteral("事故日期")), text("Address", QStringLiteral("事故地点")),
                           text("Principal", QStringLiteral("主负责人")), text("PeaceBreaker", QStringLiteral("肇事者")),
                           summed(money("AccidentCharge", QStringLiteral("事故费用"))),
                           summed(money("InsureCharge", QStringLiteral("保险赔偿费用"))),
                           text("DisposeMan", QStringLiteral("处理人")), text("DisposeOrgan", QStringLiteral("处理机构")),
                           text("DisposeResult", QStringLiteral("处理结果"))}),
           false, true},
          parent)
{
}

// Uses a single amount, and takes the driver from the repair record rather than from the vehicle
// file.
TFm_wxtj::TFm_wxtj(QWidget *parent)
    : TFormVehicleStatistics(
          {QStringLiteral("Fm_wxtj"), QStringLiteral("维修统计"), QStringLiteral("维修统计"), QStringLiteral("维修日期"),
           QStringLiteral("MaintainDate"), QStringLiteral("Veh_MainTainRecord"),
           {{QStringLiteral("MaintainCharge"), QStringLiteral("charge"), QStringLiteral("维修费用")}},
           {text("Driver", QStringLiteral("司机")), day("MaintainDate", QStringLiteral("维修日期")),
            text("MaintainOrgan", QStringLiteral("承修公司")), money("MaintainCharge", QStringLiteral("维修费用")),
            text("Accessory", QStringLiteral("更换零件")), text("Operator", QStringLiteral("经办人"))},
           withTotalLabel({text("VehicleCode", QStringLiteral("车牌号")), text("Driver", QStringLiteral("司机")),
                           day("MaintainDate", QStringLiteral("维修日期")),
                           text("MaintainOrgan", QStringLiteral("承修公司")),
                           summed(money("MaintainCharge", QStringLiteral("维修费用"))),
                           text("Accessory", QStringLiteral("更换零件")), text("Operator", QStringLiteral("经办人"))}),
           false},
          parent)
{
}

// The daily-cost list's footer row stays empty.
TFm_rckztj::TFm_rckztj(QWidget *parent)
    : TFormVehicleStatistics(
          {QStringLiteral("Fm_rckztj"), QStringLiteral("日常开支统计"), QStringLiteral("日常开支统计"),
           QStringLiteral("支出日期"), QStringLiteral("OutDate"), QStringLiteral("Veh_DayOut"),
           {{QStringLiteral("Finance"), QStringLiteral("charge"), QStringLiteral("支出费用")}},
           {day("OutDate", QStringLiteral("支出日期")), text("IOType", QStringLiteral("支出类型")),
            money("Finance", QStringLiteral("支出金额")), text("Operator", QStringLiteral("经办人")),
            text("Remark", QStringLiteral("说明"))},
           withTotalLabel({text("VehicleCode", QStringLiteral("车牌号")), day("OutDate", QStringLiteral("支出日期")),
                           text("IOType", QStringLiteral("支出类型")), money("Finance", QStringLiteral("支出金额")),
                           text("Operator", QStringLiteral("经办人")), text("Remark", QStringLiteral("说明"))},
                          QString()),
           false},
          parent)
{
}
