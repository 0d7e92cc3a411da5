#pragma once

#include "child_window.h"
#include "grid_column.h"

#include <QDate>

class DataGrid;
class GridPrinter;
class StatisticsChart;
class QDateEdit;
class QPushButton;
class QToolBar;

// One bar of the chart of the per-vehicle totals: a plate, or "其他" for the vehicles beyond
// the largest ones, with the sum of each amount of the totals.
struct VehicleTotalBar
{
    QString label;
    QVector<double> values;
    bool operator==(const VehicleTotalBar &) const = default;
};

// The vehicles with the largest first amount, in that order (ties by plate), and the rest
// summed into "其他".
QList<VehicleTotalBar> chartBars(const QList<VehicleTotalBar> &totals, int shown);

// A statistics window of one kind of vehicle record: totals per vehicle over a date range
// (with a bar chart beside them), the selected vehicle's records, and all records with a
// footer of sums. The range is half-open on the raw date column: from the first day's
// midnight to the midnight after the last day, so the whole of the last day counts.
class TFormVehicleStatistics : public TFormBaseChild
{
    Q_OBJECT
public:
    struct Amount
    {
        QString column; // of the record table
        QString alias;  // of the totals
        QString title;
    };
    struct Definition
    {
        QString objectName;
        QString caption;
        QString printCaption;
        QString dateLabel;
        QString dateColumn;
        QString table;
        QList<Amount> amounts;
        QList<GridColumn> detailColumns;
        QList<GridColumn> allColumns;
        // Records show their vehicle's current driver (records without a vehicle are left out).
        bool withDriver = false;
        // The all-records printout sizes its columns to their texts.
        bool allFitToTexts = false;
    };

    // How many vehicles the chart shows by name.
    static constexpr int ChartVehicles = 10;

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QPushButton *countButton() const { return m_count; }
    QToolBar *toolBar() const { return m_toolBar; }
    DataGrid *totalsGrid() const { return m_totals; }
    DataGrid *detailGrid() const { return m_detail; }
    DataGrid *allGrid() const { return m_all; }
    GridPrinter *totalsPrinter() const { return m_totalsPrinter; }
    GridPrinter *allPrinter() const { return m_allPrinter; }
    StatisticsChart *chartView() const { return m_chartView; }
    // What the chart shows.
    const QList<VehicleTotalBar> &bars() const { return m_bars; }

    // "统计": the three lists over the range of the two date pickers.
    void count();

protected:
    TFormVehicleStatistics(const Definition &definition, QWidget *parent);

private:
    void buildToolBar();
    QWidget *buildConditions();
    void open(bool inRange);
    void updateChart();
    void printTotals(bool preview);
    void printAll(bool preview);
    QString rangeLine() const;

    Definition m_definition;
    QToolBar *m_toolBar;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_count;
    DataSet *m_totalsData;
    DataSet *m_detailData;
    DataSet *m_allData;
    DataGrid *m_totals = nullptr;
    DataGrid *m_detail = nullptr;
    DataGrid *m_all = nullptr;
    GridPrinter *m_totalsPrinter = nullptr;
    GridPrinter *m_allPrinter = nullptr;
    StatisticsChart *m_chartView;
    QList<VehicleTotalBar> m_bars;
};

// "车审统计": annual inspections.
class TFm_nstj : public TFormVehicleStatistics
{
    Q_OBJECT
public:
    explicit TFm_nstj(QWidget *parent = nullptr);
};

// "投保统计": insurance policies.
class TFm_tbtj : public TFormVehicleStatistics
{
    Q_OBJECT
public:
    explicit TFm_tbtj(QWidget *parent = nullptr);
};

// "事故统计": accidents, their costs and the insurers' compensation.
class TFm_sgtj : public TFormVehicleStatistics
{
    Q_OBJECT
public:
    explicit TFm_sgtj(QWidget *parent = nullptr);
};

// "维修统计": repairs.
class TFm_wxtj : public TFormVehicleStatistics
{
    Q_OBJECT
public:
    explicit TFm_wxtj(QWidget *parent = nullptr);
};

// "日常开支统计": daily costs.
class TFm_rckztj : public TFormVehicleStatistics
{
    Q_OBJECT
public:
    explicit TFm_rckztj(QWidget *parent = nullptr);
};
