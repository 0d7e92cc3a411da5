// Another workstation starting on an older database, upgrading it as the program does.
// Arguments: the connection (race_workers.h), then the folder for the dump. Prints "waiting"
// once while another workstation upgrades; "upgrading" once it holds the database, backed
// up, and then waits for a line before the steps; at the end "upgraded from <version>" or
// "up to date".
#include "race_workers.h"
#include "schema_upgrade.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RaceWorkers::serve(app.arguments(), 1, [](Database &db, const QStringList &rest) {
        SchemaUpgrade::Hooks hooks;
        hooks.dumpFolder = rest.value(0);
        bool told = false;
        hooks.waiting = [&told] {
            if (!std::exchange(told, true))
                say(QStringLiteral("waiting"));
        };
        hooks.upgrading = [] {
            say(QStringLiteral("upgrading"));
            std::string line;
            std::getline(std::cin, line);
        };
        const SchemaUpgrade::Result result = SchemaUpgrade::bringUpToDate(db, hooks);
        say(result.outcome == SchemaUpgrade::Outcome::Upgraded ? QStringLiteral("upgraded from %1").arg(result.from)
                                                               : QStringLiteral("up to date"));
    });
}
