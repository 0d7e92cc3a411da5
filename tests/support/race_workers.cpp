/*
 * Runs database races across worker processes, with the code for both sides here: a test calls
 * race, and each worker's main calls serve. The connection settings travel as six positional
 * arguments, written by connectionArguments and read back by connectionFrom in the same order.
 * Each worker prints ready, blocks on a line from stdin, does its work and prints key-result lines
 * through report. race reads those lines from stdout and groups them by key.
 */
#include "race_workers.h"

#include <QProcess>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace RaceWorkers {

namespace {
// kind, file, host, port, database and user; serve passes whatever follows them to work.
constexpr int ConnectionArguments = 6;
// race waits up to 30 s for each ready, and up to 120 s for each worker to finish.
constexpr int StartMs = 30000;
constexpr int FinishMs = 120000;
} // namespace

ConnectionSettings connectionFrom(const QStringList &args, int first)
{
    ConnectionSettings s;
    // Any other word, including a missing argument, means SQLite.
    s.kind = args.value(first) == u"postgresql" ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite;
    s.file = args.value(first + 1);
    s.host = args.value(first + 2);
    // A missing or non-numeric port gives 0.
    s.port = args.value(first + 3).toInt();
    s.database = args.value(first + 4);
    s.user = args.value(first + 5);
    return s;
}

int serve(const QStringList &args, int first, const std::function<void(Database &db, const QStringList &rest)> &work)
{
    if (args.size() < first + ConnectionArguments)
        return 2;
    try {
        Database db;
        db.open(connectionFrom(args, first));
        std::printf("ready\n");
        std::fflush(stdout);
        // The line's content is not checked, and end of input also lets the worker go.
        std::string go;
        std::getline(std::cin, go);
        // With first 1 and nine arguments, the connection is args 1 to 6 and rest is args 7 and 8.
        work(db, args.mid(first + ConnectionArguments));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::fflush(stdout);
    return 0;
}

void report(const QString &key, int result)
{
    std::printf("%s %d\n", qPrintable(key), result);
}

QStringList connectionArguments(const ConnectionSettings &s)
{
    return {s.kind == SqlDialect::Kind::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"), s.file,
            s.host, QString::number(s.port), s.database, s.user};
}

bool start(QProcess &worker, const QString &program, const QStringList &arguments, QString *error)
{
    worker.start(program, arguments);
    // Only the first line is read; a worker that prints anything else first counts as not started.
    if (worker.waitForReadyRead(StartMs) && worker.readLine().trimmed() == "ready")
        return true;
    *error = QStringLiteral("worker did not start: ") + QString::fromUtf8(worker.readAllStandardError());
    return false;
}

Outcome race(const QString &program, const QStringList &arguments, int count)
{
    Outcome outcome;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < count; ++i)
        if (!start(*workers.emplace_back(std::make_unique<QProcess>()), program, arguments, &outcome.error))
            return outcome;
    for (const auto &p : workers)
        p->write("go\n");
    for (const auto &p : workers) {
        if (!p->waitForFinished(FinishMs) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            outcome.error = QStringLiteral("worker failed: ") + QString::fromUtf8(p->readAllStandardError());
            return outcome;
        }
        // A line "seat 1" adds "1" under "seat"; a line with no space adds an empty result.
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            outcome.results[line.section(u' ', 0, 0)] << line.section(u' ', 1, 1);
    }
    // Sorting makes results independent of which worker finished first: reports 1 and 0 read 0,1
    // either way.
    for (QStringList &results : outcome.results)
        results.sort();
    return outcome;
}

} // namespace RaceWorkers
