#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

// What a confirmation needs of the record as the clerk sees it: its key, its amounts and
// (daily costs) its category, by these column names.
QStringList columnsRead(VehicleRecord kind);

// Confirms the record as one posting: its flag is set where it is still clear and its amounts
// are those of `asRead`, and the head office's ledger rows are written from those amounts (an
// expense, or for an accident the expense and the insurer's compensation), each only when it
// is not 0; the remark starts with the plate. Throws DbError, nothing booked: of kind
// DoneElsewhere when another workstation confirmed it first, of kind Conflict when another
// workstation changed or deleted the record first.
void confirm(Database &db, VehicleRecord kind, const QVariantMap &asRead, const QString &plate,
             const QString &operatorName, const QDate &day);
} // namespace VehicleCosts
