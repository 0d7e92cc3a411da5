// A workstation running a randomised business day on a shared database. Arguments:
//   kind file host port database user seed steps
// Prints "ready" once connected and waits for a line before starting, so that several
// start together; at the end prints "commands refused lostRaces retries failures" and each
// fault on its own line after it.
#include "business_day.h"
#include "database.h"
#include "scripted_prompts.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 9)
        return 2;
    ConnectionSettings s;
    s.kind = a[1] == u"postgresql" ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite;
    s.file = a[2];
    s.host = a[3];
    s.port = a[4].toInt();
    s.database = a[5];
    s.user = a[6];
    ScriptedPrompts::install();
    try {
        Database db;
        db.open(s);
        Database::setShared(&db);
        BusinessDay day(db, a[7].toUInt(), QStringLiteral("工作站%1").arg(a[7]));
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0, steps = a[8].toInt(); i < steps; ++i)
            day.step();
        const BusinessDay::Tally &t = day.tally();
        std::printf("%d %d %d %d %d\n", t.commands, t.refused, t.lostRaces, t.retries, t.failures);
        for (const QString &fault : t.faults)
            std::printf("%s\n", fault.toUtf8().constData());
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
