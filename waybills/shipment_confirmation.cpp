#include "shipment_confirmation.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "posting.h"

#include <optional>

namespace {

const QString Remark = QStringLiteral("发货单确认");

DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

class Confirmation
{
public:
    Confirmation(Database &db, const SqlRecord &shipment, const QString &operatorName)
        : m_db(db), m_shipment(shipment), m_operator(operatorName), m_today(db.serverNow().date()),
          m_id(shipment.value("ConsignBillID")), m_code(shipment.value("BillCode").toString())
    {
    }

    void run()
    {
        if (m_shipment.value("Transfer").toInt() == 0)
            bookDriver();
        else
            bookCarrier();
        bookWaybills();
        m_posting.write("update Work_ConsignBill set SettleOK = 0, SettleDate = :today where ConsignBillID = :id and " +
                            m_db.dialect().roundedToCents("coalesce(ChargeHas, 0)") +
                            " >= " + m_db.dialect().roundedToCents("coalesce(ShipChargeDriver, 0)"),
                        {{"today", m_today}, {"id", m_id}});
        m_posting.run();
    }

private:
    double amount(const char *column) const { return Money::round(m_shipment.value(column).toDouble()); }

    const LedgerOwner &headOffice()
    {
        if (!m_headOffice)
            m_headOffice = Ledger::headOffice(m_db);
        return *m_headOffice;
    }

    void bookDriver()
    {
        const QVariant driverId = m_shipment.value("DriverID");
        const QList<SqlRecord> drivers = m_db.rows("select DriverID, DriverNO, DriverName from Info_Driver where DriverID = :d",
                                                   {{"d", driverId}});
        if (drivers.isEmpty())
            throw refusal(QStringLiteral("发货单%1没有司机，或其司机已不存在，不能确认。").arg(m_code));
        const SqlRecord &driver = drivers.first();
        const double owed = amount("ShipChargeDriver");
        const double prepaid = amount("ChargeToDriver");
        m_posting
            .write("insert into Finace_ChargeDriver (DriverID, DriverNo, DriverName, ConsignBillID, ConsignBillCode, "
                   "FinanceDate, ShipChargeDriver, ChargeToDriver, FromChargeOwnID, Operator, Remark, AffirmOK) "
                   "values (:driver, :no, :name, :id, :code, :today, :owed, :prepaid, :from, :operator, :remark, 1)",
                   {{"driver", driverId},
                    {"no", driver.value("DriverNO")},
                    {"name", driver.value("DriverName")},
                    {"id", m_id},
                    {"code", m_code},
                    {"today", m_today},
                    {"owed", owed},
                    {"prepaid", prepaid},
                    {"from", prepaid > 0 ? QVariant(headOffice().id) : QVariant()},
                    {"operator", m_operator},
                    {"remark", Remark}})
            .addToBalance("Info_Driver", "TotalChargeDriver", "DriverID", driverId, owed - prepaid);
        if (prepaid > 0)
            Ledger::book(m_posting, {headOffice(), m_today, prepaid, false, LedgerCategory::DriverFreight, m_code, {},
                                     m_operator,
                                     QStringLiteral("%1：预付司机%2运费").arg(Remark, driver.value("DriverName").toString())});
    }

    void bookCarrier()
    {
        const QString name = m_shipment.value("Mid_C").toString();
        const QList<SqlRecord> carriers = m_db.rows(
            "select ID, Mid_Namecode, Mid_C from Info_Mid_Client where Mid_C = :c order by ID", {{"c", name}});
        if (carriers.isEmpty())
            throw refusal(QStringLiteral("找不到发货单%1的外包单位“%2”，不能确认。").arg(m_code, name));
        const QString settlement = m_shipment.value("Mid_BType").toString();
        const bool paid = settlement == QStringLiteral("已付");
        if (!paid && settlement != QStringLiteral("未付"))
            throw refusal(QStringLiteral("发货单%1的外包结算方式应为“未付”或“已付”，不能确认。").arg(m_code));
        const SqlRecord &carrier = carriers.first();
        const double owed = amount("Mid_balance");
        m_posting.write("insert into Finace_Mid_Client (Mid_ID, Mid_NameCode, Mid_C, WillPay, Paid, Ndate, PayMan, AOK, "
                        "Remark, BillCode) values (:carrier, :no, :name, :owed, :paid, :today, :payer, 1, :remark, :code)",
                        {{"carrier", carrier.value("ID")},
                         {"no", carrier.value("Mid_Namecode")},
                         {"name", carrier.value("Mid_C")},
                         {"owed", owed},
                         {"paid", paid ? QVariant(owed) : QVariant()},
                         {"today", m_today},
                         {"payer", paid ? QVariant(m_operator) : QVariant()},
                         {"remark", Remark},
                         {"code", m_code}});
        if (!paid)
            m_posting.addToBalance("Info_Mid_Client", "NowBalance", "ID", carrier.value("ID"), owed);
        else if (owed != 0)
            Ledger::book(m_posting, {headOffice(), m_today, owed, false, LedgerCategory::OutsourcedFreight, m_code, {},
                                     m_operator, QStringLiteral("%1：支付%2外包运费").arg(Remark, name)});
    }

    void bookWaybills()
    {
        const QList<SqlRecord> waybills = m_db.rows(
            "select sb.BillCode, sb.SubmitDate, sb.BalanceType, sb.TotalCharge, sb.CustomerID, c.CustomerNo, "
            "c.CustomerName, c.CustomerID as FoundCustomer, sb.OwnID, co.OwnName "
            "from Work_SubmitBill sb left join Info_Customer c on c.CustomerID = sb.CustomerID "
            "left join Work_ChargeOwn co on co.OwnID = sb.OwnID "
            "where sb.ConsignBillID = :id and sb.DeliveryOK = 0 order by sb.SubmitBillID",
            {{"id", m_id}});
        for (const SqlRecord &waybill : waybills) {
            const QString type = waybill.value("BalanceType").toString();
            if (type == QStringLiteral("未付"))
                chargeConsignor(waybill);
            else if (type == QStringLiteral("已付"))
                bookPaidFreight(waybill);
        }
    }

    void chargeConsignor(const SqlRecord &waybill)
    {
        const QString code = waybill.value("BillCode").toString();
        if (waybill.value("FoundCustomer").isNull())
            throw refusal(QStringLiteral("托运单%1没有托运人，或其托运人已不存在，不能确认。").arg(code));
        const double due = Money::round(waybill.value("TotalCharge").toDouble());
        m_posting
            .write("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, Operator, Remark, AffirmOK, "
                   "ChargeDue, ChargeDate) values (:customer, :no, :name, :operator, :remark, 1, :due, :today)",
                   {{"customer", waybill.value("CustomerID")},
                    {"no", waybill.value("CustomerNo")},
                    {"name", waybill.value("CustomerName")},
                    {"operator", m_operator},
                    {"remark", QStringLiteral("%1：托运单%2未付").arg(Remark, code)},
                    {"due", due},
                    {"today", m_today}})
            .addToBalance("Info_Customer", "NowBalance", "CustomerID", waybill.value("CustomerID"), due);
    }

    void bookPaidFreight(const SqlRecord &waybill)
    {
        const QString code = waybill.value("BillCode").toString();
        if (waybill.value("OwnName").isNull())
            throw refusal(QStringLiteral("托运单%1没有运费归属，或其运费归属已不存在，不能确认。").arg(code));
        const double freight = Money::round(waybill.value("TotalCharge").toDouble());
        if (freight == 0)
            return;
        const QDate registered = waybill.value("SubmitDate").toDateTime().date();
        Ledger::book(m_posting, {{waybill.value("OwnID").toLongLong(), waybill.value("OwnName").toString()},
                                 registered.isValid() ? registered : m_today,
                                 freight,
                                 true,
                                 LedgerCategory::Freight,
                                 m_code,
                                 code,
                                 m_operator,
                                 QStringLiteral("%1：托运单%2已付").arg(Remark, code)});
    }

    Database &m_db;
    SqlRecord m_shipment;
    QString m_operator;
    QDate m_today;
    QVariant m_id;
    QString m_code;
    Posting m_posting{m_db};
    std::optional<LedgerOwner> m_headOffice;
};

} // namespace

int ConsignBill_affirm(Database &db, int consignBillId, const QString &operatorName)
{
    TransactionScope transaction(db);
    const SqlParams id{{"id", consignBillId}};
    // The update decides: of two workstations confirming at once, the second waits for the
    // first and then finds nothing left to confirm.
    if (db.execute("update Work_ConsignBill set AffirmOK = 1 where ConsignBillID = :id and coalesce(AffirmOK, 0) = 0", id) == 0) {
        if (!db.scalar("select ConsignBillID from Work_ConsignBill where ConsignBillID = :id", id).isValid())
            throw refusal(QStringLiteral("发货单不存在（ID %1），可能已被其他用户删除。").arg(consignBillId));
        transaction.commit();
        return 1;
    }
    const SqlRecord shipment = db.rows("select * from Work_ConsignBill where ConsignBillID = :id", id).first();
    Confirmation(db, shipment, operatorName).run();
    transaction.commit();
    return 0;
}
