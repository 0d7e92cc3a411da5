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
    registerSpellings(db);
    db.forgetTableInfo();
    insertSystemRows(db, options);
    tx.commit();
}

void registerSpellings(Database &db)
{
    QStringList names;
    for (const TableDef &t : allTables()) {
        names << t.name;
        for (const ColumnDef &c : t.columns)
            names << c.name;
    }
    db.addNameSpellings(names);
}

} // namespace Schema
