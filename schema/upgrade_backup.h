#pragma once

#include "database.h"

// The copy of a database made before it is upgraded, readable by its owner only and named
// after the version it holds and the time: "<file name>-version<N>-<yyyyMMdd-HHmmss>".
namespace UpgradeBackup {

// A SQLite copy beside the database file, opened afterwards on its own to check it (integrity
// check ok, the version expected). Throws DbError when it cannot be made or checked.
QString copySqlite(Database &db, int version);
// A pg_dump custom-format dump in `folder`; empty, with the reason in *failure, when the
// program cannot be started or fails.
QString dumpPostgres(Database &db, int version, const QString &folder, const QString &program, QString *failure);

} // namespace UpgradeBackup
