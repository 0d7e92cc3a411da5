#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class Database;

// Waybills and shipments entered as registration and dispatch enter them: the waybill
// record with its rules and defaults, and the shipment stored by the loading's save with
// the waybills moved onto it. Every waybill goes to the consignee "S1" by the first delivery
// type, both stored beforehand. A refusal or a lost move throws std::runtime_error.
namespace BusinessEntry {

struct Waybill
{
    qint64 customerId = 0;
    QDateTime submitted;
    QString settlement;
    double total = 0;
    qint64 ownerId = 0;
    QString goods = QStringLiteral("服装");
    QString address;
    QVariant office;
    // With the head office as its owner.
    QVariant goodsValue;
    // Empty: the next number.
    QString code;
};

struct Shipment
{
    qint64 driverId = 0;
    QDateTime shipped;
    double freight = 0;
    QVariant driversFreight;
    // What the driver is paid on leaving.
    double prepaid = 0;
    QString code;
};

qint64 registerWaybill(Database &db, const Waybill &w);
qint64 ship(Database &db, const Shipment &s, const QList<qint64> &waybills);

} // namespace BusinessEntry
