/*
 * Runs one workstation process for the day tests. Scripted prompts are installed first, and
 * RaceWorkers::serve handles the connection and the start handshake. Its callback then steps a
 * BusinessDay, seeded from the first remaining argument, for the count given in the second, and
 * prints the tally and the faults. dayWorkstationArguments builds the matching argument list.
 */
#include "day_workstation.h"

#include "business_day.h"
#include "database.h"
#include "race_workers.h"
#include "scripted_prompts.h"

#include <QElapsedTimer>
#include <cstdio>

int runDayWorkstation(const QStringList &arguments)
{
    ScriptedPrompts::install();
    return RaceWorkers::serve(arguments, 0, [](Database &db, const QStringList &rest) {
        // Set before the day is built, so code that reaches for the shared database uses this
        // process's connection.
        Database::setShared(&db);
        const quint32 seed = rest.value(0).toUInt();
        BusinessDay day(db, seed, QStringLiteral("工作站%1").arg(seed));
        QElapsedTimer clock;
        clock.start();
        // A missing or non-numeric step count converts to 0, so no step runs.
        for (int i = 0, steps = rest.value(1).toInt(); i < steps; ++i)
            day.step();
        const BusinessDay::Tally &t = day.tally();
        std::printf("%d %d %d %d %d %.3f\n", t.commands, t.refused, t.lostRaces, t.retries, t.failures,
                    clock.elapsed() / 1000.0);
        for (const QString &fault : t.faults)
            std::printf("%s\n", fault.toUtf8().constData());
    });
}

QStringList dayWorkstationArguments(const ConnectionSettings &s, quint32 seed, int steps)
{
    return RaceWorkers::connectionArguments(s) << QString::number(seed) << QString::number(steps);
}
