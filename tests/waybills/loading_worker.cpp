// Another workstation (race_workers.h) loading waybills onto a shipment.
// Arguments: mode (claim|hold), connection, the shipment ("new" or a stored one's key),
// then waybill ids, each moved onto the shipment, or off it when written with a minus.
//   claim: reports "<id> <1 moved | 0 taken>" for each.
//   hold:  moves them, prints "loaded", then waits until it is killed.
#include "race_workers.h"
#include "schema.h"
#include "shipment_loading.h"
#include "workstation_session.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    return RaceWorkers::serve(app.arguments(), 2, [&mode](Database &db, const QStringList &rest) {
        Schema::registerTables(db);
        ShipmentLoading loading(db, WorkstationSession::of(db).id());
        const QString shipment = rest.value(0);
        loading.begin(shipment == u"new" ? std::nullopt : std::optional<int>(shipment.toInt()));
        for (const QString &id : rest.mid(1)) {
            const bool moved = id.startsWith(u'-') ? loading.moveOff(id.mid(1).toInt()) : loading.moveOnto(id.toInt());
            if (mode == u"claim")
                RaceWorkers::report(id, moved ? 1 : 0);
        }
        if (mode != u"hold")
            return;
        std::printf("loaded\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    });
}
