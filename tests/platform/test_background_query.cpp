#include "background_query.h"
#include "dataset.h"
#include "test_database.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include "test_main.h"

#include <QtTest>

// A reading statement run on a connection of its own in a worker thread: the server stops
// it when asked, the program's connection stays usable throughout, and the rows it reads
// are those the program's own connection reads.
namespace {

// Runs far longer than any test waits: counting on SQLite, sleeping on PostgreSQL.
QString slowStatement(const Database &db)
{
    return db.kind() == SqlDialect::Kind::SQLite
               ? QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c where n < 4000000000) "
                                "select count(*) from c")
               : QStringLiteral("select pg_sleep(600)");
}

// Generous: a run that is not stopped takes minutes.
constexpr int FewSeconds = 10000;

bool waitForEnd(BackgroundQuery &run)
{
    if (run.outcome() != BackgroundQuery::Outcome::Running)
        return true;
    QSignalSpy ended(&run, &BackgroundQuery::finished);
    return ended.wait(FewSeconds);
}

DataSet::Reader backgroundReader(Database &db)
{
    return [&db](const QString &sql, const SqlParams &params) {
        BackgroundQuery run(db, sql, params);
        run.start();
        if (!waitForEnd(run))
            throw DbError(QStringLiteral("the run did not end"));
        if (run.outcome() == BackgroundQuery::Outcome::Failed)
            throw run.error();
        return run.takeRows();
    };
}

// Every row as "field=value;…", in the data set's order.
QStringList contents(DataSet &data)
{
    data.fetchAll();
    QStringList rows;
    for (qsizetype r = 0; r < data.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < data.fieldCount(); ++f) {
            const QVariant v = data.valueAt(r, f);
            cells << QStringLiteral("%1=%2:%3").arg(data.field(f)->name().toLower(), v.typeName() ? v.typeName() : "null",
                                                    v.toString());
        }
        rows << cells.join(u';');
    }
    return rows;
}
} // namespace

class BackgroundQueryTest : public QObject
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
        db->execute("create table Samples (ID integer primary key, Name varchar(20), Amount double precision, "
                    "Made timestamp)");
        db->execute("insert into Samples (ID, Name, Amount, Made) values "
                    "(1, 'abc', 12.5, '2026-03-01 08:00:00'), (2, 'b%d', null, '2026-03-02 23:59:00'), "
                    "(3, null, -3.25, null), (4, 'xbx', 100, '2026-12-31 00:00:00')");
    }

    // Cancelled before the statement starts or while it runs: the run ends at once as
    // Cancelled, with no rows, and both connections go on working.
    void cancelStopsTheStatement_data()
    {
        QTest::addColumn<int>("runningMs");
        QTest::newRow("before it starts") << -1;
        QTest::newRow("at once") << 0;
        QTest::newRow("while it runs") << 500;
    }
    void cancelStopsTheStatement()
    {
        QFETCH(int, runningMs);
        BackgroundQuery run(*db, slowStatement(*db), {});
        if (runningMs < 0)
            run.cancel();
        QElapsedTimer clock;
        clock.start();
        run.start();
        if (runningMs > 0) {
            QTest::qWait(runningMs);
            QCOMPARE(run.outcome(), BackgroundQuery::Outcome::Running);
            // The program's own connection is free meanwhile.
            QCOMPARE(db->scalar("select count(*) from Samples").toInt(), 4);
        }
        run.cancel();
        QVERIFY(waitForEnd(run));
        QVERIFY2(clock.elapsed() < FewSeconds, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(run.outcome(), BackgroundQuery::Outcome::Cancelled);
        QVERIFY(!run.takeRows());

        QCOMPARE(db->scalar("select max(ID) from Samples").toInt(), 4);
        BackgroundQuery next(*db, QStringLiteral("select count(*) as n from Samples where Amount > :least"),
                             {{"least", 0}});
        next.start();
        QVERIFY(waitForEnd(next));
        QCOMPARE(next.outcome(), BackgroundQuery::Outcome::Finished);
        const QList<SqlRecord> counted = db->rows(*next.takeRows());
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().value("n").toInt(), 2);
    }

    // The same statement, plainly and in the background, under a search condition with a
    // "like" text and sorted afterwards: the same fields, types and values.
    void readsWhatTheProgramsConnectionReads_data()
    {
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<int>("rows");
        QTest::newRow("every row") << QString() << QString() << 4;
        QTest::newRow("condition") << QStringLiteral("b") << QString() << 3;
        QTest::newRow("wildcard typed as text") << QStringLiteral("%") << QString() << 1;
        QTest::newRow("sorted by amount") << QString() << QStringLiteral("Amount desc") << 4;
        QTest::newRow("sorted by date") << QStringLiteral("b") << QStringLiteral("Made") << 3;
    }
    void readsWhatTheProgramsConnectionReads()
    {
        QFETCH(QString, contains);
        QFETCH(QString, sort);
        QFETCH(int, rows);
        const QString sql = QStringLiteral("select ID, Name, Amount, Made, Amount * 2 as Twice from Samples "
                                           "where ID >= :first order by ID");
        const SqlCondition condition = contains.isEmpty()
                                           ? SqlCondition()
                                           : SqlCondition(QStringLiteral("Name"), SqlCondition::Op::Contains, contains);
        DataSet plain(db);
        plain.setSql(sql);
        plain.setParam("first", 1);
        plain.setCondition(condition);
        plain.open();
        plain.setSort(sort);

        DataSet background(db);
        background.setCondition(condition);
        QVERIFY(background.reopenThrough(sql, {{"first", 1}}, backgroundReader(*db)));
        background.setSort(sort);

        QCOMPARE(background.rowCount(), rows);
        QCOMPARE(contents(background), contents(plain));
        QCOMPARE(background.sql(), sql);
    }

    // A cancelled read leaves the data set with the rows and statement it had.
    void cancelledReadKeepsTheRows()
    {
        DataSet data(db);
        QVERIFY(data.reopenThrough(QStringLiteral("select ID, Name from Samples where ID <= :last order by ID"),
                                   {{"last", 2}}, backgroundReader(*db)));
        data.next();
        const QStringList before = contents(data);
        const QString sql = data.sql();
        QVERIFY(!data.reopenThrough(QStringLiteral("select ID from Samples"), {},
                                    [](const QString &, const SqlParams &) { return std::unique_ptr<ResultCursor>(); }));
        QVERIFY(data.isActive());
        QCOMPARE(data.position(), 1);
        QCOMPARE(data.sql(), sql);
        QCOMPARE(contents(data), before);
        data.requery();
        QCOMPARE(contents(data), before);
    }

    // The server's refusal comes back as the run's error; it is no cancellation.
    void failureCarriesTheServersError()
    {
        BackgroundQuery run(*db, QStringLiteral("select Code from NoSuchTable"), {});
        run.start();
        QVERIFY(waitForEnd(run));
        QCOMPARE(run.outcome(), BackgroundQuery::Outcome::Failed);
        QVERIFY2(run.error().message().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive),
                 qPrintable(run.error().message()));
        QVERIFY(run.error().kind() != DbError::Kind::Cancelled);
        QVERIFY_THROWS_EXCEPTION(DbError, DataSet(db).reopenThrough(QStringLiteral("select * from NoSuchTable"), {},
                                                                   backgroundReader(*db)));
    }
};

FREIGHT_TEST_MAIN(BackgroundQueryTest)
#include "test_background_query.moc"
