// The registration window opening on a program database of N waybills: from creating the
// window to its first screen (form and list drawn), against the database's shell reading
// the whole waybill table to /dev/null in the same run. The waybills are bench_waybill_grid's
// rows, copied into the program's own table; each database's window is measured in a child
// process of its own.
#include "bench_table.h"
#include "data_grid.h"
#include "native_readers.h"
#include "registration_window.h"
#include "schema.h"
#include "session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

using namespace BenchTable;

const QString FullRead = QStringLiteral("select * from Work_SubmitBill");
const QString PgProgramDatabase = QStringLiteral("freight_bench_registration");

QString programFile(qint64 rows) { return QDir::tempPath() + QStringLiteral("/freight-bench-registration-%1.db").arg(rows); }

ConnectionSettings programSettings(const QString &kind, qint64 rows)
{
    ConnectionSettings s = settingsFor(kind, programFile(rows));
    if (kind == u"postgresql")
        s.database = PgProgramDatabase;
    return s;
}

bool hasWaybills(Database &db, qint64 rows)
{
    return Schema::isInitialised(db) && db.scalar("select count(*) from Work_SubmitBill").toLongLong() == rows;
}

// A program database whose waybill table holds the benchmark's rows.
void prepareProgramSqlite(const QString &benchFile, qint64 rows)
{
    Database db;
    db.open(programSettings(QStringLiteral("sqlite"), rows));
    if (hasWaybills(db, rows))
        return;
    if (!Schema::isInitialised(db))
        Schema::create(db, {QStringLiteral("bench")});
    db.execute("delete from Work_SubmitBill");
    db.execute("attach database :f as src", {{"f", benchFile}});
    const double took = seconds([&] { db.execute("insert into Work_SubmitBill select * from src." + Name); });
    db.execute("detach database src");
    std::printf("copied %lld waybills into the program database in %.1f s\n", static_cast<long long>(rows), took);
}

void prepareProgramPostgres(qint64 rows)
{
    {
        ConnectionSettings admin = programSettings(QStringLiteral("postgresql"), rows);
        admin.database = QStringLiteral("postgres");
        Database db;
        db.open(admin);
        if (!db.scalar("select 1 from pg_database where datname = :d", {{"d", PgProgramDatabase}}).isValid())
            db.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(PgProgramDatabase));
    }
    Database db;
    db.open(programSettings(QStringLiteral("postgresql"), rows));
    if (hasWaybills(db, rows))
        return;
    if (!Schema::isInitialised(db))
        Schema::create(db, {QStringLiteral("bench")});
    db.execute("delete from Work_SubmitBill");
    NativeReaders::PgTarget pg = pgTarget();
    pg.database = PgProgramDatabase;
    const double took = seconds([&] { NativeReaders::copyTable(programFile(rows), pg, QStringLiteral("Work_SubmitBill")); });
    std::printf("copied %lld waybills to PostgreSQL in %.1f s\n", static_cast<long long>(rows), took);
}

// The child process: the window as the main window opens it.
int measureWindow(const QString &kind, qint64 rows)
{
    Database db;
    db.open(programSettings(kind, rows));
    Schema::registerTables(db);
    Database::setShared(&db);
    session().CurrentOperatorName = QStringLiteral("bench");
    session().CurrentActionAllowed = true;
    TFmJddj *window = nullptr;
    const double firstScreen = seconds([&] {
        window = new TFmJddj;
        window->resize(900, 680);
        window->show();
        window->grab();
    });
    const bool listed = window->grid()->rowCount() > 0;
    std::printf("RESULT %f %d\n", firstScreen, int(listed));
    delete window;
    return listed ? 0 : 1;
}

double runChild(const QString &kind, qint64 rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--rows", QString::number(rows), "--child", kind});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() < 3 || words[0] != "RESULT" || words[2] != "1")
        qFatal("the %s window did not report its figures", qPrintable(kind));
    return words[1].toDouble();
}

void print(const QString &title, const QString &shell, double shellSeconds, double firstScreen)
{
    const double limit = shellSeconds * 0.1;
    const QString verdict = firstScreen <= limit ? QStringLiteral("met")
                                                 : QStringLiteral("MISSED by %1×").arg(firstScreen / limit, 0, 'f', 2);
    std::printf("\n%s\n\n| measure | value | target | verdict |\n|---|---|---|---|\n", qPrintable(title));
    std::printf("| %s, \"%s\" to /dev/null | %.3f s | | |\n", qPrintable(shell), qPrintable(FullRead), shellSeconds);
    std::printf("| 接单登记 opened, first screen | %.3f s | ≤ %.3f s (0.1 × shell) | %s |\n", firstScreen, limit,
                qPrintable(verdict));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("1000000"), QStringLiteral("the registration window"));
    if (!run.child.isEmpty())
        return measureWindow(run.child, run.rows);

    prepareSqlite(run.file, run.rows);
    prepareProgramSqlite(run.file, run.rows);
    const QString file = programFile(run.rows);
    NativeReaders::sqliteShell(file, FullRead); // warms the page cache
    print(QStringLiteral("SQLite, %L1 waybills").arg(run.rows), "sqlite3 shell", NativeReaders::sqliteShell(file, FullRead),
          runChild("sqlite", run.rows));

    if (qEnvironmentVariableIsEmpty("TEST_PG_HOST"))
        return 0;
    prepareProgramPostgres(run.rows);
    NativeReaders::PgTarget pg = pgTarget();
    pg.database = PgProgramDatabase;
    NativeReaders::psql(pg, FullRead);
    print(QStringLiteral("PostgreSQL, %L1 waybills").arg(run.rows), "psql", NativeReaders::psql(pg, FullRead),
          runChild("postgresql", run.rows));
    return 0;
}
