#pragma once

#include "database.h"
#include "table_definition.h"

// A table shaped like the waybill table (its columns and types, taken from the schema), filled with
// realistic Chinese texts, dates and money, for measuring large data sets.
namespace WaybillGenerator {
TableDef tableShape(const QString &name);
// Creates the table (dropping an old one) and inserts `rows` rows; returns seconds taken.
double fill(Database &db, const QString &table, qint64 rows, quint32 seed = 20261213);

// The business of an office over the years, in the program's own tables.
struct ProgramVolumes
{
    qint64 waybills = 1000000;
    qint64 shipments = 100000;
    qint64 ledgerRows = 300000;
    // Half consignor entries, half driver entries.
    qint64 accountEntries = 200000;
    QDate first{2017, 1, 1};
    int years = 10;
};
// Fills an empty program database (its schema created): consignors, consignees, drivers,
// lines and offices, then the volumes, dates spread evenly over the years. Nine waybills in
// ten are on a shipment. SQLite only: the rows are made by its own SQL in one transaction.
// Returns seconds taken.
double fillProgram(Database &db, const ProgramVolumes &volumes);
}
