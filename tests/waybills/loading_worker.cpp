// Another workstation loading waybills onto a new shipment.
// Arguments: kind file host port database user mode ids...
//   claim: tries to move each waybill onto its shipment, prints those it got, one per line.
//   hold:  moves them on, prints "loaded", then waits until it is killed.
#include "database.h"
#include "schema.h"
#include "shipment_loading.h"
#include "workstation_session.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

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
        Schema::registerTables(db);
        ShipmentLoading loading(db, WorkstationSession::of(db).id());
        loading.begin(std::nullopt);
        for (const QString &id : a.mid(8))
            if (loading.moveOnto(id.toInt()) && a[7] == u"claim")
                std::printf("%s\n", qPrintable(id));
        std::fflush(stdout);
        if (a[7] == u"hold") {
            std::printf("loaded\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
