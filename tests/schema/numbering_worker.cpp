// Another workstation: draws codes from one series and prints them, one per line.
// Arguments: kind file host port database user count series
#include "bill_numbering.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 9)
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
            std::printf("%s\n", qPrintable(BillNumbering::getNewBillNo(db, a[8], "BillCode")));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
