/*
 * Integration tests of transactions on a test database that is SQLite or PostgreSQL. They cover
 * nested TransactionScope, failed and partly failed transactions, DataSet edits across a rollback,
 * and prompts kept until a transaction ends. They also cover Posting, which runs ledger rows,
 * balance changes and claims as one transaction. initTestCase creates the tables once; init
 * installs scripted prompts, clears any write fault set by failAtWrite and resets Items to K1, K2,
 * K3 and Balances to 100 and null, so every slot starts from the same rows. A second connection
 * from otherWorkstation plays another user, showing what is committed and what is still locked.
 */
#include "data_grid.h"
#include "dataset.h"
#include "posting.h"
#include "scripted_prompts.h"
#include "test_database.h"

#include <QProcess>
#include "test_main.h"

#include <QtTest>

namespace {

// Another workstation on the same database. It waits only briefly for a lock, so that a
// transaction left holding one shows as a refusal instead of a long wait.
std::unique_ptr<Database> otherWorkstation(const ConnectionSettings &settings)
{
    auto other = std::make_unique<Database>();
    other->open(settings);
    // Each dialect bounds a lock wait its own way; both are 300 ms.
    if (other->kind() == SqlDialect::Kind::SQLite)
        other->execute("PRAGMA busy_timeout = 300");
    else
        other->execute("SET lock_timeout = '300ms'");
    return other;
}

// Records, for each message, whether the other workstation could write at that moment.
class WitnessedPrompts : public ScriptedPrompts
{
public:
    // first is the connection whose transaction is watched and other the second connection that
    // tries to write; both must be set before any message arrives.
    Database *first = nullptr;
    Database *other = nullptr;
    QStringList witnessed;

    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        QString seen = first->inTransaction() ? QStringLiteral("in transaction") : QStringLiteral("after");
        try {
            // This write to K1 only goes through if first holds no lock on K1's row. Otherwise it
            // fails after the short lock timeout and the error text is recorded.
            other->execute("update Items set Name = 'other' where Code = 'K1'");
            seen += QStringLiteral(", other wrote");
        } catch (const DbError &e) {
            seen += QStringLiteral(", other blocked: ") + e.message();
        }
        witnessed << seen;
        // The message is then handed on, so ScriptedPrompts records it as usual.
        ScriptedPrompts::information(parent, text, caption);
    }
};

// The three ways the inner scope in failInside can fail.
enum class Failure { Statement, Abort, LeftWithoutCommit };

void failInside(Database &db, Failure failure)
{
    // The inner scope is on the same connection as the caller's, and inserts B before failing.
    TransactionScope inner(db);
    db.execute("insert into Items (Code) values ('B')");
    switch (failure) {
    // The second 'B' breaks the unique index on Code and throws.
    case Failure::Statement: db.execute("insert into Items (Code) values ('B')"); break;
    case Failure::Abort: DataSet::abort(); break;
    // Returns early, so inner ends without commit and nothing is thrown.
    case Failure::LeftWithoutCommit: return;
    }
    inner.commit();
}

} // namespace

// Lets Failure be a column type in the test data.
Q_DECLARE_METATYPE(Failure)

class TransactionTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;

    // where is pasted into the SQL; the default 1=1 counts every row.
    int count(const QString &where = QStringLiteral("1=1"))
    {
        return db->scalar("select count(*) from Items where " + where).toInt();
    }

    QStringList codes(DataSet &ds)
    {
        QStringList out;
        for (qsizetype p = 0; p < ds.recordCount(); ++p)
            out << ds.valueAt(p, ds.fieldByName("Code")->index()).toString();
        return out;
    }

    // Every row of the money tables, to show that a failed posting left nothing behind.
    QStringList books()
    {
        // Balances print as ID=balance and ledger rows as BalanceID:Amount in insert order; a null
        // balance prints as '2='.
        QStringList out;
        for (const SqlRecord &r : db->rows("select ID, NowBalance from Balances order by ID"))
            out << r.value(0).toString() + u'=' + r.value(1).toString();
        for (const SqlRecord &r : db->rows("select BalanceID, Amount from Ledger order by LedgerID"))
            out << r.value(0).toString() + u':' + r.value(1).toString();
        return out;
    }

    // Moves amount from balance 1 to balance 2 through four writes: two ledger inserts and two
    // balance changes, done when run() is called. failedWriteLeavesTheBooksUnchanged makes each of
    // these four fail in turn.
    Posting transfer(double amount)
    {
        Posting p(*db);
        p.write("insert into Ledger (BalanceID, Amount) values (1, :a)", {{"a", -amount}})
            .write("insert into Ledger (BalanceID, Amount) values (2, :a)", {{"a", amount}})
            .addToBalance("Balances", "NowBalance", "ID", 1, -amount)
            .addToBalance("Balances", "NowBalance", "ID", 2, amount);
        return p;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        const SqlDialect &d = db->dialect();
        db->execute(QStringLiteral("create table Items (ItemID %1, Code varchar(20) not null, Name varchar(200))")
                        .arg(d.identityKeyType()));
        db->execute("create unique index ux_items_code on Items(Code)");
        db->execute(QStringLiteral("create table Balances (ID integer primary key, NowBalance %1)").arg(d.floatType()));
        db->execute(QStringLiteral("create table Ledger (LedgerID %1, BalanceID integer not null, Amount %2)")
                        .arg(d.identityKeyType(), d.floatType()));
        db->execute(QStringLiteral("create table Claims (ClaimID integer primary key, Done integer, Amount %1, "
                                   "OwnerID integer, Day %2, Note varchar(20))")
                        .arg(d.floatType(), d.dateTimeType()));
        db->addNameSpellings({"ItemID", "Code", "Name", "ID", "NowBalance", "LedgerID", "BalanceID", "Amount", "ClaimID",
                              "Done", "OwnerID", "Day", "Note"});
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // 0 clears any write fault an earlier slot left set.
        db->failAtWrite(0);
        db->execute("delete from Items");
        db->execute("insert into Items (Code, Name) values ('K1', 'one'), ('K2', 'two'), ('K3', 'three')");
        db->execute("delete from Ledger");
        db->execute("delete from Balances");
        // Balance 2 starts null, to show that adding to a null balance treats it as zero.
        db->execute("insert into Balances (ID, NowBalance) values (1, 100), (2, null)");
    }

    void innerFailureFailsTheCallersTransaction_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("callerCommits");
        QTest::newRow("failed statement, commit") << Failure::Statement << true;
        QTest::newRow("silent abort, commit") << Failure::Abort << true;
        QTest::newRow("scope left without commit, commit") << Failure::LeftWithoutCommit << true;
        // With callerCommits false the caller's scope just ends without commit.
        QTest::newRow("failed statement, rollback") << Failure::Statement << false;
    }
    void innerFailureFailsTheCallersTransaction()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, callerCommits);
        {
            TransactionScope caller(*db);
            db->execute("insert into Items (Code) values ('A')");
            try {
                // The inner error is caught and dropped here, yet the caller's transaction stays
                // failed. In the LeftWithoutCommit case nothing is thrown at all.
                failInside(*db, failure);
            } catch (const DbError &) {
            } catch (const AbortSignal &) {
            }
            // Still the caller's transaction, failed: nothing ran behind its back.
            QVERIFY(db->inTransaction());
            QVERIFY(db->transactionFailed());
            try {
                // Any further statement is refused with TransactionFailed instead of running.
                db->execute("insert into Items (Code) values ('C')");
                QFAIL("a statement ran in a failed transaction");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::Kind::TransactionFailed);
            }
            if (callerCommits) {
                try {
                    // Commit is refused the same way; leaving the scope then rolls back.
                    caller.commit();
                    QFAIL("a failed transaction was committed");
                } catch (const DbError &e) {
                    QCOMPARE(e.kind(), DbError::Kind::TransactionFailed);
                }
            }
        }
        QVERIFY(!db->inTransaction());
        // The rollback removed A and B, and the other connection sees none of them, so nothing was
        // committed.
        QCOMPARE(count("Code in ('A', 'B', 'C')"), 0);
        auto other = otherWorkstation(m_test.settings());
        QCOMPARE(other->scalar("select count(*) from Items where Code in ('A', 'B', 'C')").toInt(), 0);
        // The connection is usable again.
        db->execute("insert into Items (Code) values ('D')");
        QCOMPARE(count("Code = 'D'"), 1);
    }

    // attempt lets a group of statements fail on its own. B's insert is undone along with the
    // failed K1 insert, while A and C, before and after, commit. The transaction is not marked
    // failed.
    void expectedFailureLeavesTheTransactionUsable()
    {
        TransactionScope scope(*db);
        db->execute("insert into Items (Code) values ('A')");
        try {
            db->attempt([&] {
                db->execute("insert into Items (Code) values ('B')");
                db->execute("insert into Items (Code) values ('K1')");
            });
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
        }
        QVERIFY(!db->transactionFailed());
        db->execute("insert into Items (Code) values ('C')");
        scope.commit();
        QCOMPARE(count("Code in ('A', 'C')"), 2);
        QCOMPARE(count("Code = 'B'"), 0);
    }

    void postRetriedAfterACollisionInsideATransaction()
    {
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // On a unique violation the handler appends x to Code and retries, so K1 becomes K1x; any
        // other error fails the post.
        ds.onPostError = [](DataSet &d, const DbError &e) {
            if (!e.isUniqueViolation())
                return DataSet::PostErrorAction::Fail;
            d.setValue("Code", d.value("Code").toString() + u'x');
            return DataSet::PostErrorAction::Retry;
        };
        TransactionScope scope(*db);
        db->execute("insert into Items (Code) values ('A')");
        ds.append();
        ds.setValue("Code", "K1");
        // The collision and retry happen inside the caller's transaction and do not fail it: A and
        // K1x are both committed.
        QVERIFY(ds.post());
        scope.commit();
        QCOMPARE(count("Code in ('A', 'K1x')"), 2);
    }

    void messagesWaitForTheEndOfTheTransaction_data()
    {
        // 0 commits, 1 leaves the scope without commit, and 2 throws out of the scope.
        QTest::addColumn<int>("ending");
        QTest::newRow("commit") << 0;
        QTest::newRow("rollback") << 1;
        QTest::newRow("rollback on an error") << 2;
    }
    void messagesWaitForTheEndOfTheTransaction()
    {
        QFETCH(int, ending);
        auto other = otherWorkstation(m_test.settings());
        auto service = std::make_unique<WitnessedPrompts>();
        WitnessedPrompts *prompts = service.get();
        prompts->first = db;
        prompts->other = other.get();
        // install takes the service; prompts stays as a raw pointer for reading what was seen.
        PromptService::install(std::move(service));
        try {
            TransactionScope scope(*db);
            db->execute("update Items set Name = 'locked' where Code = 'K1'");
            PromptService::instance().information(nullptr, QStringLiteral("运费已超过限额"));
            // Inside the transaction the message is only kept, not shown.
            QVERIFY(prompts->shown.isEmpty());
            if (ending == 0)
                scope.commit();
            if (ending == 2)
                throw DbError(QStringLiteral("a rule refused"));
        } catch (const DbError &) {
        }
        // QTRY_COMPARE spins the event loop until the kept message shows, which happens only after
        // the scope has ended.
        QTRY_COMPARE(prompts->texts(), QStringList{QStringLiteral("运费已超过限额")});
        // The one entry 'after, other wrote' shows the message came when first was out of its
        // transaction and its lock on K1 was gone. This holds for all three endings.
        QCOMPARE(prompts->witnessed, QStringList{QStringLiteral("after, other wrote")});
        // The other connection wrote last, so K1's Name is 'other' even after 'locked' was
        // committed.
        QCOMPARE(db->scalar("select Name from Items where Code = 'K1'").toString(), QStringLiteral("other"));
    }

    // A warning kept inside a transaction that then fails is still shown, and before the message
    // given in the catch block.
    void keptMessagesComeBeforeTheNextOne()
    {
        try {
            TransactionScope scope(*db);
            PromptService::instance().warning(nullptr, QStringLiteral("规则的提示"));
            throw DbError(QStringLiteral("a rule refused"));
        } catch (const DbError &) {
            PromptService::instance().information(nullptr, QStringLiteral("保存失败！"));
        }
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("规则的提示"), QStringLiteral("保存失败！")}));
    }

    void questionInsideATransactionIsReportedNotShown()
    {
        // A queued Yes that the refused question must not use up, as the last line shows.
        m_prompts->answers.enqueue(PromptService::Answer::Yes);
        // The refused question logs a critical message naming it, and ignoreMessage expects
        // exactly that message.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("inside a transaction: 是否删除"));
        try {
            TransactionScope scope(*db);
            db->execute("delete from Items where Code = 'K1'");
            // Asking inside a transaction throws a usage error, so commit is never reached and the
            // delete of K1 is rolled back.
            PromptService::instance().question(nullptr, QStringLiteral("是否删除？"));
            scope.commit();
            QFAIL("the question was answered");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Usage);
        }
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(count("Code = 'K1'"), 1);
        // Outside a transaction the same question is asked and gets the queued Yes.
        QCOMPARE(PromptService::instance().question(nullptr, QStringLiteral("是否删除？")), PromptService::Answer::Yes);
    }

    // Inside the scope the dataset appends N1, edits K2 and removes the first row, K1; the scope
    // then ends without commit.
    void rolledBackRowsLeaveTheDataSetAndTheGrid()
    {
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        DataGrid grid;
        grid.setColumns({GridColumn("Code", QStringLiteral("编号")), GridColumn("Name", QStringLiteral("名称"))});
        grid.setDataSet(&ds);
        {
            TransactionScope scope(*db);
            ds.append();
            ds.setValue("Code", "N1");
            QVERIFY(ds.post());
            ds.locate("Code", "K2");
            ds.edit();
            ds.setValue("Name", "changed");
            QVERIFY(ds.post());
            ds.first();
            QVERIFY(ds.remove());
            QCOMPARE(codes(ds), (QStringList{"K2", "K3", "N1"}));
        }
        QCOMPARE(count(), 3);
        // The dataset and the grid both show the database rows again, with K2's old name.
        QCOMPARE(codes(ds), (QStringList{"K1", "K2", "K3"}));
        QVERIFY(ds.locate("Code", "K2"));
        QCOMPARE(ds.value("Name").toString(), QStringLiteral("two"));
        QCOMPARE(grid.rowCount(), 3);
        QStringList shown;
        for (int row = 0; row < grid.rowCount(); ++row)
            shown << grid.cellText(row, 0) + u'/' + grid.cellText(row, 1);
        QCOMPARE(shown, (QStringList{"K1/one", "K2/two", "K3/three"}));
        // The rows are what the database holds: they can be edited and deleted again.
        ds.edit();
        ds.setValue("Name", "again");
        QVERIFY(ds.post());
        ds.first();
        // first() is K1 again; removing it now commits, since no transaction is open.
        QVERIFY(ds.remove());
        QCOMPARE(db->scalar("select Name from Items where Code = 'K2'").toString(), QStringLiteral("again"));
        QCOMPARE(count("Code = 'K1'"), 0);
    }

    // open() inside the scope sees the uncommitted K0. After the rollback the dataset must show
    // the rows without it, so it reads again.
    void dataSetReadInsideATransactionReadsAgain()
    {
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        {
            TransactionScope scope(*db);
            db->execute("insert into Items (Code) values ('K0')");
            ds.open();
            QCOMPARE(codes(ds).first(), QStringLiteral("K0"));
        }
        QCOMPARE(codes(ds), (QStringList{"K1", "K2", "K3"}));
    }

    void pendingEditSurvivesTheRollback()
    {
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        {
            TransactionScope scope(*db);
            ds.edit();
            ds.setValue("Name", "first");
            QVERIFY(ds.post());
            ds.edit();
            ds.setValue("Code", "K2");
            QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        }
        // The rollback undid the posted Name, but the failed edit is still pending in the dataset,
        // Code K2 and all.
        QCOMPARE(ds.state(), DataSet::State::Edit);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("K2"));
        ds.cancel();
        // cancel drops the pending edit and shows the database's name, 'one', not 'first'.
        QCOMPARE(ds.value("Name").toString(), QStringLiteral("one"));
    }

    void postingIsOneTransaction()
    {
        // Balance 1 goes from 100 to 69.9 and the null balance 2 becomes 30.1, with one ledger row
        // each.
        transfer(30.1).run();
        QCOMPARE(books(), (QStringList{"1=69.9", "2=30.1", "1:-30.1", "2:30.1"}));
        QVERIFY(!db->inTransaction());
        // Amounts are rounded to the cent, halves to even, and the sum stays on the cent.
        Posting(*db).addToBalance("Balances", "NowBalance", "ID", 2, 0.125).addToBalance("Balances", "NowBalance", "ID", 2, 0.2).run();
        // Balance 2 was 30.1; 0.125 goes to the even 0.12 and 0.2 stays, so 30.1 + 0.12 + 0.2 =
        // 30.42.
        QCOMPARE(db->scalar("select NowBalance from Balances where ID = 2").toDouble(), 30.42);
    }

    // Four workstations post to one balance at once: every cent counts.
    void concurrentPostingsAllCount()
    {
        const ConnectionSettings &s = m_test.settings();
        const QString kind = s.kind == SqlDialect::Kind::PostgreSQL ? "postgresql" : "sqlite";
        QList<QProcess *> workers;
        for (int i = 0; i < 4; ++i) {
            auto *p = new QProcess(this);
            // Each worker gets the connection settings and the count 50.
            p->start(POSTING_WORKER, {kind, s.file, s.host, QString::number(s.port), s.database, s.user, "50"});
            workers << p;
        }
        for (QProcess *p : workers) {
            // Up to two minutes per worker.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        // Four workers of 50 postings each give 200 ledger rows, and balance 1 must be exactly 102
        // with every posting counted.
        QCOMPARE(db->scalar("select NowBalance from Balances where ID = 1").toString(), QStringLiteral("102"));
        QCOMPARE(db->scalar("select count(*) from Ledger").toInt(), 200);
    }

    void postingToAMissingRowIsAConflict()
    {
        // No Balances row has ID 9, so the balance change meets no row and run reports a Conflict;
        // the ledger insert before it is undone too.
        Posting p(*db);
        p.write("insert into Ledger (BalanceID, Amount) values (9, 1)").addToBalance("Balances", "NowBalance", "ID", 9, 1);
        try {
            p.run();
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Conflict);
        }
        // Balances are as init left them and there are no ledger rows.
        QCOMPARE(books(), (QStringList{"1=100", "2="}));
    }

    void claimMatchesTheRecordAsRead_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what another workstation did after the read
        QTest::addColumn<int>("outcome");       // 0 claimed, 1 conflict, 2 done elsewhere
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("amount changed") << "update Claims set Amount = 80.13" << 1;
        QTest::newRow("empty note filled") << "update Claims set Note = 'x'" << 1;
        QTest::newRow("owner changed") << "update Claims set OwnerID = 8" << 1;
        QTest::newRow("day changed") << "update Claims set Day = '2026-01-09'" << 1;
        // Done set by another workstation is reported as DoneElsewhere, not as a conflict.
        QTest::newRow("flagged") << "update Claims set Done = 1" << 2;
        QTest::newRow("deleted") << "delete from Claims" << 1;
    }
    // A claim takes the record only as it was read; the day was typed without a time and is
    // read back as a date-time, and a null matches only a null.
    void claimMatchesTheRecordAsRead()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, outcome);
        db->execute("delete from Claims");
        // Note starts null, so the claim's check of Note must treat null as equal only to null.
        db->execute("insert into Claims (ClaimID, Done, Amount, OwnerID, Day, Note) values (1, 0, 80.125, 7, '2026-01-08', null)");
        // The claim compares against these values, read before any meanwhile change.
        const SqlRecord row = db->rows("select Amount, OwnerID, Day, Note from Claims").first();
        if (!meanwhile.isEmpty())
            db->execute(meanwhile);
        Posting posting(*db);
        posting.claim({"Claims", "ClaimID", 1, "Done",
                       {{"Amount", row.value("Amount")}, {"OwnerID", row.value("OwnerID")}, {"Day", row.value("Day")},
                        {"Note", row.value("Note")}},
                       {{"Note", QStringLiteral("claimed")}}})
            .addToBalance("Balances", "NowBalance", "ID", 1, row.value("Amount").toDouble());
        int result = 0;
        try {
            posting.run();
        } catch (const DbError &e) {
            // -1 stands for any other error kind, so an unexpected error never matches an outcome.
            result = e.kind() == DbError::Kind::DoneElsewhere ? 2 : e.kind() == DbError::Kind::Conflict ? 1 : -1;
        }
        QCOMPARE(result, outcome);
        // On any refusal the balance stays 100: the claim and the balance change fail together.
        QCOMPARE(books().first(), outcome == 0 ? QStringLiteral("1=180.12") : QStringLiteral("1=100"));
        if (outcome == 0)
            QCOMPARE(db->rows("select Done, Note from Claims").first().value("Note").toString(), QStringLiteral("claimed"));
    }

    void failedWriteLeavesTheBooksUnchanged_data()
    {
        QTest::addColumn<int>("failingWrite");
        QTest::addColumn<bool>("insideCaller");
        for (int n = 1; n <= 4; ++n) {
            QTest::addRow("write %d", n) << n << false;
            QTest::addRow("write %d inside a caller's transaction", n) << n << true;
        }
    }
    void failedWriteLeavesTheBooksUnchanged()
    {
        QFETCH(int, failingWrite);
        QFETCH(bool, insideCaller);
        const QStringList before = books();
        Posting posting = transfer(12.5);
        // Inside a caller, the caller's own insert below is the first write, so the posting's
        // write n is write n + 1.
        db->failAtWrite(insideCaller ? failingWrite + 1 : failingWrite);
        if (insideCaller) {
            TransactionScope caller(*db);
            db->execute("insert into Ledger (BalanceID, Amount) values (1, 0)");
            // The posting's failure fails the caller's transaction, so the caller's commit throws
            // as well.
            QVERIFY_THROWS_EXCEPTION(DbError, posting.run());
            QVERIFY(db->transactionFailed());
            QVERIFY_THROWS_EXCEPTION(DbError, caller.commit());
        } else {
            QVERIFY_THROWS_EXCEPTION(DbError, posting.run());
        }
        db->failAtWrite(0);
        QVERIFY(!db->inTransaction());
        // Either way the books are as before, with the caller's zero ledger row gone too.
        QCOMPARE(books(), before);
        // Without the fault the same posting goes through.
        posting.run();
        // Now 12.5 moves out of 100, leaving 87.5.
        QCOMPARE(books().first(), QStringLiteral("1=87.5"));
    }
};

FREIGHT_TEST_MAIN(TransactionTest)
#include "test_transactions.moc"
