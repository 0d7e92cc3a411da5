/*
 * Builds the outsourced-carrier window over its own data set on Info_Mid_Client, not over the
 * master data module, with an entry form, a read-only list and a code/name search. Deleting asks
 * first and then refuses any carrier with a balance.
 */
#include "carriers_window.h"

#include "communion.h"
#include "dataset.h"
#include "prompt_service.h"

TFm_Info_MidClient::TFm_Info_MidClient(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("Fm_Info_MidClient"));
    setWindowTitle(QStringLiteral("外包单位"));
    setPermissionCommand(QStringLiteral("Zldj_MidClient"));
    auto *carriers = new DataSet(Database::shared(), this);
    carriers->setObjectName(QStringLiteral("ADODS"));
    carriers->setSql(QStringLiteral("select * from Info_Mid_Client"));
    // A new carrier starts with NowBalance 0, which is the value deleteRecord requires before it
    // removes a row.
    carriers->afterInsert = [](DataSet &d) { d.setValue(QStringLiteral("NowBalance"), 0); };
    setMainDataSet(carriers);
    setEntry({"Mid_Namecode", "Mid_C", "Mid_SName", "Tel", "Fax", "LinkMan", "Mphone", "Address", "Zip", "Remark",
              "NowBalance"});
    setCaption(QStringLiteral("Mid_C"), QStringLiteral("单位名称"));
    setCaption(QStringLiteral("Mphone"), QStringLiteral("手机"));
    setCaption(QStringLiteral("Address"), QStringLiteral("地址"));
    setGridColumns({GridColumn("Mid_SName"), GridColumn("Mid_Namecode"), GridColumn("Mid_C"), GridColumn("Tel"),
                    GridColumn("Fax"), GridColumn("LinkMan"), GridColumn("Mphone"), GridColumn("Address"),
                    GridColumn("Zip"), GridColumn("Remark")});
    setPickerFilter(QStringLiteral("Mid_Namecode"), QStringLiteral("Mid_C"));
    setPrintHeader(QString());
    setInitialSize(QSize(651, 466));
}

void TFm_Info_MidClient::deleteRecord()
{
    DataSet *carriers = mainDataSet();
    if (!carriers->isActive() || carriers->isEmpty())
        return;
    // Unlike the consignor and driver windows, the question comes before the balance check, so a
    // carrier with a balance is refused only after the user has said yes.
    if (PromptService::instance().question(this, QStringLiteral("是否确认要删除此单位资料？")) != PromptService::Answer::Yes)
        return;
    // Any nonzero balance blocks deletion, negative as well as positive: both -0.5 and 120 are
    // refused.
    if (carriers->fieldByName(QStringLiteral("NowBalance"))->asFloat() != 0) {
        ShowInfo(QStringLiteral("有欠款，无法删除！"));
        return;
    }
    removeCurrentRow();
}
