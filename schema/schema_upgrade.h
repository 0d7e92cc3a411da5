#pragma once

#include "database.h"

#include <functional>

// Every database carries the version of its schema in the one row of Sys_SchemaVersion; one
// made before versions were kept is version 0. An older database is brought up to date in
// place, step by step, each step in one transaction that also records its version, so a
// failed step leaves the database whole at the version before it. A change of a table
// description comes with its step here and a higher CurrentVersion.
namespace SchemaUpgrade {

constexpr int CurrentVersion = 4;

struct Step
{
    int version; // the version the step brings the database to
    QString what;
    // Runs inside the step's transaction; what the user should learn goes into notes.
    std::function<void(Database &db, QStringList &notes)> run;
};
QList<Step> steps();

// The version of an initialised database.
int version(Database &db);
// For a new database, inside its creation.
void recordCurrentVersion(Database &db);

struct Hooks
{
    // Where a PostgreSQL dump goes; a SQLite copy goes beside the database file.
    QString dumpFolder;
    QString pgDumpProgram = QStringLiteral("pg_dump");
    // No backup could be made, for the reason given: true to upgrade all the same.
    std::function<bool(const QString &reason)> upgradeWithoutBackup;
    // Called about five times a second while another workstation upgrades the database.
    std::function<void()> waiting;
    // The database is locked and backed up; the steps follow.
    std::function<void()> upgrading;
};

enum class Outcome { UpToDate, Upgraded, Cancelled };

struct Result
{
    Outcome outcome = Outcome::UpToDate;
    int from = 0;
    QString backup; // the verified copy or dump made before the steps
    QStringList notes;
};

// Brings an initialised database up to the current version: on PostgreSQL one workstation at
// a time (the others wait, then find it done), after a verified backup (a SQLite copy beside
// the file, a PostgreSQL dump when pg_dump runs, else upgradeWithoutBackup decides). A
// database newer than the program is refused with DbError and left alone; a failed step
// throws DbError and leaves the database at the version before it.
Result bringUpToDate(Database &db, const Hooks &hooks);

} // namespace SchemaUpgrade
