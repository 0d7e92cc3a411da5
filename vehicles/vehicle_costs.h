#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class Database;

// The five kinds of vehicle record, in the order of the vehicle management window's tabs.
enum class VehicleRecord { Insurance, Inspection, Accident, Repair, DailyCost };

// Booking a vehicle record's cost into the company ledger.
namespace VehicleCosts {
struct Table
{
    QString name;
    QString key;
    QString flag; // AffirmOK: set once the record is booked
};
Table tableOf(VehicleRecord kind);

// Confirms the record of `key` as one posting: its flag is set where it is still clear, then
// the head office's ledger rows are written from the record as stored (expense, or for an
// accident expense and insurer's compensation), each only when its amount is not 0; the
// remark starts with the plate. Throws DbError: of kind Conflict when the record is no longer
// there unconfirmed (another workstation confirmed or deleted it), nothing booked.
void confirm(Database &db, VehicleRecord kind, const QVariant &key, const QString &plate, const QString &operatorName,
             const QDate &day);
} // namespace VehicleCosts
