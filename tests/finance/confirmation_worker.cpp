// Another workstation: connects, says "ready", waits for a line on its input, then
// confirms the shipments given and prints "<id> <result>" for each.
// Arguments: kind file host port database user id...
#include "shipment_confirmation.h"

#include "database.h"

#include <QCoreApplication>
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
        for (const QString &id : a.mid(7))
            std::printf("%s %d\n", qPrintable(id), ConsignBill_affirm(db, id.toInt(), QStringLiteral("另一工作站")));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
