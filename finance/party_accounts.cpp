/*
 * Books entries for three kinds of party (consignor, driver, carrier), each with its own tables.
 * layoutOf maps a kind to its table and column names. party() reads a party's number and name, and
 * balance() reads its running balance. book() combines the caller's extra columns with the
 * layout's fixed ones, checks each against the finance table definitions, inserts the entry as
 * confirmed, and moves the party's balance by due minus paid.
 */
#include "party_accounts.h"

#include "money.h"
#include "schema.h"

namespace Accounts {

namespace {

// Where a party's record, its balance and its entries live.
struct Layout
{
    // These columns name the party's own record: its table, key, number, name and running balance.
    // missing is the message used when the record is absent.
    QString partyTable;
    QString partyKey;
    QString partyNumber;
    QString partyName;
    QString balance;
    QString missing;

    // These columns name the entry table and where each entry keeps the party, the amounts, the
    // date and the confirmed flag.
    QString entryTable;
    QString entryParty;
    QString entryNumber;
    QString entryName;
    QString due;
    QString paid;
    QString date;
    QString confirmed;
    QString operatorColumn; // empty: the table keeps no operator
};

// Each Layout is built once on first use. The carrier layout leaves operatorColumn empty.
const Layout &layoutOf(Party kind)
{
    static const Layout consignor{"Info_Customer", "CustomerID", "CustomerNo", "CustomerName", "NowBalance",
                                  QStringLiteral("托运人不存在，可能已被其他用户删除。"),
                                  "Finace_ChargeCustomer", "CustomerID", "CustomerNo", "CustomerName", "ChargeDue",
                                  "ChargHas", "ChargeDate", "AffirmOK", "Operator"};
    static const Layout driver{"Info_Driver", "DriverID", "DriverNO", "DriverName", "TotalChargeDriver",
                               QStringLiteral("司机不存在，可能已被其他用户删除。"),
                               "Finace_ChargeDriver", "DriverID", "DriverNo", "DriverName", "ShipChargeDriver",
                               "ChargeToDriver", "FinanceDate", "AffirmOK", "Operator"};
    static const Layout carrier{"Info_Mid_Client", "ID", "Mid_Namecode", "Mid_C", "NowBalance",
                                QStringLiteral("外包单位不存在，可能已被其他用户删除。"),
                                "Finace_Mid_Client", "Mid_ID", "Mid_NameCode", "Mid_C", "WillPay", "Paid", "Ndate",
                                "AOK", {}};
    switch (kind) {
    case Party::Consignor: return consignor;
    case Party::Driver: return driver;
    case Party::Carrier: return carrier;
    }
    // Reached only for a Party value outside the three cases.
    Q_UNREACHABLE();
}

// Reads the table descriptions once. An unknown name is a Usage error, not a clerk's error.
const TableDef &entryTable(const QString &name)
{
    static const QList<TableDef> tables = financeTables();
    for (const TableDef &t : tables)
        if (t.name == name)
            return t;
    throw DbError(QStringLiteral("No description of the entry table %1").arg(name), DbError::Kind::Usage);
}

// Keeps an absent amount null rather than writing 0.
QVariant cents(const std::optional<double> &amount) { return amount ? QVariant(Money::round(*amount)) : QVariant(); }

} // namespace

// No matching row throws InvalidValue with the kind's message.
PartyRef party(Database &db, Party kind, const QVariant &id)
{
    const Layout &l = layoutOf(kind);
    const QList<SqlRecord> found = db.rows(
        QStringLiteral("select %1, %2 from %3 where %4 = :id").arg(l.partyNumber, l.partyName, l.partyTable, l.partyKey),
        {{"id", id}});
    if (found.isEmpty())
        throw DbError(l.missing, DbError::Kind::InvalidValue);
    return {kind, id, found.first().value(0), found.first().value(1).toString()};
}

double balance(Database &db, Party kind, const QVariant &id)
{
    const Layout &l = layoutOf(kind);
    // coalesce turns a null balance into 0. A missing party throws, as in party().
    const QList<SqlRecord> found = db.rows(
        QStringLiteral("select coalesce(%1, 0) from %2 where %3 = :id").arg(l.balance, l.partyTable, l.partyKey),
        {{"id", id}});
    if (found.isEmpty())
        throw DbError(l.missing, DbError::Kind::InvalidValue);
    return Money::round(found.first().value(0).toDouble());
}

Posting &book(Posting &posting, const PartyEntry &e)
{
    const Layout &l = layoutOf(e.party.kind);
    SqlParams values = e.columns;
    values.insert(l.entryParty, e.party.id);
    values.insert(l.entryNumber, e.party.number);
    values.insert(l.entryName, e.party.name);
    values.insert(l.date, e.date);
    values.insert(l.due, cents(e.due));
    values.insert(l.paid, cents(e.paid));
    values.insert(l.confirmed, 1);
    // An empty remark is stored as null.
    values.insert(QStringLiteral("Remark"), e.remark.isEmpty() ? QVariant() : QVariant(e.remark));
    if (!l.operatorColumn.isEmpty())
        values.insert(l.operatorColumn, e.operatorName);

    const TableDef &table = entryTable(l.entryTable);
    QStringList columns;
    QStringList placeholders;
    // Each key must name a column of the entry table. The column list uses the schema's spelling
    // of the name, and the placeholder uses the key. An unknown key throws Usage before anything
    // is written.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const ColumnDef *column = table.column(it.key());
        if (!column)
            throw DbError(QStringLiteral("%1 has no column %2").arg(table.name, it.key()), DbError::Kind::Usage);
        columns << column->name;
        placeholders << u':' + it.key();
    }
    posting.write(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table.name, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                  values);
    // A missing amount counts as 0. For example, due 100 and paid 30 raise the balance by 70, and
    // paid 50 alone lowers it by 50.
    const double change = Money::round(e.due.value_or(0)) - Money::round(e.paid.value_or(0));
    return posting.addToBalance(l.partyTable, l.balance, l.partyKey, e.party.id, change);
}

} // namespace Accounts
