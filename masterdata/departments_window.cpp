/*
 * Builds the department window: one editable DeptName column over the shared ADOQrDept, with the
 * six editing commands and a delete question.
 */
#include "departments_window.h"

#include "data_grid.h"
#include "master_data_module.h"

TFmBm::TFmBm(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmBm"));
    setWindowTitle(QStringLiteral("部门"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::Close});

    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setColumns({GridColumn(QStringLiteral("DeptName"))});
    clientLayout()->addWidget(grid, 1);
    setMainDataSet(DMZldj().ADOQrDept());
    // The Editor role has rows edited in the grid itself, with no separate entry form.
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此部门？"));
    setInitialSize(QSize(360, 400));
}
