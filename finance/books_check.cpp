#include "books_check.h"

#include "money.h"

namespace {

struct Account
{
    QString kind;       // how a discrepancy names the party
    QString parties;    // table of the parties
    QString key;        // their key, also the key column of the entries
    QString entryKey;
    QString number;
    QString name;
    QString balance;
    QString entries;    // table of the entries
    QString owed;       // what raises the balance
    QString settled;    // what lowers it
};

const QList<Account> &accounts()
{
    static const QList<Account> all = {
        {QStringLiteral("托运人"), "Info_Customer", "CustomerID", "CustomerID", "CustomerNo", "CustomerName",
         "NowBalance", "Finace_ChargeCustomer", "ChargeDue", "ChargHas"},
        {QStringLiteral("司机"), "Info_Driver", "DriverID", "DriverID", "DriverNO", "DriverName", "TotalChargeDriver",
         "Finace_ChargeDriver", "ShipChargeDriver", "ChargeToDriver"},
        {QStringLiteral("外包单位"), "Info_Mid_Client", "ID", "Mid_ID", "Mid_Namecode", "Mid_C", "NowBalance",
         "Finace_Mid_Client", "WillPay", "Paid"},
    };
    return all;
}

void compare(QList<BooksDiscrepancy> &found, const QString &party, double stored, double entries)
{
    const double difference = Money::round(Money::round(stored) - Money::round(entries));
    if (difference != 0)
        found << BooksDiscrepancy{party, stored, entries, difference};
}

void checkAccount(Database &db, const Account &a, QList<BooksDiscrepancy> &found)
{
    const QString sums = QStringLiteral("select %1 as party, sum(coalesce(%2, 0) - coalesce(%3, 0)) as total from %4 group by %1")
                             .arg(a.entryKey, a.owed, a.settled, a.entries);
    const QString withParties =
        QStringLiteral("select p.%1, p.%2, p.%3, coalesce(p.%4, 0), coalesce(e.total, 0) from %5 p left join (%6) e on e.party = p.%1")
            .arg(a.key, a.number, a.name, a.balance, a.parties, sums);
    for (const SqlRecord &r : db.rows(withParties))
        compare(found, QStringLiteral("%1 %2 %3").arg(a.kind, r.value(1).toString(), r.value(2).toString()),
                r.value(3).toDouble(), r.value(4).toDouble());
    const QString orphans = QStringLiteral("select e.party, e.total from (%1) e where e.party is null or not exists "
                                           "(select 1 from %2 p where p.%3 = e.party)")
                                .arg(sums, a.parties, a.key);
    for (const SqlRecord &r : db.rows(orphans)) {
        const QString id = r.value(0).isNull() ? QStringLiteral("（空）") : r.value(0).toString();
        compare(found, QStringLiteral("%1 ID %2（无此记录）").arg(a.kind, id), 0, r.value(1).toDouble());
    }
}

} // namespace

QList<BooksDiscrepancy> checkBooks(Database &db)
{
    QList<BooksDiscrepancy> found;
    for (const Account &a : accounts())
        checkAccount(db, a, found);
    return found;
}
