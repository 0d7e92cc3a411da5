/*
 * Shows vehicle reminders in two read-only tabbed grids fed by a query pair from the vehicle data
 * module, under a toolbar for moving, printing and closing. The constructor opens the reminders
 * for the server's date, then builds both grids, each with its own printer, and a toolbar that
 * acts on whichever tab is shown. Clicking a column title sorts that grid, with direction
 * remembered per reminder kind. Two subclasses supply the insurance and inspection column sets.
 */
#include "reminder_windows.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "statistics_pieces.h"

#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace {
// One remembered sort per reminder kind, kept for the program's lifetime: insurance uses slot 0
// and any other kind uses slot 1, so both tabs and every window of a kind share it.
TReminderWindow::LastSort &lastSortOf(TDMVehicle::Reminder kind)
{
    static TReminderWindow::LastSort sorts[2];
    return sorts[kind == TDMVehicle::Reminder::Insurance ? 0 : 1];
}
} // namespace

TReminderWindow::TReminderWindow(TDMVehicle::Reminder kind, const QString &caption, const QList<GridColumn> &columns,
                                 QWidget *parent)
    : TFormBaseChild(parent), m_kind(kind), m_toolBar(makeToolBar()), m_tabs(new QTabWidget)
{
    setWindowTitle(caption);
    TDMVehicle &module = DMVehicle();
    // The reminder queries must be opened before makeGrid binds them to grids.
    module.openReminders(kind, ServerNow().date());
    const bool insurance = kind == TDMVehicle::Reminder::Insurance;
    m_grids[0] = makeGrid(insurance ? module.ADOQwarning() : module.ADOQwarning2(), columns, QStringLiteral("DBGrid1"));
    m_grids[1] = makeGrid(insurance ? module.ADOQout() : module.ADOQout2(), columns, QStringLiteral("DBGrid2"));
    m_tabs->addTab(m_grids[0], QStringLiteral("提醒期内"));
    m_tabs->addTab(m_grids[1], QStringLiteral("已过期"));
    buildToolBar();
    clientLayout()->addWidget(m_toolBar);
    clientLayout()->addWidget(m_tabs, 1);
    setInitialSize(QSize(640, 420));
}

DataGrid *TReminderWindow::makeGrid(DataSet *reminders, const QList<GridColumn> &columns, const QString &name)
{
    DataGrid *grid = StatisticsSupport::readOnlyGrid(reminders, columns, name);
    // Built-in title sorting is off so that only the titleClicked handler below sorts, run through
    // guarded.
    grid->setTitleSort(false);
    connect(grid, &DataGrid::titleClicked, this,
            [this, grid](int column) { guarded([=, this] { sortByTitle(grid, column); }); });
    auto *printer = new GridPrinter(grid, this);
    printer->setMargins(QMarginsF(0.2, 0.2, 0.2, 0.2));
    // The slot depends on whether m_grids[0] is set yet, and it is assigned only after this
    // returns, so the first call fills slot 0 and the second slot 1, matching printerOf.
    m_printers[m_grids[0] ? 1 : 0] = printer;
    return grid;
}

void TReminderWindow::buildToolBar()
{
    addMoveActions(m_toolBar, [this] { return shownGrid()->dataSet(); });
    m_toolBar->addSeparator();
    addToolAction(m_toolBar, QStyle::SP_DialogApplyButton, QStringLiteral("打印"), [this] { printerOf(shownGrid())->print(); });
    addCloseAction(m_toolBar);
}

// Tab index 1 is the second grid; any other index, including none, falls back to the first.
DataGrid *TReminderWindow::shownGrid() const { return m_grids[m_tabs->currentIndex() == 1 ? 1 : 0]; }

GridPrinter *TReminderWindow::printerOf(const DataGrid *grid) const { return m_printers[grid == m_grids[1] ? 1 : 0]; }

void TReminderWindow::sortByTitle(DataGrid *grid, int column)
{
    DataSet *reminders = grid->dataSet();
    // A missing or closed data set is left unsorted.
    if (!reminders || !reminders->isActive())
        return;
    const QString field = grid->column(column).field;
    LastSort &last = lastSortOf(m_kind);
    // Repeating the last field flips direction: EndDate sorts ascending, a second EndDate click
    // gives "EndDate DESC", and a third gives ascending again. A different field restarts
    // ascending, even if the previous click was on the other tab.
    const bool descending = field == last.field && !last.descending;
    reminders->setSort(descending ? field + QStringLiteral(" DESC") : field);
    last = {field, descending};
}

Tinsquery::Tinsquery(QWidget *parent)
    : TReminderWindow(TDMVehicle::Reminder::Insurance, QStringLiteral("投保提醒"),
                      {GridColumn("VehicleCode", QStringLiteral("车辆牌号")), GridColumn("InsureName", QStringLiteral("险种")),
                       GridColumn("InsureCharge", QStringLiteral("投保费用")),
                       GridColumn("BeginDate", QStringLiteral("开始日期")), GridColumn("EndDate", QStringLiteral("结束日期")),
                       GridColumn("Operator", QStringLiteral("经办人")), GridColumn("Wakeday", QStringLiteral("剩余天数"))},
                      parent)
{
    setObjectName(QStringLiteral("insquery"));
}

Taudquery::Taudquery(QWidget *parent)
    : TReminderWindow(TDMVehicle::Reminder::Inspection, QStringLiteral("年审提醒"),
                      {GridColumn("Vehiclecode", QStringLiteral("车辆牌号")), GridColumn("AuditDate", QStringLiteral("年审日期")),
                       GridColumn("EndDate", QStringLiteral("年审有效日期")),
                       GridColumn("AuditCharge", QStringLiteral("年审费用")),
                       GridColumn("AuditMan", QStringLiteral("年审负责人")), GridColumn("Wakeday", QStringLiteral("剩余天数"))},
                      parent)
{
    setObjectName(QStringLiteral("audquery"));
}
