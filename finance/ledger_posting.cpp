/*
 * Looks up the head-office owner in Work_ChargeOwn and writes company ledger rows into
 * Finace_ChargeOwnItems. Every row is written as confirmed (AffirmOK 1), with the owner's name
 * copied beside its id.
 */
#include "ledger_posting.h"

#include "money.h"

namespace Ledger {

// An invalid result means no owner has this name. The InvalidValue kind lets callers such as
// payOut show the message to the clerk.
LedgerOwner headOffice(Database &db)
{
    const QString name = QStringLiteral("总公司");
    const QVariant id = db.scalar("select OwnID from Work_ChargeOwn where OwnName = :name", {{"name", name}});
    if (!id.isValid())
        throw DbError(QStringLiteral("找不到款项归属“总公司”，无法记帐，请先在款项归属中添加“总公司”。"),
                      DbError::Kind::InvalidValue);
    return {id.toLongLong(), name};
}

// Puts the rounded amount in FinanceIn or FinanceOut and leaves the other null. For example, an
// expense of 12.5 gives FinanceOut 12.5, FinanceIn null and IO "支". Empty bill codes are stored as
// null.
Posting &book(Posting &posting, const LedgerItem &item)
{
    const double amount = Money::round(item.amount);
    return posting.write(
        "insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, FinanceOut, ConsignBillCode, "
        "SubmitBillCode, Operator, Remark, AffirmOK, IO, IOType) values (:own, :name, :date, :in, :out, :consign, "
        ":submit, :operator, :remark, 1, :io, :type)",
        {{"own", item.owner.id},
         {"name", item.owner.name},
         {"date", item.date},
         {"in", item.income ? QVariant(amount) : QVariant()},
         {"out", item.income ? QVariant() : QVariant(amount)},
         {"consign", item.consignBillCode.isEmpty() ? QVariant() : QVariant(item.consignBillCode)},
         {"submit", item.submitBillCode.isEmpty() ? QVariant() : QVariant(item.submitBillCode)},
         {"operator", item.operatorName},
         {"remark", item.remark},
         {"io", item.income ? QStringLiteral("收") : QStringLiteral("支")},
         {"type", item.category}});
}

} // namespace Ledger
