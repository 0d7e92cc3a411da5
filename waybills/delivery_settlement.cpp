/*
 * Books two confirmations: a cash-on-delivery arrival (Arrival) and a collected goods payment
 * (Collection). Each command reads its waybill through waybillToSettle, checks the clerk's entry
 * with refusalOf, queues a claim on the waybill and its bookings on a Posting, and runs everything
 * in one transaction through runWithDriverCredit. When the driver owns the money, that transaction
 * also credits it against the freight owed to him. Refusals are DbErrors of kind InvalidValue, and
 * confirmedHere turns DbError::doneElsewhere into a false result. The file also stores return-bill
 * codes, builds the overdue-receipts query and parses its day count.
 */
#include "delivery_settlement.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "party_accounts.h"
#include "posting.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Owner names are compared with the OwnName looked up for the chosen owner id, and balance types
// with the clerk's balanceType text.
const QString DriverOwner = QStringLiteral("司机");
const QString CashOnDelivery = QStringLiteral("货到付款");
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");

DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// An amount typed by the clerk: strictly parsed, not negative, to the cent; or the reason
// it is refused.
std::optional<double> typedAmount(const QString &text, const QString &what, QString *refusal)
{
    QString reason;
    // The text is trimmed before parsing, and a negative amount is refused with its own message:
    // "-5" entered as 已结费用 gives "已结费用不能为负数！".
    const std::optional<double> value = Money::parse(text.trimmed(), &reason);
    if (!value)
        *refusal = QStringLiteral("%1：%2").arg(what, reason);
    else if (*value < 0)
        *refusal = QStringLiteral("%1不能为负数！").arg(what);
    else
        return Money::round(*value);
    return std::nullopt;
}

// The amount of an entry that refusalOf() has passed.
double typedAmount(const QString &text)
{
    QString refusal;
    // The description text is left empty because the refusal message is thrown away; a failed
    // parse returns 0.
    return typedAmount(text, {}, &refusal).value_or(0);
}

// The waybill with what its bookings need: its shipment, consignor, the owner's name and
// the shipment's driver. A waybill that is gone or not on a confirmed shipment is refused.
SqlRecord waybillToSettle(Database &db, int submitBillId, const QVariant &ownId)
{
    // The left joins keep the waybill when its shipment, consignor or driver is missing, so each
    // absence is reported by its own check rather than as a missing waybill. OwnName is null when
    // ownId matches no Work_ChargeOwn row.
    const QList<SqlRecord> found = db.rows(
        "select sb.*, cb.BillCode as ShipmentCode, cb.AffirmOK as ShipmentConfirmed, cb.DriverID, "
        "c.CustomerID as FoundCustomer, c.CustomerNo, c.CustomerName, d.DriverID as FoundDriver, d.DriverNO, "
        "d.DriverName, (select OwnName from Work_ChargeOwn where OwnID = :own) as OwnName "
        "from Work_SubmitBill sb left join Work_ConsignBill cb on cb.ConsignBillID = sb.ConsignBillID "
        "left join Info_Customer c on c.CustomerID = sb.CustomerID left join Info_Driver d on d.DriverID = cb.DriverID "
        "where sb.SubmitBillID = :id",
        {{"id", submitBillId}, {"own", ownId}});
    if (found.isEmpty())
        throw refusal(QStringLiteral("托运单不存在（ID %1），可能已被其他用户删除。").arg(submitBillId));
    const SqlRecord &waybill = found.first();
    if (waybill.value("ShipmentCode").isNull())
        throw refusal(QStringLiteral("此托运单未发货！"));
    if (waybill.value("ShipmentConfirmed").toInt() != 1)
        throw refusal(QStringLiteral("该发货单还未确认发货！"));
    // A blank owner passes here; both refusalOf overloads refuse it later, before anything is
    // queued.
    if (ownId.isNull() || ownId.toString().isEmpty())
        return waybill;
    if (waybill.value("OwnName").isNull())
        throw refusal(QStringLiteral("款项归属不存在（ID %1），请重新选择。").arg(ownId.toString()));
    return waybill;
}

// A payment the driver collected: an entry paid to him, his balance lowered by it.
void payDriver(Posting &posting, const SqlRecord &waybill, double amount, const QDate &date,
               const QString &operatorName, const QString &remark)
{
    // FoundDriver is null both when the shipment has no DriverID and when that driver's row is
    // gone.
    if (waybill.value("FoundDriver").isNull())
        throw refusal(QStringLiteral("发货单%1没有司机，或其司机已不存在，不能由司机收款。")
                          .arg(waybill.value("ShipmentCode").toString()));
    // The extra columns tie the driver's entry to the shipment code and the waybill code.
    Accounts::book(posting, {{Accounts::Party::Driver, waybill.value("FoundDriver"), waybill.value("DriverNO"),
                              waybill.value("DriverName").toString()},
                             date,
                             std::nullopt,
                             amount,
                             remark,
                             operatorName,
                             {{"ConsignBillID", waybill.value("ConsignBillID")},
                              {"ConsignBillCode", waybill.value("ShipmentCode")},
                              {"SubmitBillCode", waybill.value("BillCode")}}});
}

// Counts money the driver collected towards the freight owed to him on `shipment`, or on
// his confirmed, unsettled shipments oldest first when none is given, never beyond what each
// is owed; a shipment is settled once he has it all. Runs inside the posting's transaction
// after his entry has locked his row, so that two collections for one driver at once count
// one after the other; each shipment is claimed as read here.
void creditDriver(Database &db, const QVariant &driverId, const QVariant &shipment, double amount)
{
    const QString columns = QStringLiteral("select ConsignBillID, ShipChargeDriver, ChargeHas from Work_ConsignBill ");
    // An invalid QVariant, as Collection passes, spreads the amount over the driver's unsettled
    // confirmed shipments. Arrival passes the waybill's own shipment id, so only that shipment is
    // credited.
    const QList<SqlRecord> shipments =
        shipment.isValid() ? db.rows(columns + "where ConsignBillID = :id", {{"id", shipment}})
                           : db.rows(columns + "where DriverID = :driver and SettleOK = 1 and AffirmOK = 1 "
                                               "order by ConsignDate, ConsignBillID",
                                     {{"driver", driverId}});
    const QDate today = db.serverNow().date();
    Posting credits(db);
    double left = amount;
    for (const SqlRecord &s : shipments) {
        const double owed = Money::round(s.value("ShipChargeDriver").toDouble());
        const double has = Money::round(s.value("ChargeHas").toDouble());
        // Each shipment takes at most what it is still owed. With 300 to credit, a shipment owed
        // 500 that has 400 takes 100, leaving 200; the next, owed 150 with 0 received, takes 150,
        // leaving 50.
        const double credit = std::min(left, std::max(0.0, Money::round(owed - has)));
        // A shipment is skipped only when nothing is left to credit and it is still owed. One
        // already fully paid gets a credit of 0 but is still claimed and marked settled.
        if (credit == 0 && has < owed)
            continue;
        left = Money::round(left - credit);
        const double now = Money::round(has + credit);
        SqlParams set{{"ChargeHas", now}};
        // SettleOK goes to 0, the value the unsettled query above leaves out, once ChargeHas
        // reaches ShipChargeDriver; SettleDate is set to the server's date.
        if (now >= owed) {
            set.insert("SettleOK", 0);
            set.insert("SettleDate", today);
        }
        // The ChargeHas and ShipChargeDriver values read above are passed as the expected values
        // of the row.
        credits.claim({"Work_ConsignBill", "ConsignBillID", s.value("ConsignBillID"), {},
                       {{"ChargeHas", s.value("ChargeHas")}, {"ShipChargeDriver", s.value("ShipChargeDriver")}}, set});
    }
    credits.run();
}

// Runs a command's posting and, when the driver collected the money, credits it to him in
// the same transaction.
void runWithDriverCredit(Database &db, Posting &posting, const std::function<void()> &credit)
{
    // commit() is reached only when both the posting and the driver credit have run without
    // throwing, so either both are committed or neither is.
    TransactionScope transaction(db);
    posting.run();
    if (credit)
        credit();
    transaction.commit();
}

// The waybill's consignor as its entries copy him.
Accounts::PartyRef consignorOf(const SqlRecord &waybill)
{
    return {Accounts::Party::Consignor, waybill.value("FoundCustomer"), waybill.value("CustomerNo"),
            waybill.value("CustomerName").toString()};
}

class Arrival
{
public:
    // The waybill is read in the constructor, so a waybill that is missing, not shipped, on an
    // unconfirmed shipment, or with an unknown owner is refused before run.
    Arrival(Database &db, const ArrivalSettlement &s)
        : m_db(db), m_s(s), m_waybill(waybillToSettle(db, s.submitBillId, s.ownId))
    {
    }

    void run()
    {
        // A waybill whose AffirmOK is already set throws doneElsewhere, which confirmArrival
        // returns as false.
        if (m_waybill.value("AffirmOK").toInt() != 0)
            throw DbError::doneElsewhere();
        if (m_waybill.value("BalanceType").toString() != CashOnDelivery)
            throw refusal(QStringLiteral("此托运单结算方式不为货到付款！"));
        check();
        if (m_waybill.value("FoundCustomer").isNull())
            throw refusal(QStringLiteral("托运单%1没有托运人，或其托运人已不存在，不能确认。").arg(code()));
        const bool unpaid = m_s.balanceType == Unpaid;
        const double total = Money::round(m_waybill.value("TotalCharge").toDouble());
        // With 未付 and the owner "总公司", the waybill is stored as not settled (SettleOK 1) unless
        // the clerk chose otherwise; in every other case the default is 0.
        const bool byHeadOffice = unpaid && m_waybill.value("OwnName").toString() == QStringLiteral("总公司");
        const int settleOk = m_s.settleOk.value_or(byHeadOffice ? 1 : 0);
        // The settle date falls back to the arrival date when none was entered; it is stored only
        // when settleOk is not 1.
        const QDate settled = m_s.settleDate.isValid() ? m_s.settleDate : m_s.date;
        // Of two workstations confirming at once, the second finds the waybill flagged; one
        // changed since it was read here is refused.
        m_posting.claim({"Work_SubmitBill", "SubmitBillID", m_s.submitBillId, "AffirmOK",
                         {{"BalanceType", CashOnDelivery},
                          {"TotalCharge", m_waybill.value("TotalCharge")},
                          {"ConsignBillID", m_waybill.value("ConsignBillID")},
                          {"CustomerID", m_waybill.value("CustomerID")}},
                         {{"ReciveOK", 0},
                          {"ReciveDATE", m_s.date},
                          {"SettleValue", m_value ? QVariant(*m_value) : QVariant()},
                          {"SettleOK", settleOk},
                          {"SettleDate", settleOk == 1 ? QVariant() : QVariant(settled)},
                          {"BalanceType", m_s.balanceType},
                          {"OwnID", m_s.ownId}}});
        const bool driver = m_waybill.value("OwnName").toString() == DriverOwner;
        // With 货到付款, the collected amount is booked. With 未付, the consignor is charged the total
        // unless the driver owns it. With 已付, the owner's income and the consignor's charge and
        // payment are booked. With 未付 or 已付 owned by the driver, only the waybill's claim is run.
        if (m_s.balanceType == CashOnDelivery)
            bookCollected(total, driver);
        else if (unpaid && !driver)
            Accounts::book(m_posting, {consignorOf(m_waybill), m_s.date, total, std::nullopt,
                                       goodsText(Unpaid + u' '), m_s.operatorName, {}});
        else if (!driver)
            bookPaidAfterAll(settled);
        // m_credit is set only in bookCollected when the driver collected, so every other case
        // runs the posting alone.
        runWithDriverCredit(m_db, m_posting, m_credit);
    }

private:
    QString code() const { return m_waybill.value("BillCode").toString(); }

    void check()
    {
        if (const QString refusal = refusalOf(m_s); !refusal.isEmpty())
            throw DbError(refusal, DbError::Kind::InvalidValue);
        // m_value is left unset for a blank entry, which refusalOf allows only with 未付;
        // SettleValue is then stored as null.
        if (!m_s.settleValue.trimmed().isEmpty())
            m_value = typedAmount(m_s.settleValue);
    }

    void bookCollected(double total, bool driver)
    {
        const double value = m_value.value_or(0);
        // The shortfall is taken off the shipment's total and coarse profit. A total of 100 with
        // 80 collected lowers both by 20; 120 collected raises both by 20.
        const double shortfall = Money::round(total - value);
        const QVariant shipment = m_waybill.value("ConsignBillID");
        // The driver's row is locked before the shipment's, as every collection does.
        if (driver)
            payDriver(m_posting, m_waybill, value, m_s.date, m_s.operatorName,
                      m_waybill.value("DriverName").toString() + QStringLiteral("   货到付款"));
        if (shortfall != 0) {
            m_posting.addToBalance("Work_ConsignBill", "ShipChargeTotal", "ConsignBillID", shipment, -shortfall);
            m_posting.addToBalance("Work_ConsignBill", "ProfitCoarse", "ConsignBillID", shipment, -shortfall);
        }
        if (!driver) {
            Ledger::book(m_posting, {{m_s.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, m_s.date, value,
                                     true, LedgerCategory::Freight, m_waybill.value("ShipmentCode").toString(), code(),
                                     m_s.operatorName, code() + CashOnDelivery});
            return;
        }
        // The lambda captures this, so it is valid only while the Arrival lives; run calls it
        // before returning.
        m_credit = [this, shipment, value] { creditDriver(m_db, m_waybill.value("FoundDriver"), shipment, value); };
    }

    QString goodsText(const QString &kind) const
    {
        // Numbers print with up to 15 significant digits and no trailing zeros, so a weight of
        // 12.50 appears as "12.5".
        auto number = [this](const char *column) { return QString::number(m_waybill.value(column).toDouble(), 'g', 15); };
        return code() + kind + QStringLiteral("重量：") + number("Weight") + QStringLiteral("、体积：") + number("Volume") +
               QStringLiteral("、数量：") + number("Amount");
    }

    // Registered cash on delivery but paid at the office after all: the owner's income, and
    // on the consignor's account a charge and its payment, which leave his balance alone.
    void bookPaidAfterAll(const QDate &settled)
    {
        // This branch is reached only with 已付, for which refusalOf requires an amount, so m_value
        // is set here.
        const double value = m_value.value_or(0);
        Ledger::book(m_posting, {{m_s.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, settled, value, true,
                                 LedgerCategory::Freight, {}, code(), m_s.operatorName, code() + Paid});
        const QString remark = goodsText(Paid + u' ' + m_waybill.value("SimpleDrawMan").toString());
        Accounts::book(m_posting, {consignorOf(m_waybill), m_s.date, value, std::nullopt, remark, m_s.operatorName, {}});
        const QDate today = m_db.serverNow().date();
        // The payment entry is dated with the server's current date, while the charge entry
        // carries the arrival date.
        Accounts::book(m_posting, {consignorOf(m_waybill), today, std::nullopt, value, remark, m_s.operatorName, {}});
    }

    Database &m_db;
    const ArrivalSettlement &m_s;
    SqlRecord m_waybill;
    std::optional<double> m_value;
    Posting m_posting{m_db};
    std::function<void()> m_credit;
};

class Collection
{
public:
    Collection(Database &db, const GoodsPaymentCollection &c)
        : m_db(db), m_c(c), m_waybill(waybillToSettle(db, c.submitBillId, c.ownId))
    {
    }

    void run()
    {
        // A GoodsValueAffirmOK that is already set throws doneElsewhere, so confirmGoodsPayment
        // returns false.
        if (m_waybill.value("GoodsValueAffirmOK").toInt() != 0)
            throw DbError::doneElsewhere();
        if (const QString refused = refusalOf(m_c); !refused.isEmpty())
            throw refusal(refused);
        const double amount = typedAmount(m_c.amount);
        if (m_waybill.value("GoodsValue").isNull())
            throw refusal(QStringLiteral("托运单%1没有代收货款！").arg(m_waybill.value("BillCode").toString()));
        m_posting.claim({"Work_SubmitBill", "SubmitBillID", m_c.submitBillId, "GoodsValueAffirmOK",
                         {{"GoodsValue", m_waybill.value("GoodsValue")},
                          {"ConsignBillID", m_waybill.value("ConsignBillID")}},
                         {{"GoodsValueHave", amount}, {"GoodsValueOwnID", m_c.ownId}, {"GoodsValuedate", m_c.date}}});
        // A collected amount of 0 still stores the waybill's fields, but books nothing and credits
        // no driver.
        if (amount != 0)
            book(amount);
        runWithDriverCredit(m_db, m_posting, m_credit);
    }

private:
    void book(double amount)
    {
        const QString code = m_waybill.value("BillCode").toString();
        const QString remark = code + QStringLiteral("代结货额（实结）");
        // When the owner is not the driver, the amount goes to the owner's ledger as a goods
        // payment.
        if (m_waybill.value("OwnName").toString() != DriverOwner) {
            Ledger::book(m_posting, {{m_c.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, m_c.date, amount,
                                     true, LedgerCategory::GoodsPayment, m_waybill.value("ShipmentCode").toString(), code,
                                     m_c.operatorName, remark});
            return;
        }
        payDriver(m_posting, m_waybill, amount, m_c.date, m_c.operatorName,
                  DriverOwner + m_waybill.value("DriverName").toString() + QStringLiteral("托运单") + remark);
        // The credit passes no shipment, so the money is spread over all of the driver's unsettled
        // confirmed shipments, oldest first.
        m_credit = [this, amount] { creditDriver(m_db, m_waybill.value("FoundDriver"), {}, amount); };
    }

    Database &m_db;
    const GoodsPaymentCollection &m_c;
    SqlRecord m_waybill;
    Posting m_posting{m_db};
    std::function<void()> m_credit;
};

template <class Command, class Input> bool confirmedHere(Database &db, const Input &input)
{
    // The command is built inside the lambda, so refusals from waybillToSettle leave through
    // unlessDoneElsewhere just as those from run do.
    return unlessDoneElsewhere([&] { Command(db, input).run(); });
}

} // namespace

bool confirmArrival(Database &db, const ArrivalSettlement &s) { return confirmedHere<Arrival>(db, s); }

QString refusalOf(const ArrivalSettlement &s)
{
    // The checks run in a fixed order: owner, balance type, the settled flag (0 or 1 only), then
    // the amount. The first failure is the one reported.
    if (s.ownId.isNull() || s.ownId.toString().isEmpty())
        return QStringLiteral("托运单的款项归属不能为空！");
    if (s.balanceType != CashOnDelivery && s.balanceType != Paid && s.balanceType != Unpaid)
        return QStringLiteral("请输入正确的结算方式！");
    if (s.settleOk && *s.settleOk != 0 && *s.settleOk != 1)
        return QStringLiteral("请选择是否已结清！");
    QString refused;
    // A blank amount is accepted only with 未付; 已付 or 货到付款 with a blank amount is refused.
    if (!s.settleValue.trimmed().isEmpty())
        typedAmount(s.settleValue, QStringLiteral("已结费用"), &refused);
    else if (s.balanceType != Unpaid)
        refused = QStringLiteral("托运单的已结费用不能为空！");
    return refused;
}

bool confirmGoodsPayment(Database &db, const GoodsPaymentCollection &c) { return confirmedHere<Collection>(db, c); }

QString refusalOf(const GoodsPaymentCollection &c)
{
    // A goods payment always needs an amount; unlike an arrival, no balance type lets it be blank.
    if (c.ownId.isNull() || c.ownId.toString().isEmpty())
        return QStringLiteral("托运单的代结货款额归属不能为空！");
    if (c.amount.trimmed().isEmpty())
        return QStringLiteral("托运单的实结代结货款额不能为空！");
    QString refused;
    typedAmount(c.amount, QStringLiteral("实结代结货款额"), &refused);
    return refused;
}

bool storeReturnBillCode(Database &db, int submitBillId, const QString &code)
{
    // With the left join, a waybill without a shipment gets a null AffirmOK, which converts to 0
    // and is refused as not shipped.
    const QList<SqlRecord> found = db.rows(
        "select sb.ReturnBillCode, cb.AffirmOK from Work_SubmitBill sb left join Work_ConsignBill cb on "
        "cb.ConsignBillID = sb.ConsignBillID where sb.SubmitBillID = :id",
        {{"id", submitBillId}});
    if (found.isEmpty())
        throw refusal(QStringLiteral("托运单不存在（ID %1），可能已被其他用户删除。").arg(submitBillId));
    if (found.first().value("AffirmOK").toInt() != 1)
        throw refusal(QStringLiteral("此托运单的还未发货！"));
    // Only a blank ReturnBillCode is written. The result is false when the waybill already had a
    // code, so an existing code is never overwritten.
    return db.execute("update Work_SubmitBill set ReturnBillCode = :code where SubmitBillID = :id and "
                      "(ReturnBillCode is null or ReturnBillCode = '')",
                      {{"code", code}, {"id", submitBillId}}) == 1;
}

OverdueQuery overdueReceiptsQuery(const QDate &today, int days)
{
    // The cutoff is midnight of (today + 1 − days). With days 3 and today the 10th, the cutoff is
    // the 8th at 00:00, so only shipments consigned on the 7th or earlier are listed. Days 0
    // includes everything consigned up to today.
    return {"select sb.*, cb.ConsignDate, c.CustomerName, dm.DrawManName, d.DriverName, d.Mobile "
            "from Work_SubmitBill sb join Work_ConsignBill cb on cb.ConsignBillID = sb.ConsignBillID "
            "join Info_Customer c on c.CustomerID = sb.CustomerID join Info_DrawMan dm on dm.DrawManID = sb.DrawNameID "
            "join Info_Driver d on d.DriverID = cb.DriverID "
            "where sb.ReturnBillCode is null and cb.ConsignDate < :before order by cb.ConsignDate, sb.SubmitBillID",
            {{"before", QDateTime(today.addDays(1 - days), QTime(0, 0))}}};
}

std::optional<int> parseOverdueDays(const QString &text, QString *error)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int days = t.toInt(&ok);
    if (t.isEmpty())
        *error = QStringLiteral("请输入天数！");
    else if (!ok || days < 0 || !t.front().isDigit())
        *error = QStringLiteral("天数应为不小于0的整数！");
    else
        return days;
    return std::nullopt;
}
