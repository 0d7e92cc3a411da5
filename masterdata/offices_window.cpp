/*
 * Builds the offices window: its own query over info_office becomes the main data set, and a grid
 * in the editor role edits it in place, its sp_line column offering a pick list of lines. Closing
 * cancels any pending change and then always lets the window close.
 */
#include "offices_window.h"

#include "data_grid.h"
#include "dataset.h"

TFm_info_office::TFm_info_office(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("Fm_info_office"));
    setWindowTitle(QStringLiteral("办事处"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::Close});
    Database *db = Database::shared();
    auto *offices = new DataSet(db, this);
    offices->setObjectName(QStringLiteral("ADOQuery"));
    offices->setSql(QStringLiteral("select * from info_office"));
    offices->open();
    setMainDataSet(offices);

    QStringList lines;
    // The lines are read once here, in ID order, so lines added later appear only in a window
    // opened afterwards.
    for (const SqlRecord &line : db->rows(QStringLiteral("select sp_line from info_sp_line order by ID")))
        lines << line.value(0).toString();
    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setColumns({GridColumn(QStringLiteral("office")), GridColumn(QStringLiteral("sp_line")).withPickList(lines)});
    clientLayout()->addWidget(grid, 1);
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此办事处？"));
    setReportRefusedSave(false);
    setInitialSize(QSize(420, 400));
}

bool TFm_info_office::queryClose()
{
    // Cancelling first means no unsaved row is left behind when queryClose answers true.
    cancelRecord();
    return true;
}
