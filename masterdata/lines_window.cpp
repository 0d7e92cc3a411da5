/*
 * Builds the dedicated-line window over its own query of info_sp_line, edited in a single grid
 * column, with a delete question and a close that discards edits.
 */
#include "lines_window.h"

#include "data_grid.h"
#include "dataset.h"

TFm_info_line::TFm_info_line(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("Fm_info_line"));
    setWindowTitle(QStringLiteral("专线"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::Close});
    auto *lines = new DataSet(Database::shared(), this);
    lines->setObjectName(QStringLiteral("ADOQuery"));
    lines->setSql(QStringLiteral("select * from info_sp_line"));
    // The data set is opened here because this window has no setGridColumns, which is where master
    // file windows open theirs.
    lines->open();
    setMainDataSet(lines);
    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setColumns({GridColumn(QStringLiteral("sp_line"))});
    clientLayout()->addWidget(grid, 1);
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此专线？"));
    setReportRefusedSave(false);
    setInitialSize(QSize(360, 400));
}

bool TFm_info_line::queryClose()
{
    // A pending insert or edit is dropped, and true lets the close go ahead every time.
    cancelRecord();
    return true;
}
