/*
 * Tests the Database class against a live test database: the server clock and server-side date
 * arithmetic, bound parameters, error kinds and messages, refusal of texts containing NUL, lock
 * waits that end as busy, PostgreSQL session names, the wait cursor during a lock wait, and table
 * metadata. initTestCase opens the shared TestDatabase once, and every later slot uses that
 * connection through db. QtTest runs private slots in declaration order, and
 * waitingForALockShowsTheWaitCursor relies on this because it reuses table L, created earlier by
 * aLockHeldElsewhereEndsTheWaitAsBusy. The tables P, N, L and K are left in place after their
 * tests.
 */
#include "database.h"
#include "test_database.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include "test_main.h"

#include <QtTest>
#include <optional>
#include <atomic>

namespace {
// Another workstation that holds the row of L while a statement of this one waits for it.
class LockHolder : public QThread
{
public:
    // The settings are stored by value so that run() can open its own connection in the new
    // thread.
    explicit LockHolder(const ConnectionSettings &settings) : m_settings(settings) {}
    // Both flags are atomic because the holder thread writes them while the test thread reads
    // them. locked turns true once the update holds the row lock.
    std::atomic<bool> locked = false;
    std::atomic<bool> sawWaitCursor = false;

protected:
    void run() override
    {
        // This is a separate Database opened in this thread, so its session competes with the
        // test's connection for the row.
        Database other;
        other.open(m_settings);
        // The update's row lock lasts until this transaction commits.
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        other.execute("update L set n = n + 100 where id = 1");
        locked = true;
        // Hold the lock until the waiting side shows it is waiting, or give up after a while.
        QElapsedTimer waited;
        waited.start();
        // The cursor is polled every 10 ms for at most 5000 ms. If the wait cursor never shows,
        // the holder still commits, so the test fails on sawWaitCursor instead of hanging.
        while (!sawWaitCursor && waited.elapsed() < 5000) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            sawWaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
            msleep(10);
        }
        // Committing releases the lock. The blocked update then adds 1 to the 100 stored here,
        // which gives the 101 checked by the test.
        otherTransaction->commit();
    }

private:
    ConnectionSettings m_settings;
};
} // namespace

class DatabaseTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    // Points into m_test and is valid only after initTestCase has run.
    Database *db = nullptr;

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase stops the whole test case, and the reason reported is the
        // error text from open.
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
    }

    void serverClock()
    {
        const QDateTime now = db->serverNow();
        QVERIFY(now.isValid());
        // Allows up to two minutes of drift between the server clock and the local clock.
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);
    }

    void dateAdd_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("number");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDateTime>("expected");
        // The rows cover clamping to the end of the month: 2024-01-31 plus one month gives
        // 2024-02-29, and 2024-02-29 plus one year gives 2025-02-28. They also cover the
        // abbreviations mm, yy and q. Each result is a QDateTime at midnight.
        QTest::newRow("year") << "year" << 1 << QDate(2026, 3, 15) << QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        QTest::newRow("mm back") << "mm" << -2 << QDate(2026, 1, 10) << QDateTime(QDate(2025, 11, 10), QTime(0, 0));
        QTest::newRow("day") << "day" << 30 << QDate(2026, 12, 13) << QDateTime(QDate(2027, 1, 12), QTime(0, 0));
        QTest::newRow("quarter") << "quarter" << 1 << QDate(2026, 2, 1) << QDateTime(QDate(2026, 5, 1), QTime(0, 0));
        QTest::newRow("year from 29 February") << "year" << 1 << QDate(2024, 2, 29) << QDateTime(QDate(2025, 2, 28), QTime(0, 0));
        QTest::newRow("years to 29 February") << "yy" << 4 << QDate(2020, 2, 29) << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("month into a shorter one") << "month" << 1 << QDate(2024, 1, 31) << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("months back into a shorter one") << "mm" << -3 << QDate(2025, 5, 31) << QDateTime(QDate(2025, 2, 28), QTime(0, 0));
        QTest::newRow("quarter into February") << "q" << 1 << QDate(2025, 11, 30) << QDateTime(QDate(2026, 2, 28), QTime(0, 0));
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
        // A part outside the accepted names must raise DbError rather than reach the SQL text.
        QVERIFY_THROWS_EXCEPTION(DbError, db->serverDateAdd("fortnight'); drop table x; --", 1, QDate(2026, 1, 1)));
    }

    void parametersAreBoundNotJoined()
    {
        db->execute("create table P (Name varchar(100), Amount " + db->dialect().floatType() + ")");
        const QString nasty = QStringLiteral("a' || (select 1) || '; drop table P; --");
        // The key "NAME" is given in a different case from the placeholder :name, so binding must
        // match names without regard to case. The value 0.1 + 0.2 checks that a double survives
        // the round trip unchanged.
        db->execute("insert into P (Name, Amount) values (:name, :amount)", {{"NAME", nasty}, {"amount", 0.1 + 0.2}});
        const auto rows = db->rows("select Name, Amount from P where Name = :n", {{"n", nasty}});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("Name").toString(), nasty);
        QCOMPARE(rows.first().value("Amount").toDouble(), 0.1 + 0.2);
        // A placeholder with no value supplied must fail rather than bind null.
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute("insert into P (Name) values (:missing)"));
    }

    // An expression column has no declared type; a whole first value must not make the
    // fractions of the later rows whole.
    void expressionColumnsKeepFractionsAfterAWholeFirstValue()
    {
        db->execute("create table E (K integer, Amount " + db->dialect().floatType() + ")");
        db->execute("insert into E (K, Amount) values (1, null), (2, -6.42), (3, 0.125)");
        const auto rows = db->rows("select K, coalesce(Amount, 0) as A from E order by K");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value("A").toDouble(), 0.0);
        // With the first row null, coalesce yields a whole 0; -6.42 must still come back as -6.42,
        // not -6.
        QCOMPARE(rows[1].value("A").toDouble(), -6.42);
        QCOMPARE(rows[2].value("A").toDouble(), 0.125);
        db->execute("drop table E");
    }

    void errorsCarryTheServerMessage()
    {
        try {
            db->execute("select * from NoSuchTable");
            QFAIL("no error");
        } catch (const DbError &e) {
            // The comparison ignores case because the server may fold the unquoted table name.
            QVERIFY2(e.message().contains("nosuchtable", Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    void textsWithANulCharacterAreRefused()
    {
        db->execute("create table N (Name varchar(100))");
        const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        try {
            db->execute("insert into N (Name) values (:name)", {{"name", withNul}});
            QFAIL("a text with NUL was stored");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            QVERIFY2(e.message().contains("NUL"), qPrintable(e.message()));
        }
        // A count of zero shows that the refused insert stored nothing at all, not even a
        // truncated "before".
        QCOMPARE(db->scalar("select count(*) from N").toInt(), 0);
        db->execute("insert into N (Name) values (:name)", {{"name", QStringLiteral("before after")}});
        QCOMPARE(db->scalar("select Name from N").toString(), QStringLiteral("before after"));
    }

    // A statement that cannot get another connection's lock within the connection's limit
    // fails as busy instead of waiting for ever.
    void aLockHeldElsewhereEndsTheWaitAsBusy()
    {
        db->execute("create table L (id integer primary key, n integer)");
        db->execute("insert into L (id, n) values (1, 0)");
        ConnectionSettings settings = m_test.settings();
        // Only this connection gets the 300 ms limit; db and other keep the default settings.
        settings.lockWaitMs = 300;
        Database waiting;
        waiting.open(settings);
        Database other;
        other.open(m_test.settings());
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        other.execute("update L set n = n + 100 where id = 1");
        QElapsedTimer timer;
        timer.start();
        try {
            waiting.execute("update L set n = n + 1 where id = 1");
            QFAIL("the update did not wait for the lock");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Busy);
        }
        // The lower bound of 250 leaves some slack under the 300 ms limit, and the upper bound
        // shows the wait did not run on unbounded.
        QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // A failed wait must not leave the override cursor set.
        QVERIFY(!QGuiApplication::overrideCursor());
        otherTransaction->commit();
        waiting.execute("update L set n = n + 1 where id = 1");
        // 100 comes from the committed update and 1 from the retry, so the failed update added
        // nothing.
        QCOMPARE(db->scalar("select n from L where id = 1").toInt(), 101);
    }

    // The server's administrator sees which program, workstation and operator a session is:
    // the name is bound, never joined into SQL, cut between characters to the server's 63
    // bytes, and kept when the connection is made again.
    void sessionsCarryTheirApplicationName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("workstation") << "freight/ws1" << "freight/ws1";
        QTest::newRow("quotes") << "freight/ws1/O'Brien'); drop table L; --" << "freight/ws1/O'Brien'); drop table L; --";
        // 12 ASCII bytes plus 51 characters of x fill exactly 63 bytes.
        QTest::newRow("long") << "freight/ws1/" + QString(70, u'x') << "freight/ws1/" + QString(51, u'x');
        // 13 bytes, then 16 characters of 3 bytes: a 17th would end past the 63rd byte.
        QTest::newRow("Chinese") << "freight/ws12/" + QString(30, QChar(0x5f20)) << "freight/ws12/" + QString(16, QChar(0x5f20));
    }
    void sessionsCarryTheirApplicationName()
    {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        if (db->kind() != SqlDialect::Kind::PostgreSQL)
            QSKIP("a PostgreSQL setting");
        // The server shows only ASCII: each other byte as "?", from version 16 as "\xNN".
        const bool escapes = db->scalar("select current_setting('server_version_num')").toInt() >= 160000;
        QString shown;
        // Builds the expected display form byte by byte from the UTF-8 encoding. Each byte at or
        // above 0x80 becomes a backslash, x and two lowercase hex digits, or a single "?" on
        // servers older than version 16.
        for (char byte : sent.toUtf8())
            shown += uchar(byte) < 0x80 ? QString(QChar::fromLatin1(byte))
                                        : escapes ? QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QChar(u'0')) : QStringLiteral("?");

        ConnectionSettings settings = m_test.settings();
        settings.applicationName = QStringLiteral("freight/before");
        Database session;
        session.open(settings);
        // The backend pid identifies this session in pg_stat_activity, which is queried through
        // db, a different connection.
        const QString backend = session.scalar("select pg_backend_pid()").toString();
        const auto listed = [&] {
            return db->scalar("select application_name from pg_stat_activity where pid = cast(:p as integer)", {{"p", backend}})
                .toString();
        };
        // The name from the settings must already be visible when the connection is made.
        QCOMPARE(listed(), QStringLiteral("freight/before"));
        session.setApplicationName(name);
        QCOMPARE(session.scalar("select current_setting('application_name')").toString(), shown);
        QCOMPARE(listed(), shown);

        // Ending the backend from the server side simulates a lost connection. QTRY_COMPARE then
        // retries until the server no longer lists that pid.
        db->scalar("select pg_terminate_backend(cast(:p as integer))", {{"p", backend}});
        QTRY_COMPARE(db->scalar("select count(*) from pg_stat_activity where pid = cast(:p as integer)", {{"p", backend}}).toInt(), 0);
        // The statement that finds the connection gone fails; the next one makes it again.
        QVERIFY_THROWS_EXCEPTION(DbError, session.scalar("select 1"));
        // The reconnected session must carry the name set by setApplicationName, not the
        // "freight/before" from its settings.
        QCOMPARE(session.scalar("select current_setting('application_name')").toString(), shown);
    }

    void waitingForALockShowsTheWaitCursor()
    {
        if (m_test.settings().kind != SqlDialect::Kind::SQLite)
            QSKIP("PostgreSQL waits inside the client library, which gives no hook for the cursor");
        // Resets the 101 left behind by the busy test, so the expected end value is again 100 + 1.
        db->execute("update L set n = 0 where id = 1");
        LockHolder holder(m_test.settings());
        holder.start();
        // The test waits until the holder has the lock; otherwise the update below could run
        // before any contention exists.
        QTRY_VERIFY(holder.locked);
        // This statement blocks until the holder commits. Meanwhile the holder thread watches for
        // the wait cursor that this thread sets.
        db->execute("update L set n = n + 1 where id = 1");
        QVERIFY(holder.wait(10000));
        QVERIFY(holder.sawWaitCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(db->scalar("select n from L where id = 1").toInt(), 101);
    }

    void tableInfoFindsKeyAndIdentity()
    {
        db->execute(QStringLiteral("create table K (KID %1, Name varchar(10))").arg(db->dialect().identityKeyType()));
        // The spellings registered here are the forms in which tableInfo reports the columns, even
        // when the lookup uses the lowercase "k".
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
