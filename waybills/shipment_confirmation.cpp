/*
 * Confirms one shipment by gathering every booking it causes into a single Posting and running
 * that posting at the end. ConsignBill_affirm reads the shipment row and returns early when it is
 * confirmed already. Otherwise it hands the row to a Confirmation inside unlessDoneElsewhere.
 * Confirmation::run claims the shipment row, books the driver or the carrier depending on
 * Transfer, books each undelivered waybill, adds the settlement update and only then runs the
 * posting. The head-office ledger owner is looked up at most once per confirmation and shared by
 * the driver and carrier bookings.
 */
#include "shipment_confirmation.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "party_accounts.h"
#include "posting.h"

#include <optional>

namespace {

// Remark on the driver and carrier entries, and the prefix of every other description written
// here.
const QString Remark = QStringLiteral("发货单确认");

// Every refusal below is an InvalidValue DbError, which keeps it apart from the Conflict kind
// raised when a claimed row changed.
DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// Holds the shipment row as read, the server's date and the Posting. Each book method adds its
// claims and entries to m_posting, which run() executes last.
class Confirmation
{
public:
    // Today comes from the server clock rather than the workstation's, so every entry of one
    // confirmation carries the same server date.
    Confirmation(Database &db, const SqlRecord &shipment, const QString &operatorName)
        : m_db(db), m_shipment(shipment), m_operator(operatorName), m_today(db.serverNow().date()),
          m_id(shipment.value("ConsignBillID")), m_code(shipment.value("BillCode").toString())
    {
    }

    void run()
    {
        // Columns the bookings depend on, held as read: if another workstation changes any of them
        // before the posting runs, the claim refuses instead of booking stale amounts.
        SqlParams asRead;
        for (const char *column : {"Transfer", "DriverID", "Mid_C", "Mid_BType", "Mid_balance", "ShipChargeDriver",
                                   "ChargeToDriver", "ShipChargeTotal"})
            asRead.insert(column, m_shipment.value(column));
        // The shipment row is claimed before any booking is added, with AffirmOK named in its
        // claim.
        m_posting.claim({"Work_ConsignBill", "ConsignBillID", m_id, "AffirmOK", asRead, {}});
        // Transfer 0 is own vehicle; any other value, not only 1, takes the carrier path.
        if (m_shipment.value("Transfer").toInt() == 0)
            bookDriver();
        else
            bookCarrier();
        bookWaybills();
        // Both sides are rounded to cents in SQL, with null taken as 0. For example, ChargeHas
        // 500.004 and ShipChargeDriver 500 both give 500.00, so the freight counts as settled.
        // Added after the bookings, it runs within the same posting.
        m_posting.write("update Work_ConsignBill set SettleOK = 0, SettleDate = :today where ConsignBillID = :id and " +
                            m_db.dialect().roundedToCents("coalesce(ChargeHas, 0)") +
                            " >= " + m_db.dialect().roundedToCents("coalesce(ShipChargeDriver, 0)"),
                        {{"today", m_today}, {"id", m_id}});
        // Executes the claims, entries and updates collected above as one posting.
        m_posting.run();
    }

private:
    double amount(const char *column) const { return Money::round(m_shipment.value(column).toDouble()); }

    // Looked up on first use and cached for the rest of this confirmation; the returned reference
    // stays valid because m_headOffice is never reset.
    const LedgerOwner &headOffice()
    {
        if (!m_headOffice)
            m_headOffice = Ledger::headOffice(m_db);
        return *m_headOffice;
    }

    void bookDriver()
    {
        const QVariant driverId = m_shipment.value("DriverID");
        // The driver is read again by key rather than taken from the shipment row; a null DriverID
        // or one with no Info_Driver row finds nothing and refuses.
        const QList<SqlRecord> drivers = m_db.rows("select DriverID, DriverNO, DriverName from Info_Driver where DriverID = :d",
                                                   {{"d", driverId}});
        if (drivers.isEmpty())
            throw refusal(QStringLiteral("发货单%1没有司机，或其司机已不存在，不能确认。").arg(m_code));
        const SqlRecord &driver = drivers.first();
        const double owed = amount("ShipChargeDriver");
        const double prepaid = amount("ChargeToDriver");
        // FromChargeOwnID names the head office only when something was prepaid; with no
        // prepayment it stays a null QVariant and the head office is never looked up.
        const QVariant source = prepaid > 0 ? QVariant(headOffice().id) : QVariant();
        Accounts::book(m_posting, {{Accounts::Party::Driver, driverId, driver.value("DriverNO"),
                                    driver.value("DriverName").toString()},
                                   m_today,
                                   owed,
                                   prepaid,
                                   Remark,
                                   m_operator,
                                   {{"ConsignBillID", m_id},
                                    {"ConsignBillCode", m_code},
                                    {"FromChargeOwnID", source}}});
        // The prepayment is also booked on the head office's ledger with the false flag
        // (bookPaidFreight passes true for income), under the shipment's code.
        if (prepaid > 0)
            Ledger::book(m_posting, {headOffice(), m_today, prepaid, false, LedgerCategory::DriverFreight, m_code, {},
                                     m_operator,
                                     QStringLiteral("%1：预付司机%2运费").arg(Remark, driver.value("DriverName").toString())});
    }

    void bookCarrier()
    {
        const QString name = m_shipment.value("Mid_C").toString();
        // Carriers are matched by name, not by key. When several share the name, ordering by ID
        // makes the lowest ID the one booked.
        const QList<SqlRecord> carriers = m_db.rows(
            "select ID, Mid_Namecode, Mid_C from Info_Mid_Client where Mid_C = :c order by ID", {{"c", name}});
        if (carriers.isEmpty())
            throw refusal(QStringLiteral("找不到发货单%1的外包单位“%2”，不能确认。").arg(m_code, name));
        const QString settlement = m_shipment.value("Mid_BType").toString();
        const bool paid = settlement == QStringLiteral("已付");
        // Only the exact unpaid and paid values pass; anything else, a blank Mid_BType included,
        // refuses.
        if (!paid && settlement != QStringLiteral("未付"))
            throw refusal(QStringLiteral("发货单%1的外包结算方式应为“未付”或“已付”，不能确认。").arg(m_code));
        const SqlRecord &carrier = carriers.first();
        const double owed = amount("Mid_balance");
        // The head office is looked up before the carrier entry is added, so the lookup and any
        // error from it come first. When nothing is owed no ledger entry follows, and the lookup
        // is skipped.
        if (paid && owed != 0)
            headOffice();
        // When paid, the owed amount is passed again as the amount paid; when unpaid, nullopt
        // records no payment. PayMan is filled only when paid.
        Accounts::book(m_posting, {{Accounts::Party::Carrier, carrier.value("ID"), carrier.value("Mid_Namecode"),
                                    carrier.value("Mid_C").toString()},
                                   m_today,
                                   owed,
                                   paid ? std::optional<double>(owed) : std::nullopt,
                                   Remark,
                                   {},
                                   {{"PayMan", paid ? QVariant(m_operator) : QVariant()}, {"BillCode", m_code}}});
        if (paid && owed != 0)
            Ledger::book(m_posting, {headOffice(), m_today, owed, false, LedgerCategory::OutsourcedFreight, m_code, {},
                                     m_operator, QStringLiteral("%1：支付%2外包运费").arg(Remark, name)});
    }

    void bookWaybills()
    {
        // Left joins keep a waybill whose customer or freight-owner row is gone; FoundCustomer or
        // OwnName then comes back null, and chargeConsignor or bookPaidFreight refuses it. Only
        // undelivered waybills of this shipment are read, in key order.
        const QList<SqlRecord> waybills = m_db.rows(
            "select sb.SubmitBillID, sb.BillCode, sb.SubmitDate, sb.BalanceType, sb.TotalCharge, sb.CustomerID, c.CustomerNo, "
            "c.CustomerName, c.CustomerID as FoundCustomer, sb.OwnID, co.OwnName "
            "from Work_SubmitBill sb left join Info_Customer c on c.CustomerID = sb.CustomerID "
            "left join Work_ChargeOwn co on co.OwnID = sb.OwnID "
            "where sb.ConsignBillID = :id and sb.DeliveryOK = 0 order by sb.SubmitBillID",
            {{"id", m_id}});
        for (const SqlRecord &waybill : waybills) {
            // What is booked of each waybill is held as read: a waybill changed meanwhile refuses.
            m_posting.claim({"Work_SubmitBill", "SubmitBillID", waybill.value("SubmitBillID"), {},
                             {{"ConsignBillID", m_id},
                              {"DeliveryOK", 0},
                              {"BalanceType", waybill.value("BalanceType")},
                              {"TotalCharge", waybill.value("TotalCharge")},
                              {"CustomerID", waybill.value("CustomerID")},
                              {"OwnID", waybill.value("OwnID")},
                              {"SubmitDate", waybill.value("SubmitDate")}},
                             {}});
            // Any other BalanceType is claimed but books nothing here.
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
        // FoundCustomer is null whenever the join found no customer, including when the waybill's
        // CustomerID itself is null.
        if (waybill.value("FoundCustomer").isNull())
            throw refusal(QStringLiteral("托运单%1没有托运人，或其托运人已不存在，不能确认。").arg(code));
        // The whole total charge is booked as owed by the consignor, with no amount paid.
        Accounts::book(m_posting, {{Accounts::Party::Consignor, waybill.value("CustomerID"), waybill.value("CustomerNo"),
                                    waybill.value("CustomerName").toString()},
                                   m_today,
                                   waybill.value("TotalCharge").toDouble(),
                                   std::nullopt,
                                   QStringLiteral("%1：托运单%2未付").arg(Remark, code),
                                   m_operator,
                                   {}});
    }

    void bookPaidFreight(const SqlRecord &waybill)
    {
        const QString code = waybill.value("BillCode").toString();
        // The owner check comes before the zero test, so a waybill with no freight owner refuses
        // even when its freight is 0.
        if (waybill.value("OwnName").isNull())
            throw refusal(QStringLiteral("托运单%1没有运费归属，或其运费归属已不存在，不能确认。").arg(code));
        const double freight = Money::round(waybill.value("TotalCharge").toDouble());
        // Freight that rounds to 0 (for example 0.004) books nothing.
        if (freight == 0)
            return;
        // A null or unreadable SubmitDate gives an invalid date, and the entry then falls back to
        // the server's day.
        const QDate registered = waybill.value("SubmitDate").toDateTime().date();
        // The owner is built from the waybill's OwnID and joined name; the entry carries both the
        // shipment code and the waybill code.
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
    // Built from m_db, so it must be declared after m_db: members are initialised in declaration
    // order.
    Posting m_posting{m_db};
    // Empty until headOffice() is first called.
    std::optional<LedgerOwner> m_headOffice;
};

} // namespace

int ConsignBill_affirm(Database &db, int consignBillId, const QString &operatorName)
{
    const QList<SqlRecord> found =
        db.rows("select * from Work_ConsignBill where ConsignBillID = :id", {{"id", consignBillId}});
    if (found.isEmpty())
        throw refusal(QStringLiteral("发货单不存在（ID %1），可能已被其他用户删除。").arg(consignBillId));
    // This check only spares work on a shipment confirmed already. A confirmation made elsewhere
    // between this read and the posting is left to unlessDoneElsewhere, whose false result also
    // gives 1.
    if (found.first().value("AffirmOK").toInt() != 0)
        return 1;
    return unlessDoneElsewhere([&] { Confirmation(db, found.first(), operatorName).run(); }) ? 0 : 1;
}
