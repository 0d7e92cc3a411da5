#pragma once

#include "database.h"

class DataSet;

// Bill codes: Prefix + the series counter in NoLength digits, from Sys_TableDefines.
namespace BillNumbering {

// The longest number part: with the longest prefix (32) it still fits the code columns (64).
constexpr int MaxNoLength = 20;

// Issues the next code of the series. The counter moves in one atomic update, inside the
// caller's transaction when one is open and in a transaction of its own otherwise, so
// workstations calling at once never get the same code. Throws DbError for an unknown series.
QString getNewBillNo(Database &db, const QString &tableName, const QString &field);

// Makes a post that collides on the named unique constraint draw a fresh code into
// codeField and try again; any other error takes its normal course.
void retryOnCodeCollision(DataSet &dataSet, const QString &constraint, const QString &tableName,
                          const QString &codeField);

} // namespace BillNumbering
