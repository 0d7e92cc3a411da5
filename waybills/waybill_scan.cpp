/*
 * Decides whether a scanned waybill may be loaded onto a shipment. One query reads the waybill's
 * status flags and the code of any shipment it is on. The result either accepts the waybill,
 * refuses it with the message to show, or leaves both empty when the waybill is free to load.
 */
#include "waybill_scan.h"

#include "database.h"

LoadingCheck checkLoading(Database &db, const ScannedWaybill &waybill, std::optional<int> shipmentId, int sessionId)
{
    const QList<SqlRecord> rows = db.rows(
        QStringLiteral("select w.DeliveryOK, w.ReciveOK, w.ConsignBillID, w.LoadSessionID, c.BillCode as ShipmentCode "
                       "from Work_SubmitBill w left join Work_ConsignBill c on c.ConsignBillID = w.ConsignBillID "
                       "where w.SubmitBillID = :id"),
        {{QStringLiteral("id"), waybill.id}});
    // An id with no stored waybill is refused.
    if (rows.isEmpty())
        return {false, unknownWaybillMessage(waybill.billCode)};
    const SqlRecord &w = rows.first();
    const auto number = [&w](const char *column) { return w.value(QString::fromLatin1(column)).toInt(); };
    if (number("DeliveryOK") == 0) {
        const int shipment = number("ConsignBillID");
        // ConsignBillID −1 marks a waybill that some session is loading onto a shipment not yet
        // stored. It matches only when no stored shipment is given and the session is this one.
        // Otherwise it matches when the ids are equal, for example stored shipment 7 with
        // ConsignBillID 7.
        const bool beingLoaded = shipment == -1;
        if (beingLoaded ? !shipmentId && number("LoadSessionID") == sessionId : shipmentId == shipment)
            return {true, {}};
        return {false, beingLoaded ? QStringLiteral("托运单“%1”正在其他发货单上装车！").arg(waybill.billCode)
                                   : QStringLiteral("托运单“%1”已装在发货单“%2”上！")
                                         .arg(waybill.billCode, w.value(QStringLiteral("ShipmentCode")).toString())};
    }
    // Off every shipment but arrived.
    if (number("ReciveOK") == 0)
        return {false, QStringLiteral("托运单“%1”已到货，不能装车！").arg(waybill.billCode)};
    // On no shipment and not arrived: neither accepted nor refused, so it may be loaded.
    return {};
}
