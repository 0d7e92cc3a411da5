/*
 * Joins every subsystem's table descriptions and builds a new database from them in one
 * transaction. The tables come first, then their registration with the connection, each
 * subsystem's standard rows, the current schema version and the mark. Nothing is committed until
 * all of these succeed.
 */
#include "schema.h"

#include "schema_upgrade.h"

QList<TableDef> allTables()
{
    return systemTables() + masterDataTables() + waybillTables() + vehicleTables() + financeTables();
}

namespace Schema {

// Only the existence of sys_edition is checked; its row is not read.
bool isInitialised(Database &db) { return db.tableExists(QStringLiteral("sys_edition")); }

void create(Database &db, const NewDatabaseOptions &options)
{
    TransactionScope tx(db);
    for (const TableDef &t : allTables())
        for (const QString &sql : t.createStatements(db.dialect()))
            db.execute(sql);
    registerTables(db);
    db.forgetTableInfo();
    insertSystemRows(db, options);
    insertWaybillRows(db);
    insertFinanceRows(db);
    SchemaUpgrade::recordCurrentVersion(db);
    mark(db);
    tx.commit();
}

void registerTables(Database &db) { db.registerTables(allTables()); }

void mark(Database &db)
{
    if (db.kind() == SqlDialect::Kind::SQLite)
        db.execute(QStringLiteral("pragma application_id = %1").arg(SqliteApplicationId));
    else
        db.execute(QStringLiteral("comment on table sys_edition is '%1'").arg(QLatin1String(PostgresMark)));
}

} // namespace Schema
