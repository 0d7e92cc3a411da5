// The upgrade steps. A step is history: it spells out the tables and indexes as they were at
// its version, never the descriptions of today, so that it does the same on every database
// however the descriptions change later.
#include "schema.h"
#include "schema_upgrade.h"

#include "money.h"

namespace {
using T = ColumnType;

bool hasTable(Database &db, const QString &table)
{
    db.forgetTableInfo();
    return db.tableExists(table);
}

void createTable(Database &db, const TableDef &table)
{
    for (const QString &sql : table.createStatements(db.dialect()))
        db.execute(sql);
}

// SQLite cannot change a column in place: the table is made again in its new shape with
// every row, its identity counter kept.
void rebuildSqliteTable(Database &db, const TableDef &shape)
{
    TableDef rebuilt = shape;
    rebuilt.name += QStringLiteral("_upgrade");
    rebuilt.indexes.clear();
    QStringList columns;
    for (const ColumnDef &c : shape.columns)
        columns << c.name;
    const QVariant counter =
        db.scalar(QStringLiteral("select seq from sqlite_sequence where name = :t"), {{QStringLiteral("t"), shape.name}});
    db.execute(rebuilt.createStatements(db.dialect()).first());
    db.execute(QStringLiteral("insert into %1 (%2) select %2 from %3").arg(rebuilt.name, columns.join(u','), shape.name));
    db.execute(QStringLiteral("drop table %1").arg(shape.name));
    db.execute(QStringLiteral("alter table %1 rename to %2").arg(rebuilt.name, shape.name));
    if (counter.isValid())
        db.execute(QStringLiteral("update sqlite_sequence set seq = max(seq, :n) where name = :t"),
                   {{QStringLiteral("n"), counter}, {QStringLiteral("t"), shape.name}});
    for (const QString &sql : shape.createStatements(db.dialect()).mid(1))
        db.execute(sql);
}

bool sqliteColumnIsNullable(Database &db, const QString &table, const QString &column)
{
    return db.scalar(QStringLiteral("select \"notnull\" from pragma_table_info(:t) where lower(name) = lower(:c)"),
                     {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}})
               .toInt() == 0;
}

int indexColumnCount(Database &db, const QString &index)
{
    if (db.kind() == SqlDialect::Kind::SQLite)
        return db.scalar(QStringLiteral("select count(*) from pragma_index_info(:i)"), {{QStringLiteral("i"), index}}).toInt();
    return db.scalar(QStringLiteral("select i.indnatts from pg_index i join pg_class c on c.oid = i.indexrelid "
                                    "join pg_namespace n on n.oid = c.relnamespace "
                                    "where c.relname = lower(:i) and n.nspname = current_schema()"),
                     {{QStringLiteral("i"), index}})
        .toInt();
}

// A name of its own for each later row whose name an earlier row holds, as `sameName`
// compares them (%1 and %2 standing for the two names): "<name>(<key>)", shortened to fit.
struct Names
{
    QString table;
    QString key;
    QString column;
    int size;
    QString sameName;
    QString what; // "操作员" or "部门"
};

QString freeName(Database &db, const Names &n, const QString &name, qint64 key)
{
    for (QString suffix = QStringLiteral("(%1)").arg(key);; suffix += QStringLiteral("(%1)").arg(key)) {
        const QString candidate = name.left(n.size - suffix.size()) + suffix;
        const QString taken = QStringLiteral("select count(*) from %1 where %2")
                                  .arg(n.table, n.sameName.arg(n.column, QStringLiteral(":n")));
        if (db.scalar(taken, {{QStringLiteral("n"), candidate}}).toInt() == 0)
            return candidate;
    }
}

void renameRepeatedNames(Database &db, const Names &n, QStringList &notes)
{
    const QString repeated =
        QStringLiteral("select o.%1, o.%2 from %3 o where exists (select 1 from %3 p where p.%1 < o.%1 and %4) order by o.%1")
            .arg(n.key, n.column, n.table, n.sameName.arg(QStringLiteral("p.") + n.column, QStringLiteral("o.") + n.column));
    for (const SqlRecord &row : db.rows(repeated)) {
        const qint64 key = row.value(0).toLongLong();
        const QString name = row.value(1).toString();
        const QString renamed = freeName(db, n, name, key);
        db.execute(QStringLiteral("update %1 set %2 = :name where %3 = :key").arg(n.table, n.column, n.key),
                   {{QStringLiteral("name"), renamed}, {QStringLiteral("key"), key}});
        notes << QStringLiteral("%1“%2”（编号 %3）与另一%1重名，已改名为“%4”。").arg(n.what, name).arg(key).arg(renamed);
    }
}

// Version 1: what came before versions were kept. Operator names are unique ignoring case,
// as the login reads them; departments have a name, each their own; the failed logins are
// kept; the indexes the statistics read through (a consignor's entries by number, his
// waybills by date, offices by line, waybills by office); the database carries the mark.
void addPiecesBeforeVersions(Database &db, QStringList &notes)
{
    createTable(db, {"Sys_SchemaVersion", {{"Version", T::Integer, 0, true}}, {}, {}});
    if (!hasTable(db, QStringLiteral("Sys_LoginFailures")))
        createTable(db, {"Sys_LoginFailures",
                         {{"ID", T::Identity}, {"OperatorID", T::Integer, 0, true}, {"FailTime", T::DateTime, 0, true},
                          {"Workstation", T::Text, 255}},
                         {},
                         {{"IX_LoginFailures_Operator", {"OperatorID", "FailTime"}, false}}});

    renameRepeatedNames(db, {"Sys_Operators", "OperatorID", "OperatorName", 64, "lower(%1) = lower(%2)", "操作员"}, notes);
    db.execute(QStringLiteral("drop index if exists UQ_OperatorName"));
    db.execute(QStringLiteral("create unique index UQ_OperatorName on Sys_Operators (lower(OperatorName))"));

    db.execute(QStringLiteral("create index if not exists IX_ChargeCustomer_CustomerNo "
                              "on Finace_ChargeCustomer (CustomerNo,ChargeDate)"));
    if (indexColumnCount(db, QStringLiteral("IX_SubmitBill_CustomerID")) != 2) {
        db.execute(QStringLiteral("drop index if exists IX_SubmitBill_CustomerID"));
        db.execute(QStringLiteral("create index IX_SubmitBill_CustomerID on Work_SubmitBill (CustomerID,SubmitDate)"));
    }
    db.execute(QStringLiteral("create index if not exists IX_SubmitBill_office on Work_SubmitBill (office)"));
    db.execute(QStringLiteral("create index if not exists IX_office_sp_line on info_office (sp_line)"));

    for (const SqlRecord &row : db.rows(QStringLiteral(
             "select DeptId from Info_Dept where DeptName is null or trim(DeptName) = '' order by DeptId"))) {
        const qint64 key = row.value(0).toLongLong();
        const QString named = QStringLiteral("部门%1").arg(key);
        db.execute(QStringLiteral("update Info_Dept set DeptName = :name where DeptId = :key"),
                   {{QStringLiteral("name"), named}, {QStringLiteral("key"), key}});
        notes << QStringLiteral("部门（编号 %1）没有名称，已命名为“%2”。").arg(key).arg(named);
    }
    renameRepeatedNames(db, {"Info_Dept", "DeptId", "DeptName", 64, "%1 = %2", "部门"}, notes);
    const TableDef departments{"Info_Dept",
                               {{"DeptId", T::Identity}, {"DeptName", T::Text, 64, true}},
                               {},
                               {{"UQ_Dept_DeptName", {"DeptName"}, true}}};
    if (db.kind() == SqlDialect::Kind::SQLite) {
        if (sqliteColumnIsNullable(db, departments.name, QStringLiteral("DeptName")))
            rebuildSqliteTable(db, departments);
    } else {
        db.execute(QStringLiteral("alter table Info_Dept alter column DeptName set not null"));
    }
    db.execute(QStringLiteral("create unique index if not exists UQ_Dept_DeptName on Info_Dept (DeptName)"));

    Schema::mark(db);
}

// Version 2: shipments stored before their gross profit became one rule may hold the
// freight less the driver's freight where a carrier carried them. The rule, as every writer
// keeps it since (an arrival's shortfall lowers freight and profit alike): the freight less
// the driver's freight by own vehicle (Transfer 0), less the carrier's when outsourced.
void recomputeGrossProfit(Database &db, QStringList &notes)
{
    int corrected = 0;
    const QList<SqlRecord> shipments = db.rows(QStringLiteral(
        "select ConsignBillID, ShipChargeTotal, Transfer, ShipChargeDriver, Mid_Balance, ProfitCoarse from Work_ConsignBill"));
    for (const SqlRecord &s : shipments) {
        const double cost = s.value(2).toInt() == 0 ? s.value(3).toDouble() : s.value(4).toDouble();
        const double profit = Money::round(s.value(1).toDouble() - cost);
        if (!s.value(5).isNull() && Money::round(s.value(5).toDouble()) == profit)
            continue;
        db.execute(QStringLiteral("update Work_ConsignBill set ProfitCoarse = :profit where ConsignBillID = :id"),
                   {{QStringLiteral("profit"), profit}, {QStringLiteral("id"), s.value(0)}});
        ++corrected;
    }
    if (corrected > 0)
        notes << QStringLiteral("已按运费和运输成本重新计算 %1 张发货单的毛利润。").arg(corrected);
}

// Version 3: a new database has the delivery methods a first waybill needs, and the
// command once captioned 提货方式 is 送货方式 in the rights window too. Older databases get
// what they lack; a method the office entered already is kept as it is.
void addFirstDayRows(Database &db, QStringList &notes)
{
    QStringList added;
    for (const QString &name : {QStringLiteral("送货上门"), QStringLiteral("自提")}) {
        if (db.scalar(QStringLiteral("select count(*) from Work_DrawType where DrawType = :n"), {{QStringLiteral("n"), name}})
                .toInt() > 0)
            continue;
        db.execute(QStringLiteral("insert into Work_DrawType (DrawType) values (:n)"), {{QStringLiteral("n"), name}});
        added << name;
    }
    db.execute(QStringLiteral("update Sys_Purview set DisplayLabel = :label where InnerName = 'Ywcl_thfs' and DisplayLabel = :old"),
               {{QStringLiteral("label"), QStringLiteral("送货方式")}, {QStringLiteral("old"), QStringLiteral("提货方式")}});
    if (!added.isEmpty())
        notes << QStringLiteral("已增加送货方式：%1。").arg(added.join(QStringLiteral("、")));
}

// Version 4: the scans of signed return receipts are kept with their waybills.
void addReceiptScans(Database &db, QStringList &)
{
    if (!hasTable(db, QStringLiteral("Work_ReceiptScan")))
        createTable(db, {"Work_ReceiptScan",
                        {{"SubmitBillID", T::Integer, 0, true}, {"FileName", T::Text, 255, true}, {"Kind", T::Text, 64, true},
                         {"FileSize", T::Integer, 0, true}, {"Content", T::Binary, 0, true}, {"AttachedBy", T::Text, 64},
                         {"AttachedAt", T::DateTime, 0, true}},
                        {"SubmitBillID"},
                        {}});
}

} // namespace

namespace SchemaUpgrade {

QList<Step> steps()
{
    return {
        {1, QStringLiteral("版本记录，登录失败记录，操作员名称不分大小写，部门名称必填且不重复，统计用的索引"), addPiecesBeforeVersions},
        {2, QStringLiteral("发货单的毛利润按统一规则重算"), recomputeGrossProfit},
        {3, QStringLiteral("送货方式的标准项目"), addFirstDayRows},
        {4, QStringLiteral("回单扫描件"), addReceiptScans},
    };
}

} // namespace SchemaUpgrade
