// Another workstation: connects, says "ready", waits for a line on its input, then does the
// commands given and prints "<command> 0" for one it did, "<command> 1" for one found done.
// Arguments: kind file host port database user command...; a command is "transfer:<FlowID>",
// "day:<DayIOID>" or "pay:<CustomerID>" (a payment of 20.00).
#include "company_ledger.h"
#include "database.h"
#include "settlement.h"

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
        const QString operatorName = QStringLiteral("另一工作站");
        for (const QString &command : a.mid(7)) {
            const QString kind = command.section(u':', 0, 0);
            const qint64 id = command.section(u':', 1).toLongLong();
            bool done = true;
            if (kind == u"transfer")
                done = CompanyLedger::confirmTransfer(db, id, operatorName);
            else if (kind == u"day")
                done = CompanyLedger::confirmDailyEntry(db, id, operatorName);
            else
                Settlement::pay(db, {Settlement::Party::Consignor, id, QDate(2026, 1, 8), 20, {}, operatorName, {}, 0});
            std::printf("%s %d\n", qPrintable(command), done ? 0 : 1);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
