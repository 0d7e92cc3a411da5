// Another workstation (race_workers.h): does the commands given and reports "<command> 0"
// for one it did, "<command> 1" for one found done.
// Arguments: connection, then commands: "transfer:<FlowID>", "day:<DayIOID>",
// "pay:<CustomerID>" (a payment of 20.00), or "raise-day:<DayIOID>" and
// "raise-transfer:<FlowID>", which change the amount typed (to 95 and 2500).
#include "company_ledger.h"
#include "race_workers.h"
#include "settlement.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RaceWorkers::serve(app.arguments(), 1, [](Database &db, const QStringList &commands) {
        const QString operatorName = QStringLiteral("另一工作站");
        for (const QString &command : commands) {
            const QString kind = command.section(u':', 0, 0);
            const qint64 id = command.section(u':', 1).toLongLong();
            bool done = true;
            if (kind == u"raise-day")
                db.execute("update finace_dayIO set Finance = 95 where DayIOID = :id", {{"id", id}});
            else if (kind == u"raise-transfer")
                db.execute("update Finace_ChargeOwnFlow set ChargeFlow = 2500 where FlowID = :id", {{"id", id}});
            else if (kind == u"transfer")
                done = CompanyLedger::confirmTransfer(db, id, operatorName);
            else if (kind == u"day")
                done = CompanyLedger::confirmDailyEntry(db, id, operatorName);
            else
                Settlement::pay(db, {Settlement::Party::Consignor, id, QDate(2026, 1, 8), 20, {}, operatorName, {}, 0});
            RaceWorkers::report(command, done ? 0 : 1);
        }
    });
}
