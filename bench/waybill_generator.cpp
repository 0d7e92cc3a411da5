/*
 * Fills two kinds of benchmark data. fill builds a standalone table shaped like the schema's
 * Work_SubmitBill and inserts rows one at a time from a seeded QRandomGenerator, so the same seed
 * gives the same rows. fillProgram fills the program's own tables with recursive SQL series inside
 * one transaction. Master data comes first, then shipments, then waybills that point at shipments
 * of about the same date, then ledger rows and account entries. The fixed text lists feed both
 * paths; fillProgram binds them as JSON arrays so that SQL picks from the same texts.
 */
#include "waybill_generator.h"

#include "schema.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace WaybillGenerator {

namespace {
using T = ColumnType;

const QStringList kConsignors = {"广州市华南服装有限公司", "深圳市鹏程电子科技", "佛山市顺德家电城", "东莞市长安五金厂",
                                 "中山市古镇灯饰批发", "惠州市大亚湾化工", "江门市新会陈皮行", "珠海市金湾建材",
                                 "汕头市澄海玩具厂", "湛江市海鲜冷链"};
const QStringList kConsignees = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强", "周杰", "吴婷"};
const QStringList kCities = {"北京市朝阳区", "上海市浦东新区", "武汉市江汉区", "成都市武侯区", "长沙市岳麓区",
                             "南昌市青山湖区", "郑州市金水区", "西安市雁塔区", "昆明市五华区", "南宁市青秀区"};
const QStringList kStreets = {"建设路", "人民路", "解放大道", "中山路", "和平街", "新华路", "光明大道", "长江路"};
const QStringList kGoods = {"服装", "电子产品", "五金配件", "家用电器", "灯具", "化工原料", "建材", "玩具", "食品", "药品"};
const QStringList kBalance = {"已付", "未付", "货到付款"};
const QStringList kOffices = {"北京办事处", "上海办事处", "武汉办事处", "成都办事处", "长沙办事处"};
const QStringList kNotes = {"", "轻拿轻放", "易碎品，请勿倒置", "代结货款", "加急", "需送货上门"};

// The shape's columns that the generator has values for; the others take their defaults.
QString insertOf(const TableDef &shape, const SqlParams &generated)
{
    // Skips identity columns and columns the map lacks. With only BillCode and SubmitDate in the
    // map it gives insert into T (BillCode,SubmitDate) values (:BillCode,:SubmitDate).
    QStringList columns, values;
    for (const ColumnDef &c : shape.columns) {
        if (c.type == ColumnType::Identity || !generated.contains(c.name))
            continue;
        columns << c.name;
        values << u':' + c.name;
    }
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(shape.name, columns.join(u','), values.join(u','));
}

// pick chooses a uniform index below the list's size. money returns whole cents below max × 100,
// so money(r, 5) ranges from 0.00 to 4.99.
QString pick(QRandomGenerator &r, const QStringList &list) { return list[int(r.bounded(quint32(list.size())))]; }
double money(QRandomGenerator &r, int max) { return double(r.bounded(max * 100)) / 100.0; }
} // namespace

TableDef tableShape(const QString &name)
{
    // Columns, types and sizes of the waybill table as the schema describes it, so that the
    // generated table follows every change of it; labels, lookups and formats stay behind
    // (the tables they name are not there).
    for (const TableDef &waybills : waybillTables()) {
        if (waybills.name != u"Work_SubmitBill")
            continue;
        // The copy takes the new name and the waybill table's primary key, and adds a unique index
        // named UQ_<name>_BillCode on BillCode.
        TableDef shape{name, {}, waybills.primaryKey, {{"UQ_" + name + "_BillCode", {"BillCode"}, true}}};
        for (const ColumnDef &c : waybills.columns) {
            ColumnDef bare{c.name, c.type, c.size, c.notNull, c.defaultValue};
            shape.columns << bare;
        }
        return shape;
    }
    // A schema without Work_SubmitBill is fatal.
    qFatal("the schema has no waybill table");
}

// Drops and recreates the table, then inserts every row in one transaction. The returned seconds
// include the drop and the create.
double fill(Database &db, const QString &table, qint64 rows, quint32 seed)
{
    QElapsedTimer timer;
    timer.start();
    db.execute(QStringLiteral("drop table if exists %1").arg(table));
    const TableDef shape = tableShape(table);
    for (const QString &sql : shape.createStatements(db.dialect()))
        db.execute(sql);
    QString insert;
    QRandomGenerator r(seed);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    const QString notice = QStringLiteral("货物运输须知：托运人应如实申报货物名称、数量和价值，易燃易爆危险品不予承运。");
    const QString contact = QStringLiteral("沐岩汽车货运 电话：020-12345678 地址：广州市白云区物流园");
    TransactionScope tx(db);
    for (qint64 i = 1; i <= rows; ++i) {
        // Charges follow from the drawn values: ship = weight × price, insure = 0.3 % of
        // insureTotal, and the total adds 20 more. Weight 1000.00 at price 2.50 with insureTotal
        // 10000 gives 2500, 30 and 2550.
        const double weight = money(r, 5000), price = money(r, 5), volume = money(r, 30);
        const double ship = weight * price, insureTotal = money(r, 50000), insure = insureTotal * 0.003;
        const QDateTime submitted = start.addSecs(qint64(r.bounded(3600 * 24 * 700)));
        const QString customer = pick(r, kConsignors), consignee = pick(r, kConsignees);
        const QString city = pick(r, kCities);
        // A goods payment has its owner, as the waybill's rules want it.
        const QVariant goodsValue = r.bounded(4) == 0 ? QVariant(money(r, 20000)) : QVariant();
        // BillCode is TY plus the row number padded to eight digits, so row 7 is TY00000007. Row
        // numbers are therefore in code order, and the list benchmark locates row rows / 2 by this
        // code.
        SqlParams p{{"BillCode", QStringLiteral("TY%1").arg(i, 8, 10, QChar(u'0'))},
                    {"SubmitDate", submitted},
                    {"CustomerID", int(r.bounded(5000))},
                    {"CustomerTel", QStringLiteral("138%1").arg(r.bounded(100000000), 8, 10, QChar(u'0'))},
                    {"DrawNameID", int(r.bounded(20000))},
                    {"DrawNameTel", QStringLiteral("139%1").arg(r.bounded(100000000), 8, 10, QChar(u'0'))},
                    {"DrawAddress", city + pick(r, kStreets) + QString::number(r.bounded(1, 999)) + QStringLiteral("号")},
                    {"DrawType", int(r.bounded(1, 4))},
                    {"ChargeType", int(r.bounded(3))},
                    {"GoodsName", pick(r, kGoods)},
                    {"Amount", int(r.bounded(1, 200))},
                    {"Weight", weight},
                    {"WeightPrice", price},
                    {"Volume", volume},
                    {"VolumePrice", money(r, 200)},
                    {"ShipCharge", ship},
                    {"InsureTotal", insureTotal},
                    {"InsureCharge", insure},
                    {"TotalCharge", ship + insure + 20},
                    {"OperatorMan", pick(r, kConsignees)},
                    {"ReciveMan", consignee},
                    {"CustomerMan", customer.left(4)},
                    {"GoodsValue", goodsValue},
                    {"ShipNotice", notice},
                    {"ContactDesc", contact},
                    {"DeliveryOK", int(r.bounded(2))},
                    {"ConsignBillID", r.bounded(2) ? QVariant(int(r.bounded(100000))) : QVariant()},
                    {"ReciveOK", int(r.bounded(2))},
                    {"ReciveDATE", submitted.addDays(3)},
                    {"GoodsValueHave", 0.0},
                    {"SettleValue", 0.0},
                    {"SettleOK", 1},
                    {"SettleDate", QVariant()},
                    {"ReturnBillCode", r.bounded(3) == 0 ? QVariant(QStringLiteral("HD%1").arg(i)) : QVariant()},
                    {"BalanceType", pick(r, kBalance)},
                    {"OwnID", int(r.bounded(1, 6))},
                    {"AffirmOK", 0},
                    {"Remark", pick(r, kNotes)},
                    {"DeliverCharge", 20.0},
                    {"SimpleCustomer", customer.mid(3, 4)},
                    {"SimpleDrawMan", consignee},
                    {"GoodsValueOwnID", goodsValue.isNull() ? QVariant() : QVariant(int(r.bounded(1, 6)))},
                    {"GoodsValueAffirmOK", 0},
                    {"GoodsValuedate", QVariant()},
                    {"SubmitAffirmOK", 0},
                    {"GoodsValueCompanyOK", 0},
                    {"GoodsValueCompanydate", QVariant()},
                    {"PaymentOwnID", QVariant()},
                    {"SimpleAddress", city},
                    {"BackCodeorg", pick(r, kOffices)},
                    {"office", pick(r, kOffices)},
                    {"Need_R_Code", 1}};
        // Every row's map has the same keys, so the statement built from the first row fits every
        // later row.
        if (insert.isEmpty())
            insert = insertOf(shape, p);
        db.execute(insert, p);
    }
    tx.commit();
    // elapsed is in milliseconds, so dividing by 1000 gives seconds.
    return timer.elapsed() / 1000.0;
}

namespace {
// How many consignors, consignees and drivers the master data holds; h draws references within
// these counts.
constexpr int Consignors = 5000;
constexpr int Consignees = 20000;
constexpr int Drivers = 300;

// The rows are made by the database itself, a counted series each, so that ten years of
// business take seconds rather than an evening of single inserts. h(n) is a fixed
// scramble of the row number: the same file every time.
// `from` may derive further columns from i.
QString series(const QString &columns, const QString &select, const QString &from = QStringLiteral("n"))
{
    // Counts i from 1 to :count, which the caller must bind; :count = 3 gives i = 1, 2, 3. The
    // select may use i, and a custom from can derive columns from it.
    return QStringLiteral("insert into %1 with recursive n(i) as (select 1 union all select i + 1 from n where i < :count) "
                          "select %2 from %3")
        .arg(columns, select, from);
}

// The value lies in 0 to modulo − 1 and depends only on i and salt. For i = 1, salt = 2 and modulo
// 10, 2654435761 + 81006 = 2654516767 gives 7.
QString h(int salt, int modulo)
{
    return QStringLiteral("((i * 2654435761 + %1 * 40503) %2 %3)").arg(salt).arg(QStringLiteral("%")).arg(modulo);
}

// A text of the list (bound as a JSON array) chosen by an integer expression.
QString pickFrom(const QString &list, const QString &index) { return QStringLiteral("json_extract(:%1, '$[' || (%2) || ']')").arg(list, index); }

// Each text is quoted as it stands, so {a, b} becomes ["a","b"].
QString jsonArray(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &t : texts)
        quoted << u'"' + t + u'"';
    return u'[' + quoted.join(u',') + u']';
}

// A moment of the years: the row's place in the series plus up to an hour, as the program
// stores it.
QString moment(const QString &place) { return QStringLiteral("datetime(:start, '+' || (%1) || ' seconds')").arg(place); }

// h gives whole hundredths below max × 100, so amount(1, 5000) ranges from 0.00 to 4999.99, the
// same range as money.
QString amount(int salt, int max) { return QStringLiteral("(%1 / 100.0)").arg(h(salt, max * 100)); }

// Consignors are K00001 upward and every seventh starts with a balance. Consignees are S000001
// upward. Drivers are D0001 to D0300 and every third has a driver charge. Each office belongs to a
// line.
void fillMasterData(Database &db)
{
    db.execute(series("Info_Customer (CustomerNo, CustomerName, SimpleCustomer, Handset, ChargeType, NowBalance)",
                      "'K' || printf('%05d', i), " + pickFrom("consignors", "i % 10") +
                          " || i, '客户' || i, '138' || printf('%08d', i), 0, "
                          "case when i % 7 = 0 then " + amount(1, 5000) + " else 0 end"),
               {{"count", Consignors}, {"consignors", jsonArray(kConsignors)}});
    db.execute(series("Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel)",
                      "'S' || printf('%06d', i), " + pickFrom("names", h(2, 10)) + ", " + pickFrom("names", h(2, 10)) +
                          ", 'S' || printf('%06d', i)"),
               {{"count", Consignees}, {"names", jsonArray(kConsignees)}});
    db.execute(series("Info_Driver (DriverNO, DriverName, Mobile, EmpState, TotalChargeDriver)",
                      "'D' || printf('%04d', i), " + pickFrom("names", "i % 10") +
                          " || '师傅', '137' || printf('%08d', i), 0, case when i % 3 = 0 then " + amount(3, 20000) +
                          " else 0 end"),
               {{"count", Drivers}, {"names", jsonArray(kConsignees)}});
    for (int i = 0; i < kOffices.size(); ++i) {
        // Offices cycle through three lines: offices 0 and 3 get A线, 1 and 4 get B线, 2 gets C线.
        // The not-exists guard keeps one row per line.
        const QString line = QStringLiteral("%1线").arg(QChar(u'A' + i % 3));
        db.execute("insert into info_sp_line (sp_line) select :l where not exists (select 1 from info_sp_line where sp_line = :l)",
                   {{"l", line}});
        db.execute("insert into info_office (office, sp_line) values (:o, :l)", {{"o", kOffices[i]}, {"l", line}});
    }
}
} // namespace

// span is the seconds from v.first to v.years later, and row i is placed at span × (i − 1) / count
// plus up to an hour, so rows spread evenly and in order. Waybill i points at shipment
// min(shipments, (i − 1) × shipments / count + 1); with 1000 waybills and 100 shipments, waybill
// 501 gets shipment 51. Every tenth waybill has no shipment and no office, and every fiftieth is
// unsettled.
double fillProgram(Database &db, const ProgramVolumes &v)
{
    QElapsedTimer timer;
    timer.start();
    const QDateTime start(v.first, QTime(0, 0));
    const qint64 span = start.secsTo(QDateTime(v.first.addYears(v.years), QTime(0, 0)));
    const QString first = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // SQLite reads a negative cache_size as kibibytes, so this asks for about 200,000 KiB of page
    // cache during the bulk insert.
    db.execute("pragma cache_size = -200000");
    TransactionScope tx(db);
    fillMasterData(db);
    QStringList ownerIds, ownerNames;
    // Owners are read from Work_ChargeOwn, so it must already hold rows. Ids and names are kept in
    // the same order, so one index selects the matching pair.
    for (const SqlRecord &o : db.rows("select OwnID, OwnName from Work_ChargeOwn order by OwnID")) {
        ownerIds << o.value(0).toString();
        ownerNames << o.value(1).toString();
    }
    const QString owners = u'[' + ownerIds.join(u',') + u']';
    const QString ownerNamesJson = jsonArray(ownerNames);
    // The ledger uses this same expression for both OwnID and OwnName, so each row's name belongs
    // to its id.
    const QString ownerPick = h(4, int(ownerIds.size()));
    // Shipments in date order, so that a waybill's shipment falls near its own date.
    db.execute(series("Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, ShipChargeTotal, ShipChargeDriver, "
                      "ChargeHas, ProfitCoarse, AffirmOK, SettleOK, Transfer)",
                      "'FH' || printf('%08d', i), " + moment(QStringLiteral(":span * (i - 1) / :count + ") + h(5, 3600)) + ", " +
                          h(6, Drivers) + " + 1, '粤A' || printf('%05d', " + h(7, 10000) + "), " + amount(8, 20000) + ", " +
                          amount(9, 15000) + ", case when i % 4 = 0 then 0 else " + amount(9, 15000) + " end, " +
                          amount(8, 20000) + " - " + amount(9, 15000) + ", 1, 1, 0"),
               {{"count", v.shipments}, {"span", span}, {"start", first}});
    // One waybill in fifty is still unsettled.
    db.execute(series("Work_SubmitBill (BillCode, SubmitDate, CustomerID, SimpleCustomer, DrawNameID, SimpleDrawMan, "
                      "DrawAddress, DrawType, ChargeType, GoodsName, Amount, Weight, TotalCharge, SettleValue, BalanceType, "
                      "OwnID, GoodsValue, GoodsValueHave, GoodsValueOwnID, PaymentOwnID, ConsignBillID, DeliveryOK, "
                      "ReciveOK, SettleOK, AffirmOK, office, ReturnBillCode)",
                      "'TY' || printf('%08d', i), " + moment(QStringLiteral(":span * (i - 1) / :count + ") + h(10, 3600)) +
                          ", " + h(11, Consignors) + " + 1, '客户', " + h(12, Consignees) + " + 1, " +
                          pickFrom("names", h(13, 10)) + ", " + pickFrom("cities", h(14, 10)) + " || " +
                          pickFrom("streets", h(15, 8)) + " || (" + h(16, 998) + " + 1) || '号', 1, 0, " +
                          pickFrom("goods", h(17, 10)) + ", " + h(18, 199) + " + 1, " + amount(19, 5000) + ", " +
                          amount(20, 3000) + ", case when i % 50 = 0 then 0 else " + amount(20, 3000) + " end, " +
                          pickFrom("balance", h(21, 3)) + ", " + pickFrom("owners", ownerPick) +
                          ", case when i % 4 = 0 then " + amount(22, 20000) + " end, 0, " + pickFrom("owners", h(23, int(ownerIds.size()))) +
                          ", null, case when i % 10 = 0 then null else min(:shipments, (i - 1) * :shipments / :count + 1) end, "
                          "0, 1, case when i % 50 = 0 then 1 else 0 end, 0, case when i % 10 = 0 then null else " + pickFrom("offices", h(24, int(kOffices.size()))) +
                          " end, case when i % 3 = 0 then 'HD' || i end"),
               {{"count", v.waybills}, {"span", span}, {"start", first}, {"shipments", v.shipments},
                {"names", jsonArray(kConsignees)}, {"cities", jsonArray(kCities)}, {"streets", jsonArray(kStreets)},
                {"goods", jsonArray(kGoods)}, {"balance", jsonArray(kBalance)}, {"owners", owners},
                {"offices", jsonArray(kOffices)}});
    // Ledger rows and account entries are booked as the days go, like everything else.
    const QString booked = moment(QStringLiteral(":span * (i - 1) / :count + ") + h(33, 3600));
    // Even rows are freight income and odd rows daily expenses; the same amount(25, …) fills
    // whichever side applies and the other side is 0.
    db.execute(series("Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, FinanceOut, Operator, AffirmOK, IO, IOType)",
                      pickFrom("owners", ownerPick) + ", " + pickFrom("ownerNames", ownerPick) + ", " + booked +
                          ", case when i % 2 = 0 then " + amount(25, 5000) + " else 0 end, case when i % 2 = 1 then " +
                          amount(25, 5000) + " else 0 end, '出纳', 1, case when i % 2 = 0 then '收入' else '支出' end, "
                          "case when i % 2 = 0 then '运费收入' else '日常开支' end"),
               {{"count", v.ledgerRows}, {"span", span}, {"start", first}, {"owners", owners}, {"ownerNames", ownerNamesJson}});
    // Half of the account entries go to consignors and half to drivers. The inner select computes
    // c once per i, so each row's id, number and name refer to the same consignor.
    db.execute(series("Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, ChargeDue, ChargHas, ChargeDate, AffirmOK)",
                      "c, 'K' || printf('%05d', c), '客户' || c, " + amount(26, 3000) + ", " + amount(27, 3000) + ", " +
                          booked + ", 1",
                      "(select i, " + h(28, Consignors) + " + 1 as c from n)"),
               {{"count", v.accountEntries / 2}, {"span", span}, {"start", first}});
    // One driver entry in twenty is an outsourced carrier's.
    db.execute(series("Finace_ChargeDriver (DriverID, DriverNo, DriverName, ConsignBillID, ConsignBillCode, FinanceDate, "
                      "ShipChargeDriver, ChargeToDriver, SettleOK, AffirmOK)",
                      "d, case when i % 20 = 0 then :outsourced else 'D' || printf('%04d', d) end, '司机' || d, s, "
                      "'FH' || printf('%08d', s), " + booked + ", " + amount(29, 15000) + ", " + amount(30, 15000) + ", 1, 1",
                      "(select i, " + h(31, Drivers) + " + 1 as d, " + h(32, int(v.shipments)) + " + 1 as s from n)"),
               {{"count", v.accountEntries / 2}, {"span", span}, {"start", first}, {"outsourced", QStringLiteral("WBDW")}});
    // Everything, master data included, becomes visible in this one commit.
    tx.commit();
    return timer.elapsed() / 1000.0;
}

} // namespace WaybillGenerator
