/*
 * Checks the database helpers shared by the program's windows against a private test database.
 * That database is made the shared one, and its one-row Counter table is seeded with 0. RunSql
 * both opens selects and executes statements, and the table's value shows each statement ran once.
 * ServerDateAdd is checked to return the shifted date at midnight.
 */
#include "communion.h"
#include "dataset.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

class ServerHelpersTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;

    // Counter holds a single row, so the scalar is that row's N.
    int counter() { return m_test.db().scalar("select N from Counter").toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        Database::setShared(&m_test.db());
        m_test.db().execute("create table Counter (N integer)");
        m_test.db().execute("insert into Counter (N) values (0)");
    }

    void runSqlOpensQueriesAndExecutesStatementsOnce()
    {
        DataSet query;
        RunSql(query, "select N from Counter");
        QVERIFY(query.isActive());
        QCOMPARE(query.value("N").toInt(), 0);

        RunSql(query, "update Counter set N = N + 1");
        QCOMPARE(counter(), 1);
        // The :n placeholder is bound by name from the pair list.
        RunSql(query, "update Counter set N = :n", {{"n", 5}});
        QCOMPARE(counter(), 5);
        QVERIFY_THROWS_EXCEPTION(DbError, RunSql(query, "update Missing set N = 1"));
    }

    void serverDateAddSendsTheDayWithoutItsTime()
    {
        const QDateTime afternoon(QDate(2024, 3, 15), QTime(13, 45, 10));
        // 2024-03-15 13:45:10 plus one year gives 2025-03-15 at 00:00; the afternoon time is
        // dropped, not carried.
        QCOMPARE(ServerDateAdd("year", 1, afternoon), QDateTime(QDate(2025, 3, 15), QTime(0, 0)));
        // Fifteen days back from 15 March lands on 29 February because 2024 is a leap year.
        QCOMPARE(ServerDateAdd("day", -15, afternoon), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    }
};

FREIGHT_TEST_MAIN(ServerHelpersTest)
#include "test_server_helpers.moc"
