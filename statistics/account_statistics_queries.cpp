/*
 * Assembles SQL text and named parameters for the account statistics; nothing here runs a query.
 * Most queries come in families for consignors or drivers. Totals groups a date range per party,
 * Detail lists one party's rows in that range in a fixed order, and Before sums everything dated
 * earlier for the opening figure. Ranges are whole days through inRange and range, and the ledger
 * queries over Finace_ChargeOwnItems add an optional owner filter.
 */
#include "account_statistics_queries.h"

#include "sql_dialect.h"

namespace StatisticsQueries {
namespace {
// Must equal the BalanceType name seeded for cash on delivery. The statement queries leave such
// waybills out, and unsettledCashOnDelivery picks only them.
const QString CashOnDelivery = QStringLiteral("货到付款");

// "column >= :fromDay and column < :dayAfterTo" and its two values.
QString inRange(const QString &column) { return QStringLiteral("%1 >= :fromDay and %1 < :dayAfterTo").arg(column); }

SqlParams range(const QDate &from, const QDate &to)
{
    // The range is half-open with the day after to as its upper bound, so a column holding a time
    // of day still counts on its last day. From day 3 to day 5 becomes >= day 3 and < day 6.
    return {{QStringLiteral("fromDay"), from}, {QStringLiteral("dayAfterTo"), to.addDays(1)}};
}

SqlParams with(SqlParams params, const QString &name, const QVariant &value)
{
    // Takes the parameters by value so a call can extend a fresh range(...) result in one
    // expression.
    params.insert(name, value);
    return params;
}

// An empty owner selects every owner.
QString ownerCondition(const QString &owner) { return owner.isEmpty() ? QString() : QStringLiteral(" and OwnName = :owner"); }

SqlParams ledgerParams(const QString &owner, const QDate &from, const QDate &to)
{
    // :owner is bound only when ownerCondition adds it to the text, so the parameters match the
    // placeholders.
    SqlParams params = range(from, to);
    if (!owner.isEmpty())
        params.insert(QStringLiteral("owner"), owner);
    return params;
}
} // namespace

StatisticsQuery consignorSettlementTotals(const QDate &from, const QDate &to)
{
    // Per CustomerNo, wf is the summed ChargeDue minus the summed ChargHas, and coalesce turns a
    // sum over only nulls into 0. The name comes from a max() subquery, so a CustomerNo shared by
    // several customers still gives one row.
    return {QStringLiteral("select e.CustomerNo, (select max(c.CustomerName) from Info_Customer c where c.CustomerNo = "
                           "e.CustomerNo) as Customer, coalesce(sum(e.ChargeDue), 0) as yf, coalesce(sum(e.ChargHas), 0) "
                           "as sf, coalesce(sum(e.ChargeDue), 0) - coalesce(sum(e.ChargHas), 0) as wf "
                           "from Finace_ChargeCustomer e where ") +
                inRange(QStringLiteral("e.ChargeDate")) + QStringLiteral(" group by e.CustomerNo order by e.CustomerNo"),
            range(from, to)};
}

StatisticsQuery consignorSettlementDetail(const QString &customerNo, const QDate &from, const QDate &to)
{
    // ChargeID breaks ties between entries of the same day, so rows keep one order.
    return {QStringLiteral("select ChargeDate, ChargeDue, ChargHas, ChargeMan, Operator, Remark from Finace_ChargeCustomer "
                           "where CustomerNo = :CustomerNo and ") +
                inRange(QStringLiteral("ChargeDate")) + QStringLiteral(" order by ChargeDate, ChargeID"),
            with(range(from, to), QStringLiteral("CustomerNo"), customerNo)};
}

StatisticsQuery consignorSettlementBefore(const QString &customerNo, const QDate &from)
{
    // There is no upper bound: everything before fromDay gives the opening figures for the detail
    // range.
    return {QStringLiteral("select coalesce(sum(ChargeDue), 0) as yf, coalesce(sum(ChargHas), 0) as sf "
                           "from Finace_ChargeCustomer where ChargeDate < :fromDay and CustomerNo = :CustomerNo"),
            {{QStringLiteral("fromDay"), from}, {QStringLiteral("CustomerNo"), customerNo}}};
}

StatisticsQuery driverSettlementTotals(const QDate &from, const QDate &to)
{
    // Rows of OutsourcedDriverNo are left out of these totals; the driver detail and Before
    // queries apply no such filter.
    return {QStringLiteral("select e.DriverNo, (select max(d.DriverName) from Info_Driver d where d.DriverNO = e.DriverNo) "
                           "as Customer, coalesce(sum(e.ShipChargeDriver), 0) as yf, coalesce(sum(e.ChargeToDriver), 0) "
                           "as sf, coalesce(sum(e.ShipChargeDriver), 0) - coalesce(sum(e.ChargeToDriver), 0) as wf "
                           "from Finace_ChargeDriver e where ") +
                inRange(QStringLiteral("e.FinanceDate")) +
                QStringLiteral(" and e.DriverNo <> :outsourced group by e.DriverNo order by e.DriverNo"),
            with(range(from, to), QStringLiteral("outsourced"), OutsourcedDriverNo)};
}

StatisticsQuery driverSettlementDetail(const QString &driverNo, const QDate &from, const QDate &to)
{
    return {QStringLiteral("select ConsignBillCode, SubmitBillCode, FinanceDate, ShipChargeDriver, ChargeToDriver, "
                           "Operator, Remark from Finace_ChargeDriver where ") +
                inRange(QStringLiteral("FinanceDate")) +
                QStringLiteral(" and DriverNo = :DriverNo order by FinanceDate, ChargeID"),
            with(range(from, to), QStringLiteral("DriverNo"), driverNo)};
}

StatisticsQuery driverSettlementBefore(const QString &driverNo, const QDate &from)
{
    // Opening figures for driverSettlementDetail: all rows of that DriverNo before fromDay.
    return {QStringLiteral("select coalesce(sum(ShipChargeDriver), 0) as yf, coalesce(sum(ChargeToDriver), 0) as sf "
                           "from Finace_ChargeDriver where FinanceDate < :fromDay and DriverNo = :DriverNo"),
            {{QStringLiteral("fromDay"), from}, {QStringLiteral("DriverNo"), driverNo}}};
}

StatisticsQuery receiptFeedbackTotals(const QDate &from, const QDate &to)
{
    // Lists only consignors with a charge entry dated in the range, and selects no amounts.
    return {QStringLiteral("select e.CustomerNo, (select max(c.CustomerName) from Info_Customer c where c.CustomerNo = "
                           "e.CustomerNo) as Customer from Finace_ChargeCustomer e where ") +
                inRange(QStringLiteral("e.ChargeDate")) + QStringLiteral(" group by e.CustomerNo order by e.CustomerNo"),
            range(from, to)};
}

StatisticsQuery receiptFeedbackDetail(const QString &customerNo, const QDate &from, const QDate &to)
{
    // Inner joins drop waybills not yet on a shipment or whose shipment has no matching driver.
    // The range applies to the shipment date, newest first.
    return {QStringLiteral("select sb.ReturnBillCode, sb.BackCodeorg, sb.BillCode, cb.BillCode as consignbillcode, "
                           "cb.ConsignDate as consigndate, d.DriverName as drivername, d.Mobile as mobile, sb.GoodsName, "
                           "sb.Amount, sb.Weight, sb.Volume, sb.TotalCharge "
                           "from Work_SubmitBill sb join Info_Customer c on c.CustomerID = sb.CustomerID "
                           "join Work_ConsignBill cb on cb.ConsignBillID = sb.ConsignBillID "
                           "join Info_Driver d on d.DriverID = cb.DriverID where c.CustomerNo = :CustomerNo and ") +
                inRange(QStringLiteral("cb.ConsignDate")) +
                QStringLiteral(" order by cb.ConsignDate desc, sb.SubmitBillID desc"),
            with(range(from, to), QStringLiteral("CustomerNo"), customerNo)};
}

StatisticsQuery goodsPaymentStatistics(const QString &customerNo, const QDate &from, const QDate &to)
{
    // Takes only waybills with a goods payment entered (GoodsValue not null), dated by SubmitDate;
    // the owner names come from Work_ChargeOwn through scalar subqueries.
    return {QStringLiteral("select sb.BillCode, (select dm.DrawManName from Info_DrawMan dm where dm.DrawManID = "
                           "sb.DrawNameID) as DrawManName, sb.GoodsName, sb.ShipCharge, sb.GoodsValue, sb.GoodsValueHave, "
                           "(select o.OwnName from Work_ChargeOwn o where o.OwnID = sb.GoodsValueOwnID) as GoodsValueOwn, "
                           "sb.GoodsValuedate, (select o.OwnName from Work_ChargeOwn o where o.OwnID = sb.PaymentOwnID) "
                           "as PaymentOwn, sb.GoodsValueCompanydate, sb.GoodsValueCompanyOK "
                           "from Work_SubmitBill sb join Info_Customer c on c.CustomerID = sb.CustomerID "
                           "where c.CustomerNo = :CustomerNo and sb.GoodsValue is not null and ") +
                inRange(QStringLiteral("sb.SubmitDate")) + QStringLiteral(" order by sb.SubmitDate, sb.SubmitBillID"),
            with(range(from, to), QStringLiteral("CustomerNo"), customerNo)};
}

StatisticsQuery ownerBalances()
{
    // Covers all time with no range: ye is each OwnName's summed FinanceIn minus FinanceOut.
    return {QStringLiteral("select OwnName, coalesce(sum(FinanceIn), 0) as zsr, coalesce(sum(FinanceOut), 0) as zzc, "
                           "coalesce(sum(FinanceIn), 0) - coalesce(sum(FinanceOut), 0) as ye "
                           "from Finace_ChargeOwnItems group by OwnName order by OwnName"),
            {}};
}

StatisticsQuery consignorDebts()
{
    // Only consignors with a nonzero NowBalance, largest first, with CustomerNo breaking ties.
    return {QStringLiteral("select CustomerNo, CustomerName, Handset, NowBalance from Info_Customer "
                           "where NowBalance <> 0 order by NowBalance desc, CustomerNo"),
            {}};
}

StatisticsQuery driverCredits()
{
    // As consignorDebts, for drivers with a nonzero TotalChargeDriver.
    return {QStringLiteral("select DriverNO, DriverName, Mobile, TotalChargeDriver from Info_Driver "
                           "where TotalChargeDriver <> 0 order by TotalChargeDriver desc, DriverNO"),
            {}};
}

StatisticsQuery unsettledCashOnDelivery()
{
    // SettleOK = 1 is the column's default, the value a waybill keeps until settled. qk is
    // TotalCharge minus SettleValue with nulls as 0, and the join to Info_DrawMan drops waybills
    // without a matching row there.
    return {QStringLiteral("select sb.BillCode, c.CustomerName, dm.DrawManName, sb.GoodsName, sb.Amount, sb.TotalCharge, "
                           "sb.SettleValue, coalesce(sb.TotalCharge, 0) - coalesce(sb.SettleValue, 0) as qk "
                           "from Work_SubmitBill sb join Info_Customer c on c.CustomerID = sb.CustomerID "
                           "join Info_DrawMan dm on dm.DrawManID = sb.DrawNameID "
                           "where sb.SettleOK = 1 and sb.BalanceType = :cashOnDelivery order by sb.BillCode desc"),
            {{QStringLiteral("cashOnDelivery"), CashOnDelivery}}};
}

StatisticsQuery ledgerCategories(const SqlDialect &dialect, const QString &owner, const QDate &from, const QDate &to)
{
    // Gives the net F_IO per IO and IOType; the dialect's binaryText wraps both ordering columns.
    return {QStringLiteral("select IO, IOType, coalesce(sum(FinanceIn), 0) - coalesce(sum(FinanceOut), 0) as F_IO "
                           "from Finace_ChargeOwnItems where IO is not null") +
                ownerCondition(owner) + QStringLiteral(" and ") + inRange(QStringLiteral("FinanceDate")) +
                QStringLiteral(" group by IOType, IO order by %1 desc, %2")
                    .arg(dialect.binaryText(QStringLiteral("IO")), dialect.binaryText(QStringLiteral("IOType"))),
            ledgerParams(owner, from, to)};
}

StatisticsQuery ledgerCategoryItems(const QString &owner, const QDate &from, const QDate &to)
{
    // The text has :IO and :IOType, which ledgerParams does not supply; the caller adds them for
    // the chosen category before running it.
    return {QStringLiteral("select * from Finace_ChargeOwnItems where IO = :IO and IOType = :IOType") +
                ownerCondition(owner) + QStringLiteral(" and ") + inRange(QStringLiteral("FinanceDate")) +
                QStringLiteral(" order by FinanceDate, ItemsID"),
            ledgerParams(owner, from, to)};
}

StatisticsQuery ledgerTotals(const QString &owner, const QDate &from, const QDate &to)
{
    // Uses the same filter as ledgerCategories, so F_IO here equals the sum of the category F_IO
    // values.
    return {QStringLiteral("select coalesce(sum(FinanceIn), 0) as I, coalesce(sum(FinanceOut), 0) as O, "
                           "coalesce(sum(FinanceIn), 0) - coalesce(sum(FinanceOut), 0) as F_IO "
                           "from Finace_ChargeOwnItems where IO is not null") +
                ownerCondition(owner) + QStringLiteral(" and ") + inRange(QStringLiteral("FinanceDate")),
            ledgerParams(owner, from, to)};
}

// The unary plus keeps the planner from reading the waybills consignor by consignor through
// their consignor index, a random read of every waybill in the range; it reads them in date
// order and finds each consignor by key instead.
StatisticsQuery consignorStatementTotals(const QDate &from, const QDate &to)
{
    // Cash-on-delivery waybills are left out; yf and sf are the summed TotalCharge and SettleValue
    // per CustomerNo and name.
    return {QStringLiteral("select c.CustomerNo, c.CustomerName, coalesce(sum(sb.TotalCharge), 0) as yf, "
                           "coalesce(sum(sb.SettleValue), 0) as sf from Work_SubmitBill sb "
                           "join Info_Customer c on c.CustomerID = +sb.CustomerID where ") +
                inRange(QStringLiteral("sb.SubmitDate")) +
                QStringLiteral(" and sb.BalanceType <> :cashOnDelivery group by c.CustomerNo, c.CustomerName "
                               "order by c.CustomerNo"),
            with(range(from, to), QStringLiteral("cashOnDelivery"), CashOnDelivery)};
}

StatisticsQuery consignorStatementDetail(const QString &customerNo, const QDate &from, const QDate &to)
{
    // Three kinds of placeholder: the range, the balance type to exclude and the consignor.
    SqlParams params = with(range(from, to), QStringLiteral("cashOnDelivery"), CashOnDelivery);
    params.insert(QStringLiteral("CustomerNo"), customerNo);
    // The CustomerID subquery takes every Info_Customer row with that CustomerNo.
    return {QStringLiteral("select sb.SubmitDate, sb.BillCode, sb.GoodsName, sb.Weight, sb.Volume, sb.TotalCharge, "
                           "sb.SettleValue, dm.DrawManName, sb.Amount from Work_SubmitBill sb "
                           "join Info_DrawMan dm on dm.DrawManID = sb.DrawNameID "
                           "where sb.CustomerID in (select CustomerID from Info_Customer where CustomerNo = :CustomerNo) "
                           "and ") +
                inRange(QStringLiteral("sb.SubmitDate")) +
                QStringLiteral(" and sb.BalanceType <> :cashOnDelivery order by sb.SubmitDate, sb.SubmitBillID"),
            params};
}

StatisticsQuery consignorStatementBefore(const QString &customerNo, const QDate &from)
{
    // qk is TotalCharge minus SettleValue over the waybills before fromDay of every customer row
    // sharing the CustomerNo.
    return {QStringLiteral("select coalesce(sum(TotalCharge), 0) - coalesce(sum(SettleValue), 0) as qk "
                           "from Work_SubmitBill where SubmitDate < :fromDay and CustomerID in "
                           "(select CustomerID from Info_Customer where CustomerNo = :CustomerNo)"),
            {{QStringLiteral("fromDay"), from}, {QStringLiteral("CustomerNo"), customerNo}}};
}

StatisticsQuery driverStatementTotals(const QDate &from, const QDate &to)
{
    // The inner join leaves out shipments without a matching driver; yf and sf are the summed
    // ShipChargeDriver and ChargeHas.
    return {QStringLiteral("select d.DriverNO, d.DriverName, sum(cb.ShipChargeDriver) as yf, sum(cb.ChargeHas) as sf "
                           "from Work_ConsignBill cb join Info_Driver d on d.DriverID = cb.DriverID where ") +
                inRange(QStringLiteral("cb.ConsignDate")) +
                QStringLiteral(" group by d.DriverNO, d.DriverName order by d.DriverNO"),
            range(from, to)};
}

StatisticsQuery driverStatementDetail(const QString &driverNo, const QDate &from, const QDate &to)
{
    // The driver is chosen by DriverNO through the join, so shipments of every Info_Driver row
    // with that number are listed.
    return {QStringLiteral("select cb.ConsignDate, cb.BillCode, cb.ShipChargeDriver, cb.ChargeHas "
                           "from Work_ConsignBill cb join Info_Driver d on d.DriverID = cb.DriverID where ") +
                inRange(QStringLiteral("cb.ConsignDate")) +
                QStringLiteral(" and d.DriverNO = :DriverNo order by cb.ConsignDate, cb.ConsignBillID"),
            with(range(from, to), QStringLiteral("DriverNo"), driverNo)};
}

StatisticsQuery driverStatementBefore(const QString &driverNo, const QDate &from)
{
    // qk is ShipChargeDriver minus ChargeHas before fromDay, with nulls as 0.
    return {QStringLiteral("select coalesce(sum(ShipChargeDriver), 0) - coalesce(sum(ChargeHas), 0) as qk "
                           "from Work_ConsignBill where ConsignDate < :fromDay and DriverID in "
                           "(select DriverID from Info_Driver where DriverNO = :DriverNo)"),
            {{QStringLiteral("fromDay"), from}, {QStringLiteral("DriverNo"), driverNo}}};
}
} // namespace StatisticsQueries
