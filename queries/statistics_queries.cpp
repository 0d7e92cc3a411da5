/*
 * Builds the SQL of the statistics windows. Each function returns a statement and its parameters,
 * and its where clause is made of SqlCondition terms that the dialect renders with every value
 * bound into q.params. Date columns are recognised by name so that day ranges compare as dates,
 * and filters left blank add no term.
 */
#include "statistics_queries.h"

#include "sql_condition.h"

namespace {
using Op = SqlCondition::Op;

// Field names in conditions are the statement's own column expressions.
SqlCondition::Column asWritten(const QString &expression)
{
    // Any expression ending in "Date", in any case, is typed DateTime: "sb.SubmitDate" and
    // "cb.ConsignDate" are, "sb.BillCode" is a string.
    const bool date = expression.endsWith(QLatin1String("Date"), Qt::CaseInsensitive);
    return {expression, date ? FieldType::DateTime : FieldType::String};
}

// The whole days from .. to, half-open on the raw column so that its index serves.
SqlCondition days(const QString &column, const QDate &from, const QDate &to)
{
    // A Between term from the first day to the last; a single day passes the same date twice.
    return SqlCondition(column, Op::Between, from, to);
}

QString where(const SqlDialect &dialect, const SqlCondition &condition, SqlParams &params)
{
    // Parameters are added to params while the text is rendered, so the text and q.params must
    // come from the same call.
    return condition.toSql(dialect, asWritten, params);
}

void addUnlessBlank(QList<SqlCondition> &terms, const QString &column, Op op, const QString &text)
{
    // The trimmed text is both tested and matched: " 12 " matches "12", and "  " adds no term.
    if (!text.trimmed().isEmpty())
        terms << SqlCondition(column, op, text.trimmed());
}
} // namespace

namespace StatisticsQueries {

StatisticsQuery waybills(const SqlDialect &dialect, const WaybillFilters &f)
{
    QList<SqlCondition> terms;
    // A bill code replaces every other filter, the date range included.
    if (!f.billCode.isEmpty()) {
        terms << SqlCondition(QStringLiteral("sb.BillCode"), Op::Equal, f.billCode);
    } else {
        terms << days(QStringLiteral("sb.SubmitDate"), f.from, f.to);
        addUnlessBlank(terms, QStringLiteral("Info_Customer.CustomerNo"), Op::Equal, f.consignorNo);
        addUnlessBlank(terms, QStringLiteral("dm.DrawManNo"), Op::Equal, f.consigneeNo);
        addUnlessBlank(terms, QStringLiteral("sb.GoodsName"), Op::Contains, f.goods);
        addUnlessBlank(terms, QStringLiteral("sb.DrawAddress"), Op::Contains, f.address);
        addUnlessBlank(terms, QStringLiteral("sb.BalanceType"), Op::Equal, f.settlement);
    }
    // q is made before the text, because its params are filled while %1 is built inside the same
    // expression.
    StatisticsQuery q;
    q.sql = QStringLiteral(
                "select sb.BillCode, Info_Customer.CustomerName, dm.DrawManName, sb.SubmitDate, sb.GoodsName, "
                "sb.DrawAddress, sb.BalanceType, sb.Weight, sb.Amount, sb.TotalCharge, cb.BillCode as BillCode_1, "
                "cb.ConsignDate, cb.VehicleCode, Driver.DriverName, Driver.Mobile, sb.ReturnBillCode "
                "from Work_SubmitBill sb "
                "left outer join Info_Customer on Info_Customer.CustomerID = sb.CustomerID "
                "left outer join Info_DrawMan dm on sb.DrawNameID = dm.DrawManID "
                "left outer join Work_ConsignBill cb on sb.ConsignBillID = cb.ConsignBillID "
                "left outer join Info_Driver Driver on cb.DriverID = Driver.DriverID "
                "where %1 order by sb.SubmitDate desc, sb.SubmitBillID desc")
                .arg(where(dialect, SqlCondition::allOf(terms), q.params));
    return q;
}

StatisticsQuery freightByDay(const SqlDialect &dialect, const QDate &from, const QDate &to)
{
    StatisticsQuery q;
    // dayText makes a day text of the shipping date. Grouping by it gives one row per day,
    // settlement and owner, and "order by 1, 2, 3" returns the days in order, the order the
    // freight window keeps when it writes its rows.
    const QString day = dialect.dayText(QStringLiteral("cb.ConsignDate"));
    q.sql = QStringLiteral("select %1 as date, sb.BalanceType, sb.OwnID, sum(sb.TotalCharge) as TotalCharge "
                           "from Work_SubmitBill sb inner join Work_ConsignBill cb on sb.ConsignBillID = cb.ConsignBillID "
                           "where %2 group by %1, sb.BalanceType, sb.OwnID order by 1, 2, 3")
                .arg(day, where(dialect, days(QStringLiteral("cb.ConsignDate"), from, to), q.params));
    return q;
}

StatisticsQuery freightOfDay(const SqlDialect &dialect, const QDate &day)
{
    StatisticsQuery q;
    q.sql = QStringLiteral("select cb.BillCode as FHD, sb.BillCode as TYD, sb.GoodsName, sb.Amount, sb.TotalCharge, "
                           "sb.BalanceType, co.OwnName, sb.SimpleCustomer, sb.Weight, sb.Volume "
                           "from Work_SubmitBill sb inner join Work_ConsignBill cb on sb.ConsignBillID = cb.ConsignBillID "
                           "left outer join Work_ChargeOwn co on co.OwnID = sb.OwnID "
                           "where %1 order by co.OwnName, sb.BalanceType, sb.BillCode")
                .arg(where(dialect, days(QStringLiteral("cb.ConsignDate"), day, day), q.params));
    return q;
}

StatisticsQuery profitByDay(const SqlDialect &dialect, const QDate &from, const QDate &to)
{
    StatisticsQuery q;
    // The same grouping per day, over shipments alone, with no waybills joined.
    const QString day = dialect.dayText(QStringLiteral("ConsignDate"));
    q.sql = QStringLiteral("select %1 as date, sum(ShipChargeTotal) as hjyf, sum(ShipChargeDriver) as qcyf, "
                           "sum(ProfitCoarse) as mlr from Work_ConsignBill where %2 group by %1 order by 1")
                .arg(day, where(dialect, days(QStringLiteral("ConsignDate"), from, to), q.params));
    return q;
}

StatisticsQuery profitOfDay(const SqlDialect &dialect, const QDate &day)
{
    StatisticsQuery q;
    q.sql = QStringLiteral("select cb.BillCode, cb.VehicleCode, drive.DriverName, cb.ShipChargeTotal, cb.ShipChargeDriver, "
                           "cb.ProfitCoarse from Work_ConsignBill cb left outer join Info_Driver drive on cb.DriverID = drive.DriverID "
                           "where %1 order by cb.BillCode")
                .arg(where(dialect, days(QStringLiteral("cb.ConsignDate"), day, day), q.params));
    return q;
}

StatisticsQuery monthly(const SqlDialect &dialect, int year, bool byCount)
{
    StatisticsQuery q;
    const QString month = dialect.monthOf(QStringLiteral("SubmitDate"));
    // %2 is count(*) or sum(TotalCharge), chosen by byCount. Ordering by zh descending sorts the
    // customer-month rows by one month's figure, not by a customer's year. The range runs from 1
    // January to 31 December of the year.
    q.sql = QStringLiteral("select CustomerID, (select CustomerName from Info_Customer c where c.CustomerID = "
                           "Work_SubmitBill.CustomerID) as Customer, %1 as mon, %2 as zh from Work_SubmitBill "
                           "where %3 group by %1, CustomerID order by zh desc, CustomerID, mon")
                .arg(month, byCount ? QStringLiteral("count(*)") : QStringLiteral("sum(TotalCharge)"),
                     where(dialect, days(QStringLiteral("SubmitDate"), QDate(year, 1, 1), QDate(year, 12, 31)), q.params));
    return q;
}

StatisticsQuery lineWaybills(const SqlDialect &dialect, const QDate &from, const QDate &to, const QString &line)
{
    // The inner joins to office and line keep only waybills whose office belongs to a line.
    QList<SqlCondition> terms{days(QStringLiteral("sb.SubmitDate"), from, to)};
    // A blank line adds no term, so waybills of every line are returned.
    addUnlessBlank(terms, QStringLiteral("l.sp_line"), Op::Equal, line);
    StatisticsQuery q;
    q.sql = QStringLiteral("select sb.BillCode, sb.SimpleDrawMan, sb.DrawAddress, sb.SimpleCustomer, sb.GoodsName, sb.Amount, "
                           "sb.TotalCharge, sb.BalanceType, cb.ConsignDate as consigndate, cb.VehicleCode as vehiclecode, "
                           "d.Mobile as mobile, sb.office from Work_SubmitBill sb "
                           "inner join info_office o on sb.office = o.office "
                           "inner join info_sp_line l on o.sp_line = l.sp_line "
                           "left outer join Work_ConsignBill cb on cb.ConsignBillID = sb.ConsignBillID "
                           "left outer join Info_Driver d on cb.DriverID = d.DriverID "
                           "where %1 order by sb.SubmitDate, sb.BillCode")
                .arg(where(dialect, SqlCondition::allOf(terms), q.params));
    return q;
}

} // namespace StatisticsQueries
