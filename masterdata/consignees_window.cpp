/*
 * Sets up the consignee window over the shared ADOQrDrawMan data set: an entry form, a read-only
 * list, a code/name picker search and a print header.
 */
#include "consignees_window.h"

#include "communion.h"
#include "master_data_module.h"

TFmShrzl::TFmShrzl(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("FmShrzl"));
    setWindowTitle(QStringLiteral("收货人资料"));
    setPermissionCommand(QStringLiteral("Zldj_shr"));
    setMainDataSet(DMZldj().ADOQrDrawMan());
    setEntry({"DrawManName", "DrawManNo", "Tel", "Handset", "Fax", "Address", "Zip", "SimpleAddress", "SimpleDrawMan",
              "Taxcode_Draw"});
    setCaption(QStringLiteral("Zip"), QStringLiteral("邮政编码"));
    // The trailing 2 goes to setFixedColumns and covers DrawManName and DrawManNo.
    setGridColumns({GridColumn("DrawManName").withColor(MoneyGreen), GridColumn("DrawManNo"),
                    GridColumn("SimpleDrawMan"), GridColumn("Taxcode_Draw"), GridColumn("Tel"), GridColumn("Handset"),
                    GridColumn("Fax"), GridColumn("Address"), GridColumn("SimpleAddress"), GridColumn("Zip")},
                   2);
    setPickerFilter(QStringLiteral("DrawManNo"), QStringLiteral("DrawManName"));
    setPrintHeader(QStringLiteral("收货人资料"));
    // There is no deleteRecord override here, so no balance or usage check is made before removing
    // a consignee.
    setDeleteQuestion(QStringLiteral("是否确认要删除此收货人资料？"));
    setInitialSize(QSize(651, 466));
}
