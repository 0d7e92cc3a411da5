/*
 * Lists the named statistics queries that the benchmark runs on the settlement side. Each entry
 * adapts one StatisticsQueries function to the common Query signature of dialect, from and to.
 * Detail and statement entries read the fixed Consignor or Driver. Entries marked false ignore the
 * picker range: the brought-forward ones compute for Before, and the financial-position ones take
 * no dates at all.
 */
#include "statistics_bench.h"

#include "../statistics/account_statistics_queries.h"

namespace StatisticsBench {

QList<Function> settlementFunctions()
{
    using namespace StatisticsQueries;
    // Wraps a query function that takes no arguments so it fits Query, discarding the dialect and
    // both dates; every entry built this way is marked false.
    const auto fixed = [](StatisticsQuery (*query)()) {
        return [query](const SqlDialect &, const QDate &, const QDate &) { return query(); };
    };
    // The category detail needs the category it lists, so the income direction and the
    // freight-income type are added to the parameters that ledgerCategoryItems returns.
    const auto categoryItems = [](const SqlDialect &, const QDate &f, const QDate &t) {
        StatisticsQuery q = ledgerCategoryItems({}, f, t);
        q.params.insert(QStringLiteral("IO"), QStringLiteral("收入"));
        q.params.insert(QStringLiteral("IOType"), QStringLiteral("运费收入"));
        return q;
    };
    // Only the two ledgerCategories entries pass the dialect on; every other entry ignores it.
    return {
        {QStringLiteral("托运人运费结算统计"), [](const SqlDialect &, const QDate &f, const QDate &t) { return consignorSettlementTotals(f, t); }},
        {QStringLiteral("托运人运费结算 明细"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return consignorSettlementDetail(Consignor, f, t); }},
        {QStringLiteral("托运人运费结算 前期"),
         [](const SqlDialect &, const QDate &, const QDate &) { return consignorSettlementBefore(Consignor, Before); }, false},
        {QStringLiteral("司机运费结算统计"), [](const SqlDialect &, const QDate &f, const QDate &t) { return driverSettlementTotals(f, t); }},
        {QStringLiteral("司机运费结算 明细"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return driverSettlementDetail(Driver, f, t); }},
        {QStringLiteral("司机运费结算 前期"),
         [](const SqlDialect &, const QDate &, const QDate &) { return driverSettlementBefore(Driver, Before); }, false},
        {QStringLiteral("回单反馈统计"), [](const SqlDialect &, const QDate &f, const QDate &t) { return receiptFeedbackTotals(f, t); }},
        {QStringLiteral("回单反馈 明细"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return receiptFeedbackDetail(Consignor, f, t); }},
        {QStringLiteral("代结货款统计"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return goodsPaymentStatistics(Consignor, f, t); }},
        {QStringLiteral("财务状况 机构收支"), fixed(ownerBalances), false},
        {QStringLiteral("财务状况 应收客户"), fixed(consignorDebts), false},
        {QStringLiteral("财务状况 应付司机"), fixed(driverCredits), false},
        {QStringLiteral("财务状况 到付未结"), fixed(unsettledCashOnDelivery), false},
        {QStringLiteral("财务收支统计"), [](const SqlDialect &d, const QDate &f, const QDate &t) { return ledgerCategories(d, {}, f, t); }},
        {QStringLiteral("财务收支统计 总公司"),
         [](const SqlDialect &d, const QDate &f, const QDate &t) { return ledgerCategories(d, QStringLiteral("总公司"), f, t); }},
        {QStringLiteral("财务收支 分类明细"), categoryItems},
        {QStringLiteral("财务收支 合计"), [](const SqlDialect &, const QDate &f, const QDate &t) { return ledgerTotals({}, f, t); }},
        {QStringLiteral("托运人对帐单"), [](const SqlDialect &, const QDate &f, const QDate &t) { return consignorStatementTotals(f, t); }},
        {QStringLiteral("托运人对帐单 明细"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return consignorStatementDetail(Consignor, f, t); }},
        {QStringLiteral("托运人对帐单 前欠"),
         [](const SqlDialect &, const QDate &, const QDate &) { return consignorStatementBefore(Consignor, Before); }, false},
        {QStringLiteral("司机对帐单"), [](const SqlDialect &, const QDate &f, const QDate &t) { return driverStatementTotals(f, t); }},
        {QStringLiteral("司机对帐单 明细"),
         [](const SqlDialect &, const QDate &f, const QDate &t) { return driverStatementDetail(Driver, f, t); }},
        {QStringLiteral("司机对帐单 前欠"),
         [](const SqlDialect &, const QDate &, const QDate &) { return driverStatementBefore(Driver, Before); }, false},
    };
}
} // namespace StatisticsBench
