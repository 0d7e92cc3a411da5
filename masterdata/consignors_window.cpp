/*
 * Builds the consignor window over the shared ADOQrCustomer data set, with the departments opened
 * alongside, a green-tinted balance editor and a wide read-only list. Deleting checks the balance,
 * asks, counts the consignor's waybills and, if there are any, asks a second time.
 */
#include "consignors_window.h"

#include "communion.h"
#include "dataset.h"
#include "entry_form.h"
#include "master_data_module.h"
#include "prompt_service.h"

TFmKhzl::TFmKhzl(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("FmKhzl"));
    setWindowTitle(QStringLiteral("托运人资料"));
    setPermissionCommand(QStringLiteral("Zldj_Tyr"));
    setMainDataSet(DMZldj().ADOQrCustomer());
    // The departments must be open because ADOQrCustomer shows LinkDept through ADOQrDept.
    openOnActivation(DMZldj().ADOQrDept());
    setEntry({"CustomerName", "CustomerNo", "SimpleCustomer", "LinkMan", "Sex", "Tel", "Fax", "Handset", "Http",
              "Email", "Address", "Zip", "BankName", "BankAccount", "Manager", "Remark", "TaxCode", "NowBalance",
              "ChargeType", "WeightPrice", "VolumePrice", "PriceAdjust"});
    setCaption(QStringLiteral("Email"), QStringLiteral("电子邮箱"));
    setCaption(QStringLiteral("Zip"), QStringLiteral("邮政编码"));
    setCaption(QStringLiteral("WeightPrice"), QStringLiteral("重量计费单价 (元/公斤)"));
    setCaption(QStringLiteral("VolumePrice"), QStringLiteral("体积计费单价 (元/立方米)"));
    // The palette is copied from the editor, only Base is changed, and the copy is set back, so
    // the editor's other colours stay as they were.
    QPalette owed = entryForm()->editor(QStringLiteral("NowBalance"))->palette();
    owed.setColor(QPalette::Base, MoneyGreen);
    entryForm()->editor(QStringLiteral("NowBalance"))->setPalette(owed);
    setGridColumns({GridColumn("CustomerName").withColor(MoneyGreen), GridColumn("CustomerNo"),
                    GridColumn("SimpleCustomer"), GridColumn("LinkMan"), GridColumn("Sex"), GridColumn("Tel"),
                    GridColumn("Fax"), GridColumn("Handset"), GridColumn("Http"), GridColumn("Email"),
                    GridColumn("Address"), GridColumn("Zip"), GridColumn("BankName"), GridColumn("BankAccount"),
                    GridColumn("Manager"), GridColumn("Remark"), GridColumn("ChargeType"), GridColumn("WeightPrice"),
                    GridColumn("VolumePrice"), GridColumn("PriceAdjust")},
                   2);
    setPickerFilter(QStringLiteral("CustomerNo"), QStringLiteral("CustomerName"));
    setPrintHeader(QStringLiteral("托运人资料"));
    setInitialSize(QSize(677, 567));
}

void TFmKhzl::deleteRecord()
{
    DataSet *customers = mainDataSet();
    if (!customers->isActive() || customers->isEmpty())
        return;
    // The balance is checked before any question, so a consignor who owes money gets no prompt at
    // all; even 0.01 is refused.
    if (customers->fieldByName(QStringLiteral("NowBalance"))->asFloat() != 0) {
        ShowInfo(QStringLiteral("有欠款，无法删除！"));
        return;
    }
    PromptService &prompts = PromptService::instance();
    if (prompts.question(this, QStringLiteral("是否确认要删除此托运人资料？")) != PromptService::Answer::Yes)
        return;
    const QVariant id = customers->value(QStringLiteral("CustomerID"));
    // CustomerID is bound as :id, and a count of 1 or more means some waybill in Work_SubmitBill
    // still names this consignor.
    const bool hasWaybills = customers->database()
                                 ->scalar(QStringLiteral("select count(*) from Work_SubmitBill where CustomerID = :id"),
                                          {{QStringLiteral("id"), id}})
                                 .toInt() > 0;
    // The second question is shown only when waybills exist, and any answer but yes keeps the row.
    if (hasWaybills &&
        prompts.question(this, QStringLiteral("该单位已有委托记录，删除会导致记录无单位名，是否确认删除？")) !=
            PromptService::Answer::Yes)
        return;
    removeCurrentRow();
}
