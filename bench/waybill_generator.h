#pragma once

#include "database.h"
#include "table_definition.h"

// A table shaped like the waybill table (same 55 columns and types), filled with
// realistic Chinese texts, dates and money, for measuring large data sets.
namespace WaybillGenerator {
TableDef tableShape(const QString &name);
// Creates the table (dropping an old one) and inserts `rows` rows; returns seconds taken.
double fill(Database &db, const QString &table, qint64 rows, quint32 seed = 20261213);
}
