/*
 * Helpers shared by the benchmark programs: command-line parsing, Linux peak memory, and
 * connection settings for SQLite or for the PostgreSQL server named by TEST_PG_* variables. They
 * also open a Database with the generated table's shape registered and make sure that table holds
 * exactly the requested rows. prepareSqlite generates the SQLite file, and preparePostgres copies
 * that file into the server, so the SQLite file must be ready first.
 */
#include "bench_table.h"

#include "waybill_generator.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace BenchTable {

// Reads the VmHWM line of /proc/self/status, for example "VmHWM:   123456 kB", which gives 123456.
// Returns 0 when the file or the line is absent.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Without --file, 1000000 rows map to freight-bench-1000000.db in the temp directory. child stays
// empty in the parent process.
Run parseRun(const QCoreApplication &app, const QString &defaultRows, const QString &measured)
{
    QCommandLineParser parser;
    parser.addOption({"rows", "Number of waybill rows.", "n", defaultRows});
    parser.addOption({"file", "SQLite file to use (kept between runs).", "path"});
    parser.addOption({"child", QStringLiteral("Measure %1 on one database (internal).").arg(measured), "sqlite|postgresql"});
    parser.addHelpOption();
    parser.process(app);
    Run run;
    run.rows = parser.value("rows").toLongLong();
    run.file = parser.isSet("file") ? parser.value("file")
                                    : QDir::tempPath() + QStringLiteral("/freight-bench-%1.db").arg(run.rows);
    run.child = parser.value("child");
    return run;
}

NativeReaders::PgTarget pgTarget()
{
    // The port is 0 when TEST_PG_PORT is unset or not a number, and the user falls back to
    // postgres.
    return {qEnvironmentVariable("TEST_PG_HOST"), qEnvironmentVariableIntValue("TEST_PG_PORT"),
            qEnvironmentVariable("TEST_PG_USER", QStringLiteral("postgres")), PgDatabase};
}

ConnectionSettings settingsFor(const QString &kind, const QString &file)
{
    ConnectionSettings s;
    // Any kind other than sqlite yields PostgreSQL settings.
    if (kind == u"sqlite") {
        s.file = file;
        return s;
    }
    const NativeReaders::PgTarget pg = pgTarget();
    s.kind = SqlDialect::Kind::PostgreSQL;
    s.host = pg.host;
    s.port = pg.port;
    s.user = pg.user;
    s.database = pg.database;
    return s;
}

void open(Database &db, const QString &kind, const QString &file)
{
    db.open(settingsFor(kind, file));
    db.registerTables({WaybillGenerator::tableShape(Name)});
}

bool hasRows(Database &db, qint64 rows)
{
    // Only an exact count counts as ready, so a table of another size is rebuilt.
    return db.tableExists(Name) && db.scalar("select count(*) from " + Name).toLongLong() == rows;
}

void prepareSqlite(const QString &file, qint64 rows)
{
    Database db;
    open(db, QStringLiteral("sqlite"), file);
    if (hasRows(db, rows))
        return;
    std::printf("generating %lld rows ...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    const double took = WaybillGenerator::fill(db, Name, rows);
    std::printf("generated in %.1f s (%.1f MB)\n", took, QFileInfo(file).size() / 1e6);
}

void preparePostgres(const QString &file, qint64 rows)
{
    {
        // The bench database may not exist yet, so the check connects to the server's postgres
        // database. The block closes that connection before the bench database is opened.
        ConnectionSettings admin = settingsFor(QStringLiteral("postgresql"), file);
        admin.database = QStringLiteral("postgres");
        Database db;
        db.open(admin);
        if (!db.scalar("select 1 from pg_database where datname = :d", {{"d", PgDatabase}}).isValid())
            db.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(PgDatabase));
    }
    Database db;
    open(db, QStringLiteral("postgresql"), file);
    if (hasRows(db, rows))
        return;
    // The table is dropped and recreated from the generator's shape for this dialect, then filled
    // by copying the SQLite file's rows.
    db.execute(QStringLiteral("drop table if exists %1").arg(Name));
    for (const QString &sql : WaybillGenerator::tableShape(Name).createStatements(db.dialect()))
        db.execute(sql);
    const double took = seconds([&] { NativeReaders::copyTable(file, pgTarget(), Name); });
    std::printf("copied %lld rows to PostgreSQL in %.1f s\n", static_cast<long long>(rows), took);
}

} // namespace BenchTable
