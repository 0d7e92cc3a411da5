#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// Whether the database in a backup is this program's: read from its structure, not from any
// text a forger can place. Every table is one of the program's with only the program's
// columns, the tables every version has had are there, and nothing else that runs code (views,
// triggers, functions) is. Older backups may lack a table or column added since; the upgrade
// brings them. Each function answers empty when the copy passes, else why not.
namespace BackupContents {
QString sqliteProblem(sqlite3 *db);

// PostgreSQL: a pg_dump archive's table of contents ("pg_restore --list"). When it passes,
// definitionEntries gets the lines of the entries the next check reads (tables and the mark).
QString postgresListProblem(const QByteArray &list, QByteArray *definitionEntries);
// The text of those entries ("pg_restore --use-list --file=-").
QString postgresDefinitionsProblem(const QByteArray &definitions);
} // namespace BackupContents
