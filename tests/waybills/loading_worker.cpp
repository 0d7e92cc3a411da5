// Another workstation (race_workers.h) loading waybills onto a new shipment.
// Arguments: mode (claim|hold), connection, then waybill ids.
//   claim: tries to move each waybill onto its shipment and reports "<id> <1 loaded | 0 taken>".
//   hold:  moves them on, prints "loaded", then waits until it is killed.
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
    return RaceWorkers::serve(app.arguments(), 2, [&mode](Database &db, const QStringList &ids) {
        Schema::registerTables(db);
        ShipmentLoading loading(db, WorkstationSession::of(db).id());
        loading.begin(std::nullopt);
        for (const QString &id : ids) {
            const bool loaded = loading.moveOnto(id.toInt());
            if (mode == u"claim")
                RaceWorkers::report(id, loaded ? 1 : 0);
        }
        if (mode != u"hold")
            return;
        std::printf("loaded\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    });
}
