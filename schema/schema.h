#pragma once

#include "database.h"
#include "table_definition.h"

#define FREIGHT_EDITION "2026.1"

struct NewDatabaseOptions
{
    QString superUserPassword;
};

// Every table of the program, subsystem by subsystem.
QList<TableDef> allTables();

// Tables and standard rows of each subsystem.
QList<TableDef> systemTables();
void insertSystemRows(Database &db, const NewDatabaseOptions &options);
QList<TableDef> masterDataTables();

namespace Schema {
// True when the database already holds the program's tables.
bool isInitialised(Database &db);
// Creates every table with its standard rows, in one transaction.
void create(Database &db, const NewDatabaseOptions &options);
// Tells the connection the program's tables: their descriptions and how they spell names.
void registerTables(Database &db);
} // namespace Schema
