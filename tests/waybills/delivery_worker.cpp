// Another workstation: connects, says "ready", waits for a line on its input, then runs
// the command on the waybills given and prints "<id> <1 done | 0 done already>" for each.
// Arguments: command(arrival|collection|payout) kind file host port database user ownId id...
#include "delivery_settlement.h"
#include "goods_payout.h"

#include "database.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 10)
        return 2;
    ConnectionSettings s;
    s.kind = a[2] == u"postgresql" ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite;
    s.file = a[3];
    s.host = a[4];
    s.port = a[5].toInt();
    s.database = a[6];
    s.user = a[7];
    const QString command = a[1];
    const int own = a[8].toInt();
    try {
        Database db;
        db.open(s);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        const QDate today = db.serverNow().date();
        const QString worker = QStringLiteral("另一工作站");
        for (const QString &id : a.mid(9)) {
            bool done = false;
            if (command == u"arrival")
                done = confirmArrival(db, {id.toInt(), "200", QStringLiteral("货到付款"), own, today, worker});
            else if (command == u"collection")
                done = confirmGoodsPayment(db, {id.toInt(), "100", own, today, worker});
            else
                done = payGoodsPayment(db, {id.toInt(), QStringLiteral("总公司"), today, worker});
            std::printf("%s %d\n", qPrintable(id), done ? 1 : 0);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
