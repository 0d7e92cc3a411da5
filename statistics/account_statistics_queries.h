#pragma once

#include "statistics_pieces.h"

#include <QDate>
#include <QString>

class SqlDialect;

namespace StatisticsQueries {
// The driver number of the outsourced carriers' entries, which are no driver's.
inline const QString OutsourcedDriverNo = QStringLiteral("WBDW");

// Consignor account entries per consignor: CustomerNo, Customer (current name), yf (due),
// sf (paid), wf (yf - sf).
StatisticsQuery consignorSettlementTotals(const QDate &from, const QDate &to);
// The consignor's entries in the range.
StatisticsQuery consignorSettlementDetail(const QString &customerNo, const QDate &from, const QDate &to);
// yf and sf of the consignor's entries before the range.
StatisticsQuery consignorSettlementBefore(const QString &customerNo, const QDate &from);

// Driver account entries per driver, without the outsourced carriers' entries: DriverNo,
// Customer (the driver's name), yf, sf, wf.
StatisticsQuery driverSettlementTotals(const QDate &from, const QDate &to);
StatisticsQuery driverSettlementDetail(const QString &driverNo, const QDate &from, const QDate &to);
StatisticsQuery driverSettlementBefore(const QString &driverNo, const QDate &from);

// The consignors with account entries in the range: CustomerNo, Customer.
StatisticsQuery receiptFeedbackTotals(const QDate &from, const QDate &to);
// The consignor's waybills on a shipment with a driver that left in the range, newest first.
StatisticsQuery receiptFeedbackDetail(const QString &customerNo, const QDate &from, const QDate &to);

// The consignor's waybills entered in the range that carry a goods payment to collect.
StatisticsQuery goodsPaymentStatistics(const QString &customerNo, const QDate &from, const QDate &to);

// The company's position now: ledger balance per owner, consignors who owe, drivers owed,
// unsettled cash-on-delivery freight.
StatisticsQuery ownerBalances();
StatisticsQuery consignorDebts();
StatisticsQuery driverCredits();
StatisticsQuery unsettledCashOnDelivery();

// The company ledger by category (IO, IOType, F_IO = income - expense) in the range, for
// one owner or, with an empty owner, for all; items without a category left out.
StatisticsQuery ledgerCategories(const SqlDialect &dialect, const QString &owner, const QDate &from, const QDate &to);
// The items of one category (:IO, :IOType) under the same selection.
StatisticsQuery ledgerCategoryItems(const QString &owner, const QDate &from, const QDate &to);
// I, O and F_IO of the whole selection.
StatisticsQuery ledgerTotals(const QString &owner, const QDate &from, const QDate &to);

// Per consignor, the freight and the settled amount of the waybills entered in the range,
// cash on delivery left out: CustomerNo, CustomerName, yf, sf.
StatisticsQuery consignorStatementTotals(const QDate &from, const QDate &to);
StatisticsQuery consignorStatementDetail(const QString &customerNo, const QDate &from, const QDate &to);
// qk: what the consignor's waybills entered before the range left unsettled, all types.
StatisticsQuery consignorStatementBefore(const QString &customerNo, const QDate &from);

// Per driver, the freight owed and paid on the shipments that left in the range:
// DriverNO, DriverName, yf, sf (empty when every value is).
StatisticsQuery driverStatementTotals(const QDate &from, const QDate &to);
StatisticsQuery driverStatementDetail(const QString &driverNo, const QDate &from, const QDate &to);
StatisticsQuery driverStatementBefore(const QString &driverNo, const QDate &from);
} // namespace StatisticsQueries
