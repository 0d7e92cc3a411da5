/*
 * Tests BillNumbering against the program database that TestDatabase opens. Codes are drawn from
 * the series rows of Sys_TableDefines (Prefix, NoLength, NextNo). Draws made at the same time by
 * separate processes must never repeat a code. A draw stuck behind another connection's open draw
 * must give up with a Busy error. A save that collides on the named unique index must retry with a
 * freshly drawn code. Each test first rewrites the series row it uses, so no test depends on
 * another's NextNo, while all of them share the Bills table created in initTestCase.
 */
#include "bill_numbering.h"
#include "dataset.h"
#include "schema.h"
#include "test_database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include "test_main.h"

#include <QtTest>
#include <optional>

class BillNumberingTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        db = &m_test.db();
        // Bills has two unique indexes, so a collision on the named code constraint can be told
        // apart from a collision on any other.
        db->execute("create table Bills (BillID integer primary key, BillCode varchar(64) not null, Other varchar(10))");
        db->execute("create unique index UQ_BillsCode on Bills (BillCode)");
        db->execute("create unique index UQ_Other on Bills (Other)");
    }

    void codesFollowPrefixAndLength()
    {
        db->execute("update Sys_TableDefines set Prefix = 'WB', NoLength = 5, NextNo = 7 where TableName = 'Work_SubmitBill'");
        // The number is zero-padded to NoLength after the prefix: NextNo 7 with length 5 gives
        // "WB00007", and the draw advances NextNo, so the next one is "WB00008".
        QCOMPARE(BillNumbering::getNewBillNo(*db, "Work_SubmitBill", "BillCode"), QStringLiteral("WB00007"));
        QCOMPARE(BillNumbering::getNewBillNo(*db, "Work_SubmitBill", "BillCode"), QStringLiteral("WB00008"));
        // A series with no Sys_TableDefines row throws DbError instead of yielding a code.
        QVERIFY_THROWS_EXCEPTION(DbError, BillNumbering::getNewBillNo(*db, "NoSuchSeries", "BillCode"));
    }

    void severalWorkstationsNeverShareACode()
    {
        db->execute("update Sys_TableDefines set Prefix = 'FH', NoLength = 6, NextNo = 1 where TableName = 'Work_ConsignBill'");
        const ConnectionSettings &s = m_test.settings();
        const QString kind = s.kind == SqlDialect::Kind::PostgreSQL ? "postgresql" : "sqlite";
        QList<QProcess *> workers;
        for (int i = 0; i < 4; ++i) {
            // Four worker processes start together. Each opens its own connection from this test's
            // settings and draws 50 codes from Work_ConsignBill, printing one per line.
            auto *p = new QProcess(this);
            p->start(NUMBERING_WORKER, {kind, s.file, s.host, QString::number(s.port), s.database, s.user, "50",
                                        "Work_ConsignBill"});
            workers << p;
        }
        QStringList codes;
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(120000));
            // A failing worker's standard error text becomes the failure message.
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            codes << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        }
        QCOMPARE(codes.size(), 200);
        // Turning the list into a set drops duplicates, so a size still at 200 proves that no code
        // was handed out twice.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 200);
        const QRegularExpression shape("^FH\\d{6}$");
        for (const QString &c : codes)
            QVERIFY2(shape.match(c).hasMatch(), qPrintable(c));
        // Starting at NextNo 1, 4 × 50 draws use numbers 1 to 200 and leave 201; a lost update
        // between workers would leave it lower.
        QCOMPARE(db->scalar("select NextNo from Sys_TableDefines where TableName = 'Work_ConsignBill'").toInt(), 201);
    }

    // Another workstation's draw stays open (its transaction has not ended): this one
    // gives up after its connection's wait and says so, and draws normally afterwards.
    void aDrawBehindAnOpenOneGivesUpAndSaysSo()
    {
        db->execute("update Sys_TableDefines set Prefix = 'W', NoLength = 3, NextNo = 1 where TableName = 'Work_SubmitBill'");
        Database other;
        other.open(m_test.settings());
        // Using std::optional keeps the other connection's transaction open across the following
        // steps until commit is called explicitly. Its draw of W001 therefore stays uncommitted
        // while the second connection tries.
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        QCOMPARE(BillNumbering::getNewBillNo(other, "Work_SubmitBill", "BillCode"), QStringLiteral("W001"));
        ConnectionSettings impatient = m_test.settings();
        // The wait is cut to 300 ms, so a draw that honours it ends well inside the 5000 ms bound
        // checked below.
        impatient.lockWaitMs = 300;
        Database waiting;
        waiting.open(impatient);
        QElapsedTimer timer;
        timer.start();
        try {
            BillNumbering::getNewBillNo(waiting, "Work_SubmitBill", "BillCode");
            QFAIL("the draw did not wait for the open one");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Busy);
            QCOMPARE(e.message(), QStringLiteral("另一个工作站正在取号，等待超时，没有取到新编号，请稍后再试。"));
        }
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // After giving up, the waiting connection must hold no open transaction.
        QVERIFY(!waiting.inTransaction());
        otherTransaction->commit();
        // Once W001 is committed, NextNo is 2. The waiting connection then draws W002, which shows
        // that its failed attempt used no number.
        QCOMPARE(BillNumbering::getNewBillNo(waiting, "Work_SubmitBill", "BillCode"), QStringLiteral("W002"));
    }

    void collisionOnTheNamedConstraintRetriesWithANewCode()
    {
        db->execute("update Sys_TableDefines set Prefix = 'T', NoLength = 3, NextNo = 1 where TableName = 'Work_SubmitBill'");
        db->execute("insert into Bills values (1, 'T001', null)");
        db->execute("insert into Bills values (2, 'T002', 'x')");
        DataSet ds(db);
        ds.setSql("select * from Bills");
        // Installed before open: a post that fails on UQ_BillsCode draws a new Work_SubmitBill
        // code into BillCode and posts again.
        BillNumbering::retryOnCodeCollision(ds, "UQ_BillsCode", "Work_SubmitBill", "BillCode");
        ds.open();
        ds.append();
        ds.setValue("BillID", 3);
        ds.setValue("BillCode", "T001"); // another workstation saved this code first
        QVERIFY(ds.post());
        // The series starts at 1. The retry draws T001, which is taken, then T002, which is also
        // taken, then T003, which succeeds. The record is stored with T003.
        QCOMPARE(db->scalar("select BillCode from Bills where BillID = 3").toString(), QStringLiteral("T003"));

        ds.append();
        ds.setValue("BillID", 4);
        ds.setValue("BillCode", "T100");
        ds.setValue("Other", "x");
        // This collision is on UQ_Other, not the named index, so the post throws and BillCode
        // keeps the typed T100. Cancel then drops the appended record.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.value("BillCode").toString(), QStringLiteral("T100"));
        ds.cancel();
    }

    // The collision is an expected outcome: inside a caller's transaction it is undone on
    // its own and the caller's other writes and the fresh code are stored together.
    void collisionInsideACallersTransaction()
    {
        db->execute("update Sys_TableDefines set Prefix = 'S', NoLength = 3, NextNo = 1 where TableName = 'Work_SubmitBill'");
        db->execute("insert into Bills values (10, 'S001', null)");
        DataSet ds(db);
        ds.setSql("select * from Bills");
        BillNumbering::retryOnCodeCollision(ds, "UQ_BillsCode", "Work_SubmitBill", "BillCode");
        ds.open();
        {
            TransactionScope caller(*db);
            db->execute("insert into Bills values (11, 'X1', 'caller')");
            ds.append();
            ds.setValue("BillID", 12);
            ds.setValue("BillCode", "S001");
            // S001 collides, and the retry draws S001 again, which collides, and then S002. None
            // of this fails the caller's transaction, so its commit stores row 11 and row 12
            // together.
            QVERIFY(ds.post());
            QVERIFY(!db->transactionFailed());
            caller.commit();
        }
        QCOMPARE(db->scalar("select BillCode from Bills where BillID = 12").toString(), QStringLiteral("S002"));
        QCOMPARE(db->scalar("select count(*) from Bills where BillID = 11").toInt(), 1);
    }
};

FREIGHT_TEST_MAIN(BillNumberingTest)
#include "test_bill_numbering.moc"
