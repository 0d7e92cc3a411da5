#pragma once

#include "database.h"

#include <QMap>
#include <QStringList>

#include <functional>

class QProcess;

// Races between workstations run as real processes: a worker program connects with the
// test's settings, says "ready", waits for a line ("go") so that all workers start together,
// then prints one "<key> <result>" line per thing it tried.
namespace RaceWorkers {

// ---- worker side
// The connection given from args[first] on: kind file host port database user.
ConnectionSettings connectionFrom(const QStringList &args, int first);
// Connects as args[first...] give, says "ready", waits for "go", then runs work with the
// arguments after the connection. Returns the exit code: 0; 1 after a database error, told
// on stderr; 2 when the arguments are too few.
int serve(const QStringList &args, int first, const std::function<void(Database &db, const QStringList &rest)> &work);
void report(const QString &key, int result);

// ---- test side
// The arguments that give a worker the connection of settings.
QStringList connectionArguments(const ConnectionSettings &settings);

// Starts a worker of program and waits for its "ready"; false, with why in *error, when it
// does not say so. The caller lets it go by writing a line.
bool start(QProcess &worker, const QString &program, const QStringList &arguments, QString *error);

struct Outcome
{
    // Per key, what every worker reported for it, sorted.
    QMap<QString, QStringList> results;
    // Empty unless a worker did not start or failed; then why, with its stderr.
    QString error;
};
// Starts `count` workers of program, lets them go at once and gathers what they report.
Outcome race(const QString &program, const QStringList &arguments, int count = 2);

} // namespace RaceWorkers
