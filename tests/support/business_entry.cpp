/*
 * Enters waybills and shipments through the program's own data module and shipment loading, as the
 * program's windows would. registerWaybill appends a row to the waybill dataset and fills it from
 * the Waybill. It also looks up the customer's short name, the consignee S1, the first delivery
 * type and the head office, then posts the row. ship moves the waybills onto a loading for this
 * workstation, appends and fills a shipment row, and saves it together with the moves. Both return
 * the new record's id and throw through refused when the program rejects the entry.
 */
#include "business_entry.h"

#include "database.h"
#include "dataset.h"
#include "shipment_loading.h"
#include "waybill_data_module.h"
#include "workstation_session.h"

#include <stdexcept>

namespace BusinessEntry {
namespace {
// Fields are set in the map's key order, not in the order they are written in the literal.
void setValues(DataSet &set, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        set.setValue(it.key(), it.value());
}

// Turns a refusal into an exception, so callers need not check return values.
[[noreturn]] void refused(const QString &what) { throw std::runtime_error(what.toStdString()); }
} // namespace

qint64 registerWaybill(Database &db, const Waybill &w)
{
    // Opened afresh, so that rows deleted by a test's reset are not shown.
    DataSet *bills = DMYwcl().ADOQrSubmitBill();
    bills->close();
    bills->open();
    bills->append();
    // Looked up by the name reset restores; it is the owner when w.ownerId is 0, and it always
    // owns the goods value.
    const QVariant headOffice = db.scalar("select OwnID from Work_ChargeOwn where OwnName = '总公司'");
    QVariantMap values{{"SubmitDate", w.submitted},
                       {"CustomerID", w.customerId},
                       {"SimpleCustomer", db.scalar("select SimpleCustomer from Info_Customer where CustomerID = :id",
                                                    {{"id", w.customerId}})},
                       {"DrawNameID", db.scalar("select DrawManID from Info_DrawMan where DrawManNo = 'S1'")},
                       {"SimpleDrawMan", QStringLiteral("王")},
                       {"DrawType", db.scalar("select min(DrawTypeID) from Work_DrawType")},
                       {"ChargeType", 0},
                       {"GoodsName", w.goods},
                       {"Amount", 3},
                       {"DrawAddress", w.address},
                       {"TotalCharge", w.total},
                       {"BalanceType", w.settlement},
                       {"OwnID", w.ownerId ? QVariant(w.ownerId) : headOffice},
                       {"office", w.office}};
    // Without a code, BillCode is left to the dataset's own numbering; it is read back for the
    // refusal message.
    if (!w.code.isEmpty())
        values.insert("BillCode", w.code);
    if (w.goodsValue.isValid()) {
        values.insert("GoodsValue", w.goodsValue);
        values.insert("GoodsValueOwnID", headOffice);
    }
    setValues(*bills, values);
    // post returns false when the program's rules refuse the row; the message shows whatever code
    // the row holds at that point.
    if (!bills->post())
        refused(QStringLiteral("waybill %1 refused").arg(bills->value("BillCode").toString()));
    // Read from the posted row, where the insert has set the key.
    return bills->value("SubmitBillID").toLongLong();
}

qint64 ship(Database &db, const Shipment &s, const QList<qint64> &waybills)
{
    // The loading is tied to this database's workstation session id, so the moves are made as that
    // workstation.
    ShipmentLoading loading(db, WorkstationSession::of(db).id());
    loading.begin(std::nullopt);
    // The first id that does not move aborts with that id in the message, before any shipment row
    // is made.
    for (const qint64 id : waybills)
        if (!loading.moveOnto(int(id)))
            refused(QStringLiteral("waybill %1 not moved").arg(id));
    DataSet *shipments = DMYwcl().ADOQrConsignBill();
    shipments->close();
    shipments->open();
    shipments->append();
    // ProfitCoarse is freight less the driver's share: freight 500 and driversFreight 300 give
    // 200; an invalid driversFreight counts as 0.
    QVariantMap values{{"ConsignDate", s.shipped},
                       {"DriverID", s.driverId},
                       {"VehicleCode", QStringLiteral("浙A00001")},
                       {"ShipChargeTotal", s.freight},
                       {"ShipChargeDriver", s.driversFreight},
                       {"ProfitCoarse", s.freight - s.driversFreight.toDouble()},
                       {"ChargeToDriver", s.prepaid}};
    if (!s.code.isEmpty())
        values.insert("BillCode", s.code);
    setValues(*shipments, values);
    // The waybill count passed in is the number of ids given, all of which were moved above.
    if (!loading.save(*shipments, int(waybills.size()), 0))
        refused(QStringLiteral("shipment refused"));
    loading.forgetMoves();
    // The shipment id comes from the saved row.
    return shipments->value("ConsignBillID").toLongLong();
}

} // namespace BusinessEntry
