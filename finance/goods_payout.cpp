/*
 * Pays out the goods payment collected on one waybill. It reads the waybill with its consignor,
 * checks it and finds the paying owner, then runs one Posting that claims the waybill's paid-out
 * flag and books the owner's expense.
 */
#include "goods_payout.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "posting.h"

namespace {
DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }
} // namespace

bool payGoodsPayment(Database &db, const GoodsPayout &p)
{
    const QList<SqlRecord> found = db.rows(
        "select sb.BillCode, sb.GoodsValueHave, sb.GoodsValueAffirmOK, sb.GoodsValueCompanyOK, c.CustomerName "
        "from Work_SubmitBill sb left join Info_Customer c on c.CustomerID = sb.CustomerID where sb.SubmitBillID = :id",
        {{"id", p.submitBillId}});
    if (found.isEmpty())
        throw refusal(QStringLiteral("托运单不存在（ID %1），可能已被其他用户删除。").arg(p.submitBillId));
    const SqlRecord &waybill = found.first();
    // An earlier payout is reported as false before any check, so a second attempt is not an
    // error.
    if (waybill.value("GoodsValueCompanyOK").toInt() == 1)
        return false;
    const double amount = Money::round(waybill.value("GoodsValueHave").toDouble());
    if (amount == 0)
        throw refusal(QStringLiteral("还没有实结代结货款！"));
    if (amount < 0)
        throw refusal(QStringLiteral("实结代结货款为负数，不能支付！"));
    if (waybill.value("GoodsValueAffirmOK").toInt() != 1)
        throw refusal(QStringLiteral("还未确认代结货款结算！"));
    const QString ownerName = p.ownerName.trimmed();
    // The owner must match the trimmed name exactly and may not be the driver.
    const QVariant ownId = db.scalar("select OwnID from Work_ChargeOwn where OwnName = :name and OwnName <> '司机'",
                                     {{"name", ownerName}});
    if (!ownId.isValid())
        throw refusal(QStringLiteral("支付来源“%1”不存在，请从列表中选择！").arg(ownerName));
    const QString code = waybill.value("BillCode").toString();
    const QDate today = db.serverNow().date();
    Posting posting(db);
    // The claim expects the collected amount as read and a confirmed collection. It stores the
    // server's date as the payout date, together with the paying owner, while the ledger row below
    // takes the date the clerk chose.
    posting.claim({"Work_SubmitBill", "SubmitBillID", p.submitBillId, "GoodsValueCompanyOK",
                   {{"GoodsValueHave", waybill.value("GoodsValueHave")}, {"GoodsValueAffirmOK", 1}},
                   {{"GoodsValueCompanydate", today}, {"PaymentOwnID", ownId}}});
    // The waybill code goes with the ledger row. The left join leaves the consignor's name empty
    // in the remark when the consignor row is gone.
    Ledger::book(posting, {{ownId.toLongLong(), ownerName}, p.date, amount, false, LedgerCategory::GoodsPayment, {}, code,
                           p.operatorName,
                           QStringLiteral("支付客户%1的代结货款").arg(waybill.value("CustomerName").toString())});
    return unlessDoneElsewhere([&] { posting.run(); });
}
