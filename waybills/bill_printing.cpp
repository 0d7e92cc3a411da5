/*
 * Builds the placeholder values of the waybill, label and shipment manifest templates from data
 * sets at their current rows and hands them to the template fillers; OutputBill then previews or
 * prints the filled window. whole and within build BillValue entries that differ only in their
 * third member, false for whole and true for within. Company texts come from the first Sys_Company
 * row. Labels repeat one common list per piece, and the manifest adds one row of display texts per
 * waybill to values that apply to the whole page.
 */
#include "bill_printing.h"

#include "bill_filling.h"
#include "communion.h"
#include "database.h"
#include "dataset.h"
#include "installation_files.h"
#include "report_editor.h"

#include "prompt_service.h"

#include <QDir>

namespace {

QString shown(const DataSet &records, const char *field)
{
    // fieldByName is dereferenced without a check, so every field named by a caller must exist in
    // the data set.
    return records.fieldByName(QString::fromLatin1(field))->displayText();
}

QString wholeText(const DataSet &records, const char *field)
{
    // Takes the stored value rather than the display text, so the shipping notice goes in as it
    // was saved.
    return records.value(QString::fromLatin1(field)).toString();
}

// 'g' with 15 significant digits drops trailing zeros: 12.0 prints as "12" and 5.5 as "5.5".
QString generalNumber(double value) { return QString::number(value, 'g', 15); }

BillValue whole(const char *placeholder, const QString &text) { return {QString::fromUtf8(placeholder), text, false}; }
BillValue within(const char *placeholder, const QString &text) { return {QString::fromUtf8(placeholder), text, true}; }

// The company of Sys_Company's first row; empty texts when there is none.
SqlRecord company(Database &db, const QString &columns)
{
    const QList<SqlRecord> rows = db.rows(QStringLiteral("select %1 from Sys_Company").arg(columns));
    // With no company row, an SqlRecord with no columns is returned, so the company placeholders
    // are filled with empty texts instead of the lookup failing.
    return rows.isEmpty() ? SqlRecord(std::make_shared<QStringList>(), {}) : rows.first();
}

QList<BillValue> waybillValues(const DataSet &bills)
{
    const QString companyName = company(*bills.database(), QStringLiteral("Name")).value(QStringLiteral("Name")).toString();
    // A null SubmitDate gives an invalid date, and the [托运日期] placeholder is then filled with an
    // empty text.
    const QDate submitted = bills.fieldByName(QStringLiteral("SubmitDate"))->asDateTime().date();
    return {within("[公司名]", companyName),
            within("[单据号]", shown(bills, "BillCode")),
            whole("[托运人]", shown(bills, "CustomerID")),
            whole("[收货人及电话]", shown(bills, "DrawNameID") + u' ' + shown(bills, "DrawNameTel")),
            whole("[收货人地址]", shown(bills, "DrawAddress")),
            whole("[提货方式]", shown(bills, "DrawType")),
            within("[托运日期]", submitted.isValid() ? submitted.toString(QStringLiteral("yyyy年M月d日")) : QString()),
            whole("[货物名称]", shown(bills, "GoodsName")),
            within("[重量]", shown(bills, "Weight")),
            within("[体积]", shown(bills, "Volume")),
            whole("[数量]", shown(bills, "Amount")),
            within("[运费]", shown(bills, "ShipCharge")),
            within("[送货费]", shown(bills, "DeliverCharge")),
            within("[投保价值]", shown(bills, "InsureTotal")),
            within("[保险费]", shown(bills, "InsureCharge")),
            within("[合计费用]", shown(bills, "TotalCharge")),
            whole("[结算方式]", shown(bills, "BalanceType")),
            whole("[运货须知]", wholeText(bills, "ShipNotice")),
            within("[委托结贷款]", shown(bills, "GoodsValue")),
            whole("[编制]", shown(bills, "OperatorMan"))};
}

// Beyond this many labels the clerk confirms: a mistyped count would print a roll away.
constexpr int LabelsWithoutAsking = 200;

// Builds one value list per piece, numbered from 1. For BillCode "A1" and 3 pieces, the label
// barcodes are "A1-1", "A1-2" and "A1-3", [件次] runs from 1 to 3, and [总件数] is 3 on every label.
QList<QList<BillValue>> labelValues(const DataSet &bills, int pieces)
{
    const QString companyName = company(*bills.database(), QStringLiteral("Name")).value(QStringLiteral("Name")).toString();
    const QString code = shown(bills, "BillCode");
    const QList<BillValue> common = {whole("[公司名]", companyName), whole("[单据号]", code),
                                     whole("[简要地址]", shown(bills, "SimpleAddress")),
                                     whole("[收货人]", shown(bills, "DrawNameID")),
                                     whole("[收货人电话]", shown(bills, "DrawNameTel")),
                                     within("[总件数]", QString::number(pieces))};
    QList<QList<BillValue>> labels;
    labels.reserve(pieces);
    for (int i = 1; i <= pieces; ++i) {
        // The common entries are copied into each label before its own two entries are appended,
        // so each label has the same order.
        labels.append(common);
        labels.last() << whole("[标签条码]", code + u'-' + QString::number(i))
                      << within("[件次]", QString::number(i));
    }
    return labels;
}

// The driver's name with a telephone, the mobile first; nothing when the driver is unknown.
QString driverWithPhone(Database &db, const QVariant &driverId)
{
    // A null DriverID skips the query; the manifest then shows the driver's display text alone.
    if (driverId.isNull())
        return {};
    const QList<SqlRecord> rows = db.rows(
        QStringLiteral("select DriverName, Mobile, Tel from Info_Driver where DriverID = :id"), {{QStringLiteral("id"), driverId}});
    if (rows.isEmpty())
        return {};
    const SqlRecord &driver = rows.first();
    const QString mobile = driver.value(QStringLiteral("Mobile")).toString();
    // The mobile number is preferred and Tel is used only when the mobile is empty. A driver with
    // no mobile and Tel "123" gives the driver's name, two spaces, then "123".
    const QString phone = mobile.isEmpty() ? driver.value(QStringLiteral("Tel")).toString() : mobile;
    return driver.value(QStringLiteral("DriverName")).toString() + QStringLiteral("  ") + phone;
}

struct ManifestColumn
{
    const char *placeholder;
    const char *field;
};
// This order fixes both values.columns and the order of texts in each manifest row; the two are
// matched by position in FillManifestReport.
constexpr ManifestColumn ManifestColumns[] = {
    {"[物品]", "GoodsName"},       {"[量]", "Amount"},          {"[托运人]", "SimpleCustomer"},
    {"[收货人]", "SimpleDrawMan"}, {"[收货人电话]", "DrawNameTel"}, {"[简要地址]", "SimpleAddress"},
    {"[方式]", "DrawType"},        {"[备注]", "Remark"},
};

QList<BillValue> manifestPageValues(const DataSet &shipments, double pieces)
{
    Database &db = *shipments.database();
    const SqlRecord firm = company(db, QStringLiteral("Name,address,zip,tel,fax"));
    const auto firmText = [&firm](const char *column) { return firm.value(QString::fromLatin1(column)).toString(); };
    const QString driverShown = shown(shipments, "DriverID");
    // The list holds [司机] twice, first with the telephone when one is found and then the display
    // text alone, in the same way it holds [单据号] three times.
    const QString driverPhone = driverWithPhone(db, shipments.value(QStringLiteral("DriverID")));
    const QDateTime now = ServerNow();
    const QDate consigned = shipments.fieldByName(QStringLiteral("ConsignDate"))->asDateTime().date();
    return {whole("[公司名]", firmText("Name")),
            within("[公司]", firmText("Name")),
            whole("[公司地址]", firmText("address")),
            whole("[邮编]", firmText("zip")),
            whole("[电话]", firmText("tel")),
            whole("[传真]", firmText("fax")),
            whole("[车号]", shown(shipments, "VehicleCode")),
            // The heading's code, its Code 128 and its QR code.
            whole("[单据号]", shown(shipments, "BillCode")),
            whole("[单据号]", shown(shipments, "BillCode")),
            whole("[单据号]", shown(shipments, "BillCode")),
            whole("[司机]", driverPhone.isEmpty() ? driverShown : driverPhone),
            within("[合数]", generalNumber(pieces)),
            whole("[司机]", driverShown),
            whole("[打印日期]", now.toString(QStringLiteral("yyyy年M月d日 HH:mm:ss"))),
            whole("[日期]", consigned.isValid() ? consigned.toString(QStringLiteral("yyyy 年 M 月 d 日")) : QString()),
            within("[总运费]", shown(shipments, "ShipChargeDriver")),
            within("[预付]", shown(shipments, "ChargeToDriver")),
            within("[待结]", shown(shipments, "ChargeDriverRec"))};
}

} // namespace

QString reportTemplatePath(const QString &fileName)
{
    return QDir(sharedFilesFolder()).filePath(QStringLiteral("report/") + fileName);
}

bool FillWaybillReport(TFormEReportEditor &window, const DataSet &bills, WaybillForm form)
{
    // Both forms receive the same values; only the template file differs.
    const QString file = form == WaybillForm::Plain ? QStringLiteral("submitbill.ept") : QStringLiteral("submitbill_t.ept");
    return FillBillTemplate(window, reportTemplatePath(file), waybillValues(bills));
}

bool FillLabelReport(TFormEReportEditor &window, const DataSet &bills)
{
    // A null or non-numeric Amount converts to 0 and is refused below, so no empty label job is
    // started.
    const int pieces = bills.value(QStringLiteral("Amount")).toInt();
    PromptService &prompts = PromptService::instance();
    if (pieces < 1) {
        prompts.information(&window, QStringLiteral("该托运单没有件数，无法打印标签！"));
        return false;
    }
    // The clerk is asked only above the limit: 200 pieces print at once, while 250 wait for a Yes.
    if (pieces > LabelsWithoutAsking &&
        prompts.question(&window, QStringLiteral("该托运单共%1件，将打印%1张标签，是否继续？").arg(pieces)) !=
            PromptService::Answer::Yes)
        return false;
    return FillPagesTemplate(window, reportTemplatePath(QStringLiteral("label.ept")), labelValues(bills, pieces));
}

bool FillManifestReport(TFormEReportEditor &window, const DataSet &shipments, DataSet &waybills)
{
    // All rows are loaded before rowCount() is read, so the loop sees every waybill of the
    // shipment.
    waybills.fetchAll();
    ManifestValues values;
    QList<int> fields;
    for (const ManifestColumn &column : ManifestColumns) {
        values.columns << QString::fromUtf8(column.placeholder);
        // Each column's field index is looked up once and reused for every row; every field in
        // ManifestColumns must exist in waybills.
        fields << waybills.fieldByName(QString::fromLatin1(column.field))->index();
    }
    const int amount = waybills.fieldByName(QStringLiteral("Amount"))->index();
    double pieces = 0;
    for (qsizetype row = 0; row < waybills.rowCount(); ++row) {
        QStringList texts;
        for (const int field : fields)
            texts << waybills.displayTextAt(row, field);
        values.rows << texts;
        // The piece total is summed as a double and a null Amount counts as 0, so rows of 3 and
        // 2.5 give [合数] "5.5".
        pieces += waybills.valueAt(row, amount).toDouble();
    }
    values.pageValues = manifestPageValues(shipments, pieces);
    return FillManifestTemplate(window, reportTemplatePath(QStringLiteral("consignbill.ept")), values);
}

void OutputBill(QWidget *parent, BillOutput output, const std::function<bool(TFormEReportEditor &)> &fill)
{
    // The window is a local object, so it is destroyed when OutputBill returns, whether fill
    // fails, the preview closes or printing ends.
    TFormEReportEditor window(parent);
    if (!fill(window))
        return;
    if (output == BillOutput::Preview)
        window.ShowModal();
    else
        window.PrintAllPages();
}
