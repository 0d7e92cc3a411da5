// Another workstation: posts one cent to balance 1 with a ledger row, count times.
// Arguments: kind file host port database user count
#include "posting.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8)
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
        for (int i = 0; i < a[7].toInt(); ++i)
            Posting(db)
                .write("insert into Ledger (BalanceID, Amount) values (1, 0.01)")
                .addToBalance("Balances", "NowBalance", "ID", 1, 0.01)
                .run();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
