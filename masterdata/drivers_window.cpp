/*
 * Builds the driver window over the shared ADOQrDriver data set. It re-reads the drivers on each
 * activation, and deleting refuses any driver with a balance owed. It also asks again before
 * removing a driver who has shipments.
 */
#include "drivers_window.h"

#include "communion.h"
#include "dataset.h"
#include "master_data_module.h"
#include "prompt_service.h"

TFmSj::TFmSj(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("FmSj"));
    setWindowTitle(QStringLiteral("司机"));
    setPermissionCommand(QStringLiteral("Zldj_Sj"));
    setMainDataSet(DMZldj().ADOQrDriver());
    setEntry({"DriverName", "DriverNO", "Sex", "Tel", "Mobile", "Address", "PostCode", "Http", "Email", "BirthDate",
              "Nation", "Marriage", "IDCard", "EmpState", "TotalChargeDriver", "PactBeginDate", "PactEndDate", "Photo",
              "Resume"});
    setCaption(QStringLiteral("TotalChargeDriver"), QStringLiteral("应付司机余额"));
    setGridColumns({GridColumn("DriverName"), GridColumn("DriverNO"), GridColumn("Sex"), GridColumn("Tel"),
                    GridColumn("Mobile"), GridColumn("Nation"), GridColumn("EmpState"), GridColumn("IDCard"),
                    GridColumn("BirthDate"), GridColumn("Marriage"), GridColumn("Email"), GridColumn("Http"),
                    GridColumn("Address"), GridColumn("PostCode"), GridColumn("PactBeginDate"),
                    GridColumn("PactEndDate"), GridColumn("Photo"), GridColumn("Resume")},
                   2);
    // Captions are passed explicitly here for the code and name search boxes.
    setPickerFilter(QStringLiteral("DriverNO"), QStringLiteral("DriverName"), QStringLiteral("编号"),
                    QStringLiteral("姓名"));
    setPrintHeader(QString());
    setInitialSize(QSize(677, 567));
}

// The amounts owed change with every arrival and settlement on any workstation. A row being
// edited is left alone: re-reading would throw the user's input away.
void TFmSj::activated()
{
    DataSet *drivers = mainDataSet();
    if (drivers->isActive() && !drivers->isEditing())
        drivers->requery();
    // The base activation runs after the requery, so its removeFilter works on the freshly read
    // rows.
    TFormMasterFile::activated();
}

void TFmSj::deleteRecord()
{
    DataSet *drivers = mainDataSet();
    if (!drivers->isActive() || drivers->isEmpty())
        return;
    // TotalChargeDriver is checked before anything is asked, and any nonzero amount, such as 0.01,
    // stops the deletion.
    if (drivers->fieldByName(QStringLiteral("TotalChargeDriver"))->asFloat() != 0) {
        ShowInfo(QStringLiteral("该司机运费未结清，无法删除！"));
        return;
    }
    PromptService &prompts = PromptService::instance();
    if (prompts.question(this, QStringLiteral("是否确认要删除此司机资料？")) != PromptService::Answer::Yes)
        return;
    // DriverID is bound as :id, and a count above 0 means Work_ConsignBill still holds shipments
    // by this driver.
    const bool hasShipments =
        drivers->database()
            ->scalar(QStringLiteral("select count(*) from Work_ConsignBill where DriverID = :id"),
                     {{QStringLiteral("id"), drivers->value(QStringLiteral("DriverID"))}})
            .toInt() > 0;
    // The second question appears only when shipments exist, and any answer but yes keeps the
    // driver.
    if (hasShipments &&
        prompts.question(this, QStringLiteral("该司机已有运输记录，删除会导致记录无司机，是否确认删除？")) !=
            PromptService::Answer::Yes)
        return;
    removeCurrentRow();
}
