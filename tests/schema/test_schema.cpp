/*
 * Tests creating the schema on an empty database. Every described table must exist, with a single
 * ADMIN operator whose password is stored hashed, every catalogue right enabled for operator 1,
 * and three series rows. Further tests check case-insensitive uniqueness of operator names, the
 * program's mark on the database, and identity keys read back after a post. QtTest runs the slots
 * in declaration order on the one shared database, so the first test must create the schema before
 * the others use it.
 */
#include "dataset.h"
#include "password_hash.h"
#include "schema.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

class SchemaTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
    }

    void newDatabaseHasTablesAndStandardRows()
    {
        Database &db = m_test.db();
        // The database starts empty, and isInitialised turns true only once create has run.
        QVERIFY(!Schema::isInitialised(db));
        Schema::create(db, {QStringLiteral("秘密 Pass")});
        QVERIFY(Schema::isInitialised(db));
        for (const TableDef &t : allTables())
            QVERIFY2(db.tableExists(t.name), qPrintable(t.name));

        DataSet ops(&db);
        ops.setSql("select * from Sys_Operators");
        ops.open();
        QCOMPARE(ops.recordCount(), 1);
        QCOMPARE(ops.value("OperatorID").toInt(), 1);
        // fieldByName finds the field whatever case it is asked in and reports the name as it is
        // stored.
        QCOMPARE(ops.fieldByName("operatorname")->name(), QStringLiteral("OperatorName"));
        QCOMPARE(ops.value("OperatorName").toString(), QStringLiteral("ADMIN"));
        const QString stored = ops.value("Password").toString();
        // The stored text must not contain the plain password, and verification is case-sensitive:
        // a lowercase "p" fails.
        QVERIFY(!stored.contains(QStringLiteral("秘密")));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("秘密 Pass")));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("秘密 pass")));
        // Blanks around a password are not part of it, here as at the login.
        QVERIFY(PasswordHash::verify(stored, QStringLiteral(" 秘密 Pass ")));
        // Blanks inside a password do count, so a doubled inner space fails.
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("秘密  Pass")));
        QCOMPARE(db.scalar("select Edition from sys_edition").toString(), QStringLiteral(FREIGHT_EDITION));
        const int catalogue = db.scalar("select count(*) from Sys_Purview").toInt();
        QVERIFY(catalogue > 40);
        // Each right in Sys_Purview must have an enabled grant for operator 1, so the two counts
        // are equal.
        QCOMPARE(db.scalar("select count(*) from Sys_OperatorPurview where OperatorId = 1 and IsEnable = 1").toInt(), catalogue);
        QCOMPARE(db.scalar("select count(*) from Sys_TableDefines").toInt(), 3);
    }

    void operatorNamesAreUniqueIgnoringCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same spelling") << "ADMIN" << true;
        QTest::newRow("lower case") << "admin" << true;
        QTest::newRow("mixed case") << "aDmIn" << true;
        QTest::newRow("another name") << "ADMIN2" << false;
    }
    void operatorNamesAreUniqueIgnoringCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        Database &db = m_test.db();
        const auto insert = [&] {
            db.execute("insert into Sys_Operators (OperatorName) values (:n)", {{"n", name}});
        };
        // A distinct name must insert without error. It is deleted again so later tests still see
        // ADMIN as the only operator.
        if (!taken) {
            insert();
            db.execute("delete from Sys_Operators where OperatorName = :n", {{"n", name}});
            return;
        }
        try {
            insert();
            QFAIL("a second operator of the same name was stored");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            // The constraint name is compared in lower case, so the check does not depend on the
            // case in which the database reports it.
            QCOMPARE(e.constraintName().toLower(), QStringLiteral("uq_operatorname"));
        }
    }

    void newDatabasesCarryTheProgramsMark()
    {
        Database &db = m_test.db();
        if (db.kind() == SqlDialect::Kind::SQLite)
            QCOMPARE(db.scalar("pragma application_id").toInt(), Schema::SqliteApplicationId);
        else
            QCOMPARE(db.scalar("select obj_description('sys_edition'::regclass, 'pg_class')").toString(),
                     QLatin1String(Schema::PostgresMark));
    }

    void identityKeysAreReadBack()
    {
        Database &db = m_test.db();
        DataSet logs(&db);
        logs.setSql("select * from Sys_Logs order by ID desc");
        logs.open();
        for (int i = 0; i < 2; ++i) {
            logs.append();
            logs.setValue("OperatorID", 1);
            logs.setValue("LoginTime", db.serverNow());
            QVERIFY(logs.post());
        }
        // After two posts, the current record carries ID 2. This is the key the database assigned,
        // read back into the data set.
        QCOMPARE(logs.value("ID").toInt(), 2);
    }
};

FREIGHT_TEST_MAIN(SchemaTest)
#include "test_schema.moc"
