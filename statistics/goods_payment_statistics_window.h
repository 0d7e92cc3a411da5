#pragma once

#include "child_window.h"
#include "statistics_support.h"

class DataGrid;
class GridPrinter;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "代结货款统计": one consignor's waybills entered in a range that carry a goods payment to
// collect, with what was collected and what was paid on to the consignor.
class Tfmwtjhktj : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit Tfmwtjhktj(QWidget *parent = nullptr);

    QLineEdit *consignorBox() const { return m_consignor; }
    QToolButton *consignorButton() const { return m_pick; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QPushButton *queryButton() const { return m_query; }
    QLabel *totalsLine() const { return m_totalsLine; }
    DataGrid *grid() const { return m_grid; }
    GridPrinter *printer() const { return m_printer; }

    // "查询": the list and its totals line.
    void runQuery();
    // Refused while the boxes show other conditions than the list was read for.
    void print(bool preview);

private:
    struct Conditions
    {
        QString consignor;
        StatisticsSupport::Range range;
        bool operator==(const Conditions &) const = default;
    };
    Conditions shown() const;
    void pickConsignor();

    QLineEdit *m_consignor;
    QToolButton *m_pick;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_query;
    QLabel *m_totalsLine;
    DataSet *m_rows;
    DataGrid *m_grid;
    GridPrinter *m_printer;
    std::optional<Conditions> m_queried;
};
