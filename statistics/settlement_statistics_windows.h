#pragma once

#include "child_window.h"
#include "statistics_support.h"

#include <functional>

class DataGrid;
class GridPrinter;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolBar;

// A statistics window with one row per party over a date range and the selected party's
// entries below. The figures of the totals and the headings of the printouts always belong
// to one range: printing after the pickers moved is refused until "统计" counts again.
class TFormPartyStatistics : public TFormBaseChild
{
    Q_OBJECT
public:
    using Range = StatisticsSupport::Range;
    // The selected totals row as the headings read it.
    struct Party
    {
        QString code;
        QString name;
        double due = 0;
        double paid = 0;
    };
    struct Definition
    {
        QString objectName;
        QString caption;
        QString codeLabel;
        QString nameLabel; // empty: no name box
        QString codeField; // of the totals
        QString nameField;
        QString detailParam; // the party's code in the detail statement
        std::function<StatisticsQuery(const QDate &, const QDate &)> totals;
        std::function<StatisticsQuery(const QString &, const QDate &, const QDate &)> detail;
        QList<GridColumn> totalsColumns;
        QList<GridColumn> detailColumns;
        // No header: the totals are not printed.
        StatisticsSupport::PrintLayout totalsPrint;
        StatisticsSupport::PrintLayout detailPrint;
        std::function<QString(const Range &, const Party &)> totalsHeading;
        std::function<QString(Database &, const Range &, const Party &)> detailHeading;
        bool maximised = false;
    };

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QPushButton *countButton() const { return m_count; }
    QPushButton *filterButton() const { return m_filter; }
    DataGrid *totalsGrid() const { return m_totalsGrid; }
    DataGrid *detailGrid() const { return m_detailGrid; }
    GridPrinter *totalsPrinter() const { return m_totalsPrinter; }
    GridPrinter *detailPrinter() const { return m_detailPrinter; }

    // "统计": the totals over the pickers' range; the first row's entries below.
    void count();
    // "查询": the totals whose code and name contain the boxes' texts, as typed.
    void filter();
    // "打印"/"预览" and "打印明细"/"预览明细"; refused while the pickers show another range.
    void printTotals(bool preview);
    void printDetail(bool preview);

protected:
    TFormPartyStatistics(const Definition &definition, QWidget *parent);
    void firstShown() override;

private:
    QToolBar *buildToolBar();
    QWidget *buildConditions();
    bool countedRangeShown() const;
    Party selectedParty() const;

    Definition m_definition;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_code;
    QLineEdit *m_name = nullptr;
    QPushButton *m_count;
    QPushButton *m_filter;
    DataSet *m_totals;
    DataSet *m_detail;
    DataGrid *m_totalsGrid;
    DataGrid *m_detailGrid;
    GridPrinter *m_totalsPrinter = nullptr;
    GridPrinter *m_detailPrinter;
    std::optional<Range> m_counted;
};

// "托运人运费结算统计": consignor account entries per consignor.
class Tfmkhyfjstj : public TFormPartyStatistics
{
    Q_OBJECT
public:
    explicit Tfmkhyfjstj(QWidget *parent = nullptr);
};

// "司机运费结算统计": driver account entries per driver.
class Tfmsjyfjstj : public TFormPartyStatistics
{
    Q_OBJECT
public:
    explicit Tfmsjyfjstj(QWidget *parent = nullptr);
};

// "回单反馈统计": the shipped waybills of the consignors with entries in the range.
class Tfmhdfktj : public TFormPartyStatistics
{
    Q_OBJECT
public:
    explicit Tfmhdfktj(QWidget *parent = nullptr);
};

// "托运人运费结算对帐单": the consignors' waybill freight and what was settled on it.
class Tfmkhyfjsdzd : public TFormPartyStatistics
{
    Q_OBJECT
public:
    explicit Tfmkhyfjsdzd(QWidget *parent = nullptr);
};

// "司机运费结算对帐单": the drivers' shipment freight and what was paid to them.
class Tfmsjyfjsdzd : public TFormPartyStatistics
{
    Q_OBJECT
public:
    explicit Tfmsjyfjsdzd(QWidget *parent = nullptr);
};
