/*
 * Tests whole business days against the books checker, both in-process and through the separate
 * freight-check program. Single-process tests open a fresh database with freshDatabase and drive a
 * BusinessDay step by step. They compare discrepancies, an empty string meaning balanced books,
 * and the exit status of runFreightCheck. Multi-process tests launch day workers through
 * startWorker and release them all with a "go" line. They then read each worker's tally line and
 * inspect the shared database afterwards. One day's books are built on the first row of
 * theCheckerFindsBrokenBooks and kept in m_brokenDay for the later rows.
 */
#include "books_check.h"
#include "business_day.h"
#include "day_workstation.h"
#include "race_workers.h"
#include "scripted_prompts.h"
#include "settlement.h"
#include "shipment_loading.h"
#include "test_database.h"
#include "workstation_session.h"

#include "test_main.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

// Whole days of business, driven by a seed, with the books checked after every step; the
// checker against books broken on purpose; several workstations at once; a workstation
// killed in the middle of its day. It takes about 10 s on SQLite and 30 s on PostgreSQL:
// every step of four whole days is followed by a check of all the books, and eight
// workstations run their days at once; shorter days would leave commands unreached.
class BusinessDayTest : public QObject
{
    Q_OBJECT
private:
    // Installed once for the whole run; its recorded texts are appended to a failing day's
    // message.
    ScriptedPrompts *m_prompts = nullptr;

    // The TestDatabase owns the connection; db points into it and is valid only while test lives.
    struct Opened
    {
        std::unique_ptr<TestDatabase> test;
        Database *db = nullptr;
    };

    static Opened freshDatabase()
    {
        // Any failure to open the database aborts the whole run through qFatal instead of failing
        // one test.
        Opened o{std::make_unique<TestDatabase>()};
        QString error;
        if (!o.test->openProgramDatabase(&error, QStringLiteral("pw")))
            qFatal("%s", qPrintable(error));
        o.db = &o.test->db();
        // Parties are prepared before any BusinessDay is built on this database.
        BusinessDay::prepareParties(*o.db);
        return o;
    }

    // The day whose books theCheckerFindsBrokenBooks breaks and mends, made once.
    Opened m_brokenDay;

    // One described line per discrepancy, joined by newlines, so an empty result means the books
    // balance.
    static QString discrepancies(Database &db)
    {
        QStringList lines;
        for (const BooksDiscrepancy &d : checkAllBooks(db))
            lines << describe(d);
        return lines.join(u'\n');
    }

    static QProcess *startWorker(QObject *parent, const ConnectionSettings &s, quint32 seed, int steps)
    {
        auto *p = new QProcess(parent);
        QString error;
        // A failed start is only logged; the process object is still returned, and the later
        // waitForFinished or exit-code check fails the test.
        if (!RaceWorkers::start(*p, QStringLiteral(DAY_WORKER), dayWorkstationArguments(s, seed, steps), &error))
            qWarning("worker %u: %s", seed, qPrintable(error));
        return p;
    }

    static QStringList freightCheckArguments(const ConnectionSettings &s)
    {
        if (s.kind == SqlDialect::Kind::SQLite)
            return {QStringLiteral("--sqlite"), s.file};
        // The URL carries user, host, port and database, but no password.
        return {QStringLiteral("--postgresql"),
                QStringLiteral("postgresql://%1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(s.database)};
    }

    // freight-check's exit status and what it printed.
    static std::pair<int, QString> runFreightCheck(const ConnectionSettings &s)
    {
        QProcess p;
        p.start(QStringLiteral(FREIGHT_CHECK), freightCheckArguments(s));
        // A run that exceeds 60 s yields -1, which never equals the 0 or 1 the tests expect.
        if (!p.waitForFinished(60000))
            return {-1, QStringLiteral("freight-check did not finish")};
        // Stdout and stderr are joined so an expected text is found whichever stream carries it.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

private slots:
    void initTestCase() { m_prompts = ScriptedPrompts::install(); }
    // Assigning an empty Opened destroys the kept database before the test case ends.
    void cleanupTestCase() { m_brokenDay = {}; }

    void aDayKeepsTheBooks_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u})
            QTest::addRow("seed %u", seed) << seed;
        // A random seed is added next to the fixed ones, and its value appears in the row name so
        // a failure can be replayed.
        const quint32 random = QRandomGenerator::global()->generate();
        QTest::addRow("random seed %u", random) << random;
    }

    void aDayKeepsTheBooks()
    {
        QFETCH(quint32, seed);
        Opened o = freshDatabase();
        BusinessDay day(*o.db, seed, QStringLiteral("会计甲"));
        // After each of 150 steps the books must balance and no transaction may be left open; a
        // failure names the seed, the step index and the command.
        for (int i = 0; i < 150; ++i) {
            const QString command = day.step();
            const QString found = discrepancies(*o.db);
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("seed %1, step %2 (%3):\n%4").arg(seed).arg(i).arg(command, found)));
            QVERIFY2(!o.db->inTransaction(), qPrintable(QStringLiteral("seed %1, step %2 (%3)").arg(seed).arg(i).arg(command)));
        }
        const BusinessDay::Tally &t = day.tally();
        qInfo("seed %u: %d commands, %d refused, %d lost races", seed, t.commands, t.refused, t.lostRaces);
        // Refused commands and lost races are allowed, but a failure is not; its message carries
        // the faults and every scripted prompt shown.
        QVERIFY2(day.tally().failures == 0,
                 qPrintable(QStringLiteral("seed %1: %2\n%3").arg(seed).arg(day.tally().faults.join(u'\n'), m_prompts->texts().join(u'\n'))));
        // The day reached the money commands, so the checks above had books to check.
        for (const char *booked : {"select count(*) from Work_ConsignBill where AffirmOK = 1",
                                   "select count(*) from Finace_ChargeDriver", "select count(*) from Finace_ChargeOwnItems"})
            QVERIFY2(o.db->scalar(QString::fromLatin1(booked)).toInt() > 0, booked);
    }

    void theCheckerFindsBrokenBooks_data()
    {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("mendIt");
        QTest::addColumn<QString>("reported");
        // Each row gives a statement that breaks one thing, its exact inverse, and a text the
        // report must contain.
        QTest::addRow("consignor balance") << "update Info_Customer set NowBalance = NowBalance + 1 where CustomerNo = 'K1'"
                                           << "update Info_Customer set NowBalance = NowBalance - 1 where CustomerNo = 'K1'"
                                           << QStringLiteral("托运人 K1");
        QTest::addRow("driver balance off by a cent")
            << "update Info_Driver set TotalChargeDriver = TotalChargeDriver + 0.01 where DriverNO = 'D2'"
            << "update Info_Driver set TotalChargeDriver = TotalChargeDriver - 0.01 where DriverNO = 'D2'"
            << QStringLiteral("司机 D2");
        QTest::addRow("carrier balance") << "update Info_Mid_Client set NowBalance = NowBalance - 5 where Mid_Namecode = 'W1'"
                                         << "update Info_Mid_Client set NowBalance = NowBalance + 5 where Mid_Namecode = 'W1'"
                                         << QStringLiteral("外包单位 W1");
        // The mend matches on IOType 'x', so it restores only the row the break changed, provided
        // the day wrote no 'x' of its own.
        QTest::addRow("transfer without its income")
            << QStringLiteral("update Finace_ChargeOwnItems set IOType = 'x' where ItemsID = (select min(ItemsID) from "
                              "Finace_ChargeOwnItems where IOType = '内部转帐' and IO = '收')")
            << QStringLiteral("update Finace_ChargeOwnItems set IOType = '内部转帐' where IOType = 'x'")
            << QStringLiteral("确认的转帐各有一笔转出和一笔转入");
        // The mend repeats the same min(DayIOID) selection, and that row still qualifies with
        // Finance > 0 after the +1, so the same row is lowered back.
        QTest::addRow("daily entry not booked")
            << QStringLiteral("update finace_dayIO set Finance = Finance + 1 where DayIOID = (select min(DayIOID) from "
                              "finace_dayIO where AffirmOK = 1 and Finance > 0)")
            << QStringLiteral("update finace_dayIO set Finance = Finance - 1 where DayIOID = (select min(DayIOID) from "
                              "finace_dayIO where AffirmOK = 1 and Finance > 0)")
            << QStringLiteral("日常收支");
        QTest::addRow("vehicle cost not booked")
            << QStringLiteral("update Veh_DayOut set Finance = Finance + 1 where DayOutID = (select min(DayOutID) from Veh_DayOut)")
            << QStringLiteral("update Veh_DayOut set Finance = Finance - 1 where DayOutID = (select min(DayOutID) from Veh_DayOut)")
            << QStringLiteral("车辆日常支出");
        // The duplicated row gets the highest ItemsID, which is what the mend deletes with
        // max(ItemsID).
        QTest::addRow("arrival booked twice")
            << QStringLiteral("insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, SubmitBillCode, IO, "
                              "IOType, Remark, AffirmOK) select OwnID, OwnName, FinanceDate, FinanceIn, SubmitBillCode, IO, "
                              "IOType, Remark, 1 from Finace_ChargeOwnItems where ItemsID = (select min(ItemsID) from "
                              "Finace_ChargeOwnItems where Remark like '%货到付款')")
            << QStringLiteral("delete from Finace_ChargeOwnItems where ItemsID = (select max(ItemsID) from Finace_ChargeOwnItems)")
            << QStringLiteral("货到付款的运费记入收支流水");
        // Adding 100000 makes the waybill point at a shipment that does not exist; the mend
        // subtracts from every id above 100000, assuming no genuine shipment id is that high.
        QTest::addRow("waybill on a shipment that is gone")
            << "update Work_SubmitBill set ConsignBillID = ConsignBillID + 100000 where SubmitBillID = (select min(SubmitBillID) "
               "from Work_SubmitBill where ConsignBillID > 0)"
            << "update Work_SubmitBill set ConsignBillID = ConsignBillID - 100000 where ConsignBillID > 100000"
            << QStringLiteral("托运单所在的发货单存在");
        // Session id 987654 marks the altered waybill, so the mend can find it and the expected
        // text can name that session.
        QTest::addRow("loading left by an ended workstation")
            << "update Work_SubmitBill set DeliveryOK = 0, ConsignBillID = -1, LoadSessionID = 987654 where SubmitBillID = "
               "(select min(SubmitBillID) from Work_SubmitBill where DeliveryOK = 1 and ConsignBillID is null)"
            << "update Work_SubmitBill set DeliveryOK = 1, ConsignBillID = null, LoadSessionID = null where LoadSessionID = 987654"
            << QStringLiteral("工作站会话 987654：已结束的工作站没有留下装车未保存的托运单 — 实有 1，应为 0");
        QTest::addRow("undated ledger row")
            << "insert into Finace_ChargeOwnItems (OwnID, OwnName, IO, IOType, FinanceIn, Remark) values (1, '总公司', '收', "
               "'其他收入', 0, 'undated')"
            << "delete from Finace_ChargeOwnItems where Remark = 'undated'"
            << QStringLiteral("收支流水 ID");
        QTest::addRow("shipment weight stale")
            << "update Work_ConsignBill set TotalWeight = TotalWeight + 1 where ConsignBillID = (select min(ConsignBillID) "
               "from Work_ConsignBill)"
            << "update Work_ConsignBill set TotalWeight = TotalWeight - 1 where ConsignBillID = (select min(ConsignBillID) "
               "from Work_ConsignBill)"
            << QStringLiteral("总重量等于所装托运单的重量之和");
        // The subquery is evaluated anew in each statement; it does not filter on TotalCharge, so
        // the break and the mend pick the same waybill.
        const QString loadedWaybill = QStringLiteral("(select min(SubmitBillID) from Work_SubmitBill where ConsignBillID > 0 "
                                                     "and coalesce(AffirmOK, 0) = 0)");
        QTest::addRow("waybill's freight changed after loading")
            << "update Work_SubmitBill set TotalCharge = TotalCharge + 1 where SubmitBillID = " + loadedWaybill
            << "update Work_SubmitBill set TotalCharge = TotalCharge - 1 where SubmitBillID = " + loadedWaybill
            << QStringLiteral("合计运费等于所装托运单的运费");
    }

    // One day's books, broken one way at a time and mended again: the function and the
    // program both report what is broken, and nothing once it is mended.
    void theCheckerFindsBrokenBooks()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, mendIt);
        QFETCH(QString, reported);
        Opened &o = m_brokenDay;
        // Only the first row builds the day, with seed 7 and 400 steps; later rows reuse its
        // books.
        if (!o.db) {
            o = freshDatabase();
            BusinessDay day(*o.db, 7, QStringLiteral("会计甲"));
            for (int i = 0; i < 400; ++i)
                day.step();
            QVERIFY2(day.tally().failures == 0, qPrintable(day.tally().faults.join(u'\n')));
        }
        const ConnectionSettings &s = o.test->settings();
        // Both checks must start clean, which also proves the previous row's mend restored the
        // books.
        QCOMPARE(discrepancies(*o.db), QString());
        QCOMPARE(runFreightCheck(s).first, 0);
        // Expects execute to report exactly one row changed; zero means the day produced nothing
        // of the kind to break.
        QVERIFY2(o.db->execute(breakIt) == 1, "the day left nothing of this kind to break");
        const QString found = discrepancies(*o.db);
        const auto [status, printed] = runFreightCheck(s);
        // The books are mended before any assertion, so a failing row does not leave broken books
        // for the rows after it.
        o.db->execute(mendIt);
        QVERIFY2(found.contains(reported), qPrintable(found));
        QCOMPARE(status, 1);
        QVERIFY2(printed.contains(reported), qPrintable(printed));
        QCOMPARE(discrepancies(*o.db), QString());
    }

    // Exit status 2 marks a checker that could not run at all, as opposed to 1 for found
    // discrepancies.
    void freightCheckRefusesWhatItCannotCheck()
    {
        QProcess p;
        p.start(QStringLiteral(FREIGHT_CHECK), {QStringLiteral("--sqlite"), QStringLiteral("/nonexistent/freight.db")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        // The message naming the file that could not be opened is written to stderr.
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("/nonexistent/freight.db")));
        p.start(QStringLiteral(FREIGHT_CHECK), {QStringLiteral("--bogus")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
    }

    // Workstations run their days at once (on SQLite they wait for each other's locks):
    // no fault, every bill code once, and books that balance.
    void severalWorkstationsAtOnce()
    {
        Opened o = freshDatabase();
        const ConnectionSettings &s = o.test->settings();
        // Eight workstations run on PostgreSQL but only two otherwise, since SQLite workstations
        // wait on each other's locks.
        const int workstations = s.kind == SqlDialect::Kind::PostgreSQL ? 8 : 2;
        // The seeds are consecutive from a random base, and the base is printed in every failure
        // so the run can be repeated.
        const quint32 base = QRandomGenerator::global()->bounded(1000000u);
        QList<QProcess *> workers;
        for (int i = 0; i < workstations; ++i)
            workers << startWorker(this, s, base + quint32(i), 60);
        // Every worker is started and connected first, then each is sent its line, so their days
        // begin together.
        for (QProcess *p : workers)
            p->write("go\n");
        for (QProcess *p : workers) {
            QVERIFY2(p->waitForFinished(180000) && p->exitCode() == 0,
                     qPrintable(QStringLiteral("seeds from %1: ").arg(base) + p->readAllStandardError()));
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QVERIFY(!lines.isEmpty());
            // The first line is the tally; field 4 is the failures count in the order commands,
            // refused, lostRaces, retries, failures, seconds.
            const QStringList figures = lines.first().split(u' ');
            QCOMPARE(figures.size(), 6);
            QVERIFY2(figures[4] == u"0", qPrintable(QStringLiteral("seeds from %1: ").arg(base) + lines.join(u'\n')));
        }
        // Bill codes handed out by concurrent workstations must not repeat.
        QCOMPARE(o.db->scalar("select count(distinct BillCode) from Work_SubmitBill").toInt(),
                 o.db->scalar("select count(*) from Work_SubmitBill").toInt());
        QCOMPARE(o.db->scalar("select count(distinct BillCode) from Work_ConsignBill").toInt(),
                 o.db->scalar("select count(*) from Work_ConsignBill").toInt());
        // count(ReturnBillCode) ignores nulls, so only return codes that were actually issued must
        // be distinct.
        QCOMPARE(o.db->scalar("select count(distinct ReturnBillCode) from Work_SubmitBill").toInt(),
                 o.db->scalar("select count(ReturnBillCode) from Work_SubmitBill").toInt());
        QVERIFY2(discrepancies(*o.db).isEmpty(), qPrintable(QStringLiteral("seeds from %1:\n").arg(base) + discrepancies(*o.db)));
        QCOMPARE(runFreightCheck(s).first, 0);
    }

    void aDroppedConnectionBooksNothingAndComesBack_data()
    {
        QTest::addColumn<int>("write");
        for (int write : {1, 2, 3})
            QTest::addRow("dropped at write %d", write) << write;
    }

    // The server drops the connection in the middle of a payment, at each of its writes in
    // turn: the clerk is told the connection broke, nothing is booked, and the next command
    // works on a connection made again, the workstation still known as running.
    void aDroppedConnectionBooksNothingAndComesBack()
    {
        if (TestDatabase::kindFromEnvironment() != SqlDialect::Kind::PostgreSQL)
            QSKIP("an embedded SQLite database has no server connection to drop");
        QFETCH(int, write);
        Opened o = freshDatabase();
        // The session id is taken before the drop so that, after reconnecting, it can be shown
        // still alive.
        const int session = WorkstationSession::of(*o.db).id();
        // A second connection is used to kill the first connection's server process and to read
        // the books independently of it.
        Database other;
        other.open(o.test->settings());
        const QVariant backend = o.db->scalar("select pg_backend_pid()");
        Settlement::Payment payment;
        payment.party = Settlement::Party::Consignor;
        payment.partyId = o.db->scalar("select CustomerID from Info_Customer where CustomerNo = 'K1'").toLongLong();
        payment.date = QDate::currentDate();
        payment.amount = 12.5;
        payment.operatorName = QStringLiteral("会计甲");
        // At the chosen write, the callback terminates the workstation's backend and polls up to
        // 100 times at 20 ms (about 2 s) until pg_stat_activity no longer lists it.
        o.db->interruptAtWrite(write, [&] {
            other.scalar("select pg_terminate_backend(cast(:p as integer))", {{"p", backend}});
            for (int i = 0; i < 100 && other.scalar("select count(*) from pg_stat_activity where pid = :p", {{"p", backend}}).toInt() > 0; ++i)
                QThread::msleep(20);
        });
        try {
            Settlement::pay(*o.db, payment);
            QFAIL("the payment was reported booked on a dropped connection");
        } catch (const DbError &e) {
            // The error must reach the clerk as the connection-broken message rather than as a
            // generic database error.
            QCOMPARE(userMessage(e, o.db), QStringLiteral("与数据库的连接中断，请检查网络或数据库服务器。"));
        }
        QVERIFY(!o.db->inTransaction());
        const auto booked = [&] {
            return QStringList{other.scalar("select count(*) from Finace_ChargeCustomer").toString(),
                               other.scalar("select count(*) from Finace_ChargeOwnItems").toString(),
                               other.scalar("select sum(NowBalance) from Info_Customer").toString()};
        };
        // Nothing may be stored: no ledger rows, and the consignors' balances still sum to 0 as in
        // a fresh database.
        QCOMPARE(booked(), (QStringList{"0", "0", "0"}));

        // The same payment on the same Database object must now go through on a new connection.
        Settlement::pay(*o.db, payment);
        // One row in each ledger, and the 12.5 payment lowers the consignor balance total from 0
        // to -12.5.
        QCOMPARE(booked(), (QStringList{"1", "1", "-12.5"}));
        // A different backend pid proves the connection was made again rather than left in place.
        QVERIFY(o.db->scalar("select pg_backend_pid()") != backend);
        QVERIFY(WorkstationSession::isAlive(other, session));
        QCOMPARE(discrepancies(*o.db), QString());
    }

    // Killed at a random moment: whatever it was doing is either all stored or not at all;
    // what it had loaded without saving is released when the program next starts.
    void aKilledWorkstationLeavesBooksThatBalance()
    {
        Opened o = freshDatabase();
        const ConnectionSettings &s = o.test->settings();
        const quint32 seed = QRandomGenerator::global()->bounded(1000000u);
        // 100000 steps keep the worker busy until it is killed 0.5 to 3 s after it is sent its
        // line.
        QProcess *worker = startWorker(this, s, seed, 100000);
        worker->write("go\n");
        QTest::qWait(500 + int(QRandomGenerator::global()->bounded(2500)));
        worker->kill();
        QVERIFY(worker->waitForFinished(30000));
        QCOMPARE(worker->exitStatus(), QProcess::CrashExit);
        QVERIFY2(o.db->scalar("select count(*) from Work_SubmitBill").toInt() > 0, "killed before it did anything");
        // Before the release, the only discrepancies allowed are those of a workstation session,
        // such as loadings left unsaved.
        for (const BooksDiscrepancy &d : checkAllBooks(*o.db))
            QVERIFY2(d.party.startsWith(QStringLiteral("工作站会话")), qPrintable(QStringLiteral("seed %1: ").arg(seed) + describe(d)));
        // Releasing what the dead session had loaded must leave books that both checks find
        // balanced.
        ShipmentLoading::releaseAbandoned(*o.db);
        QVERIFY2(discrepancies(*o.db).isEmpty(), qPrintable(QStringLiteral("seed %1:\n").arg(seed) + discrepancies(*o.db)));
        QCOMPARE(runFreightCheck(s).first, 0);
    }
};

FREIGHT_TEST_MAIN(BusinessDayTest)
#include "test_business_day.moc"
