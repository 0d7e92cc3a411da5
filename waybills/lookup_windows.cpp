/*
 * Builds four maintenance windows over single-column lookup lists. Each one is a grid set as the
 * editor of its main data set, at a common initial size. The command set of each window decides
 * what the clerk may do there; the insurance rate window can only edit and save. The save
 * overrides read the list again only after a successful store. The payment owner window also
 * refuses to edit or delete fixed owners and owners that are in use, and it stores and re-reads
 * inside one transaction. Two windows close by cancelling a pending edit instead of asking.
 */
#include "lookup_windows.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "waybill_data_module.h"

namespace {
const QSize WindowSize(237, 287);

DataGrid *singleColumnGrid(QWidget *window, const GridColumn &column)
{
    auto *grid = new DataGrid(window);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setColumns({column});
    grid->setFitColumnsToWidth(true);
    return grid;
}

// True when at least one waybill row names this OwnID. `limit 1` stops at the first match, and an
// invalid scalar means that no row came back.
bool usedAsFreightOwner(Database &db, const QVariant &ownId)
{
    return db.scalar(QStringLiteral("select 1 from Work_SubmitBill where OwnID = :id limit 1"), {{"id", ownId}}).isValid();
}
} // namespace

// ---- 保险率 ----------------------------------------------------------------------------

TFmBxl::TFmBxl(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmBxl"));
    setWindowTitle(QStringLiteral("保险率"));
    setCommands({Command::Edit, Command::Save, Command::Cancel});
    DataGrid *grid = singleColumnGrid(this, GridColumn(QStringLiteral("Rate")));
    clientLayout()->addWidget(grid, 1);
    setMainDataSet(DMYwcl().ADOQrInsureRate());
    setGrid(grid, GridRole::Editor);
    setInitialSize(WindowSize);
}

TFormMaintenance::SaveResult TFmBxl::saveRecord()
{
    // The list is re-read only after Saved. A refused or failed save leaves the list and its
    // pending edit as they are.
    const SaveResult result = TFormMaintenance::saveRecord();
    if (result == SaveResult::Saved)
        mainDataSet()->requery();
    return result;
}

// ---- 送货方式 --------------------------------------------------------------------------

TFmThfs::TFmThfs(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmThfs"));
    setWindowTitle(QStringLiteral("送货方式"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel});
    DataGrid *grid = singleColumnGrid(this, GridColumn(QStringLiteral("DrawType"), QStringLiteral("送货方式")));
    clientLayout()->addWidget(grid, 1);
    setMainDataSet(DMYwcl().ADOQrDrawType());
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此提货方式？"));
    setInitialSize(WindowSize);
}

// ---- 款项归属 --------------------------------------------------------------------------

TFmYfgs::TFmYfgs(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmYfgs"));
    setWindowTitle(QStringLiteral("款项归属"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel});
    DataGrid *grid = singleColumnGrid(this, GridColumn(QStringLiteral("OwnName"), QStringLiteral("款项归属")));
    clientLayout()->addWidget(grid, 1);
    setMainDataSet(DMYwcl().ADOQrChargeOwn());
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此运费归属？"));
    setInitialSize(WindowSize);
}

bool TFmYfgs::currentIsFixed() const
{
    return ChargeOwner::isFixed(mainDataSet()->value("OwnName").toString());
}

void TFmYfgs::editRecord()
{
    DataSet *owners = mainDataSet();
    // On a closed or empty list there is no current owner to test, so the base edit decides.
    // Otherwise a fixed owner's name stops the edit before it begins.
    if (owners->isActive() && !owners->isEmpty() && currentIsFixed()) {
        ShowInfo(QStringLiteral("不能修改！"));
        return;
    }
    TFormMaintenance::editRecord();
}

void TFmYfgs::deleteRecord()
{
    DataSet *owners = mainDataSet();
    // There is nothing to delete on a closed or empty list.
    if (!owners->isActive() || owners->isEmpty())
        return;
    // The name check runs first, so the database is asked about waybill use only for owners that
    // are not fixed.
    if (currentIsFixed() || usedAsFreightOwner(*owners->database(), owners->value("OwnID"))) {
        ShowInfo(QStringLiteral("不能删除！"));
        return;
    }
    TFormMaintenance::deleteRecord();
}

TFormMaintenance::SaveResult TFmYfgs::saveRecord()
{
    DataSet *owners = mainDataSet();
    // The transaction opens before the base save, so the stored row and the re-read belong
    // together. Any result other than Saved returns before commit, which leaves the scope
    // uncommitted.
    TransactionScope transaction(*owners->database());
    const SaveResult result = TFormMaintenance::saveRecord();
    if (result != SaveResult::Saved)
        return result;
    // The re-read comes before the commit, so if requery throws, commit is never reached.
    owners->requery();
    transaction.commit();
    return result;
}

bool TFmYfgs::queryClose()
{
    // Cancelling first means the close never asks about unsaved changes. Returning true lets the
    // close go ahead in every case.
    if (mainDataSet()->isEditing())
        cancelRecord();
    return true;
}

// ---- 回单反馈机构 ----------------------------------------------------------------------

TFmBackCode_Org::TFmBackCode_Org(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmBackCode_Org"));
    setWindowTitle(QStringLiteral("回单反馈机构"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel});
    // This query belongs to the window rather than to a shared module list, and it is parented
    // here, so it is freed with the window.
    auto *organisations = new DataSet(Database::shared(), this);
    organisations->setObjectName(QStringLiteral("ADOQuery1"));
    organisations->setSql(QStringLiteral("select * from Info_BackCode_org"));
    DataGrid *grid = singleColumnGrid(this, GridColumn(QStringLiteral("BackCodeOrg"), QStringLiteral("回单反馈机构")));
    clientLayout()->addWidget(grid, 1);
    setMainDataSet(organisations);
    setGrid(grid, GridRole::Editor);
    setDeleteQuestion(QStringLiteral("是否确认要删除此机构？"));
    setInitialSize(WindowSize);
}

TFormMaintenance::SaveResult TFmBackCode_Org::saveRecord()
{
    const SaveResult result = TFormMaintenance::saveRecord();
    // The list is re-read only after Saved, so a refused save keeps the clerk's pending row.
    if (result == SaveResult::Saved)
        mainDataSet()->requery();
    return result;
}

bool TFmBackCode_Org::queryClose()
{
    // Same rule as the payment owners: a pending edit is cancelled, and the close always proceeds.
    if (mainDataSet()->isEditing())
        cancelRecord();
    return true;
}
