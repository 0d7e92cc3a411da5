#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class Database;

// What the clerk entered for a cash-on-delivery waybill on its arrival.
struct ArrivalSettlement
{
    int submitBillId = 0;
    QString settleValue; // as typed; may stay empty for "未付"
    QString balanceType; // "货到付款", "已付" or "未付"
    QVariant ownId;      // who holds the money: a ledger owner, or the driver owner "司机"
    QDate date;          // the settlement date box
    QString operatorName;
    // What the clerk chose for 是否已结清 (0 settled, 1 open); none: settled unless the head
    // office charges it to the consignor ("未付"). A short collection left open stays in the
    // list of unsettled cash on delivery until it is settled.
    std::optional<int> settleOk;
    QDate settleDate; // 结清日期 as typed; invalid: the settlement date box
};

// Confirms a cash-on-delivery waybill's arrival and books its freight, all in one
// transaction (a caller's is joined): the waybill marked arrived, settled and confirmed;
// collected freight as the owner's income "运费" or, collected by the driver, as a payment
// to him that also counts towards the shipment's freight owed to him; "未付" charged to the
// consignor; "已付" as income and a charge paid at once. A shortfall lowers the shipment's
// freight total and profit. Returns true when this call confirmed it, false when it was
// confirmed already (another workstation was quicker; nothing is booked again). Throws
// DbError with the clerk's message for a refusal or any failure; nothing is stored then.
// The waybill is claimed as it was read here: one changed meanwhile is refused (Conflict).
bool confirmArrival(Database &db, const ArrivalSettlement &s);
// What confirmArrival refuses in what the clerk entered, before anything is read; empty
// when nothing. Windows check with it before they ask the clerk to confirm.
QString refusalOf(const ArrivalSettlement &s);

// What the clerk entered for a collected goods payment.
struct GoodsPaymentCollection
{
    int submitBillId = 0;
    QString amount; // as typed
    QVariant ownId; // who collected it: a ledger owner, or the driver owner "司机"
    QDate date;
    QString operatorName;
};

// Confirms a goods payment collected from the consignee, in one transaction: the owner's
// income "代收货款", or, collected by the driver, a payment to him that is spread over the
// freight still owed on his confirmed, unsettled shipments, oldest first; what is left over
// stays on his account. Returns and throws as confirmArrival.
bool confirmGoodsPayment(Database &db, const GoodsPaymentCollection &c);
QString refusalOf(const GoodsPaymentCollection &c);

// Stores a drawn receipt number on a waybill that has none, once its shipment is confirmed.
// Returns false when the waybill has a number already (kept as it is).
bool storeReturnBillCode(Database &db, int submitBillId, const QString &code);

// The overdue receipt report: waybills on a shipment with a driver that have no receipt
// number, whose consignor and consignee are on file, and whose shipment left at least
// `days` days before `today`; most overdue first. The shipment date is compared with a
// half-open range, so an index on it serves.
struct OverdueQuery
{
    QString sql;
    QVariantMap params;
};
OverdueQuery overdueReceiptsQuery(const QDate &today, int days);
// The days box: a whole number of at least 0, else no value and the reason in *error.
std::optional<int> parseOverdueDays(const QString &text, QString *error);
