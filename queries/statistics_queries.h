#pragma once

#include "statistics_pieces.h"

#include <QDate>
#include <QString>

namespace StatisticsQueries {

// The filters of the waybill query; blank texts filter nothing.
struct WaybillFilters
{
    QDate from;
    QDate to;
    QString consignorNo;
    QString consigneeNo;
    QString goods;   // part of the goods name, matched as typed
    QString address; // part of the delivery address, matched as typed
    QString settlement;
    // A waybill's whole code: it alone is shown, whatever the other filters say.
    QString billCode;
};

// Waybills submitted in the days from .. to, newest first, with their shipment if any.
StatisticsQuery waybills(const SqlDialect &dialect, const WaybillFilters &filters);

// Freight of the shipped waybills per shipping day, settlement type and freight owner.
StatisticsQuery freightByDay(const SqlDialect &dialect, const QDate &from, const QDate &to);
// The shipped waybills of one shipping day.
StatisticsQuery freightOfDay(const SqlDialect &dialect, const QDate &day);

// Per shipping day the shipments' freight, the drivers' freight and the gross profit.
StatisticsQuery profitByDay(const SqlDialect &dialect, const QDate &from, const QDate &to);
// The shipments of one shipping day.
StatisticsQuery profitOfDay(const SqlDialect &dialect, const QDate &day);

// Per consignor and month of the year the freight, or the number of waybills; the largest
// figure first.
StatisticsQuery monthly(const SqlDialect &dialect, int year, bool byCount);

// Waybills submitted in the days from .. to whose office belongs to a line; to the given
// line only unless it is blank.
StatisticsQuery lineWaybills(const SqlDialect &dialect, const QDate &from, const QDate &to, const QString &line);

} // namespace StatisticsQueries
