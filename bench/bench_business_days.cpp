// Many workstations at once, each running a randomised business day on one database:
//   bench_business_days [--workstations N] [--steps S]
// on SQLite (two workstations, which wait for each other's locks) and, when TEST_PG_HOST
// is set, on PostgreSQL (N workstations). Prints commands per second, refusals, lost races,
// retries, failures (must be 0) and the books check.
#include "books_check.h"
#include "business_day.h"
#include "day_workstation.h"
#include "scripted_prompts.h"
#include "test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

namespace {

struct Figures
{
    int commands = 0, refused = 0, lostRaces = 0, retries = 0, failures = 0;
};

// False when a command failed, the books do not balance or the database could not be made.
bool run(const char *kind, int workstations, int steps)
{
    qputenv("TEST_DB", kind);
    TestDatabase test;
    QString error;
    if (!test.openProgramDatabase(&error, QStringLiteral("pw"))) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    BusinessDay::prepareParties(test.db());
    QList<QProcess *> processes;
    for (int i = 0; i < workstations; ++i) {
        auto *p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--worker")} + dayWorkstationArguments(test.settings(), 1000 + quint32(i), steps));
        p->waitForReadyRead(60000);
        p->readLine();
        processes << p;
    }
    QElapsedTimer clock;
    clock.start();
    for (QProcess *p : processes)
        p->write("go\n");
    Figures total;
    QStringList faults;
    for (QProcess *p : processes) {
        p->waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList f = lines.value(0).split(u' ');
        if (f.size() < 5) {
            ++total.failures;
            faults << QString::fromUtf8(p->readAllStandardError());
        } else {
            total.commands += f[0].toInt();
            total.refused += f[1].toInt();
            total.lostRaces += f[2].toInt();
            total.retries += f[3].toInt();
            total.failures += f[4].toInt();
            faults << lines.mid(1);
        }
        delete p;
    }
    const double seconds = clock.elapsed() / 1000.0;
    const qsizetype discrepancies = checkAllBooks(test.db()).size();
    std::printf("| %s | %d | %d | %d | %.1f s | %.0f | %d | %d | %d | %d | %s |\n", kind, workstations, steps,
                total.commands, seconds, total.commands / seconds, total.refused, total.lostRaces, total.retries,
                total.failures, discrepancies == 0 ? "相符" : qPrintable(QStringLiteral("%1处不符").arg(discrepancies)));
    for (const QString &fault : faults)
        std::printf("    %s\n", qPrintable(fault));
    return total.failures == 0 && discrepancies == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.value(1) == u"--worker")
        return runDayWorkstation(args.mid(2));
    int workstations = 24;
    int steps = 600;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--workstations")
            workstations = args[i + 1].toInt();
        else if (args[i] == u"--steps")
            steps = args[i + 1].toInt();
    }
    ScriptedPrompts::install();
    std::printf("| database | workstations | steps each | commands | time | commands/s | refused | lost races | "
                "retries | failures | books |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool sound = run("sqlite", 2, steps);
    if (!qEnvironmentVariableIsEmpty("TEST_PG_HOST"))
        sound = run("postgresql", workstations, steps) && sound;
    return sound ? 0 : 1;
}
