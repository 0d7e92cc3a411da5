#include "schema.h"

QList<TableDef> allTables() { return systemTables() + masterDataTables(); }

namespace Schema {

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
    tx.commit();
}

void registerTables(Database &db) { db.registerTables(allTables()); }

} // namespace Schema
