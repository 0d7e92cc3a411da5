#pragma once

#include <QString>
#include <QStringList>

// The floors a list is measured against: the database's own C library stepping through
// the statement and reading every column, and its shell as a user would run it.
namespace NativeReaders {

struct PgTarget
{
    QString host;
    int port = 5432;
    QString user;
    QString database;
    QByteArray conninfo() const;
};

// Seconds to read every column of every row; rows counts what was read.
double sqliteLoop(const QString &file, const QString &sql, qint64 *rows);
// libpq: the whole result in one call, then every value of it.
double pgWholeResultLoop(const PgTarget &pg, const QString &sql, qint64 *rows);
// libpq in single-row mode: row by row as the server sends them.
double pgSingleRowLoop(const PgTarget &pg, const QString &sql, qint64 *rows);

double sqliteShell(const QString &file, const QString &sql);
double psql(const PgTarget &pg, const QString &sql);

// Copies every row of a table from the SQLite file into the same table on PostgreSQL
// (created beforehand), with COPY.
void copyTable(const QString &file, const PgTarget &pg, const QString &table);

} // namespace NativeReaders
