#include "waybill_generator.h"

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

QString pick(QRandomGenerator &r, const QStringList &list) { return list[int(r.bounded(quint32(list.size())))]; }
double money(QRandomGenerator &r, int max) { return double(r.bounded(max * 100)) / 100.0; }
} // namespace

TableDef tableShape(const QString &name)
{
    return {name,
            {{"SubmitBillID", T::Identity}, {"BillCode", T::Text, 64, true}, {"SubmitDate", T::DateTime},
             {"CustomerID", T::Integer}, {"CustomerTel", T::Text, 64}, {"DrawNameID", T::Integer},
             {"DrawNameTel", T::Text, 64}, {"DrawAddress", T::Text, 128}, {"DrawType", T::Integer},
             {"ChargeType", T::Integer}, {"GoodsName", T::Text, 64}, {"Amount", T::Integer}, {"Weight", T::Float},
             {"WeightPrice", T::Float}, {"Volume", T::Float}, {"VolumePrice", T::Float}, {"ShipCharge", T::Float},
             {"InsureTotal", T::Float}, {"InsureCharge", T::Float}, {"TotalCharge", T::Float},
             {"OperatorMan", T::Text, 64}, {"ReciveMan", T::Text, 64}, {"CustomerMan", T::Text, 64},
             {"GoodsValue", T::Float}, {"ShipNotice", T::LongText}, {"ContactDesc", T::LongText},
             {"DeliveryOK", T::Integer}, {"ConsignBillID", T::Integer}, {"ReciveOK", T::Integer},
             {"ReciveDATE", T::DateTime}, {"GoodsValueHave", T::Float}, {"SettleValue", T::Float},
             {"SettleOK", T::Integer}, {"SettleDate", T::DateTime}, {"ReturnBillCode", T::Text, 64},
             {"BalanceType", T::Text, 64}, {"OwnID", T::Integer}, {"AffirmOK", T::Integer}, {"Remark", T::Text, 256},
             {"DeliverCharge", T::Float}, {"SimpleCustomer", T::Text, 64}, {"SimpleDrawMan", T::Text, 64},
             {"GoodsValueOwnID", T::Integer}, {"GoodsValueAffirmOK", T::Integer}, {"GoodsValuedate", T::DateTime},
             {"SubmitAffirmOK", T::Integer}, {"GoodsValueCompanyOK", T::Integer},
             {"GoodsValueCompanydate", T::DateTime}, {"PaymentOwnID", T::Integer}, {"SimpleAddress", T::Text, 128},
             {"BackCodeorg", T::Text, 64}, {"office", T::Text, 64}, {"Need_R_Code", T::Bit}},
            {},
            {{"UQ_" + name + "_BillCode", {"BillCode"}, true}}};
}

double fill(Database &db, const QString &table, qint64 rows, quint32 seed)
{
    QElapsedTimer timer;
    timer.start();
    db.execute(QStringLiteral("drop table if exists %1").arg(table));
    const TableDef shape = tableShape(table);
    for (const QString &sql : shape.createStatements(db.dialect()))
        db.execute(sql);
    QStringList columns, values;
    for (const ColumnDef &c : shape.columns.mid(1)) {
        columns << c.name;
        values << u':' + c.name;
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), values.join(u','));
    QRandomGenerator r(seed);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    const QString notice = QStringLiteral("货物运输须知：托运人应如实申报货物名称、数量和价值，易燃易爆危险品不予承运。");
    const QString contact = QStringLiteral("沐岩汽车货运 电话：020-12345678 地址：广州市白云区物流园");
    TransactionScope tx(db);
    for (qint64 i = 1; i <= rows; ++i) {
        const double weight = money(r, 5000), price = money(r, 5), volume = money(r, 30);
        const double ship = weight * price, insureTotal = money(r, 50000), insure = insureTotal * 0.003;
        const QDateTime submitted = start.addSecs(qint64(r.bounded(3600 * 24 * 700)));
        const QString customer = pick(r, kConsignors), consignee = pick(r, kConsignees);
        const QString city = pick(r, kCities);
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
                    {"GoodsValue", r.bounded(4) == 0 ? QVariant(money(r, 20000)) : QVariant()},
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
                    {"GoodsValueOwnID", int(r.bounded(1, 6))},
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
        db.execute(insert, p);
    }
    tx.commit();
    return timer.elapsed() / 1000.0;
}

namespace {
constexpr int Consignors = 5000;
constexpr int Consignees = 20000;
constexpr int Drivers = 300;

QDateTime someTime(QRandomGenerator &r, const QDateTime &start, qint64 spanSeconds)
{
    return start.addSecs(qint64(r.bounded(quint64(spanSeconds))));
}

void fillMasterData(Database &db, QRandomGenerator &r)
{
    for (int i = 1; i <= Consignors; ++i)
        db.execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, NowBalance) "
                   "values (:no, :name, :simple, 0, 0)",
                   {{"no", QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0'))},
                    {"name", pick(r, kConsignors) + QString::number(i)},
                    {"simple", QStringLiteral("客户%1").arg(i)}});
    for (int i = 1; i <= Consignees; ++i)
        db.execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel) values (:no, :name, :name, :no)",
                   {{"no", QStringLiteral("S%1").arg(i, 6, 10, QChar(u'0'))}, {"name", pick(r, kConsignees)}});
    for (int i = 1; i <= Drivers; ++i)
        db.execute("insert into Info_Driver (DriverNO, DriverName, Mobile, EmpState, TotalChargeDriver) "
                   "values (:no, :name, :mobile, 0, 0)",
                   {{"no", QStringLiteral("D%1").arg(i, 4, 10, QChar(u'0'))},
                    {"name", pick(r, kConsignees) + QStringLiteral("师傅")},
                    {"mobile", QStringLiteral("137%1").arg(i, 8, 10, QChar(u'0'))}});
    for (int i = 0; i < kOffices.size(); ++i) {
        const QString line = QStringLiteral("%1线").arg(QChar(u'A' + i % 3));
        db.execute("insert into info_sp_line (sp_line) select :l where not exists (select 1 from info_sp_line where sp_line = :l)",
                   {{"l", line}});
        db.execute("insert into info_office (office, sp_line) values (:o, :l)", {{"o", kOffices[i]}, {"l", line}});
    }
}
} // namespace

double fillProgram(Database &db, const ProgramVolumes &v, quint32 seed)
{
    QElapsedTimer timer;
    timer.start();
    QRandomGenerator r(seed);
    const QDateTime start(v.first, QTime(0, 0));
    const qint64 span = start.secsTo(QDateTime(v.first.addYears(v.years), QTime(0, 0)));
    TransactionScope tx(db);
    fillMasterData(db, r);
    const QList<SqlRecord> owners = db.rows("select OwnID from Work_ChargeOwn");
    const auto owner = [&] { return owners[int(r.bounded(quint32(owners.size())))].value(0); };
    // Shipments in date order, so that a waybill's shipment falls near its own date.
    for (qint64 i = 1; i <= v.shipments; ++i) {
        const double freight = money(r, 20000), driver = money(r, 15000);
        db.execute("insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, ShipChargeTotal, "
                   "ShipChargeDriver, ProfitCoarse, AffirmOK, SettleOK, Transfer) "
                   "values (:code, :date, :driver, :plate, :total, :driverFreight, :profit, 1, 1, 0)",
                   {{"code", QStringLiteral("FH%1").arg(i, 8, 10, QChar(u'0'))},
                    {"date", start.addSecs(span * (i - 1) / v.shipments + qint64(r.bounded(3600)))},
                    {"driver", int(r.bounded(1, Drivers + 1))},
                    {"plate", QStringLiteral("粤A%1").arg(r.bounded(10000), 5, 10, QChar(u'0'))},
                    {"total", freight},
                    {"driverFreight", driver},
                    {"profit", freight - driver}});
    }
    for (qint64 i = 1; i <= v.waybills; ++i) {
        const qint64 offset = span * (i - 1) / v.waybills + qint64(r.bounded(3600));
        const qint64 shipment = qMin(v.shipments, (i - 1) * v.shipments / v.waybills + 1);
        db.execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, SimpleCustomer, DrawNameID, SimpleDrawMan, "
                   "DrawAddress, DrawType, ChargeType, GoodsName, Amount, Weight, TotalCharge, BalanceType, OwnID, "
                   "ConsignBillID, DeliveryOK, ReciveOK, SettleOK, AffirmOK, office, ReturnBillCode) "
                   "values (:code, :date, :customer, :simple, :consignee, :drawMan, :address, 1, 0, :goods, :amount, "
                   ":weight, :total, :balance, :owner, :shipment, :delivered, 1, 1, 0, :office, :receipt)",
                   {{"code", QStringLiteral("TY%1").arg(i, 8, 10, QChar(u'0'))},
                    {"date", start.addSecs(offset)},
                    {"customer", int(r.bounded(1, Consignors + 1))},
                    {"simple", QStringLiteral("客户")},
                    {"consignee", int(r.bounded(1, Consignees + 1))},
                    {"drawMan", pick(r, kConsignees)},
                    {"address", pick(r, kCities) + pick(r, kStreets) + QString::number(r.bounded(1, 999)) + QStringLiteral("号")},
                    {"goods", pick(r, kGoods)},
                    {"amount", int(r.bounded(1, 200))},
                    {"weight", money(r, 5000)},
                    {"total", money(r, 3000)},
                    {"balance", pick(r, kBalance)},
                    {"owner", owner()},
                    {"shipment", r.bounded(10) ? QVariant(shipment) : QVariant()},
                    {"delivered", 0},
                    {"office", r.bounded(10) ? QVariant(pick(r, kOffices)) : QVariant()},
                    {"receipt", r.bounded(3) == 0 ? QVariant(QStringLiteral("HD%1").arg(i)) : QVariant()}});
    }
    for (qint64 i = 1; i <= v.ledgerRows; ++i) {
        const bool in = r.bounded(2);
        db.execute("insert into Finace_ChargeOwnItems (OwnID, FinanceDate, FinanceIn, FinanceOut, Operator, AffirmOK, IO, IOType) "
                   "values (:owner, :date, :in, :out, '出纳', 1, :io, :type)",
                   {{"owner", owner()},
                    {"date", someTime(r, start, span)},
                    {"in", in ? money(r, 5000) : 0.0},
                    {"out", in ? 0.0 : money(r, 5000)},
                    {"io", in ? QStringLiteral("收入") : QStringLiteral("支出")},
                    {"type", in ? QStringLiteral("运费收入") : QStringLiteral("日常开支")}});
    }
    for (qint64 i = 1; i <= v.accountEntries / 2; ++i) {
        const int customer = int(r.bounded(1, Consignors + 1));
        db.execute("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, ChargeDue, ChargHas, ChargeDate, AffirmOK) "
                   "values (:c, :no, :due, :has, :date, 1)",
                   {{"c", customer},
                    {"no", QStringLiteral("K%1").arg(customer, 5, 10, QChar(u'0'))},
                    {"due", money(r, 3000)},
                    {"has", money(r, 3000)},
                    {"date", someTime(r, start, span)}});
        db.execute("insert into Finace_ChargeDriver (DriverID, ConsignBillID, FinanceDate, ShipChargeDriver, ChargeToDriver, "
                   "SettleOK, AffirmOK) values (:d, :s, :date, :owed, :paid, 1, 1)",
                   {{"d", int(r.bounded(1, Drivers + 1))},
                    {"s", int(r.bounded(quint32(v.shipments))) + 1},
                    {"date", someTime(r, start, span)},
                    {"owed", money(r, 15000)},
                    {"paid", money(r, 15000)}});
    }
    tx.commit();
    return timer.elapsed() / 1000.0;
}

} // namespace WaybillGenerator
