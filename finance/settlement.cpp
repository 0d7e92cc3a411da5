#include "settlement.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "posting.h"

namespace Settlement {

namespace {

const QString AdjustmentRemark = QStringLiteral("应付调整");

DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// Where a party's record and balance live.
struct PartyTable
{
    QString table;
    QString key;
    QString balance;
    QString number;
    QString name;
    QString missing;
};

PartyTable tableOf(Party party)
{
    switch (party) {
    case Party::Consignor:
        return {"Info_Customer", "CustomerID", "NowBalance", "CustomerNo", "CustomerName",
                QStringLiteral("托运人不存在，可能已被其他用户删除。")};
    case Party::Driver:
        return {"Info_Driver", "DriverID", "TotalChargeDriver", "DriverNO", "DriverName",
                QStringLiteral("司机不存在，可能已被其他用户删除。")};
    case Party::Carrier:
        return {"Info_Mid_Client", "ID", "NowBalance", "Mid_Namecode", "Mid_C",
                QStringLiteral("外包单位不存在，可能已被其他用户删除。")};
    }
    Q_UNREACHABLE();
}

struct PartyRecord
{
    PartyTable table;
    qint64 id = 0;
    QVariant number;
    QString name;
};

PartyRecord partyRecord(Database &db, Party party, qint64 id)
{
    const PartyTable t = tableOf(party);
    const QList<SqlRecord> found =
        db.rows(QStringLiteral("select %1, %2 from %3 where %4 = :id").arg(t.number, t.name, t.table, t.key), {{"id", id}});
    if (found.isEmpty())
        throw refusal(t.missing);
    return {t, id, found.first().value(0), found.first().value(1).toString()};
}

LedgerOwner sourceOwner(Database &db, qint64 ownerId)
{
    const QVariant name = db.scalar("select OwnName from Work_ChargeOwn where OwnID = :id and OwnName <> '司机'",
                                    {{"id", ownerId}});
    if (!name.isValid())
        throw refusal(QStringLiteral("请输入资金来源！"));
    return {ownerId, name.toString()};
}

QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

double balance(Database &db, Party party, qint64 partyId)
{
    const PartyTable t = tableOf(party);
    const QList<SqlRecord> found = db.rows(
        QStringLiteral("select coalesce(%1, 0) from %2 where %3 = :id").arg(t.balance, t.table, t.key), {{"id", partyId}});
    if (found.isEmpty())
        throw refusal(t.missing);
    return Money::round(found.first().value(0).toDouble());
}

bool isOverpayment(Database &db, Party party, qint64 partyId, double amount)
{
    return Money::round(amount) > balance(db, party, partyId);
}

void pay(Database &db, const Payment &p)
{
    const double amount = Money::round(p.amount);
    if (!(amount > 0))
        throw refusal(QStringLiteral("付款金额必须大于0！"));
    const PartyRecord party = partyRecord(db, p.party, p.partyId);
    const QDate date = p.date.isValid() ? p.date : db.serverNow().date();
    Posting posting(db);
    LedgerItem item{{}, date, amount, false, {}, {}, {}, p.operatorName, {}};
    switch (p.party) {
    case Party::Consignor:
        posting.write("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, ChargeMan, Operator, "
                      "Remark, AffirmOK, ChargHas, ChargeDate) values (:id, :no, :name, :payer, :operator, :remark, 1, "
                      ":amount, :date)",
                      {{"id", party.id},
                       {"no", party.number},
                       {"name", party.name},
                       {"payer", orNull(p.payer)},
                       {"operator", p.operatorName},
                       {"remark", orNull(p.remark)},
                       {"amount", amount},
                       {"date", date}});
        item.owner = Ledger::headOffice(db);
        item.income = true;
        item.category = LedgerCategory::Freight;
        item.remark = party.name + QStringLiteral("客户交款");
        break;
    case Party::Driver:
        item.owner = sourceOwner(db, p.sourceOwnerId);
        posting.write("insert into Finace_ChargeDriver (DriverID, DriverNo, DriverName, FinanceDate, ChargeToDriver, "
                      "FromChargeOwnID, Operator, Remark, AffirmOK) values (:id, :no, :name, :date, :amount, :source, "
                      ":operator, :remark, 1)",
                      {{"id", party.id},
                       {"no", party.number},
                       {"name", party.name},
                       {"date", date},
                       {"amount", amount},
                       {"source", item.owner.id},
                       {"operator", p.operatorName},
                       {"remark", orNull(p.remark)}});
        item.category = LedgerCategory::DriverFreight;
        item.remark = QStringLiteral("支付司机%1的运费结算").arg(party.name);
        break;
    case Party::Carrier:
        posting.write("insert into Finace_Mid_Client (Mid_ID, Mid_NameCode, Mid_C, Paid, Ndate, PayMan, AOK, Remark) "
                      "values (:id, :no, :name, :amount, :date, :payer, 1, :remark)",
                      {{"id", party.id},
                       {"no", party.number},
                       {"name", party.name},
                       {"amount", amount},
                       {"date", date},
                       {"payer", orNull(p.payer)},
                       {"remark", orNull(p.remark)}});
        item.owner = Ledger::headOffice(db);
        item.category = LedgerCategory::OutsourcedFreight;
        item.remark = QStringLiteral("支付%1外包单位应付款").arg(party.name);
        break;
    }
    posting.addToBalance(party.table.table, party.table.balance, party.table.key, party.id, -amount);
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
    const PartyRecord party = partyRecord(db, partyKind, partyId);
    const SqlParams values{{"id", party.id},
                           {"no", party.number},
                           {"name", party.name},
                           {"amount", amount},
                           {"date", db.serverNow().date()},
                           {"operator", operatorName},
                           {"remark", AdjustmentRemark}};
    Posting posting(db);
    switch (partyKind) {
    case Party::Consignor:
        posting.write("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, ChargeDue, ChargeDate, "
                      "Operator, AffirmOK, Remark) values (:id, :no, :name, :amount, :date, :operator, 1, :remark)",
                      values);
        break;
    case Party::Driver:
        posting.write("insert into Finace_ChargeDriver (DriverID, DriverNo, DriverName, FinanceDate, ShipChargeDriver, "
                      "Remark, Operator, AffirmOK) values (:id, :no, :name, :date, :amount, :remark, :operator, 1)",
                      values);
        break;
    case Party::Carrier:
        posting.write("insert into Finace_Mid_Client (Mid_ID, Mid_NameCode, Mid_C, WillPay, Ndate, PayMan, AOK, Remark) "
                      "values (:id, :no, :name, :amount, :date, :operator, 1, :remark)",
                      values);
        break;
    }
    posting.addToBalance(party.table.table, party.table.balance, party.table.key, party.id, amount);
    posting.run();
}

} // namespace Settlement
