/*
 * Builds the goods-name window over the shared ADOQrGoodsName, with a two-field entry form, a
 * code-only search, silent deletion and a close that discards edits.
 */
#include "goods_window.h"

#include "dataset.h"
#include "master_data_module.h"

Tfmwpdy::Tfmwpdy(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("fmwpdy"));
    setWindowTitle(QStringLiteral("物品定义"));
    setPermissionCommand(QStringLiteral("Zldj_wpdy"));
    setMainDataSet(DMZldj().ADOQrGoodsName());
    // The trailing 1 lays the two fields out in a single form column.
    setEntry({"Work_GoodsName", "Work_GoodsCode"}, 1);
    setGridColumns({GridColumn("Work_GoodsName"), GridColumn("Work_GoodsCode")});
    setPickerFilter(QStringLiteral("Work_GoodsCode"));
    setPrintHeader(QStringLiteral("物品定义"));
    setReportRefusedSave(false);
    setInitialSize(QSize(640, 460));
}

void Tfmwpdy::deleteRecord()
{
    DataSet *goods = mainDataSet();
    if (goods->isActive() && !goods->isEmpty())
        removeCurrentRow();
}

bool Tfmwpdy::queryClose()
{
    // Any pending edit is cancelled first, so closing is never refused.
    cancelRecord();
    return true;
}
