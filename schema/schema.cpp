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
    mark(db);
    tx.commit();
}

void mark(Database &db)
{
    if (db.kind() == SqlDialect::Kind::SQLite)
        db.execute(QStringLiteral("pragma application_id = %1").arg(SqliteApplicationId));
    else
        db.execute(QStringLiteral("comment on table sys_edition is '%1'").arg(QLatin1String(PostgresMark)));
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
