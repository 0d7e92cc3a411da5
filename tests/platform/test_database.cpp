#include "database.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

class DatabaseTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
    }

    void serverClock()
    {
        const QDateTime now = db->serverNow();
        QVERIFY(now.isValid());
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);
    }

    void dateAdd_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("number");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("year") << "year" << 1 << QDate(2026, 3, 15) << QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        QTest::newRow("mm back") << "mm" << -2 << QDate(2026, 1, 10) << QDateTime(QDate(2025, 11, 10), QTime(0, 0));
        QTest::newRow("day") << "day" << 30 << QDate(2026, 12, 13) << QDateTime(QDate(2027, 1, 12), QTime(0, 0));
        QTest::newRow("quarter") << "quarter" << 1 << QDate(2026, 2, 1) << QDateTime(QDate(2026, 5, 1), QTime(0, 0));
    }
    void dateAdd()
    {
        QFETCH(QString, part);
        QFETCH(int, number);
        QFETCH(QDate, from);
        QFETCH(QDateTime, expected);
        QCOMPARE(db->serverDateAdd(part, number, from), expected);
    }

    void unknownDatePartIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, db->serverDateAdd("fortnight'); drop table x; --", 1, QDate(2026, 1, 1)));
    }

    void parametersAreBoundNotJoined()
    {
        db->execute("create table P (Name varchar(100), Amount " + db->dialect().floatType() + ")");
        const QString nasty = QStringLiteral("a' || (select 1) || '; drop table P; --");
        db->execute("insert into P (Name, Amount) values (:name, :amount)", {{"NAME", nasty}, {"amount", 0.1 + 0.2}});
        const auto rows = db->rows("select Name, Amount from P where Name = :n", {{"n", nasty}});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("Name").toString(), nasty);
        QCOMPARE(rows.first().value("Amount").toDouble(), 0.1 + 0.2);
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute("insert into P (Name) values (:missing)"));
    }

    void errorsCarryTheServerMessage()
    {
        try {
            db->execute("select * from NoSuchTable");
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains("nosuchtable", Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    void tableInfoFindsKeyAndIdentity()
    {
        db->execute(QStringLiteral("create table K (KID %1, Name varchar(10))").arg(db->dialect().identityKeyType()));
        db->addNameSpellings({"KID", "Name"});
        const TableInfo t = db->tableInfo("k");
        QCOMPARE(t.columns, (QStringList{"KID", "Name"}));
        QCOMPARE(t.keyColumns, QStringList{"KID"});
        QCOMPARE(t.identityColumn, QStringLiteral("KID"));
        QVERIFY(!db->tableExists("Nope"));
    }
};

FREIGHT_TEST_MAIN(DatabaseTest)
#include "test_database.moc"
