// Another workstation (race_workers.h): runs the command on the waybills given and reports
// "<id> <1 done | 0 done already>" for each.
// Arguments: command (arrival|collection|payout), connection, ownId, then waybill ids.
#include "delivery_settlement.h"
#include "goods_payout.h"
#include "race_workers.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    return RaceWorkers::serve(app.arguments(), 2, [&command](Database &db, const QStringList &rest) {
        const int own = rest.value(0).toInt();
        const QDate today = db.serverNow().date();
        const QString worker = QStringLiteral("另一工作站");
        for (const QString &id : rest.mid(1)) {
            bool done = false;
            if (command == u"arrival")
                done = confirmArrival(db, {id.toInt(), "200", QStringLiteral("货到付款"), own, today, worker});
            else if (command == u"collection")
                done = confirmGoodsPayment(db, {id.toInt(), "100", own, today, worker});
            else
                done = payGoodsPayment(db, {id.toInt(), QStringLiteral("总公司"), today, worker});
            RaceWorkers::report(id, done ? 1 : 0);
        }
    });
}
