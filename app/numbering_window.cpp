/*
 * Builds the number-series window, a maintenance window cut down to "保存" and "取消" plus a "刷新"
 * button of its own. It shows the table-definitions query of the system data module in a grid
 * where only prefix and length can be typed. The grid is the window's main data set, so the base
 * class's state machine and close query apply to it.
 */
#include "numbering_window.h"

#include "data_grid.h"
#include "dataset.h"
#include "system_data_module.h"

#include <QApplication>
#include <QStyle>

TFmXtbddy::TFmXtbddy(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmXtbddy"));
    setWindowTitle(QStringLiteral("系统表单定义"));
    setCommands({Command::Save, Command::Cancel});
    // Placed right after "取消" and enabled only while browsing, so the tool bar already disables
    // "刷新" during a pending edit.
    addCommand(QStringLiteral("刷新"), QStringLiteral("ToolButtonRefresh"), [this] { refresh(); },
               Enabling::WhileBrowsing, Command::Cancel, QApplication::style()->standardIcon(QStyle::SP_BrowserReload));

    DataSet *series = DMXtgl().ADOQrTableDefines();
    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setColumns({GridColumn(QStringLiteral("TableName"), QStringLiteral("表名"), 230).withReadOnly(),
                      GridColumn(QStringLiteral("Description"), QStringLiteral("描述"), 120).withReadOnly(),
                      GridColumn(QStringLiteral("Prefix"), QStringLiteral("前缀"), 80),
                      GridColumn(QStringLiteral("NoLength"), QStringLiteral("编号长度"), 70)});
    clientLayout()->addWidget(grid, 1);
    // The grid is always editable: typing into a cell starts the edit.
    setGrid(grid, GridRole::List);
    // The main data set is set before the explicit open below, so the state machine follows it
    // from the first state change.
    setMainDataSet(series);
    setInitialSize(QSize(580, 300));
    if (!series->isActive())
        series->open();
}

void TFmXtbddy::refresh()
{
    DataSet *series = mainDataSet();
    // Also called directly, so it checks for itself: re-opening with a pending edit would drop
    // that edit.
    if (!series || series->isEditing())
        return;
    // Closing and re-opening re-runs the query, so rows changed elsewhere show up.
    series->close();
    series->open();
}
