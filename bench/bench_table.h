#pragma once

#include "database.h"
#include "native_readers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

// The waybill-shaped table the list benchmarks share: an SQLite file made on first use and
// the same rows copied to the PostgreSQL server the environment names (TEST_PG_HOST,
// TEST_PG_PORT, TEST_PG_USER).
namespace BenchTable {
inline const QString Name = QStringLiteral("bench_SubmitBill");
inline const QString Statement = QStringLiteral("select * from bench_SubmitBill order by BillCode");
inline const QString PgDatabase = QStringLiteral("freight_bench");

// The high-water mark of this process image (getrusage would report the parent's peak
// when that was higher).
long peakKilobytes();

template <typename F> double seconds(F &&work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// A benchmark's command line: --rows, --file (the SQLite file, kept between runs) and
// --child (the database a child process measures; empty in the parent).
struct Run
{
    qint64 rows = 0;
    QString file;
    QString child;
};
Run parseRun(const QCoreApplication &app, const QString &defaultRows, const QString &measured);

NativeReaders::PgTarget pgTarget();
// kind: "sqlite" (the file) or "postgresql".
ConnectionSettings settingsFor(const QString &kind, const QString &file);
// As the program knows its tables: PostgreSQL's lower-case names spelled as the table's
// description spells them.
void open(Database &db, const QString &kind, const QString &file);
bool hasRows(Database &db, qint64 rows);
// The table of `rows` rows in the SQLite file, generated unless it is there already.
void prepareSqlite(const QString &file, qint64 rows);
// The same rows on PostgreSQL, copied from the SQLite file unless they are there already.
void preparePostgres(const QString &file, qint64 rows);
} // namespace BenchTable
