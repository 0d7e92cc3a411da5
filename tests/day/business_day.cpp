/*
 * Runs a random business day against a shared database, one weighted command per step(). Each
 * command finds its candidate rows with SQL and goes through the data sets and functions the
 * program's windows use, throwing on trouble. step() sorts what was thrown into the tally and
 * reruns a command when the database is busy. prepareParties must have run on the database first,
 * because the commands find parties by the numbered codes it inserts. Every choice comes from
 * m_random, which is seeded once in the constructor.
 */
#include "business_day.h"

#include "company_ledger.h"
#include "database.h"
#include "dataset.h"
#include "bill_numbering.h"
#include "delivery_settlement.h"
#include "finance_data_module.h"
#include "goods_payout.h"
#include "ledger_entry_windows.h"
#include "money.h"
#include "settlement.h"
#include "shipment_confirmation.h"
#include "shipment_loading.h"
#include "vehicle_costs.h"
#include "vehicle_data_module.h"
#include "waybill_data_module.h"
#include "workstation_session.h"

#include <QDateTime>
#include <functional>

namespace {

// The three balance types, stored as text in BalanceType and compared by value in registerWaybill
// and arrive.
const QString CashOnDelivery = QStringLiteral("货到付款");
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");

// The prepared parties, by number.
constexpr int Consignors = 4;
// Also the number of vehicles: driver i gets plate 浙A0000i, and dispatch and vehicleCost rebuild
// the plate from the same digit.
constexpr int Drivers = 3;
constexpr int Carriers = 2;

} // namespace

void BusinessDay::prepareParties(Database &db)
{
    // commit() is reached only after every insert below has run.
    TransactionScope scope(db);
    // Consignor K<i> and consignee S<i> share an index, and registerWaybill relies on that
    // pairing.
    for (int i = 1; i <= Consignors; ++i) {
        db.execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, "
                   "VolumePrice, NowBalance) values (:no, :name, :name, 0, 2, 100, 0)",
                   {{"no", QStringLiteral("K%1").arg(i)}, {"name", QStringLiteral("托运人%1").arg(i)}});
        db.execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Handset, Tel, Address, SimpleAddress) "
                   "values (:no, :name, :name, '13900000000', '027-8888', '武汉市', '武汉')",
                   {{"no", QStringLiteral("S%1").arg(i)}, {"name", QStringLiteral("收货人%1").arg(i)}});
    }
    for (int i = 1; i <= Drivers; ++i) {
        // The returned DriverID links the vehicle inserted next to its driver.
        const qint64 driver = db.insertReturningId(
            "insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values (:no, :name, 0, 0)",
            {{"no", QStringLiteral("D%1").arg(i)}, {"name", QStringLiteral("司机%1").arg(i)}}, "DriverID");
        db.execute("insert into Info_Vehicle (VehicleCode, DriverID) values (:code, :driver)",
                   {{"code", QStringLiteral("浙A0000%1").arg(i)}, {"driver", driver}});
    }
    for (int i = 1; i <= Carriers; ++i)
        db.execute("insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values (:s, :no, :name, 0)",
                   {{"s", QStringLiteral("外包%1").arg(i)}, {"no", QStringLiteral("W%1").arg(i)},
                    {"name", QStringLiteral("外包运输公司%1").arg(i)}});
    for (const char *office : {"杭州办事处", "武汉办事处"})
        db.execute("insert into Work_ChargeOwn (OwnName) values (:n)", {{"n", QString::fromUtf8(office)}});
    db.execute("insert into Work_GoodsName (Work_GoodsName, Work_GoodsCode) values ('服装', 'fz')");
    scope.commit();
}

// The loading helper is bound to this database's workstation session id.
BusinessDay::BusinessDay(Database &db, quint32 seed, const QString &operatorName)
    : m_db(db), m_random(seed), m_operator(operatorName), m_module(std::make_unique<TDMYwcl>(&db)),
      m_finance(std::make_unique<TDMCwgl>(&db)), m_vehicles(std::make_unique<TDMVehicle>(&db)),
      m_dailyEntries(dailyEntriesDataSet(&db)),
      m_loading(std::make_unique<ShipmentLoading>(db, WorkstationSession::of(db).id()))
{
}

BusinessDay::~BusinessDay() = default;

QString BusinessDay::step()
{
    struct Command
    {
        const char *name;
        int weight;
        void (BusinessDay::*run)();
    };
    // The weights total 27, so a registration is picked 6 times in 27 and each weight-1 command
    // once in 27.
    static const Command commands[] = {
        {"登记", 6, &BusinessDay::registerWaybill},     {"发货", 3, &BusinessDay::dispatch},
        {"删除发货单", 1, &BusinessDay::deleteShipment}, {"确认发货", 3, &BusinessDay::confirmShipment},
        {"到货确认", 3, &BusinessDay::arrive},           {"代结货款", 2, &BusinessDay::collectGoodsPayment},
        {"支付货款", 1, &BusinessDay::payOutGoodsPayment}, {"结算", 3, &BusinessDay::pay},
        {"调整", 1, &BusinessDay::adjust},               {"日常收支", 1, &BusinessDay::dailyEntry},
        {"转帐", 1, &BusinessDay::transfer},             {"车辆支出", 1, &BusinessDay::vehicleCost},
        {"回单号", 1, &BusinessDay::numberReceipt},
    };
    int total = 0;
    for (const Command &c : commands)
        total += c.weight;
    int pick = int(m_random.bounded(total));
    const Command *chosen = commands;
    // Walks down the table until the remainder falls inside a weight. For pick 10: 10−6=4 passes
    // registration, 4−3=1 passes dispatch, 1−1=0 passes deletion, and 0<3 stops on shipment
    // confirmation.
    while (pick >= chosen->weight)
        pick -= (chosen++)->weight;
    // The command is counted once, however many retries follow.
    ++m_tally.commands;
    // Each retry calls the whole command again, so its random draws are made afresh. Attempts 0 to
    // 19 may retry on Busy; a Busy error on attempt 20 counts as a failure.
    for (int attempt = 0;; ++attempt) {
        try {
            (this->*chosen->run)();
            break;
        } catch (const AbortSignal &) {
            // A record's check refused the store and told the clerk why.
            ++m_tally.failures;
            m_tally.faults << QStringLiteral("%1：保存被拒绝").arg(QString::fromUtf8(chosen->name));
            break;
        } catch (const DbError &e) {
            // A rule of the program refused the value; this is expected and not a fault.
            if (e.kind() == DbError::Kind::InvalidValue) {
                ++m_tally.refused;
            } else if (e.kind() == DbError::Kind::Conflict || e.kind() == DbError::Kind::DoneElsewhere) {
                // The row was changed or finished by another workstation first.
                ++m_tally.lostRaces;
            } else if (e.kind() == DbError::Kind::Busy && attempt < 20) {
                ++m_tally.retries;
                continue;
            } else {
                ++m_tally.failures;
                m_tally.faults << QStringLiteral("%1：%2").arg(QString::fromUtf8(chosen->name), e.message());
            }
            break;
        }
    }
    // The name is returned whether the command succeeded, was refused or failed.
    return QString::fromUtf8(chosen->name);
}

// Opens the data set if needed, appends a row, sets the fields in the given order and posts. On
// any exception the pending row is cancelled if still in edit, then the exception is rethrown.
// After a successful post, the key is read from the current row.
QVariant BusinessDay::enter(DataSet *records, const QString &key, const QList<std::pair<QString, QVariant>> &values)
{
    if (!records->isActive())
        records->open();
    records->append();
    try {
        for (const auto &[field, value] : values)
            records->setValue(field, value);
        // A post that returns false without throwing is turned into an error, so step() still sees
        // it.
        if (!records->post())
            throw DbError(QStringLiteral("记录未能保存"));
    } catch (...) {
        if (records->isEditing())
            records->cancel();
        // The rethrow keeps the original error kind for step() to classify.
        throw;
    }
    return records->value(key);
}

QVariant BusinessDay::randomOf(const QString &sql, const QVariantMap &params)
{
    const QList<SqlRecord> rows = m_db.rows(sql, params);
    // Returns an invalid QVariant when there are no rows; otherwise the first column of a
    // uniformly chosen row.
    return rows.isEmpty() ? QVariant() : rows.at(int(m_random.bounded(int(rows.size())))).value(0);
}

QVariant BusinessDay::owner(bool driverToo)
{
    // Only when driverToo is true may the owner named 司机 be chosen. The ordering makes a pick
    // depend only on the rows, not on the order the server returns them.
    return randomOf(driverToo ? QStringLiteral("select OwnID from Work_ChargeOwn order by OwnID")
                              : QStringLiteral("select OwnID from Work_ChargeOwn where OwnName <> '司机' order by OwnID"));
}

// Amounts with an odd half cent now and then, which must round the same everywhere.
double BusinessDay::amount(double from, double to)
{
    const double value = from + m_random.generateDouble() * (to - from);
    // One draw in four is floored to the cent and given an extra half cent, e.g. 12.347 → 12.345.
    // The rest round to the cent, 12.347 → 12.35.
    return m_random.bounded(4) == 0 ? std::floor(value * 100) / 100 + 0.005 : std::round(value * 100) / 100;
}

// Fixed two decimals after Money::round, for the functions that take amounts as text.
QString BusinessDay::money(double value) const { return QString::number(Money::round(value), 'f', 2); }

void BusinessDay::registerWaybill()
{
    DataSet *bills = m_module->ADOQrSubmitBill();
    if (!bills->isActive())
        bills->open();
    bills->append();
    // The same index picks a consignor and its paired consignee.
    const int party = 1 + int(m_random.bounded(Consignors));
    bills->setValue("CustomerID", m_db.scalar("select CustomerID from Info_Customer where CustomerNo = :n",
                                              {{"n", QStringLiteral("K%1").arg(party)}}));
    bills->setValue("DrawNameID", m_db.scalar("select DrawManID from Info_DrawMan where DrawManNo = :n",
                                              {{"n", QStringLiteral("S%1").arg(party)}}));
    bills->setValue("SubmitDate", m_db.serverNow());
    bills->setValue("GoodsName", QStringLiteral("服装"));
    bills->setValue("DrawType", QStringLiteral("送货上门"));
    bills->setValue("ChargeType", QStringLiteral("重量"));
    bills->setValue("Amount", 1 + int(m_random.bounded(20)));
    const double weight = amount(1, 500);
    bills->setValue("Weight", weight);
    // Freight is twice the weight, the same figure as the WeightPrice 2 given to every consignor
    // in prepareParties.
    bills->setValue("ShipCharge", weight * 2);
    bills->setValue("TotalCharge", weight * 2);
    const QString type = QStringList{CashOnDelivery, Paid, Unpaid}.at(int(m_random.bounded(3)));
    bills->setValue("BalanceType", type);
    // Only cash-on-delivery bills may be owned by the driver owner.
    bills->setValue("OwnID", owner(type == CashOnDelivery));
    // One bill in three carries goods value, which collectGoodsPayment later collects.
    if (m_random.bounded(3) == 0) {
        bills->setValue("GoodsValue", amount(10, 2000));
        bills->setValue("GoodsValueOwnID", owner(true));
    }
    bills->setValue("OperatorMan", m_operator);
    // The row is cancelled before throwing so the data set is not left appending.
    if (!bills->post()) {
        bills->cancel();
        throw DbError(QStringLiteral("托运单未能保存"));
    }
}

void BusinessDay::dispatch()
{
    // Bills ready for delivery that are not yet on any shipment.
    const QList<SqlRecord> unshipped = m_db.rows(
        "select SubmitBillID from Work_SubmitBill where DeliveryOK = 1 and ConsignBillID is null order by SubmitBillID");
    if (unshipped.isEmpty())
        return;
    DataSet *shipments = m_module->ADOQrConsignBill();
    if (!shipments->isActive())
        shipments->open();
    m_loading->begin(std::nullopt);
    shipments->append();
    try {
        const int want = 1 + int(m_random.bounded(4));
        int loaded = 0;
        QList<WaybillFigures> figures;
        // Starts at a random index and walks upward until 1–4 bills are loaded. Bills before the
        // start are not considered in this call. moveOnto returning false skips a bill it could
        // not take.
        for (int i = int(m_random.bounded(int(unshipped.size()))); i < unshipped.size() && loaded < want; ++i) {
            const int id = unshipped[i].value(0).toInt();
            if (!m_loading->moveOnto(id))
                continue;
            ++loaded;
            const SqlRecord r = m_db.rows("select sb.TotalCharge, sb.SettleOK, sb.SettleValue, sb.Weight, sb.Volume, o.OwnName "
                                          "from Work_SubmitBill sb left join Work_ChargeOwn o on o.OwnID = sb.OwnID "
                                          "where sb.SubmitBillID = :id",
                                          {{"id", id}})
                                    .first();
            // Fields in the order total charge, not yet settled, settled value, owner is the
            // driver, weight, volume.
            figures << WaybillFigures{r.value(0).toDouble(), r.value(1).toInt() == 0, r.value(2).toDouble(),
                                      r.value(5).toString() == QStringLiteral("司机"), r.value(3).toDouble(),
                                      r.value(4).toDouble()};
        }
        // Nothing loaded, or one dispatch in six abandoned: the moves are undone and the new row
        // dropped.
        if (loaded == 0 || m_random.bounded(6) == 0) {
            m_loading->restore();
            shipments->cancel();
            return;
        }
        const ShipmentTotals totals = shipmentTotals(figures);
        // The driver gets 40%: a 250.00 total gives 100.00 to the driver and 150.00 coarse profit.
        const double driverFreight = Money::round(totals.shipChargeTotal * 0.4);
        shipments->setValue("ConsignDate", m_db.serverNow());
        shipments->setValue("OperatorMan", m_operator);
        shipments->setValue("ShipChargeTotal", totals.shipChargeTotal);
        shipments->setValue("ChargeDriverRec", totals.chargeDriverRec);
        shipments->setValue("TotalWeight", totals.totalWeight);
        shipments->setValue("TotalVolume", totals.totalVolume);
        // One shipment in four goes to an outside carrier, whose balance is the same 40% share.
        if (m_random.bounded(4) == 0) {
            shipments->setValue("Transfer", 1);
            shipments->setValue("Mid_C", QStringLiteral("外包运输公司%1").arg(1 + int(m_random.bounded(Carriers))));
            shipments->setValue("Mid_BType", m_random.bounded(2) ? Paid : Unpaid);
            shipments->setValue("Mid_balance", driverFreight);
            shipments->setValue("ProfitCoarse", Money::round(totals.shipChargeTotal - driverFreight));
        } else {
            const int driver = 1 + int(m_random.bounded(Drivers));
            shipments->setValue("Transfer", 0);
            shipments->setValue("DriverID", m_db.scalar("select DriverID from Info_Driver where DriverNO = :n",
                                                        {{"n", QStringLiteral("D%1").arg(driver)}}));
            shipments->setValue("VehicleCode", QStringLiteral("浙A0000%1").arg(driver));
            shipments->setValue("ShipChargeDriver", driverFreight);
            // Half the time 30% of the driver's freight is charged back to him: 100.00 → 30.00.
            shipments->setValue("ChargeToDriver", m_random.bounded(2) ? Money::round(driverFreight * 0.3) : 0.0);
            shipments->setValue("ProfitCoarse", Money::round(totals.shipChargeTotal - driverFreight));
        }
        // Saved with the count of bills loaded onto it.
        if (!m_loading->save(*shipments, loaded, 0))
            throw DbError(QStringLiteral("发货单未能保存"));
        // After a successful save the moves are forgotten, so no later restore undoes them.
        m_loading->forgetMoves();
    } catch (...) {
        // Any failure drops the new row and puts the moved bills back before rethrowing.
        if (shipments->isEditing())
            shipments->cancel();
        m_loading->restore();
        throw;
    }
}

void BusinessDay::deleteShipment()
{
    // Only shipments not yet confirmed are deleted.
    const QVariant id = randomOf("select ConsignBillID from Work_ConsignBill where AffirmOK = 0 order by ConsignBillID");
    if (id.isValid())
        ShipmentLoading::unloadAndDelete(m_db, id.toInt());
}

void BusinessDay::confirmShipment()
{
    const QVariant id = randomOf("select ConsignBillID from Work_ConsignBill where AffirmOK = 0 order by ConsignBillID");
    // A result of 1 from the confirmation is counted as a lost race.
    if (id.isValid() && ConsignBill_affirm(m_db, id.toInt(), m_operator) == 1)
        ++m_tally.lostRaces;
}

void BusinessDay::arrive()
{
    // Cash-on-delivery bills on confirmed shipments whose arrival is not yet confirmed.
    const QList<SqlRecord> found = m_db.rows(
        "select sb.SubmitBillID, sb.TotalCharge from Work_SubmitBill sb join Work_ConsignBill cb on cb.ConsignBillID = "
        "sb.ConsignBillID where cb.AffirmOK = 1 and sb.BalanceType = :cod and coalesce(sb.AffirmOK, 0) = 0 "
        "order by sb.SubmitBillID",
        {{"cod", CashOnDelivery}});
    if (found.isEmpty())
        return;
    const SqlRecord &bill = found.at(int(m_random.bounded(int(found.size()))));
    const double total = bill.value(1).toDouble();
    // One arrival in four is 10% short: a 300.00 total is recorded as 270.00.
    const double shortfall = m_random.bounded(4) == 0 ? Money::round(total * 0.1) : 0;
    const int kind = int(m_random.bounded(6));
    // Draws 0–3 keep cash on delivery, 4 makes it paid and 5 unpaid.
    const QString type = kind < 4 ? CashOnDelivery : kind == 4 ? Paid : Unpaid;
    // A false result from confirmArrival adds one lost race.
    m_tally.lostRaces += !confirmArrival(m_db, {bill.value(0).toInt(), money(total - shortfall), type, owner(type == CashOnDelivery),
                          m_db.serverNow().date(), m_operator});
}

void BusinessDay::collectGoodsPayment()
{
    const QList<SqlRecord> found = m_db.rows(
        "select sb.SubmitBillID, sb.GoodsValue from Work_SubmitBill sb join Work_ConsignBill cb on cb.ConsignBillID = "
        "sb.ConsignBillID where cb.AffirmOK = 1 and sb.GoodsValue is not null and coalesce(sb.GoodsValueAffirmOK, 0) = 0 "
        "order by sb.SubmitBillID");
    if (found.isEmpty())
        return;
    const SqlRecord &bill = found.at(int(m_random.bounded(int(found.size()))));
    // One collection in five takes 90% of the goods value: 500 → 450.00.
    const double value = bill.value(1).toDouble() * (m_random.bounded(5) == 0 ? 0.9 : 1.0);
    m_tally.lostRaces += !confirmGoodsPayment(m_db, {bill.value(0).toInt(), money(value), owner(true), m_db.serverNow().date(), m_operator});
}

void BusinessDay::payOutGoodsPayment()
{
    // Goods payments already collected, not yet paid out, with a positive amount held.
    const QVariant id = randomOf("select SubmitBillID from Work_SubmitBill where GoodsValueAffirmOK = 1 and "
                                 "coalesce(GoodsValueCompanyOK, 0) = 0 and GoodsValueHave > 0 order by SubmitBillID");
    if (!id.isValid())
        return;
    // The payer is the name of an owner other than the driver.
    const QString payer = m_db.scalar("select OwnName from Work_ChargeOwn where OwnID = :id", {{"id", owner(false)}}).toString();
    m_tally.lostRaces += !payGoodsPayment(m_db, {id.toInt(), payer, m_db.serverNow().date(), m_operator});
}

// As 回单号生成 does: a number drawn from its series, stored on a waybill that has none.
void BusinessDay::numberReceipt()
{
    const QVariant id = randomOf("select sb.SubmitBillID from Work_SubmitBill sb join Work_ConsignBill cb on "
                                 "cb.ConsignBillID = sb.ConsignBillID where cb.AffirmOK = 1 and sb.ReturnBillCode is null "
                                 "order by sb.SubmitBillID");
    if (!id.isValid())
        return;
    // The number is drawn from the series before it is stored.
    const QString code =
        BillNumbering::getNewBillNo(m_db, QStringLiteral("Work_SubmitBill.ReturnBillCode"), QStringLiteral("ReturnBillCode"));
    if (!storeReturnBillCode(m_db, id.toInt(), code))
        throw DbError(QStringLiteral("回单号已由其他工作站生成"), DbError::Kind::Conflict);
}

void BusinessDay::pay()
{
    using Settlement::Party;
    // The party kind is drawn from three values and selects which table supplies the id.
    const Party party = Party(m_random.bounded(3));
    const QString sql = party == Party::Consignor ? QStringLiteral("select CustomerID from Info_Customer order by CustomerID")
                        : party == Party::Driver  ? QStringLiteral("select DriverID from Info_Driver order by DriverID")
                                                  : QStringLiteral("select ID from Info_Mid_Client order by ID");
    const qint64 id = randomOf(sql).toLongLong();
    const double owed = Settlement::balance(m_db, party, id);
    // Mostly part of what is owed; now and then more, which the clerk has agreed to.
    const double paid = owed > 1 && m_random.bounded(5) ? amount(0.01, owed) : amount(1, 300);
    Settlement::Payment payment;
    payment.party = party;
    payment.partyId = id;
    payment.date = m_db.serverNow().date();
    payment.amount = Money::round(paid);
    payment.payer = QStringLiteral("交款人");
    payment.operatorName = m_operator;
    payment.sourceOwnerId = owner(false).toLongLong();
    Settlement::pay(m_db, payment);
}

void BusinessDay::adjust()
{
    using Settlement::Party;
    const Party party = Party(m_random.bounded(3));
    const QString sql = party == Party::Consignor ? QStringLiteral("select CustomerID from Info_Customer order by CustomerID")
                        : party == Party::Driver  ? QStringLiteral("select DriverID from Info_Driver order by DriverID")
                                                  : QStringLiteral("select ID from Info_Mid_Client order by ID");
    // The adjustment, between −50 and 50, is passed as text.
    Settlement::adjust(m_db, party, randomOf(sql).toLongLong(), money(amount(-50, 50)), m_operator);
}

void BusinessDay::dailyEntry()
{
    const bool income = m_random.bounded(2);
    const QVariant id = enter(m_dailyEntries.get(), QStringLiteral("DayIOID"),
                              {{"FinanceDate", m_db.serverNow().date().startOfDay()},
                               {"Operator", m_operator},
                               {"OwnID", owner(false)},
                               {"IO", income ? QStringLiteral("收") : QStringLiteral("支")},
                               {"IOType", income ? QStringLiteral("其他收入") : QStringLiteral("其他支出")},
                               {"Finance", m_random.bounded(8) == 0 ? 0.0 : amount(1, 500)},
                               {"Remark", QStringLiteral("日常收支")}});
    // The stored row is confirmed by its key, as the window's confirm does.
    CompanyLedger::confirmDailyEntry(m_db, id.toLongLong(), m_operator);
}

void BusinessDay::transfer()
{
    const QVariant from = owner(false);
    QVariant to = owner(false);
    // If both draws hit the same owner, three times in four the target is redrawn from the other
    // owners. The remaining quarter transfers from an owner to itself.
    if (to == from && m_random.bounded(4))
        to = randomOf("select OwnID from Work_ChargeOwn where OwnName <> '司机' and OwnID <> :f order by OwnID", {{"f", from}});
    const QVariant id = enter(m_finance->ADOQRChargeOwnFlow(), QStringLiteral("FlowID"),
                              {{"FinanceDate", m_db.serverNow().date().startOfDay()},
                               {"Operator", m_operator},
                               {"FromOwnID", from},
                               {"ToOwnID", to},
                               {"ChargeFlow", amount(1, 800)}});
    CompanyLedger::confirmTransfer(m_db, id.toLongLong(), m_operator);
}

// The daily cost tab of 车辆管理: the vehicle chosen, a cost entered, then confirmed as read.
void BusinessDay::vehicleCost()
{
    const QString plate = QStringLiteral("浙A0000%1").arg(1 + int(m_random.bounded(Drivers)));
    DataSet *costs = m_vehicles->ADOQdayout();
    // The data set is reopened filtered to the chosen plate before the cost is entered.
    costs->close();
    costs->setParam(QStringLiteral("VehicleCode"), plate);
    costs->open();
    enter(costs, QStringLiteral("DayOutID"),
          {{"VehicleCode", plate},
           {"AffirmOk", false},
           {"Operator", m_operator},
           {"OutDate", m_db.serverNow().date().startOfDay()},
           {"IOType", QStringLiteral("油费")},
           {"Finance", Money::round(amount(5, 600))}});
    QVariantMap asRead;
    // The columns the confirmation reads are copied from the row just stored, so confirm sees the
    // values the window would show.
    for (const QString &column : VehicleCosts::columnsRead(VehicleRecord::DailyCost))
        asRead.insert(column, costs->value(column));
    VehicleCosts::confirm(m_db, VehicleRecord::DailyCost, asRead, plate, m_operator, m_db.serverNow().date());
}
