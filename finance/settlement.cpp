/*
 * Payments and balance adjustments for consignors, drivers and outsourced carriers. Each command
 * checks its input, builds an Accounts entry and, for a payment, a ledger item. It books them on
 * one Posting and runs it. Amounts are rounded to the cent before any check. A refusal is thrown
 * as DbError of kind InvalidValue before the posting exists, so nothing is booked then.
 */
#include "settlement.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "party_accounts.h"
#include "posting.h"

namespace Settlement {

namespace {

const QString AdjustmentRemark = QStringLiteral("应付调整");

DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// Looks up the paying owner's name, leaving out the owner named '司机'. An id with no such row, or
// the id of that owner, has no name and is refused with the prompt to pick a funding source.
LedgerOwner sourceOwner(Database &db, qint64 ownerId)
{
    const QVariant name = db.scalar("select OwnName from Work_ChargeOwn where OwnID = :id and OwnName <> '司机'",
                                    {{"id", ownerId}});
    if (!name.isValid())
        throw refusal(QStringLiteral("请输入资金来源！"));
    return {ownerId, name.toString()};
}

// An empty payer is stored as null rather than as an empty string.
QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

double balance(Database &db, Party party, qint64 partyId) { return Accounts::balance(db, party, partyId); }

bool isOverpayment(Database &db, Party party, qint64 partyId, double amount)
{
    // Both sides are compared to the cent. With a stored balance of 100.00, an amount of 100.004
    // rounds to 100.00 and is not an overpayment, while 100.006 rounds to 100.01 and is.
    return Money::round(amount) > balance(db, party, partyId);
}

void pay(Database &db, const Payment &p)
{
    const double amount = Money::round(p.amount);
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    if (!(amount > 0))
        throw refusal(QStringLiteral("付款金额必须大于0！"));
    // Whatever may throw is read before the entry is built: an exception inside a braced
    // initialisation is mishandled by some compilers.
    Accounts::PartyRef party = Accounts::party(db, p.party, p.partyId);
    // An unset or invalid date falls back to the server's day, not the client's.
    const QDate date = p.date.isValid() ? p.date : db.serverNow().date();
    // The due side stays empty and paid carries the amount, so the party's balance drops by the
    // amount paid.
    Accounts::PartyEntry entry{std::move(party), date, std::nullopt, amount, p.remark, p.operatorName, {}};
    const QString name = entry.party.name;
    // The ledger row starts as an expense; only the consignor case below turns it into income.
    LedgerItem item{{}, entry.date, amount, false, {}, {}, {}, p.operatorName, {}};
    switch (p.party) {
    case Party::Consignor:
        entry.columns = {{"ChargeMan", orNull(p.payer)}};
        item.owner = Ledger::headOffice(db);
        item.income = true;
        item.category = LedgerCategory::Freight;
        item.remark = name + QStringLiteral("客户交款");
        break;
    case Party::Driver:
        item.owner = sourceOwner(db, p.sourceOwnerId);
        entry.columns = {{"FromChargeOwnID", item.owner.id}};
        item.category = LedgerCategory::DriverFreight;
        item.remark = QStringLiteral("支付司机%1的运费结算").arg(name);
        break;
    case Party::Carrier:
        entry.columns = {{"PayMan", orNull(p.payer)}};
        item.owner = Ledger::headOffice(db);
        item.category = LedgerCategory::OutsourcedFreight;
        item.remark = QStringLiteral("支付%1外包单位应付款").arg(name);
        break;
    }
    // The account entry and the ledger row go into one posting, and run() stores both or neither.
    Posting posting(db);
    Accounts::book(posting, entry);
    Ledger::book(posting, item);
    posting.run();
}

void adjust(Database &db, Party partyKind, qint64 partyId, const QString &amountText, const QString &operatorName)
{
    QString error;
    const std::optional<double> parsed = Money::parse(amountText, &error);
    if (!parsed)
        throw refusal(QStringLiteral("调整金额有误：%1").arg(error));
    const double amount = Money::round(*parsed);
    if (amount == 0)
        throw refusal(QStringLiteral("调整金额不能为0！"));
    Accounts::PartyRef party = Accounts::party(db, partyKind, partyId);
    const QDate today = db.serverNow().date();
    // The amount goes on the due side with paid empty, so the balance moves by the signed amount.
    // For example, -20.00 lowers what is owed by 20.00.
    Accounts::PartyEntry entry{std::move(party), today, amount, std::nullopt, AdjustmentRemark, operatorName, {}};
    // A carrier's entries keep no operator; the adjustment names him as the payer.
    if (partyKind == Party::Carrier)
        entry.columns = {{"PayMan", operatorName}};
    Posting posting(db);
    Accounts::book(posting, entry);
    posting.run();
}

} // namespace Settlement
