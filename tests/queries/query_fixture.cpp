/*
 * Seeds an empty program database with the fixed business that the query tests read, and turns
 * grid rows into text for comparison. fill inserts the master data directly by SQL. It then
 * registers each waybill through BusinessEntry::registerWaybill and loads some of them onto
 * shipments through BusinessEntry::ship, so the rows hold what those entry paths write. The local
 * helpers look up ids from readable keys with idOf: customer numbers, owner names, bill codes and
 * the driver number. Those lookups need the master rows and the waybills to exist first, so the
 * order of steps inside fill matters.
 */
#include "query_fixture.h"

#include "business_entry.h"
#include "data_grid.h"

namespace {
// One row of the waybill table in the header. Consignor, owner and office are given by readable
// key and resolved by registerWaybill; an empty office string means no office.
struct Waybill
{
    const char *code;
    const char *consignor;
    QDateTime submitted;
    QString goods;
    QString address;
    const char *settlement;
    const char *owner;
    double total;
    const char *office;
};

// Builds a time in 2026 unless another year is passed: at(3, 1, 8, 0) is 2026-03-01 08:00:00, and
// at(1, 1, 0, 0, 0, 2027) gives W7 its following-year date.
QDateTime at(int m, int d, int h, int min, int s = 0, int y = 2026) { return {QDate(y, m, d), QTime(h, min, s)}; }

// Binds key to the single parameter :k and converts the one value the query returns to an id.
qint64 idOf(Database &db, const QString &sql, const QString &key)
{
    return db.scalar(sql, {{QStringLiteral("k"), key}}).toLongLong();
}

void registerWaybill(Database &db, const Waybill &w)
{
    BusinessEntry::Waybill entry;
    entry.code = QString::fromLatin1(w.code);
    entry.customerId = idOf(db, "select CustomerID from Info_Customer where CustomerNo = :k", QString::fromUtf8(w.consignor));
    entry.submitted = w.submitted;
    entry.goods = w.goods;
    entry.address = w.address;
    entry.settlement = QString::fromUtf8(w.settlement);
    entry.ownerId = idOf(db, "select OwnID from Work_ChargeOwn where OwnName = :k", QString::fromUtf8(w.owner));
    entry.total = w.total;
    // An empty office text, as W4 has, becomes a null QVariant, so that waybill is stored with no
    // office at all.
    entry.office = *w.office ? QVariant(QString::fromUtf8(w.office)) : QVariant();
    BusinessEntry::registerWaybill(db, entry);
}

// Resolves each bill code to its Work_SubmitBill id, so the waybills must already be registered,
// then saves the shipment with those ids.
void ship(Database &db, const char *code, const QDateTime &when, const QStringList &waybills, double freight,
          double driversFreight)
{
    QList<qint64> ids;
    for (const QString &waybill : waybills)
        ids << idOf(db, "select SubmitBillID from Work_SubmitBill where BillCode = :k", waybill);
    BusinessEntry::Shipment shipment;
    shipment.code = QString::fromLatin1(code);
    shipment.shipped = when;
    // Every shipment uses driver D1, the only driver that fill inserts.
    shipment.driverId = idOf(db, "select DriverID from Info_Driver where DriverNO = :k", QStringLiteral("D1"));
    shipment.freight = freight;
    shipment.driversFreight = driversFreight;
    BusinessEntry::ship(db, shipment, ids);
}
} // namespace

namespace QueryFixture {

// For each grid row, joins the displayed texts of the named fields with '|'. Columns are found by
// name, so the cell order follows the list, not the grid.
QStringList rowTexts(const DataGrid *grid, const QStringList &fields)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (const QString &field : fields)
            cells << grid->cellText(row, grid->columnIndex(field));
        rows << cells.join(u'|');
    }
    return rows;
}

QString awkwardAddress() { return QStringLiteral("武汉市江汉区\t建设路, \"东门\"\n二号"); }

void fill(Database &db)
{
    // K2's name holds '_' and '%', so any query that matches it with like must treat those
    // characters as text.
    db.execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, NowBalance) "
               "values ('K1', '杭州华丰纺织有限公司', '华丰', 0, 1, 0), ('K2', '宁波百_分%贸易', '百分', 0, 1, 0)");
    db.execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel) values ('S1', '王芳', '王', '1')");
    db.execute("insert into Info_Driver (DriverNO, DriverName, Mobile, EmpState, TotalChargeDriver) "
               "values ('D1', '王师傅', '13800000000', 0, 0)");
    // The vehicle takes the id of the single driver inserted just before; the subquery relies on
    // there being exactly one row.
    db.execute("insert into Info_Vehicle (VehicleCode, DriverID) values ('浙A00001', :d)",
               {{"d", db.scalar("select DriverID from Info_Driver")}});
    // Lines go in before the offices, which name them in sp_line.
    db.execute("insert into info_sp_line (sp_line) values ('A线'), ('B线')");
    db.execute("insert into info_office (office, sp_line) values ('武汉办', 'A线'), ('长沙办', 'B线')");
    const QList<Waybill> waybills{
        {"W1", "K1", at(3, 1, 8, 0), "布料", awkwardAddress(), "已付", "总公司", 100, "武汉办"},
        {"W2", "K1", at(3, 1, 12, 0), "服装", "武汉市100%路", "未付", "总公司", 50.5, "武汉办"},
        {"W3", "K2", at(3, 2, 23, 59), "100%纯棉", "长沙_岳麓", "货到付款", "司机", 30, "长沙办"},
        {"W4", "K2", at(3, 3, 0, 0), "布_匹", "长沙", "货到付款", "总公司", 20, ""},
        {"W5", "K1", at(2, 28, 23, 59, 59), "棉布", "武汉", "已付", "总公司", 12.25, "武汉办"},
        {"W6", "K2", at(12, 31, 23, 59), "服装", "长沙", "未付", "总公司", 10, "长沙办"},
        {"W7", "K2", at(1, 1, 0, 0, 0, 2027), "服装", "长沙", "未付", "总公司", 7, "长沙办"}};
    for (const Waybill &w : waybills)
        registerWaybill(db, w);
    // S1 carries W1 and W2; gross profit 150.5 - 90 = 60.5.
    ship(db, "S1", at(3, 1, 10, 0), {"W1", "W2"}, 150.5, 90);
    // S2 is shipped a minute before midnight and carries W3 and W5, which was submitted on 02-28,
    // so range ends and submit dates are both tested.
    ship(db, "S2", at(3, 2, 23, 59), {"W3", "W5"}, 42.25, 20);
}

} // namespace QueryFixture
