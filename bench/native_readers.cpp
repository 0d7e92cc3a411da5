/*
 * Measures the floors a list is compared with, and copies a table from SQLite to PostgreSQL. Every
 * reader times only its own work through seconds: opening and closing connections fall outside the
 * timer. Every value read is folded into g_sink so that the reads cannot be dropped. The shell
 * readers run the client program with standard output discarded. copyTable streams SQLite rows as
 * COPY text in chunks of about a megabyte.
 */
#include "native_readers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace NativeReaders {

namespace {

// Keeps the reads from being optimised away.
volatile qint64 g_sink = 0;

// A failed connection is fatal; on success the caller owns the connection and closes it with
// PQfinish.
PGconn *connect(const PgTarget &pg)
{
    PGconn *conn = PQconnectdb(pg.conninfo().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("PostgreSQL: %s", PQerrorMessage(conn));
    return conn;
}

template <typename F> double seconds(F &&work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// Touches every non-null value of the result by adding its length and its first byte, so 'abc'
// adds 3 plus the byte 'a'.
qint64 readAll(const PGresult *res)
{
    qint64 sum = 0;
    const int rows = PQntuples(res), cols = PQnfields(res);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!PQgetisnull(res, r, c))
                sum += PQgetlength(res, r, c) + PQgetvalue(res, r, c)[0];
    return sum;
}

// The time covers starting the program, its whole run and its exit. Only standard output is
// discarded, so standard error can still be read into the message when the exit code is not zero.
double run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const double took = seconds([&] {
        p.start(program, args);
        p.waitForFinished(-1);
    });
    if (p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return took;
}

// Builds one line in PostgreSQL's COPY text format: tab between columns, \N for NULL, and
// backslash, tab, newline and carriage return escaped. A row (1, NULL, x<tab>y) becomes 1, tab,
// \N, tab, x\ty, then a newline.
QByteArray copyText(sqlite3_stmt *s, int columns)
{
    QByteArray line;
    for (int c = 0; c < columns; ++c) {
        if (c)
            line += '\t';
        if (sqlite3_column_type(s, c) == SQLITE_NULL) {
            line += "\\N";
            continue;
        }
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        for (const char *p = t; *p; ++p) {
            switch (*p) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += *p;
            }
        }
    }
    return line + '\n';
}

} // namespace

QByteArray PgTarget::conninfo() const
{
    // The two-string arg fills %3 with user and %4 with database.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(host).arg(port).arg(user, database).toUtf8();
}

// Opens the file read-only. Preparing, every step and finalizing are timed. Integers add their
// value, floats their truncated value, text its byte count plus its first byte, and blobs their
// size.
double sqliteLoop(const QString &file, const QString &sql, qint64 *rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    qint64 n = 0, sum = 0;
    const double took = seconds([&] {
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK)
            qFatal("sqlite3: %s", sqlite3_errmsg(db));
        const int cols = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(s, c); break;
                case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT: sum += sqlite3_column_bytes(s, c) + sqlite3_column_text(s, c)[0]; break;
                case SQLITE_BLOB: sum += sqlite3_column_bytes(s, c); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(s);
    });
    sqlite3_close(db);
    // Only the sum leaves the timed block, and g_sink takes it afterwards, so the volatile write
    // is never timed.
    g_sink = g_sink + sum;
    *rows = n;
    return took;
}

// PQexec receives the entire result on the client before readAll walks it, so the time includes
// holding every row in memory at once.
double pgWholeResultLoop(const PgTarget &pg, const QString &sql, qint64 *rows)
{
    PGconn *conn = connect(pg);
    const double took = seconds([&] {
        PGresult *res = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            qFatal("PostgreSQL: %s", PQerrorMessage(conn));
        g_sink = g_sink + readAll(res);
        *rows = PQntuples(res);
        PQclear(res);
    });
    PQfinish(conn);
    return took;
}

// PQsetSingleRowMode must follow PQsendQuery before the first PQgetResult. Each row then arrives
// as PGRES_SINGLE_TUPLE and is counted. A closing PGRES_TUPLES_OK with no rows ends the stream,
// and after it PQgetResult returns null. Any other status is fatal.
double pgSingleRowLoop(const PgTarget &pg, const QString &sql, qint64 *rows)
{
    PGconn *conn = connect(pg);
    qint64 n = 0;
    const double took = seconds([&] {
        PQsendQuery(conn, sql.toUtf8().constData());
        PQsetSingleRowMode(conn);
        while (PGresult *res = PQgetResult(conn)) {
            if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
                ++n;
                g_sink = g_sink + readAll(res);
            } else if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                qFatal("PostgreSQL: %s", PQerrorMessage(conn));
            }
            PQclear(res);
        }
    });
    PQfinish(conn);
    *rows = n;
    return took;
}

double sqliteShell(const QString &file, const QString &sql) { return run(QStringLiteral("sqlite3"), {file, sql}); }

double psql(const PgTarget &pg, const QString &sql)
{
    // -X skips the user's startup file, so local settings cannot change what is measured.
    return run(QStringLiteral("psql"), {"-X", "-h", pg.host, "-p", QString::number(pg.port), "-U", pg.user, "-d",
                                        pg.database, "-c", sql});
}

// The order matters: COPY FROM STDIN must be active before PQputCopyData, the last partial chunk
// is sent before PQputCopyEnd, and only then does PQgetResult report whether the copy succeeded.
// ANALYZE afterwards gives the planner statistics for the new rows.
void copyTable(const QString &file, const PgTarget &pg, const QString &table)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("select * from %1").arg(table).toUtf8().constData(), -1, &s, nullptr);
    const int cols = sqlite3_column_count(s);
    PGconn *conn = connect(pg);
    PQclear(PQexec(conn, QStringLiteral("COPY %1 FROM STDIN").arg(table).toUtf8().constData()));
    QByteArray chunk;
    while (sqlite3_step(s) == SQLITE_ROW) {
        chunk += copyText(s, cols);
        // Flushes once the buffer passes 1 << 20 = 1,048,576 bytes, which bounds the memory
        // however large the table is.
        if (chunk.size() > (1 << 20)) {
            PQputCopyData(conn, chunk.constData(), int(chunk.size()));
            chunk.clear();
        }
    }
    PQputCopyData(conn, chunk.constData(), int(chunk.size()));
    PQputCopyEnd(conn, nullptr);
    PGresult *res = PQgetResult(conn);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        qFatal("COPY: %s", PQerrorMessage(conn));
    PQclear(res);
    PQclear(PQexec(conn, QStringLiteral("ANALYZE %1").arg(table).toUtf8().constData()));
    PQfinish(conn);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace NativeReaders
