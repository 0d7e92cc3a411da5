#pragma once

#include <QString>

class Database;

// Confirms a shipment: marks it confirmed and books what it moves, in one transaction. The
// shipment and its waybills are claimed as read, so one changed meanwhile is refused
// (DbError::Kind::Conflict). Returns 0 when this call confirmed it, 1 when it was confirmed
// already (another workstation was quicker; nothing is booked again). Throws DbError on
// any failure, a missing shipment included; nothing is stored then.
//
// Bookings, amounts to the cent, dated on the server's day:
// - own vehicle: a driver entry of the freight owed and the amount prepaid, the driver's
//   balance raised by their difference, a prepayment as the head office's expense "司机运费";
// - outsourced carrier, unpaid: a carrier entry of the freight owed and the carrier's balance
//   raised by it; paid: an entry owed and paid alike and the head office's expense "外包运费";
// - its waybills registered unpaid ("未付"): a consignor entry of the total charge and the
//   consignor's balance raised by it; paid ("已付"): the freight owner's income "运费" on the
//   waybill's date; cash on delivery: nothing, arrival books it.
// The driver's freight counts as settled (SettleOK 0, SettleDate) when what he has
// received covers what he is owed.
int ConsignBill_affirm(Database &db, int consignBillId, const QString &operatorName);
