#include "day_workstation.h"

#include "business_day.h"
#include "database.h"
#include "scripted_prompts.h"

#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <string>

int runDayWorkstation(const QStringList &a)
{
    if (a.size() != 8)
        return 2;
    ConnectionSettings s;
    s.kind = a[0] == u"postgresql" ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite;
    s.file = a[1];
    s.host = a[2];
    s.port = a[3].toInt();
    s.database = a[4];
    s.user = a[5];
    ScriptedPrompts::install();
    try {
        Database db;
        db.open(s);
        Database::setShared(&db);
        BusinessDay day(db, a[6].toUInt(), QStringLiteral("工作站%1").arg(a[6]));
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0, steps = a[7].toInt(); i < steps; ++i)
            day.step();
        const BusinessDay::Tally &t = day.tally();
        std::printf("%d %d %d %d %d %.3f\n", t.commands, t.refused, t.lostRaces, t.retries, t.failures,
                    clock.elapsed() / 1000.0);
        for (const QString &fault : t.faults)
            std::printf("%s\n", fault.toUtf8().constData());
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

QStringList dayWorkstationArguments(const ConnectionSettings &s, quint32 seed, int steps)
{
    return {s.kind == SqlDialect::Kind::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"),
            s.file, s.host, QString::number(s.port), s.database, s.user, QString::number(seed), QString::number(steps)};
}
