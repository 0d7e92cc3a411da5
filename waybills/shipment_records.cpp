/*
 * Installs the shipment rules on a DataSet that edits Work_ConsignBill. Inserted rows receive
 * defaults, and a row missing a required field is refused with a message.
 */
#include "shipment_records.h"

#include "bill_numbering.h"
#include "dataset.h"
#include "master_data_module.h"

namespace {

const QString Table = QStringLiteral("Work_ConsignBill");
const QString Code = QStringLiteral("BillCode");

void fillDefaults(DataSet &bills)
{
    // Draws the next number from the shipment table's code column as the row is inserted.
    bills.setValue(Code, BillNumbering::getNewBillNo(*bills.database(), Table, Code));
    bills.setValue(QStringLiteral("AffirmOK"), 0);
    bills.setValue(QStringLiteral("SettleOK"), 1);
    bills.setValue(QStringLiteral("Transfer"), 0);
}

// Null, or text that is only whitespace, counts as blank.
bool isBlank(const Field *f) { return f->isNull() || f->asString().trimmed().isEmpty(); }

// Checks the fields in order and returns the first missing one's message, so one message shows at
// a time; nullopt lets the row be stored.
std::optional<QString> refusal(const DataSet &bills)
{
    const std::pair<const char *, const char *> required[] = {{"BillCode", "请输入发货单据号！"},
                                                               {"ConsignDate", "请输入发货日期！"},
                                                               {"ShipChargeTotal", "请输入合计运费！"}};
    for (const auto &[field, message] : required)
        if (isBlank(bills.fieldByName(QString::fromLatin1(field))))
            return QString::fromUtf8(message);
    return std::nullopt;
}

} // namespace

void ShipmentRecord::setUp(DataSet &consignBills)
{
    consignBills.afterInsert = fillDefaults;
    consignBills.rowRefusal = refusal;
    BillNumbering::retryOnCodeCollision(consignBills, QStringLiteral("UQ_ConsignBillCode"), Table, Code);
    consignBills.showThrough(QStringLiteral("DriverID"), DMZldj().ADOQrDriver(), QStringLiteral("DriverID"),
                             QStringLiteral("DriverName"));
}
