#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class SqlDialect;
// Defined alike by the query windows' and the statistics windows' query headers, which
// cannot both be included in one source: each table of functions is built in its own.
struct StatisticsQuery;

namespace StatisticsBench {
using Query = std::function<StatisticsQuery(const SqlDialect &, const QDate &from, const QDate &to)>;

struct Function
{
    QString name;
    Query query;
    // Over the range of the pickers; otherwise over a fixed day, month, year or none.
    bool ranged = true;
};

// The consignor and the driver whose accounts and statements are read, and the day their
// brought-forward figures are computed for.
inline const QString Consignor = QStringLiteral("K00042");
inline const QString Driver = QStringLiteral("D0042");
inline const QDate Before(2022, 6, 1);

// Settlement statistics, goods payments, receipts feedback, the financial position, the
// ledger statistics and the two statements.
QList<Function> settlementFunctions();
} // namespace StatisticsBench
