/*
 * Tests SchemaUpgrade on databases built the way they looked before versions were kept: today's
 * table descriptions with the later additions removed, filled with BusinessDay business and with
 * rows that older programs let in. The helpers read the database's own catalogue and compare it
 * with a freshly created database. They also compare every row outside the columns the upgrade may
 * rewrite, and check the books and the gross profits. The tests cover a full upgrade with its
 * notes and backup, a failure injected at each write, refusal of a newer database, a missing
 * pg_dump, and two worker processes racing. A fingerprint of the table descriptions ties every
 * description change to an upgrade step.
 */
#include "books_check.h"
#include "money.h"
#include "business_day.h"
#include "race_workers.h"
#include "schema.h"
#include "schema_upgrade.h"
#include "scripted_prompts.h"
#include "shipment_loading.h"
#include "test_database.h"

#include "test_main.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

namespace {

// The fingerprint of the table descriptions at each version: a change of a description
// without its upgrade step fails descriptionsHaveTheirUpgradeStep.
const QMap<int, QString> RecordedFingerprints = {
    {1, QStringLiteral("c56023bd15e4d49d")},
    {2, QStringLiteral("c56023bd15e4d49d")},
    {3, QStringLiteral("c56023bd15e4d49d")},
    {4, QStringLiteral("7c5725ee98d07c19")},
};

QString descriptionsFingerprint()
{
    // Hashes every create statement of every table for both dialects, each followed by a newline.
    // A change that shows in either dialect's SQL therefore changes the result, of which only the
    // first 16 hex characters are kept.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (SqlDialect::Kind kind : {SqlDialect::Kind::SQLite, SqlDialect::Kind::PostgreSQL}) {
        const std::unique_ptr<SqlDialect> dialect = SqlDialect::create(kind);
        for (const TableDef &t : allTables())
            for (const QString &sql : t.createStatements(*dialect))
                hash.addData(sql.toUtf8() + '\n');
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

template <typename List> void dropNamed(List &list, const QString &name)
{
    // Removes every item whose name matches ignoring case, and does nothing if none matches.
    list.removeIf([&name](const auto &item) { return item.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// The tables of a database made before versions were kept: today's descriptions without what
// versions 1 and 4 added, and a consignor's waybills indexed by him alone.
QList<TableDef> versionZeroTables()
{
    QList<TableDef> tables = allTables();
    dropNamed(tables, QStringLiteral("Sys_SchemaVersion"));
    dropNamed(tables, QStringLiteral("Sys_LoginFailures"));
    dropNamed(tables, QStringLiteral("Work_ReceiptScan"));
    for (TableDef &t : tables) {
        if (t.name == u"Sys_Operators") {
            // With ignoreCase off, the version-zero operator index lets in names that differ only
            // in case, as versionZero later inserts.
            for (IndexDef &i : t.indexes)
                i.ignoreCase = false;
        } else if (t.name == u"Finace_ChargeCustomer") {
            dropNamed(t.indexes, QStringLiteral("IX_ChargeCustomer_CustomerNo"));
        } else if (t.name == u"Work_SubmitBill") {
            dropNamed(t.indexes, QStringLiteral("IX_SubmitBill_office"));
            for (IndexDef &i : t.indexes)
                if (i.name == u"IX_SubmitBill_CustomerID")
                    i.columns = QStringList{QStringLiteral("CustomerID")};
        } else if (t.name == u"info_office") {
            dropNamed(t.indexes, QStringLiteral("IX_office_sp_line"));
        } else if (t.name == u"Info_Dept") {
            dropNamed(t.indexes, QStringLiteral("UQ_Dept_DeptName"));
            // Every Info_Dept column is left nullable, so unnamed departments can be stored before
            // the upgrade.
            for (ColumnDef &c : t.columns)
                c.notNull = false;
        }
    }
    return tables;
}

void createVersionZero(Database &db)
{
    // All creates and standard rows go in under one transaction, committed only at the end.
    TransactionScope scope(db);
    for (const TableDef &t : versionZeroTables())
        for (const QString &sql : t.createStatements(db.dialect()))
            db.execute(sql);
    Schema::registerTables(db);
    db.forgetTableInfo();
    insertSystemRows(db, {QStringLiteral("pw")});
    insertWaybillRows(db);
    insertFinanceRows(db);
    scope.commit();
}

// Tables, columns, indexes and the mark, as the database's catalogue tells them.
QStringList catalogue(Database &db)
{
    // Each value is lower-cased and whitespace-simplified before the row is joined with '|', so
    // differences only in letter case or spacing do not count.
    const auto lines = [&db](const QString &sql) {
        QStringList out;
        for (const SqlRecord &r : db.rows(sql)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString().toLower().simplified();
            out << values.join(u'|');
        }
        return out;
    };
    if (db.kind() == SqlDialect::Kind::SQLite)
        return lines("select lower(m.name), p.cid, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk from sqlite_master m "
                     "join pragma_table_info(m.name) p where m.type = 'table' and m.name not like 'sqlite%' "
                     "order by lower(m.name), p.cid") +
               lines("select lower(tbl_name), lower(name), sql from sqlite_master where type = 'index' and sql is not null "
                     "order by 1, 2") +
               lines("pragma application_id");
    return lines("select table_name, ordinal_position, column_name, data_type, character_maximum_length, is_nullable, "
                 "column_default, is_identity from information_schema.columns where table_schema = current_schema() "
                 "order by table_name, ordinal_position") +
           lines("select tablename, indexname, indexdef from pg_indexes where schemaname = current_schema() order by 1, 2") +
           lines("select obj_description('sys_edition'::regclass, 'pg_class')");
}

// Every row of the table, ordered by its key, the columns of `changing` left out.
QStringList rowsOf(Database &db, const TableDef &t, const QStringList &changing = {})
{
    QStringList columns;
    for (const ColumnDef &c : t.columns)
        if (!changing.contains(c.name))
            columns << c.name;
    // A table without key columns is ordered by all the columns it keeps, so its row order is
    // still fixed.
    const QStringList key = t.keyColumns().isEmpty() ? columns : t.keyColumns();
    QStringList out;
    for (const SqlRecord &r :
         db.rows(QStringLiteral("select %1 from %2 order by %3").arg(columns.join(u','), t.name, key.join(u',')))) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
        out << values.join(u'|');
    }
    return out;
}

// What the upgrade may change: names made unique, and gross profits.
const QMap<QString, QStringList> Changing = {{QStringLiteral("Sys_Operators"), {QStringLiteral("OperatorName")}},
                                             {QStringLiteral("Info_Dept"), {QStringLiteral("DeptName")}},
                                             {QStringLiteral("Work_ConsignBill"), {QStringLiteral("ProfitCoarse")}}};

QStringList everyRow(Database &db)
{
    QStringList out;
    // Only the version-zero tables are read, so the lists taken before and after the upgrade cover
    // the same tables. Each table's block starts with its name and a colon.
    for (const TableDef &t : versionZeroTables())
        out << t.name + u':' << rowsOf(db, t, Changing.value(t.name));
    return out;
}

QString discrepancies(Database &db)
{
    QStringList lines;
    // An empty result means checkAllBooks found no discrepancy.
    for (const BooksDiscrepancy &d : checkAllBooks(db))
        lines << describe(d);
    return lines.join(u'\n');
}

// Shipments whose stored gross profit differs from the rule.
int wrongProfits(Database &db)
{
    int wrong = 0;
    for (const SqlRecord &s : db.rows("select ShipChargeTotal, Transfer, ShipChargeDriver, Mid_Balance, ProfitCoarse "
                                      "from Work_ConsignBill"))
        wrong += grossProfit(s.value(0).toDouble(), s.value(1).toInt(), s.value(2).toDouble(), s.value(3).toDouble()) !=
                 Money::round(s.value(4).toDouble());
    return wrong;
}

QMap<qint64, QString> names(Database &db, const QString &sql)
{
    QMap<qint64, QString> out;
    // Keyed by the first column, so two maps compare ID by ID.
    for (const SqlRecord &r : db.rows(sql))
        out.insert(r.value(0).toLongLong(), r.value(1).toString());
    return out;
}

} // namespace

// Databases from before versions were kept are brought up to date with every row kept and
// the books holding; a failure at any write of the upgrade leaves the old version whole; a
// newer database is left alone; two workstations starting at once upgrade once.
class SchemaUpgradeTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dumps;
    // The catalogue of a newly created database at the current version, which every upgrade must
    // end up matching.
    QStringList m_freshCatalogue;

    std::unique_ptr<TestDatabase> versionZero(bool withBusiness)
    {
        // Each call gets its own TestDatabase. It is made the shared database so code that uses
        // the shared one reaches it.
        auto test = std::make_unique<TestDatabase>();
        QString error;
        if (!test->open(&error))
            qFatal("%s", qPrintable(error));
        Database &db = test->db();
        Database::setShared(&db);
        createVersionZero(db);
        if (withBusiness) {
            BusinessDay::prepareParties(db);
            BusinessDay day(db, 29, QStringLiteral("会计甲"));
            for (int i = 0; i < 120; ++i)
                day.step();
            // Any failure in the 120 business steps aborts the whole run with its faults listed.
            if (day.tally().failures > 0)
                qFatal("%s", qPrintable(day.tally().faults.join(u'\n')));
        }
        // What older programs let in: operator names differing in case only, departments
        // unnamed or named twice, and gross profits by the old rule.
        for (const char *name : {"clerk", "CLERK", "Clerk"})
            db.execute("insert into Sys_Operators (OperatorName, Password) values (:n, '')", {{"n", QString::fromLatin1(name)}});
        // Two departments get the same name, one gets a null name (a QVariant typed as QString but
        // holding no value), and one gets blanks.
        for (const QVariant &name : {QVariant(QStringLiteral("升级部")), QVariant(QStringLiteral("升级部")),
                                     QVariant(QMetaType::fromType<QString>()), QVariant(QStringLiteral("  "))})
            db.execute("insert into Info_Dept (DeptName) values (:n)", {{"n", name}});
        // A department deleted since: its number is not given again.
        db.execute("insert into Info_Dept (DeptName) values ('已撤销')");
        // Deleting the row still leaves its key used, so a department added after the upgrade must
        // get a key beyond it.
        db.execute("delete from Info_Dept where DeptName = '已撤销'");
        // Rewrites every gross profit by the old rule, so wrongProfits finds some shipments to
        // correct.
        db.execute("update Work_ConsignBill set ProfitCoarse = ShipChargeTotal - coalesce(ShipChargeDriver, 0)");
        return test;
    }

    SchemaUpgrade::Hooks hooks() const
    {
        SchemaUpgrade::Hooks h;
        // Upgrade backups are written into the temporary folder.
        h.dumpFolder = m_dumps.path();
        return h;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dumps.isValid());
        ScriptedPrompts::install();
        TestDatabase fresh;
        QString error;
        QVERIFY2(fresh.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        m_freshCatalogue = catalogue(fresh.db());
        // A newly created database is already at CurrentVersion.
        QCOMPARE(SchemaUpgrade::version(fresh.db()), SchemaUpgrade::CurrentVersion);
    }

    void descriptionsHaveTheirUpgradeStep()
    {
        const QList<SchemaUpgrade::Step> steps = SchemaUpgrade::steps();
        // Steps must be numbered 1, 2, … with no gaps, one for each version up to CurrentVersion.
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i].version, i + 1);
        QCOMPARE(steps.size(), SchemaUpgrade::CurrentVersion);
        const QString now = descriptionsFingerprint();
        // The failure message tells the maintainer which step to add and what fingerprint to
        // record.
        QVERIFY2(RecordedFingerprints.value(SchemaUpgrade::CurrentVersion) == now,
                 qPrintable(QStringLiteral("The table descriptions have changed (fingerprint %1). Add an upgrade step for "
                                           "the change in schema/schema_upgrade_steps.cpp, raise SchemaUpgrade::CurrentVersion "
                                           "to %2 and record {%2, \"%1\"} in RecordedFingerprints here.")
                                .arg(now)
                                .arg(SchemaUpgrade::CurrentVersion + 1)));
    }

    void versionZeroIsBroughtUpToDate()
    {
        auto test = versionZero(true);
        Database &db = test->db();
        QCOMPARE(SchemaUpgrade::version(db), 0);
        // At least one affirmed shipment must exist, so the book checks have something to check.
        QVERIFY(db.scalar("select count(*) from Work_ConsignBill where AffirmOK = 1").toInt() > 0);
        const int wrong = wrongProfits(db);
        QVERIFY(wrong > 0);
        QCOMPARE(discrepancies(db), QString());
        const QStringList rows = everyRow(db);
        const QMap<qint64, QString> operators = names(db, "select OperatorID, OperatorName from Sys_Operators");
        const QMap<qint64, QString> departments = names(db, "select DeptId, DeptName from Info_Dept");

        const SchemaUpgrade::Result result = SchemaUpgrade::bringUpToDate(db, hooks());

        QCOMPARE(int(result.outcome), int(SchemaUpgrade::Outcome::Upgraded));
        QCOMPARE(result.from, 0);
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion);
        // Matching the fresh catalogue means the upgraded schema cannot be told apart from a newly
        // created one.
        QCOMPARE(catalogue(db), m_freshCatalogue);
        // Every row is unchanged apart from the columns listed in Changing.
        QCOMPARE(everyRow(db), rows);
        QCOMPARE(discrepancies(db), QString());
        QCOMPARE(wrongProfits(db), 0);

        // The first of a name keeps it; the others are renamed after their key, and told.
        QMap<qint64, QString> renamedOperators = operators;
        const qint64 clerk = operators.key(QStringLiteral("clerk"));
        // If "clerk" has key 40, it keeps its name, while 41 becomes "CLERK(41)" and 42 becomes
        // "Clerk(42)". This relies on the three being inserted one after another.
        renamedOperators[clerk + 1] = QStringLiteral("CLERK(%1)").arg(clerk + 1);
        renamedOperators[clerk + 2] = QStringLiteral("Clerk(%1)").arg(clerk + 2);
        QCOMPARE(names(db, "select OperatorID, OperatorName from Sys_Operators"), renamedOperators);
        QMap<qint64, QString> renamedDepartments = departments;
        const qint64 sales = departments.key(QStringLiteral("升级部"));
        renamedDepartments[sales + 1] = QStringLiteral("升级部(%1)").arg(sales + 1);
        // The null and blank departments, keys sales+2 and sales+3, get a generated name ending in
        // their key.
        renamedDepartments[sales + 2] = QStringLiteral("部门%1").arg(sales + 2);
        renamedDepartments[sales + 3] = QStringLiteral("部门%1").arg(sales + 3);
        QCOMPARE(names(db, "select DeptId, DeptName from Info_Dept"), renamedDepartments);
        const QStringList expectedNotes{
            QStringLiteral("操作员“CLERK”（编号 %1）与另一操作员重名，已改名为“CLERK(%1)”。").arg(clerk + 1),
            QStringLiteral("操作员“Clerk”（编号 %1）与另一操作员重名，已改名为“Clerk(%1)”。").arg(clerk + 2),
            QStringLiteral("部门（编号 %1）没有名称，已命名为“部门%1”。").arg(sales + 2),
            QStringLiteral("部门（编号 %1）没有名称，已命名为“部门%1”。").arg(sales + 3),
            QStringLiteral("部门“升级部”（编号 %1）与另一部门重名，已改名为“升级部(%1)”。").arg(sales + 1),
            QStringLiteral("已按运费和运输成本重新计算 %1 张发货单的毛利润。").arg(wrong)};
        // The notes list operator renames, then unnamed departments, then duplicate departments,
        // and last the count of recomputed profits, which must equal wrong.
        QCOMPARE(result.notes, expectedNotes);

        // What came in since works: a failed login is kept, names clash ignoring case.
        db.execute("insert into Sys_LoginFailures (OperatorID, FailTime) values (1, :t)", {{"t", db.serverNow()}});
        // 'ClErK' clashes with the existing 'clerk' now that the index ignores case.
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute("insert into Sys_Operators (OperatorName) values ('ClErK')"));
        // DeptName no longer accepts null.
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute("insert into Info_Dept (DeptName) values (null)"));
        // The key of the department deleted before the upgrade is not reused.
        QVERIFY(db.insertReturningId("insert into Info_Dept (DeptName) values ('新部门')", {}, "DeptId") > sales + 4);

        // The copy from before holds version 0 with its rows.
        QVERIFY(QFile::exists(result.backup));
        if (db.kind() == SqlDialect::Kind::SQLite) {
            QCOMPARE(QFileInfo(result.backup).absolutePath(), QFileInfo(db.settings().file).absolutePath());
            // The SQLite backup sits beside the database file and is not readable by group or
            // others.
            QCOMPARE(QFile::permissions(result.backup) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
            ConnectionSettings s = db.settings();
            s.file = result.backup;
            // The backup is opened read-only and must still be at version 0 with the original
            // rows.
            s.readOnly = true;
            Database copy;
            copy.open(s);
            QCOMPARE(SchemaUpgrade::version(copy), 0);
            QCOMPARE(everyRow(copy), rows);
        } else {
            QCOMPARE(QFileInfo(result.backup).absolutePath(), QFileInfo(m_dumps.path()).absoluteFilePath());
            QFile dump(result.backup);
            QVERIFY(dump.open(QIODevice::ReadOnly));
            // The PostgreSQL backup lands in the dump folder and begins with the "PGDMP" signature
            // of pg_dump's custom format.
            QCOMPARE(dump.read(5), QByteArray("PGDMP"));
        }

        // Once up to date, a start changes nothing.
        const SchemaUpgrade::Result again = SchemaUpgrade::bringUpToDate(db, hooks());
        QCOMPARE(int(again.outcome), int(SchemaUpgrade::Outcome::UpToDate));
        // When nothing needs doing, no backup is made.
        QVERIFY(again.backup.isEmpty());
    }

    // Older databases get the delivery methods a first waybill needs, never twice, and the
    // rights window's caption of the command that edits them.
    void firstDayRowsReachOlderDatabases()
    {
        auto test = versionZero(false);
        Database &db = test->db();
        // Removes one delivery method and restores the old caption, as an older database would
        // have them.
        db.execute("delete from Work_DrawType where DrawType = '自提'");
        db.execute("update Sys_Purview set DisplayLabel = '提货方式' where InnerName = 'Ywcl_thfs'");
        const SchemaUpgrade::Result result = SchemaUpgrade::bringUpToDate(db, hooks());
        QVERIFY(result.notes.contains(QStringLiteral("已增加送货方式：自提。")));
        QStringList methods;
        for (const SqlRecord &r : db.rows("select DrawType from Work_DrawType order by DrawTypeID"))
            methods << r.value(0).toString();
        // The missing method is added back once, so exactly the two remain in key order.
        QCOMPARE(methods, (QStringList{QStringLiteral("送货上门"), QStringLiteral("自提")}));
        QCOMPARE(db.scalar("select DisplayLabel from Sys_Purview where InnerName = 'Ywcl_thfs'").toString(),
                 QStringLiteral("送货方式"));
    }

    void aFailedStepLeavesTheVersionBefore()
    {
        auto test = versionZero(false);
        Database &db = test->db();
        const QStringList rows = everyRow(db);
        // The catalogue of each version the failures leave, as first seen.
        QMap<int, QStringList> catalogues{{0, catalogue(db)}};
        QSet<int> leftAt;
        // The count starts again at each version reached, so that every write of every step fails once.
        int reached = 0;
        // failAtWrite arms a failure at write number failing, and each run moves it one write
        // later. When a run leaves a higher version, failing is reset to 0 (then 1 after the
        // increment), so the next run hits the first write of the next step. For example, once
        // step 1 commits and step 2 fails, the version is 1 and step 2's writes are tried from the
        // first. The loop ends at the first run that completes.
        for (int failing = 1, runs = 0;; ++failing, ++runs) {
            QVERIFY2(runs < 1000, "the upgrade never went through");
            db.failAtWrite(failing);
            try {
                SchemaUpgrade::bringUpToDate(db, hooks());
                break;
            } catch (const DbError &e) {
                // The user learns where it stopped: at the copy, or at a step.
                QVERIFY2(e.message().startsWith(QStringLiteral("升级数据库前无法在其旁边建立备份")) ||
                             e.message().startsWith(QStringLiteral("数据库升级到第")),
                         qPrintable(e.message()));
            }
            // A failure must leave no transaction open.
            QVERIFY(!db.inTransaction());
            const int version = SchemaUpgrade::version(db);
            leftAt << version;
            if (version != reached) {
                reached = version;
                failing = 0;
            }
            if (!catalogues.contains(version))
                catalogues.insert(version, catalogue(db));
            // Every failure at a given version leaves exactly the catalogue first seen at that
            // version, so no half-applied step survives.
            QCOMPARE(catalogue(db), catalogues.value(version));
            QCOMPARE(everyRow(db), rows);
            if (version == 0)
                QCOMPARE(db.scalar("select count(*) from Sys_Operators where OperatorName = 'CLERK'").toInt(), 1);
        }
        // Disarms the injected failure.
        db.failAtWrite(0);
        // Each step failed and left the version before it.
        QSet<int> everyVersionBefore;
        for (int v = 0; v < SchemaUpgrade::CurrentVersion; ++v)
            everyVersionBefore << v;
        // Each version from 0 to CurrentVersion − 1 was left at least once, which shows that every
        // step was interrupted and rolled back.
        QCOMPARE(leftAt, everyVersionBefore);
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion);
        QCOMPARE(catalogue(db), m_freshCatalogue);
        QCOMPARE(wrongProfits(db), 0);
    }

    void aNewerDatabaseIsLeftAlone()
    {
        TestDatabase test;
        QString error;
        QVERIFY2(test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        Database &db = test.db();
        db.execute("update Sys_SchemaVersion set Version = :v", {{"v", SchemaUpgrade::CurrentVersion + 1}});
        const QStringList before = catalogue(db) + everyRow(db);
        const QStringList files = QDir(m_dumps.path()).entryList(QDir::Files);

        try {
            SchemaUpgrade::bringUpToDate(db, hooks());
            QFAIL("a newer database was taken");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("数据库版本比本程序新，请升级程序。"));
        }
        QCOMPARE(catalogue(db) + everyRow(db), before);
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion + 1);
        // Refusing a newer database writes no backup file.
        QCOMPARE(QDir(m_dumps.path()).entryList(QDir::Files), files);
    }

    void withoutPgDumpTheUserDecides_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("upgrade without a backup") << true;
        QTest::newRow("leave it") << false;
    }
    void withoutPgDumpTheUserDecides()
    {
        QFETCH(bool, goOn);
        if (TestDatabase::kindFromEnvironment() == SqlDialect::Kind::SQLite)
            QSKIP("SQLite is copied by the program itself");
        auto test = versionZero(false);
        Database &db = test->db();
        const QStringList zeroCatalogue = catalogue(db);
        SchemaUpgrade::Hooks h = hooks();
        // A path that cannot exist makes the backup impossible, so the hook is asked whether to go
        // on.
        h.pgDumpProgram = QStringLiteral("/nonexistent/pg_dump");
        QString reason;
        // The hook records the reason it is given and answers with goOn.
        h.upgradeWithoutBackup = [&reason, goOn](const QString &why) {
            reason = why;
            return goOn;
        };

        const SchemaUpgrade::Result result = SchemaUpgrade::bringUpToDate(db, h);

        QVERIFY2(reason.contains(QStringLiteral("找不到 /nonexistent/pg_dump")), qPrintable(reason));
        QVERIFY(result.backup.isEmpty());
        QCOMPARE(int(result.outcome), int(goOn ? SchemaUpgrade::Outcome::Upgraded : SchemaUpgrade::Outcome::Cancelled));
        QCOMPARE(SchemaUpgrade::version(db), goOn ? SchemaUpgrade::CurrentVersion : 0);
        // Declining leaves version 0 and its catalogue untouched, and going on gives the fresh
        // catalogue.
        QCOMPARE(catalogue(db), goOn ? m_freshCatalogue : zeroCatalogue);
    }

    // Two workstations start on an old database at once: whichever locks it first upgrades
    // (held at its first step until the other is seen waiting), the other waits and then
    // finds it done.
    void twoWorkstationsStartingAtOnceUpgradeOnce()
    {
        if (TestDatabase::kindFromEnvironment() == SqlDialect::Kind::SQLite)
            QSKIP("one workstation per SQLite file");
        auto test = versionZero(true);
        const QStringList rows = everyRow(test->db());
        QProcess workers[2];
        QString outputs[2];
        for (QProcess &w : workers) {
            QString error;
            QVERIFY2(RaceWorkers::start(w, QStringLiteral(UPGRADE_WORKER),
                                        RaceWorkers::connectionArguments(test->settings()) << m_dumps.path(), &error),
                     qPrintable(error));
        }
        for (QProcess &w : workers)
            w.write("go\n");
        const auto read = [&] {
            for (int i = 0; i < 2; ++i)
                outputs[i] += QString::fromUtf8(workers[i].readAllStandardOutput());
        };
        // Keeps reading both outputs, for up to 60 s, until one worker reports upgrading and the
        // other waiting.
        QTRY_VERIFY_WITH_TIMEOUT((read(), (outputs[0].contains("upgrading") && outputs[1].contains("waiting")) ||
                                              (outputs[1].contains("upgrading") && outputs[0].contains("waiting"))),
                                 60000);
        const int upgrader = outputs[0].contains("upgrading") ? 0 : 1;
        // The upgrader is held at its first step, so the version is still 0 here.
        QCOMPARE(SchemaUpgrade::version(test->db()), 0);
        // Writing "steps" lets the upgrader carry on through its steps.
        workers[upgrader].write("steps\n");
        QVERIFY(workers[upgrader].waitForBytesWritten());
        for (QProcess &w : workers) {
            QVERIFY(w.waitForFinished(60000));
            QCOMPARE(w.exitCode(), 0);
        }
        read();
        QCOMPARE(outputs[upgrader], QStringLiteral("upgrading\nupgraded from 0\n"));
        // The waiting worker sees the upgrade done and only reports up to date.
        QCOMPARE(outputs[1 - upgrader], QStringLiteral("waiting\nup to date\n"));
        Database &db = test->db();
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion);
        QCOMPARE(catalogue(db), m_freshCatalogue);
        QCOMPARE(everyRow(db), rows);
        QCOMPARE(discrepancies(db), QString());
    }
};

FREIGHT_TEST_MAIN(SchemaUpgradeTest)
#include "test_schema_upgrade.moc"
