#pragma once

#include "database.h"
#include "table_definition.h"

#include <optional>

#define FREIGHT_EDITION "2026.1"

// The company's row of a new database (Sys_Company).
struct CompanyDetails
{
    QString name;
    QString tel;
    QString address;
};

struct NewDatabaseOptions
{
    QString superUserPassword;
    // None: the company is entered later under 系统管理→公司信息.
    std::optional<CompanyDetails> company;
};

// Every table of the program, subsystem by subsystem.
QList<TableDef> allTables();

// Tables and standard rows of each subsystem.
QList<TableDef> systemTables();
void insertSystemRows(Database &db, const NewDatabaseOptions &options);
QList<TableDef> masterDataTables();
QList<TableDef> waybillTables();
void insertWaybillRows(Database &db);
QList<TableDef> vehicleTables();
QList<TableDef> financeTables();
void insertFinanceRows(Database &db);

namespace Schema {
// The marks of the program's own databases, by which they and their backups are told
// apart from others: the application_id in the header of a SQLite file ("FRGT"), and on
// PostgreSQL the comment of sys_edition, which a dump carries.
constexpr int SqliteApplicationId = 0x46524754;
inline constexpr char PostgresMark[] = "MUYAN-FREIGHT";
// Puts the mark on a database that holds the program's tables.
void mark(Database &db);

// True when the database already holds the program's tables.
bool isInitialised(Database &db);
// Creates every table with its standard rows, in one transaction.
void create(Database &db, const NewDatabaseOptions &options);
// Tells the connection the program's tables: their descriptions and how they spell names.
void registerTables(Database &db);
} // namespace Schema
