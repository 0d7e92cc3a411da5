#pragma once

#include "database.h"

class DataGrid;

#include <QDateTime>
#include <QStringList>
#include <QString>

// The business of a few days, entered as the office enters it: waybills registered through
// the waybill record with its rules, loaded onto shipments and saved as dispatch saves them.
//
//   code  consignor submitted            goods     address          settlement owner   total  office shipment
//   W1    K1        2026-03-01 08:00     布料      武汉市江汉区…     已付       总公司  100    武汉办  S1
//   W2    K1        2026-03-01 12:00     服装      武汉市100%路      未付       总公司  50.5   武汉办  S1
//   W3    K2        2026-03-02 23:59     100%纯棉  长沙_岳麓         货到付款   司机    30     长沙办  S2
//   W4    K2        2026-03-03 00:00     布_匹     长沙              货到付款   总公司  20     -       -
//   W5    K1        2026-02-28 23:59:59  棉布      武汉              已付       总公司  12.25  武汉办  S2
//   W6    K2        2026-12-31 23:59     服装      长沙              未付       总公司  10     长沙办  -
//   W7    K2        2027-01-01 00:00     服装      长沙              未付       总公司  7      长沙办  -
//
//   shipment  shipped            driver  freight  drivers' freight  gross profit
//   S1        2026-03-01 10:00   王师傅  150.5    90                60.5
//   S2        2026-03-02 23:59   王师傅  42.25    20                22.25
//
// W1's address holds a tab, a comma, quotes and a line break. Lines: 武汉办 is on A线,
// 长沙办 on B线.
namespace QueryFixture {

// Every row of the grid as "cell|cell|…", the chosen fields only.
QStringList rowTexts(const DataGrid *grid, const QStringList &fields);

// The text of W1's address.
QString awkwardAddress();

// Master data, then the waybills and shipments above; on an empty program database.
void fill(Database &db);

} // namespace QueryFixture
