#pragma once

#include "child_window.h"
#include "grid_column.h"
#include "vehicle_data_module.h"

class DataGrid;
class GridPrinter;
class QTabWidget;
class QToolBar;

// A reminder window: on the tab "提醒期内" the vehicles whose latest policy or inspection is
// within its reminder lead, on "已过期" those whose latest one has run out, as of the server's
// date when the window opened. A click on a column title sorts that grid by the column,
// ascending, and descending on a second click of the same title; the last sort is kept for
// the whole run and shared by both grids.
class TReminderWindow : public TFormBaseChild
{
    Q_OBJECT
public:
    struct LastSort
    {
        QString field;
        bool descending = false;
    };

    QTabWidget *tabs() const { return m_tabs; }
    DataGrid *dueGrid() const { return m_grids[0]; }
    DataGrid *expiredGrid() const { return m_grids[1]; }
    DataGrid *shownGrid() const;
    GridPrinter *printerOf(const DataGrid *grid) const;
    QToolBar *toolBar() const { return m_toolBar; }
    // Sorts the grid by the field of the title clicked.
    void sortByTitle(DataGrid *grid, int column);

protected:
    TReminderWindow(TDMVehicle::Reminder kind, const QString &caption, const QList<GridColumn> &columns,
                    QWidget *parent);

private:
    DataGrid *makeGrid(DataSet *reminders, const QList<GridColumn> &columns, const QString &name);
    void buildToolBar();

    TDMVehicle::Reminder m_kind;
    QToolBar *m_toolBar;
    QTabWidget *m_tabs;
    DataGrid *m_grids[2] = {};
    GridPrinter *m_printers[2] = {};
};

// "投保提醒": policies to renew.
class Tinsquery : public TReminderWindow
{
    Q_OBJECT
public:
    explicit Tinsquery(QWidget *parent = nullptr);
};

// "年审提醒": inspections to renew.
class Taudquery : public TReminderWindow
{
    Q_OBJECT
public:
    explicit Taudquery(QWidget *parent = nullptr);
};
