#pragma once

#include "child_window.h"
#include "grid_column.h"
#include "statistics_chart.h"

#include <functional>

class DataGrid;
class GridPrinter;
class MemTable;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;

// What the statistics windows share: a tool bar that moves in and prints the main grid, and
// the run button. Each window runs one query of StatisticsQueries per function.
class TStatisticsWindow : public TFormBaseChild
{
    Q_OBJECT
public:
    QToolBar *toolBar() const { return m_toolBar; }
    QPushButton *runButton() const { return m_run; }
    DataGrid *mainGrid() const { return m_main; }
    GridPrinter *mainPrinter() const { return m_mainPrinter; }

    // The run button: the query over the chosen period.
    virtual void run() = 0;

protected:
    TStatisticsWindow(const QString &objectName, const QString &caption, const QString &runCaption, QWidget *parent);
    // The tool bar's moves and prints act on `grid`; call once the grid exists.
    void setMainGrid(DataGrid *grid);
    QAction *addTool(const QString &caption, std::function<void()> handler);
    // The text above the printed main grid, set just before printing.
    virtual QString mainPrintText() const = 0;

private:
    void buildToolBar();
    void printMain(bool preview);

    QToolBar *m_toolBar;
    QPushButton *m_run;
    DataGrid *m_main = nullptr;
    GridPrinter *m_mainPrinter = nullptr;
};

// "运费统计": freight of the shipped waybills per shipping day, split into paid, unpaid and
// collect-on-delivery per freight owner, with the waybills of the selected day and a line
// of the days beside the grid.
class Tfmyftj : public TStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tfmyftj(QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    MemTable *days() const { return m_days; }
    DataGrid *detailGrid() const { return m_detail; }
    GridPrinter *detailPrinter() const { return m_detailPrinter; }
    StatisticsChart *chart() const { return m_chart; }
    QLabel *summaryLabel() const { return m_summary; }
    // Freight owners that have a column, in column order: field name (the owner's key) and title.
    const QList<QPair<QString, QString>> &owners() const { return m_owners; }

    void run() override;
    // The text above the printed day list.
    QString detailPrintText() const;

protected:
    QString mainPrintText() const override;
    void firstShown() override;

private:
    void buildDays();
    void openDetail();
    void updateChart();

    QDateEdit *m_from;
    QDateEdit *m_to;
    MemTable *m_days;
    DataSet *m_detailRows;
    DataGrid *m_detail;
    GridPrinter *m_detailPrinter;
    StatisticsChart *m_chart;
    QLabel *m_summary;
    QList<QPair<QString, QString>> m_owners;
};

// "毛利润统计": per shipping day the freight, the drivers' freight and the gross profit, with
// the shipments of the selected day.
class Tfmmlrtj : public TStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tfmmlrtj(QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    DataSet *daysData() const { return m_daysData; }
    DataGrid *detailGrid() const { return m_detail; }
    QLabel *summaryLabel() const { return m_summary; }

    void run() override;

protected:
    QString mainPrintText() const override;

private:
    void openDetail();

    QDateEdit *m_from;
    QDateEdit *m_to;
    DataSet *m_daysData;
    DataSet *m_detailRows;
    DataGrid *m_detail;
    QLabel *m_summary;
};

// "运单按月对比分析": per consignor and month of one year the freight or the number of
// waybills, with the months' totals as bars beside the grid.
class Tfmydaydbfx : public TStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tfmydaydbfx(QWidget *parent = nullptr);

    QSpinBox *yearEdit() const { return m_year; }
    QRadioButton *byFreightButton() const { return m_byFreight; }
    QRadioButton *byCountButton() const { return m_byCount; }
    MemTable *consignors() const { return m_consignors; }
    StatisticsChart *chart() const { return m_chart; }

    void run() override;

protected:
    QString mainPrintText() const override;

private:
    QList<GridColumn> columns(bool byCount) const;
    void updateChart();

    QSpinBox *m_year;
    QRadioButton *m_byFreight;
    QRadioButton *m_byCount;
    MemTable *m_consignors;
    StatisticsChart *m_chart;
};

// "专线统计": the waybills of one dedicated line (of the offices belonging to it) submitted
// in a period; all lines when none is chosen.
class TFm_linequery : public TStatisticsWindow
{
    Q_OBJECT
public:
    explicit TFm_linequery(QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QComboBox *lineBox() const { return m_line; }
    DataSet *rows() const { return m_rows; }

    void run() override;

protected:
    QString mainPrintText() const override;

private:
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_line;
    DataSet *m_rows;
};
