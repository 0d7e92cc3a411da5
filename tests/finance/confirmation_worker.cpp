// Another workstation (race_workers.h): confirms the shipments given and reports
// "<id> <result>" for each.
// Arguments: connection, then shipment ids.
#include "race_workers.h"
#include "shipment_confirmation.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RaceWorkers::serve(app.arguments(), 1, [](Database &db, const QStringList &ids) {
        for (const QString &id : ids)
            RaceWorkers::report(id, ConsignBill_affirm(db, id.toInt(), QStringLiteral("另一工作站")));
    });
}
