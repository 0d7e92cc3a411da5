// Another workstation (race_workers.h): confirms the repair records given and reports
// "<id> 0" for each it booked, "<id> 1" for each that another workstation had booked first.
// Arguments: connection, then repair ids.
#include "race_workers.h"
#include "vehicle_costs.h"

#include <QCoreApplication>
#include <QDate>
#include <QVariantMap>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RaceWorkers::serve(app.arguments(), 1, [](Database &db, const QStringList &ids) {
        for (const QString &id : ids) {
            const QVariantMap asRead{{"MaintainID", id.toLongLong()}, {"MaintainCharge", 100.0}};
            int result = 0;
            try {
                VehicleCosts::confirm(db, VehicleRecord::Repair, asRead, QStringLiteral("浙A80001"),
                                      QStringLiteral("另一工作站"), QDate(2026, 12, 1));
            } catch (const DbError &e) {
                if (e.kind() != DbError::Kind::DoneElsewhere)
                    throw;
                result = 1;
            }
            RaceWorkers::report(id, result);
        }
    });
}
