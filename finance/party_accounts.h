#pragma once

#include "posting.h"

#include <QDate>
#include <QString>
#include <optional>

// The accounts of the parties the company owes or is owed by: consignors (Finace_ChargeCustomer),
// drivers (Finace_ChargeDriver) and outsourced carriers (Finace_Mid_Client). An entry row and
// its party's balance change are written together by book(), so they cannot drift apart:
// the balance moves by the entry's (due − paid).
namespace Accounts {

enum class Party { Consignor, Driver, Carrier };

// A party as its entries copy it.
struct PartyRef
{
    Party kind = Party::Consignor;
    QVariant id;
    QVariant number;
    QString name;
};

// The party with that key; a party that is gone is refused with the clerk's message.
PartyRef party(Database &db, Party kind, const QVariant &id);
// What the party owes or is owed now, as stored, to the cent.
double balance(Database &db, Party kind, const QVariant &id);

struct PartyEntry
{
    PartyRef party;
    QDate date;
    std::optional<double> due;  // what the party is owed (driver, carrier) or owes (consignor)
    std::optional<double> paid; // what was paid against it
    QString remark;
    QString operatorName; // consignor and driver entries; a carrier's payer goes in `columns`
    // Further columns of the entry's table by name (bill codes, payer, source owner).
    SqlParams columns;
};

// Adds the confirmed entry, amounts rounded to the cent, and its balance change to the
// posting. A column its table does not have throws DbError (Usage).
Posting &book(Posting &posting, const PartyEntry &entry);

} // namespace Accounts
