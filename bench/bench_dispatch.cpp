// The unshipped list of dispatch on a waybill table of N rows of which N/200 are on no
// shipment: its first screen in a DataGrid, with the index the program's schema gives the
// list, against the database shell reading the whole waybill table in the same run, on
// SQLite and on PostgreSQL (each list measured in a child process of its own).
#include "bench_table.h"
#include "data_grid.h"
#include "dataset.h"
#include "native_readers.h"
#include "schema.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>

namespace {

using namespace BenchTable;

const QString Dispatch = QStringLiteral("bench_Dispatch");
// The list's condition: generateSqlite sets ReciveOK = 1 on every row and DeliveryOK = 1 on one
// row in OneUnshippedIn, so only DeliveryOK decides which rows are listed.
const QString Unshipped =
    QStringLiteral("select * from bench_Dispatch where DeliveryOK = 1 and ReciveOK = 1 order by DrawAddress");
const QString FullRead = QStringLiteral("select * from bench_Dispatch");
// With the default 1,000,000 rows, 1,000,000 / 200 = 5,000 rows are listed; ready and runChild
// both check that count.
constexpr int OneUnshippedIn = 200;

// The program's own index of the unshipped list, on the benchmark's table.
IndexDef unshippedIndex()
{
    // The definition comes from the program's schema, so the benchmark measures whatever index the
    // schema gives the list; qFatal ends the run if it is gone.
    for (const TableDef &t : waybillTables())
        if (t.name == u"Work_SubmitBill")
            if (const IndexDef *index = t.index(QStringLiteral("IX_SubmitBill_Unshipped")))
                return *index;
    qFatal("the waybill table has no index of the unshipped list");
}

bool ready(Database &db, qint64 rows)
{
    // An earlier run's table is reused only when both the total and the listed count match; a
    // partly built or differently sized table fails and is built again.
    return db.tableExists(Dispatch) && db.scalar("select count(*) from " + Dispatch).toLongLong() == rows &&
           db.scalar("select count(*) from " + Dispatch + " where DeliveryOK = 1 and ReciveOK = 1").toLongLong() ==
               rows / OneUnshippedIn;
}

TableDef dispatchShape()
{
    TableDef shape = WaybillGenerator::tableShape(Dispatch);
    IndexDef index = unshippedIndex();
    // A name of its own, so the copied index cannot clash with the program's index of the same
    // shape in one database.
    index.name = QStringLiteral("IX_bench_Dispatch_Unshipped");
    shape.indexes << index;
    return shape;
}

// Generated waybills, every one shipped but one in OneUnshippedIn, in a file of the
// benchmark's own (the other benchmarks weigh their file per row).
void generateSqlite(const QString &file, qint64 rows)
{
    Database db;
    db.open(settingsFor(QStringLiteral("sqlite"), file));
    if (ready(db, rows))
        return;
    std::printf("generating %lld waybills ...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    WaybillGenerator::fill(db, Dispatch, rows);
    // SubmitBillID % 200 = 0 marks ids 200, 400, 600 and so on as unshipped; every other row gets
    // DeliveryOK = 0.
    db.execute("update " + Dispatch + " set DeliveryOK = case when SubmitBillID % :n = 0 then 1 else 0 end, ReciveOK = 1",
               {{"n", OneUnshippedIn}});
    TableDef withListIndex = dispatchShape();
    // Keeps only the list index, the last one dispatchShape appended, and skips the first
    // statement, which would create the table that fill has already made.
    withListIndex.indexes = {withListIndex.indexes.last()};
    for (const QString &sql : withListIndex.createStatements(db.dialect()).mid(1))
        db.execute(sql);
    // Fresh statistics let the planner see how few rows the list's condition selects.
    db.execute("analyze");
}

// The same rows on PostgreSQL.
void copyToPostgres(const QString &file, qint64 rows)
{
    {
        // A first connection to the postgres database creates the benchmark database when missing;
        // the block closes it before the benchmark database is opened.
        ConnectionSettings admin = settingsFor(QStringLiteral("postgresql"), file);
        admin.database = QStringLiteral("postgres");
        Database db;
        db.open(admin);
        if (!db.scalar("select 1 from pg_database where datname = :d", {{"d", PgDatabase}}).isValid())
            db.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(PgDatabase));
    }
    Database db;
    db.open(settingsFor(QStringLiteral("postgresql"), file));
    if (ready(db, rows))
        return;
    // The bare table is created and filled first, straight from the SQLite file so both databases
    // hold the same rows, and its indexes are built only after the copy.
    db.execute("drop table if exists " + Dispatch);
    const QStringList create = dispatchShape().createStatements(db.dialect());
    db.execute(create.first());
    NativeReaders::copyTable(file, pgTarget(), Dispatch);
    for (const QString &sql : create.mid(1))
        db.execute(sql);
    db.execute("analyze " + Dispatch);
}

// The child process: the list as the window shows it.
int measureList(const QString &kind, const QString &file)
{
    Database db;
    db.open(settingsFor(kind, file));
    DataSet list(&db);
    list.setSql(Unshipped);
    list.setReadOnly(true);
    DataGrid grid;
    grid.resize(1280, 400);
    // Timed from opening the data set to the grid's first rendered picture; grab draws the widget
    // even offscreen, so the time covers fetching and painting the first screen's rows.
    const double firstScreen = seconds([&] {
        list.open();
        grid.setDataSet(&list);
        grid.show();
        grid.grab();
    });
    // Fetching the rest after the timing lets the parent check the full count without that fetch
    // weighing on the first-screen time.
    list.fetchAll();
    std::printf("RESULT %f %lld\n", firstScreen, static_cast<long long>(list.recordCount()));
    return 0;
}

double runChild(const QString &kind, const QString &file, qint64 rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--rows", QString::number(rows), "--file", file, "--child", kind});
    child.waitForFinished(-1);
    // Only the last line of output is read, so anything printed before it is ignored; a count
    // other than rows / 200 aborts rather than report a figure for the wrong list.
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() < 3 || words[0] != "RESULT" || words[2].toLongLong() != rows / OneUnshippedIn)
        qFatal("the %s list did not report its figures", qPrintable(kind));
    return words[1].toDouble();
}

void report(const QString &title, double shell, const QString &shellName, double firstScreen)
{
    // With a 2.0 s shell read the target is 0.2 s; a first screen of 0.3 s prints MISSED by 1.50×.
    const double limit = shell * 0.1;
    const QString verdict =
        firstScreen <= limit ? QStringLiteral("met") : QStringLiteral("MISSED by %1×").arg(firstScreen / limit, 0, 'f', 2);
    std::printf("\n%s\n\n| measure | value | target | verdict |\n|---|---|---|---|\n", qPrintable(title));
    std::printf("| %s, full read of the waybill table | %.3f s | | |\n", qPrintable(shellName), shell);
    std::printf("| unshipped list, open + first screen | %.3f s | ≤ %.3f s (0.1 × shell) | %s |\n", firstScreen, limit,
                qPrintable(verdict));
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform, so the grid can be shown and grabbed without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Run run = parseRun(app, QStringLiteral("1000000"), QStringLiteral("the unshipped list"));
    // Without --file the name carries the row count, so each size keeps its own generated file
    // between runs.
    if (!app.arguments().contains(QStringLiteral("--file")))
        run.file = QDir::tempPath() + QStringLiteral("/freight-bench-dispatch-%1.db").arg(run.rows);
    if (!run.child.isEmpty())
        return measureList(run.child, run.file);

    const bool postgres = !qEnvironmentVariableIsEmpty("TEST_PG_HOST");
    generateSqlite(run.file, run.rows);
    if (postgres)
        copyToPostgres(run.file, run.rows);

    const QString sqliteTitle = QStringLiteral("SQLite, %L1 waybills, %L2 unshipped").arg(run.rows).arg(run.rows / OneUnshippedIn);
    NativeReaders::sqliteShell(run.file, FullRead); // warms the page cache for both alike
    const double sqliteShell = NativeReaders::sqliteShell(run.file, FullRead);
    // The child starts only after both shell reads, when the cache is already warm.
    report(sqliteTitle, sqliteShell, QStringLiteral("sqlite3 shell to /dev/null"), runChild("sqlite", run.file, run.rows));
    if (postgres) {
        const double psql = NativeReaders::psql(pgTarget(), FullRead);
        report(QStringLiteral("PostgreSQL, same rows"), psql, QStringLiteral("psql to /dev/null"),
               runChild("postgresql", run.file, run.rows));
    }
    return 0;
}
