#include "delivery_settlement.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "posting.h"

#include <QDateTime>
#include <algorithm>

namespace {

const QString DriverOwner = QStringLiteral("司机");
const QString CashOnDelivery = QStringLiteral("货到付款");
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");

DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// An amount typed by the clerk: strictly parsed, not negative, to the cent.
double typedAmount(const QString &text, const QString &what)
{
    QString reason;
    const std::optional<double> value = Money::parse(text.trimmed(), &reason);
    if (!value)
        throw refusal(QStringLiteral("%1：%2").arg(what, reason));
    if (*value < 0)
        throw refusal(QStringLiteral("%1不能为负数！").arg(what));
    return Money::round(*value);
}

// The waybill with what its bookings need: its shipment, consignor, the owner's name and
// the shipment's driver. A waybill that is gone or not on a confirmed shipment is refused.
SqlRecord waybillToSettle(Database &db, int submitBillId, const QVariant &ownId)
{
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
    if (waybill.value("FoundDriver").isNull())
        throw refusal(QStringLiteral("发货单%1没有司机，或其司机已不存在，不能由司机收款。")
                          .arg(waybill.value("ShipmentCode").toString()));
    posting
        .write("insert into Finace_ChargeDriver (DriverID, DriverNo, DriverName, ConsignBillID, ConsignBillCode, "
               "SubmitBillCode, FinanceDate, ChargeToDriver, Operator, Remark, AffirmOK) values (:driver, :no, :name, "
               ":shipment, :consign, :submit, :date, :amount, :operator, :remark, 1)",
               {{"driver", waybill.value("FoundDriver")},
                {"no", waybill.value("DriverNO")},
                {"name", waybill.value("DriverName")},
                {"shipment", waybill.value("ConsignBillID")},
                {"consign", waybill.value("ShipmentCode")},
                {"submit", waybill.value("BillCode")},
                {"date", date},
                {"amount", amount},
                {"operator", operatorName},
                {"remark", remark}})
        .addToBalance("Info_Driver", "TotalChargeDriver", "DriverID", waybill.value("FoundDriver"), -amount);
}

// Counts money the driver collected towards one shipment's freight owed to him, never
// beyond it; the shipment is settled once he has it all. The row must be as it was read.
void creditShipment(Database &db, Posting &posting, const QVariant &shipmentId, double owed, double has, double credit)
{
    const QDate today = db.serverNow().date();
    const SqlDialect &d = db.dialect();
    const double now = Money::round(has + credit);
    posting.claim("update Work_ConsignBill set ChargeHas = :now, SettleOK = case when :now >= :owed then 0 else "
                  "SettleOK end, SettleDate = case when :now >= :owed then :today else SettleDate end "
                  "where ConsignBillID = :id and " +
                      d.roundedToCents("coalesce(ChargeHas, 0)") + " = :has and " +
                      d.roundedToCents("coalesce(ShipChargeDriver, 0)") + " = :owed",
                  {{"now", now}, {"owed", owed}, {"today", today}, {"id", shipmentId}, {"has", has}});
}

class Arrival
{
public:
    Arrival(Database &db, const ArrivalSettlement &s)
        : m_db(db), m_s(s), m_waybill(waybillToSettle(db, s.submitBillId, s.ownId))
    {
    }

    bool run()
    {
        check();
        const bool unpaid = m_s.balanceType == Unpaid;
        const double total = Money::round(m_waybill.value("TotalCharge").toDouble());
        const bool byHeadOffice = unpaid && m_waybill.value("OwnName").toString() == QStringLiteral("总公司");
        // The update decides: of two workstations confirming at once, the second waits for
        // the first and then finds nothing left to confirm.
        if (m_db.execute("update Work_SubmitBill set AffirmOK = 1, ReciveOK = 0, ReciveDATE = :date, SettleValue = :value, "
                         "SettleOK = :settled, SettleDate = :settleDate, BalanceType = :type, OwnID = :own "
                         "where SubmitBillID = :id and coalesce(AffirmOK, 0) = 0 and BalanceType = :cod",
                         {{"date", m_s.date},
                          {"value", m_value ? QVariant(*m_value) : QVariant()},
                          {"settled", byHeadOffice ? 1 : 0},
                          {"settleDate", byHeadOffice ? QVariant() : QVariant(m_s.date)},
                          {"type", m_s.balanceType},
                          {"own", m_s.ownId},
                          {"id", m_s.submitBillId},
                          {"cod", CashOnDelivery}}) == 0)
            return false;
        if (m_waybill.value("FoundCustomer").isNull())
            throw refusal(QStringLiteral("托运单%1没有托运人，或其托运人已不存在，不能确认。").arg(code()));
        const bool driver = m_waybill.value("OwnName").toString() == DriverOwner;
        if (m_s.balanceType == CashOnDelivery)
            bookCollected(total, driver);
        else if (unpaid && !driver)
            chargeConsignor(total, {}, m_s.date);
        else if (!driver)
            bookPaidAfterAll();
        m_posting.run();
        return true;
    }

private:
    QString code() const { return m_waybill.value("BillCode").toString(); }

    void check()
    {
        if (m_s.ownId.isNull() || m_s.ownId.toString().isEmpty())
            throw refusal(QStringLiteral("托运单的款项归属不能为空！"));
        if (m_s.balanceType != CashOnDelivery && m_s.balanceType != Paid && m_s.balanceType != Unpaid)
            throw refusal(QStringLiteral("请输入正确的结算方式！"));
        if (m_s.settleValue.trimmed().isEmpty()) {
            if (m_s.balanceType != Unpaid)
                throw refusal(QStringLiteral("托运单的已结费用不能为空！"));
            return;
        }
        m_value = typedAmount(m_s.settleValue, QStringLiteral("已结费用"));
    }

    void bookCollected(double total, bool driver)
    {
        const double value = m_value.value_or(0);
        const double shortfall = Money::round(total - value);
        const QVariant shipment = m_waybill.value("ConsignBillID");
        if (shortfall != 0)
            m_posting.claim("update Work_ConsignBill set ShipChargeTotal = " +
                                m_db.dialect().roundedToCents("coalesce(ShipChargeTotal, 0) - :d") + ", ProfitCoarse = " +
                                m_db.dialect().roundedToCents("coalesce(ProfitCoarse, 0) - :d") +
                                " where ConsignBillID = :id",
                            {{"d", shortfall}, {"id", shipment}});
        if (!driver) {
            Ledger::book(m_posting, {{m_s.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, m_s.date, value,
                                     true, LedgerCategory::Freight, m_waybill.value("ShipmentCode").toString(), code(),
                                     m_s.operatorName, code() + CashOnDelivery});
            return;
        }
        payDriver(m_posting, m_waybill, value, m_s.date, m_s.operatorName,
                  m_waybill.value("DriverName").toString() + QStringLiteral("   货到付款"));
        const SqlRecord owed = m_db.rows("select " + m_db.dialect().roundedToCents("coalesce(ShipChargeDriver, 0)") +
                                             " as Owed, " + m_db.dialect().roundedToCents("coalesce(ChargeHas, 0)") +
                                             " as Has from Work_ConsignBill where ConsignBillID = :id",
                                         {{"id", shipment}})
                                   .first();
        const double has = owed.value("Has").toDouble();
        const double credit = std::min(value, std::max(0.0, Money::round(owed.value("Owed").toDouble() - has)));
        creditShipment(m_db, m_posting, shipment, owed.value("Owed").toDouble(), has, credit);
    }

    QString goodsText(const QString &kind) const
    {
        auto number = [this](const char *column) { return QString::number(m_waybill.value(column).toDouble(), 'g', 15); };
        return code() + kind + QStringLiteral("重量：") + number("Weight") + QStringLiteral("、体积：") + number("Volume") +
               QStringLiteral("、数量：") + number("Amount");
    }

    void chargeConsignor(double due, const QVariant &paid, const QDate &date, const QString &remark = {})
    {
        m_posting.write("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, Operator, Remark, "
                        "AffirmOK, ChargeDue, ChargHas, ChargeDate) values (:customer, :no, :name, :operator, :remark, 1, "
                        ":due, :paid, :date)",
                        {{"customer", m_waybill.value("FoundCustomer")},
                         {"no", m_waybill.value("CustomerNo")},
                         {"name", m_waybill.value("CustomerName")},
                         {"operator", m_s.operatorName},
                         {"remark", remark.isEmpty() ? goodsText(Unpaid + u' ') : remark},
                         {"due", paid.isNull() ? QVariant(due) : QVariant()},
                         {"paid", paid},
                         {"date", date}});
        if (paid.isNull())
            m_posting.addToBalance("Info_Customer", "NowBalance", "CustomerID", m_waybill.value("FoundCustomer"), due);
    }

    // Registered cash on delivery but paid at the office after all: the owner's income, and
    // on the consignor's account a charge and its payment, which leave his balance alone.
    void bookPaidAfterAll()
    {
        const double value = m_value.value_or(0);
        Ledger::book(m_posting, {{m_s.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, m_s.date, value, true,
                                 LedgerCategory::Freight, {}, code(), m_s.operatorName, code() + Paid});
        const QString remark = goodsText(Paid + u' ' + m_waybill.value("SimpleDrawMan").toString());
        m_posting.write("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, Operator, Remark, "
                        "AffirmOK, ChargeDue, ChargHas, ChargeDate) values (:customer, :no, :name, :operator, :remark, 1, "
                        ":amount, null, :date), (:customer, :no, :name, :operator, :remark, 1, null, :amount, :today)",
                        {{"customer", m_waybill.value("FoundCustomer")},
                         {"no", m_waybill.value("CustomerNo")},
                         {"name", m_waybill.value("CustomerName")},
                         {"operator", m_s.operatorName},
                         {"remark", remark},
                         {"amount", value},
                         {"date", m_s.date},
                         {"today", m_db.serverNow().date()}});
    }

    Database &m_db;
    const ArrivalSettlement &m_s;
    SqlRecord m_waybill;
    std::optional<double> m_value;
    Posting m_posting{m_db};
};

class Collection
{
public:
    Collection(Database &db, const GoodsPaymentCollection &c)
        : m_db(db), m_c(c), m_waybill(waybillToSettle(db, c.submitBillId, c.ownId))
    {
    }

    bool run()
    {
        if (m_c.ownId.isNull() || m_c.ownId.toString().isEmpty())
            throw refusal(QStringLiteral("托运单的代结货款额归属不能为空！"));
        if (m_c.amount.trimmed().isEmpty())
            throw refusal(QStringLiteral("托运单的实结代结货款额不能为空！"));
        const double amount = typedAmount(m_c.amount, QStringLiteral("实结代结货款额"));
        if (m_db.execute("update Work_SubmitBill set GoodsValueAffirmOK = 1, GoodsValueHave = :amount, "
                         "GoodsValueOwnID = :own, GoodsValuedate = :date where SubmitBillID = :id and "
                         "coalesce(GoodsValueAffirmOK, 0) = 0 and GoodsValue is not null",
                         {{"amount", amount}, {"own", m_c.ownId}, {"date", m_c.date}, {"id", m_c.submitBillId}}) == 0)
            return false;
        if (amount != 0)
            book(amount);
        m_posting.run();
        return true;
    }

private:
    void book(double amount)
    {
        const QString code = m_waybill.value("BillCode").toString();
        const QString remark = code + QStringLiteral("代结货额（实结）");
        if (m_waybill.value("OwnName").toString() != DriverOwner) {
            Ledger::book(m_posting, {{m_c.ownId.toLongLong(), m_waybill.value("OwnName").toString()}, m_c.date, amount,
                                     true, LedgerCategory::GoodsPayment, m_waybill.value("ShipmentCode").toString(), code,
                                     m_c.operatorName, remark});
            return;
        }
        payDriver(m_posting, m_waybill, amount, m_c.date, m_c.operatorName,
                  DriverOwner + m_waybill.value("DriverName").toString() + QStringLiteral("托运单") + remark);
        spreadOverShipments(amount);
    }

    void spreadOverShipments(double amount)
    {
        const SqlDialect &d = m_db.dialect();
        const QList<SqlRecord> shipments =
            m_db.rows("select ConsignBillID, " + d.roundedToCents("coalesce(ShipChargeDriver, 0)") + " as Owed, " +
                          d.roundedToCents("coalesce(ChargeHas, 0)") +
                          " as Has from Work_ConsignBill where DriverID = :driver and SettleOK = 1 and AffirmOK = 1 "
                          "order by ConsignDate, ConsignBillID",
                      {{"driver", m_waybill.value("FoundDriver")}});
        double left = amount;
        for (const SqlRecord &s : shipments) {
            const double owed = s.value("Owed").toDouble();
            const double has = s.value("Has").toDouble();
            const double credit = std::min(left, std::max(0.0, Money::round(owed - has)));
            if (credit == 0 && has < owed)
                continue;
            left = Money::round(left - credit);
            creditShipment(m_db, m_posting, s.value("ConsignBillID"), owed, has, credit);
        }
    }

    Database &m_db;
    const GoodsPaymentCollection &m_c;
    SqlRecord m_waybill;
    Posting m_posting{m_db};
};

template <class Command, class Input> bool inOneTransaction(Database &db, const Input &input)
{
    TransactionScope transaction(db);
    const bool done = Command(db, input).run();
    transaction.commit();
    return done;
}

} // namespace

bool confirmArrival(Database &db, const ArrivalSettlement &s) { return inOneTransaction<Arrival>(db, s); }

bool confirmGoodsPayment(Database &db, const GoodsPaymentCollection &c) { return inOneTransaction<Collection>(db, c); }

bool storeReturnBillCode(Database &db, int submitBillId, const QString &code)
{
    const QList<SqlRecord> found = db.rows(
        "select sb.ReturnBillCode, cb.AffirmOK from Work_SubmitBill sb left join Work_ConsignBill cb on "
        "cb.ConsignBillID = sb.ConsignBillID where sb.SubmitBillID = :id",
        {{"id", submitBillId}});
    if (found.isEmpty())
        throw refusal(QStringLiteral("托运单不存在（ID %1），可能已被其他用户删除。").arg(submitBillId));
    if (found.first().value("AffirmOK").toInt() != 1)
        throw refusal(QStringLiteral("此托运单的还未发货！"));
    return db.execute("update Work_SubmitBill set ReturnBillCode = :code where SubmitBillID = :id and "
                      "(ReturnBillCode is null or ReturnBillCode = '')",
                      {{"code", code}, {"id", submitBillId}}) == 1;
}

OverdueQuery overdueReceiptsQuery(const QDate &today, int days)
{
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
