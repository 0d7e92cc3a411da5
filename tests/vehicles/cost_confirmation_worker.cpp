// Another workstation: connects, says "ready", waits for a line on its input, then confirms
// the repair records given and prints "<id> 0" for each it booked, "<id> 1" for each that
// another workstation had booked first.
// Arguments: kind file host port database user id...
#include "vehicle_costs.h"

#include "database.h"

#include <QCoreApplication>
#include <QDate>
#include <QVariantMap>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 8)
        return 2;
    ConnectionSettings s;
    s.kind = a[1] == u"postgresql" ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite;
    s.file = a[2];
    s.host = a[3];
    s.port = a[4].toInt();
    s.database = a[5];
    s.user = a[6];
    try {
        Database db;
        db.open(s);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        for (const QString &id : a.mid(7)) {
            const QVariantMap asRead{{"MaintainID", id.toLongLong()}, {"MaintainCharge", 100.0}};
            int result = 0;
            try {
                VehicleCosts::confirm(db, VehicleRecord::Repair, asRead, QStringLiteral("浙A80001"),
                                      QStringLiteral("另一工作站"), QDate(2026, 12, 1));
            } catch (const DbError &e) {
                if (e.kind() != DbError::Kind::Conflict)
                    throw;
                result = 1;
            }
            std::printf("%s %d\n", qPrintable(id), result);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
