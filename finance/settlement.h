#pragma once

#include "party_accounts.h"

#include <QDate>
#include <QString>

// Payments to and from the parties with an account (consignor, driver, outsourced carrier)
// and adjustments of what is owed. Each command is one posting: the account entry, the
// relative change of the party's balance and, for a payment, the ledger row, all or
// nothing. Refusals and failures throw DbError; Kind::InvalidValue carries a message for
// the clerk, and nothing is stored then.
namespace Settlement {

using Party = Accounts::Party;

struct Payment
{
    Party party = Party::Consignor;
    qint64 partyId = 0;
    QDate date;
    double amount = 0;
    QString payer;        // who handed the money over (consignor: 交款人, carrier: 付款人)
    QString operatorName;
    QString remark;
    qint64 sourceOwnerId = 0; // the driver's payment: the ledger owner that pays
};

// What the party is owed or owes now, as stored.
double balance(Database &db, Party party, qint64 partyId);

// True when the amount is more than the party's balance, so that the payment leaves a
// credit; the clerk is asked before pay() is called.
bool isOverpayment(Database &db, Party party, qint64 partyId, double amount);

// Books a payment of more than 0, rounded to the cent: the entry, the balance lowered by
// it and the ledger row (consignor: the head office's income "运费"; driver: the source
// owner's expense "司机运费"; carrier: the head office's expense "外包运费").
void pay(Database &db, const Payment &payment);

// Adjusts what is owed by the amount typed (negative lowers it): an entry "应付调整" dated
// on the server's day and the balance changed by it. The text is read strictly as an
// amount; anything else, and 0, is refused with the reason.
void adjust(Database &db, Party party, qint64 partyId, const QString &amountText, const QString &operatorName);

} // namespace Settlement
