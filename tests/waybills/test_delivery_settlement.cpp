/*
 * Calls the settlement commands confirmArrival, confirmGoodsPayment, payGoodsPayment and
 * storeReturnBillCode directly on a BooksFixture database, without windows. addShipment and
 * addWaybill share the counter m_next, which init resets together with the two work tables, so the
 * first shipment is FH001 and its first waybill TY002. Each success test reads the changed tables
 * as joined text rows and calls verifyBooksBalance. It then repeats the command and requires it to
 * return false and leave books() unchanged. Refusals come back as DbError of kind InvalidValue,
 * and the two-workstation tests run the delivery worker processes through RaceWorkers.
 */
#include "books_check.h"
#include "books_fixture.h"
#include "delivery_settlement.h"
#include "goods_payout.h"
#include "money.h"
#include "race_workers.h"

#include "test_main.h"

#include <QtTest>
#include <functional>

// Money taken on delivery: freight collected on arrival, goods payments collected for the
// consignor and paid out to him, and return receipts. What each command books, that a
// failure at any write leaves nothing behind, that the books balance afterwards, and that
// two workstations doing the same command book it once.
namespace {

// The cash-on-delivery settlement type every waybill is inserted with.
const QString Cod = QStringLiteral("货到付款");

// What the driver is owed on a shipment, what he has already received on it, and whether it is
// confirmed; {300} sets only the amount owed.
struct Shipment
{
    double owedToDriver = 800;
    double driverHas = 0;
    bool confirmed = true;
};

} // namespace

class DeliverySettlementTest : public QObject
{
    Q_OBJECT
private:
    BooksFixture m_books;
    Database *db = nullptr;
    // Owner ids looked up by name in initTestCase and passed to the commands as the collecting or
    // paying owner.
    qint64 m_headOffice = 0;
    qint64 m_driverOwner = 0;
    // The server's date, which the expected "today" rows and the overdue report are based on.
    QDate m_today;
    // One counter for both shipments and waybills, so addWaybill(addShipment({})) gives FH001 and
    // TY002, and a second pair gives FH003 and TY004.
    int m_next = 1;

    qint64 owner(const QString &name)
    {
        return db->scalar("select OwnID from Work_ChargeOwn where OwnName = :n", {{"n", name}}).toLongLong();
    }

    // Freight 1000 and profit 400, settled, with the fixture's driver; without a date the shipment
    // leaves at 09:00 on 2026-01-06.
    qint64 addShipment(const Shipment &s, const QDateTime &date = {})
    {
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, ShipChargeTotal, ProfitCoarse, "
            "ShipChargeDriver, ChargeHas, AffirmOK, SettleOK) values (:code, :date, :driver, 1000, 400, :owed, :has, "
            ":confirmed, 1)",
            {{"code", QStringLiteral("FH%1").arg(m_next++, 3, 10, QChar(u'0'))},
             {"date", date.isValid() ? date : QDateTime(QDate(2026, 1, 6), QTime(9, 0))},
             {"driver", m_books.driver},
             {"owed", s.owedToDriver},
             {"has", s.driverHas},
             {"confirmed", s.confirmed ? 1 : 0}},
            "ConsignBillID");
    }

    // A cash-on-delivery waybill owned by the head office, not yet delivered. Its weight 12.5,
    // volume 0.8 and amount 3 show up in the consignor's remarks, and goodsValue is null unless
    // given.
    qint64 addWaybill(qint64 shipment, double total = 200, const QVariant &goodsValue = {})
    {
        return db->insertReturningId(
            "insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, DrawNameID, SimpleDrawMan, BalanceType, "
            "TotalCharge, Weight, Volume, Amount, GoodsValue, OwnID, DeliveryOK, ReciveOK, ConsignBillID) values (:code, "
            "'2026-01-05', :customer, :consignee, '李四', :cod, :total, 12.5, 0.8, 3, :goods, :own, 0, 1, :shipment)",
            {{"code", QStringLiteral("TY%1").arg(m_next++, 3, 10, QChar(u'0'))},
             {"customer", m_books.customer},
             {"consignee", m_books.consignee},
             {"cod", Cod},
             {"total", total},
             {"goods", goodsValue},
             {"own", m_headOffice},
             {"shipment", shipment}},
            "SubmitBillID");
    }

    // Everything the commands may change.
    QStringList books()
    {
        return m_books.books({"select * from Work_SubmitBill order by SubmitBillID",
                              "select * from Work_ConsignBill order by ConsignBillID"});
    }

    // Besides the fixture's own discrepancies, no shipment may credit its driver beyond what he is
    // owed, with nulls read as 0.
    void verifyBooksBalance()
    {
        const QString found = m_books.discrepancies();
        QVERIFY2(found.isEmpty(), qPrintable(found));
        // What the driver has received on a shipment never exceeds what he is owed for it.
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill where coalesce(ChargeHas, 0) > "
                            "coalesce(ShipChargeDriver, 0)").toInt(),
                 0);
    }

    // Always dated 2026-01-09 and by the same operator, so the expected rows can spell the date
    // out.
    ArrivalSettlement arrival(qint64 waybill, const QString &value, const QString &type, qint64 own)
    {
        return {int(waybill), value, type, own, QDate(2026, 1, 9), QStringLiteral("会计甲")};
    }

    // A waybill whose goods payment was collected and confirmed, ready to be paid out.
    qint64 collectedWaybill(const QString &amount)
    {
        const qint64 waybill = addWaybill(addShipment({}), 200, 500);
        confirmGoodsPayment(*db, {int(waybill), amount, m_headOffice, QDate(2026, 1, 9), QStringLiteral("会计甲")});
        return waybill;
    }

    // Runs the delivery worker with the command, the fixture's connection, the owner and the ids.
    // Each id's reported results are joined with commas, e.g. "0,1" for one 0 and one 1; a race
    // error is returned as the only entry.
    QStringList runWorkers(const QString &command, qint64 own, const QStringList &ids)
    {
        const RaceWorkers::Outcome race = RaceWorkers::race(
            DELIVERY_WORKER, QStringList{command} + RaceWorkers::connectionArguments(m_books.settings()) +
                                 QStringList{QString::number(own)} + ids);
        if (!race.error.isEmpty())
            return {race.error};
        QStringList out;
        for (const QString &id : ids)
            out << race.results.value(id).join(u',');
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_books.open(&error), qPrintable(error));
        db = &m_books.db();
        m_today = db->serverNow().date();
        m_headOffice = owner(QStringLiteral("总公司"));
        m_driverOwner = owner(QStringLiteral("司机"));
        // Both owners must exist in Work_ChargeOwn, or the tests would pass 0 as an owner.
        QVERIFY(m_headOffice != 0 && m_driverOwner != 0);
    }

    void init()
    {
        m_books.reset({"Work_SubmitBill", "Work_ConsignBill"});
        m_next = 1;
    }

    // The fault is turned off after every test, so one that fails midway can't make later tests'
    // writes fail.
    void cleanup() { db->failAtWrite(0); }

    void arrivalBooks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("owedToDriver");
        QTest::addColumn<QStringList>("ledger");   // OwnName|IO|IOType|FinanceIn|FinanceDate|ConsignBillCode|Remark
        QTest::addColumn<QStringList>("driver");   // ChargeToDriver|ConsignBillCode|SubmitBillCode|Remark
        QTest::addColumn<QStringList>("consignor"); // ChargeDue|ChargHas|ChargeDate|Remark
        QTest::addColumn<QString>("balances");     // consignor|driver
        QTest::addColumn<QString>("shipment");     // ShipChargeTotal|ProfitCoarse|ChargeHas|SettleOK|SettleDate
        QTest::addColumn<QString>("waybill");      // AffirmOK|ReciveOK|ReciveDATE|SettleValue|SettleOK|SettleDate|BalanceType

        // 200 collected by the head office: one ledger row, and the shipment's freight and profit
        // unchanged.
        QTest::newRow("collected in full by the head office")
            << Cod << "总公司" << "200" << 800.0 << QStringList{"总公司|收|运费|200.00|2026-01-09|FH001|TY002货到付款"}
            << QStringList{} << QStringList{} << "0.00|0.00" << "1000.00|400.00|0.00|1|"
            << "1|0|2026-01-09|200.00|0|2026-01-09|货到付款";
        // 50 short: freight 1000 − 50 = 950 and profit 400 − 50 = 350.
        QTest::newRow("short by 50, head office: freight and profit drop")
            << Cod << "总公司" << "150" << 800.0 << QStringList{"总公司|收|运费|150.00|2026-01-09|FH001|TY002货到付款"}
            << QStringList{} << QStringList{} << "0.00|0.00" << "950.00|350.00|0.00|1|"
            << "1|0|2026-01-09|150.00|0|2026-01-09|货到付款";
        // The driver collects 150: a driver entry, his balance at −150, and the shipment credited
        // 150 of the 800 he is owed, so it stays open (SettleOK 1).
        QTest::newRow("short, collected by the driver")
            << Cod << "司机" << "150" << 800.0 << QStringList{}
            << QStringList{"150.00|FH001|TY002|王师傅   货到付款"} << QStringList{} << "0.00|-150.00"
            << "950.00|350.00|150.00|1|" << "1|0|2026-01-09|150.00|0|2026-01-09|货到付款";
        // He is owed 200 and collects 200, so the shipment is covered and shows SettleOK 0 with
        // today's date.
        QTest::newRow("driver collects all he is owed: shipment settled")
            << Cod << "司机" << "200" << 200.0 << QStringList{} << QStringList{"200.00|FH001|TY002|王师傅   货到付款"}
            << QStringList{} << "0.00|-200.00" << "1000.00|400.00|200.00|0|today"
            << "1|0|2026-01-09|200.00|0|2026-01-09|货到付款";
        // He collects 200 but is owed 120: the shipment is credited only 120, while his balance
        // still goes down by all 200.
        QTest::newRow("driver collects more than he is owed: counted up to what he is owed")
            << Cod << "司机" << "200" << 120.0 << QStringList{} << QStringList{"200.00|FH001|TY002|王师傅   货到付款"}
            << QStringList{} << "0.00|-200.00" << "1000.00|400.00|120.00|0|today"
            << "1|0|2026-01-09|200.00|0|2026-01-09|货到付款";
        // Unpaid at the head office: nothing collected, a 200 charge to the consignor whose
        // balance becomes 200, and the waybill's SettleOK is 1 with no settle value.
        QTest::newRow("unpaid, head office: charged to the consignor")
            << "未付" << "总公司" << "" << 800.0 << QStringList{} << QStringList{}
            << QStringList{"200.00||2026-01-09|TY002未付 重量：12.5、体积：0.8、数量：3"} << "200.00|0.00"
            << "1000.00|400.00|0.00|1|" << "1|0|2026-01-09||1||未付";
        // 已付 at another office: a ledger row of 200.50, and a consignor charge and payment that
        // cancel out, leaving his balance at 0.
        QTest::newRow("paid after all, another office")
            << "已付" << "城东办事处" << "200.5" << 800.0
            << QStringList{"城东办事处|收|运费|200.50|2026-01-09||TY002已付"} << QStringList{}
            << QStringList{"200.50||2026-01-09|TY002已付 李四重量：12.5、体积：0.8、数量：3",
                           "|200.50|today|TY002已付 李四重量：12.5、体积：0.8、数量：3"}
            << "0.00|0.00" << "1000.00|400.00|0.00|1|" << "1|0|2026-01-09|200.50|0|2026-01-09|已付";
        // Unpaid and kept by the driver: no entry anywhere and only the waybill's marks change.
        QTest::newRow("unpaid, driver: nothing booked")
            << "未付" << "司机" << "" << 800.0 << QStringList{} << QStringList{} << QStringList{} << "0.00|0.00"
            << "1000.00|400.00|0.00|1|" << "1|0|2026-01-09||0|2026-01-09|未付";
    }
    void arrivalBooks()
    {
        QFETCH(QString, type);
        QFETCH(QString, owner);
        QFETCH(QString, value);
        QFETCH(double, owedToDriver);
        QFETCH(QStringList, ledger);
        QFETCH(QStringList, driver);
        QFETCH(QStringList, consignor);
        QFETCH(QString, balances);
        QFETCH(QString, shipment);
        QFETCH(QString, waybill);
        // The first shipment and waybill of the test, so the codes are FH001 and TY002 as in the
        // expected rows.
        const qint64 id = addWaybill(addShipment({owedToDriver}));

        // this->owner is needed because the fetched local named owner hides the member function.
        QVERIFY(confirmArrival(*db, arrival(id, value, type, this->owner(owner))));

        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceDate, ConsignBillCode, Remark from "
                              "Finace_ChargeOwnItems where AffirmOK = 1 and Operator = '会计甲' and SubmitBillCode = 'TY002'"),
                 ledger);
        QCOMPARE(m_books.rows("select ChargeToDriver, ConsignBillCode, SubmitBillCode, Remark from Finace_ChargeDriver "
                              "where AffirmOK = 1"),
                 driver);
        QCOMPARE(m_books.rows("select ChargeDue, ChargHas, ChargeDate, Remark from Finace_ChargeCustomer where AffirmOK = 1 "
                              "order by ChargeID"),
                 consignor);
        QCOMPARE(m_books.rows("select c.NowBalance, d.TotalChargeDriver from Info_Customer c, Info_Driver d").join(""), balances);
        QCOMPARE(m_books.rows("select ShipChargeTotal, ProfitCoarse, ChargeHas, SettleOK, SettleDate from Work_ConsignBill").join(""),
                 shipment);
        QCOMPARE(m_books.rows("select AffirmOK, ReciveOK, ReciveDATE, SettleValue, SettleOK, SettleDate, BalanceType from "
                              "Work_SubmitBill").join(""),
                 waybill);
        verifyBooksBalance();

        const QStringList booked = books();
        // A second confirmation of the same waybill returns false and changes nothing.
        QVERIFY(!confirmArrival(*db, arrival(id, value, type, this->owner(owner))));
        QCOMPARE(books(), booked);
    }

    // 1000 against 300 and 500 owed, 100 against 300 owed: the driver's unsettled shipments
    // take what he collected, oldest first, each up to what it owes; one already covered is
    // settled on the way; what is left over stays on his account only.
    void collectionBooks_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QList<double>>("owed"); // per shipment, the first carries the waybill
        QTest::addColumn<QList<double>>("has");
        QTest::addColumn<QStringList>("shipments"); // ChargeHas|SettleOK|SettleDate
        QTest::addColumn<QStringList>("ledger");    // OwnName|IO|IOType|FinanceIn|Remark
        QTest::addColumn<QString>("driverBalance");

        // The oldest shipment takes 300 and the next 500, both covered and settled; the 200 left
        // over only lowers his balance, to −1000.
        QTest::newRow("driver, 1000 over 300 and 500")
            << "司机" << "1000" << QList<double>{300, 500} << QList<double>{0, 0}
            << QStringList{"300.00|0|today", "500.00|0|today"} << QStringList{} << "-1000.00";
        // The 100 goes to the oldest shipment, which still owes 200 and stays open. The second is
        // left at 0, and the third, already holding its 250 of 250, is settled on the way.
        QTest::newRow("driver, 100 over 300; a covered one settled, an unpaid one kept")
            << "司机" << "100" << QList<double>{300, 400, 250} << QList<double>{0, 0, 250}
            << QStringList{"100.00|1|", "0.00|1|", "250.00|0|today"} << QStringList{} << "-100.00";
        // Collected by the head office: a ledger row and no change to the driver's shipments or
        // balance.
        QTest::newRow("head office") << "总公司" << "1000.50" << QList<double>{300} << QList<double>{0}
                                     << QStringList{"0.00|1|"}
                                     << QStringList{"总公司|收|代收货款|1000.50|TY002代结货额（实结）"} << "0.00";
        // Nothing collected: the goods payment is still confirmed, with no entry and no shipment
        // credited.
        QTest::newRow("nothing collected: confirmed, nothing booked")
            << "司机" << "0" << QList<double>{300} << QList<double>{0} << QStringList{"0.00|1|"} << QStringList{}
            << "0.00";
    }
    void collectionBooks()
    {
        QFETCH(QString, owner);
        QFETCH(QString, amount);
        QFETCH(QList<double>, owed);
        QFETCH(QList<double>, has);
        QFETCH(QStringList, shipments);
        QFETCH(QStringList, ledger);
        QFETCH(QString, driverBalance);
        qint64 waybill = 0;
        for (int i = 0; i < owed.size(); ++i) {
            // Each shipment leaves a day later than the one before, so ordering by ConsignDate is
            // oldest first.
            const qint64 shipment = addShipment({owed[i], has[i]}, QDateTime(QDate(2026, 1, 6 + i), QTime(9, 0)));
            if (i == 0)
                waybill = addWaybill(shipment, 200, 1000);
        }
        // Another driver's shipment is not touched.
        db->execute("insert into Work_ConsignBill (BillCode, AffirmOK, SettleOK, ShipChargeDriver) values ('FH900', 1, 1, 50)");

        QVERIFY(confirmGoodsPayment(*db, {int(waybill), amount, this->owner(owner), QDate(2026, 1, 9), "会计甲"}));

        QCOMPARE(m_books.rows("select ChargeHas, SettleOK, SettleDate from Work_ConsignBill where DriverID is not null "
                              "order by ConsignDate"),
                 shipments);
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, Remark from Finace_ChargeOwnItems"), ledger);
        QCOMPARE(m_books.rows("select TotalChargeDriver from Info_Driver").join(""), driverBalance);
        // A driver entry is expected only when the driver collected a nonzero amount, and it
        // equals the negated balance, e.g. 1000.00.
        const bool byDriver = owner == QStringLiteral("司机") && amount != u"0";
        QCOMPARE(m_books.rows("select ChargeToDriver, Remark from Finace_ChargeDriver"),
                 byDriver ? QStringList{Money::format(-driverBalance.toDouble()) + "|司机王师傅托运单TY002代结货额（实结）"}
                          : QStringList{});
        QCOMPARE(m_books.rows("select GoodsValueAffirmOK, GoodsValueHave, GoodsValuedate from Work_SubmitBill").join(""),
                 "1|" + Money::format(amount.toDouble()) + "|2026-01-09");
        // The other driver's shipment keeps a null ChargeHas, shown as an empty string.
        QCOMPARE(m_books.rows("select ChargeHas from Work_ConsignBill where BillCode = 'FH900'"), QStringList{""});
        verifyBooksBalance();

        const QStringList booked = books();
        // Repeated by another operator, the confirmation is still refused.
        QVERIFY(!confirmGoodsPayment(*db, {int(waybill), amount, this->owner(owner), QDate(2026, 1, 9), "会计乙"}));
        QCOMPARE(books(), booked);
    }

    void payoutBooks()
    {
        // The goods payment of 500 collected and confirmed by the head office, ready to be paid
        // out.
        const qint64 waybill = collectedWaybill("500");
        const QStringList ledgerBefore = m_books.rows("select * from Finace_ChargeOwnItems");

        // The paying owner's name is given with spaces around it and still matches 城东办事处.
        QVERIFY(payGoodsPayment(*db, {int(waybill), QStringLiteral(" 城东办事处 "), QDate(2026, 1, 10), "会计乙"}));

        // The waybill records the payout as made today, from the office's id.
        QCOMPARE(m_books.rows("select GoodsValueCompanyOK, GoodsValueCompanydate, PaymentOwnID from Work_SubmitBill").join(""),
                 QStringLiteral("1|today|%1").arg(m_books.office));
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, SubmitBillCode, Operator, Remark, "
                              "AffirmOK from Finace_ChargeOwnItems where IO = '支'"),
                 QStringList{"城东办事处|支|代收货款||500.00|2026-01-10|TY002|会计乙|支付客户宏远贸易的代结货款|1"});
        // Paying the consignor his goods payment leaves his balance at 0.00.
        QCOMPARE(m_books.rows("select NowBalance from Info_Customer"), QStringList{"0.00"});
        verifyBooksBalance();

        const QStringList booked = books();
        QVERIFY(!payGoodsPayment(*db, {int(waybill), QStringLiteral("总公司"), QDate(2026, 1, 10), "会计乙"}));
        QCOMPARE(books(), booked);
        // The payout added exactly one ledger row, and the refused repeat added none.
        QCOMPARE(ledgerBefore.size() + 1, m_books.rows("select * from Finace_ChargeOwnItems").size());
    }

    // Each command is one transaction: a failure at any of its writes leaves the database
    // as it was; the last run succeeds and the books balance.
    void aFailureAtAnyWriteStoresNothing_data()
    {
        QTest::addColumn<QString>("command");
        // The number of writes the command makes; failEachWriteInTurn must report exactly that
        // many.
        QTest::addColumn<int>("writes");
        // confirmed mark, driver entry and balance, shipment freight and profit, shipment credit
        QTest::newRow("arrival, collected short by the driver") << "arrival driver" << 6;
        // confirmed mark, shipment freight and profit, ledger
        QTest::newRow("arrival, collected short by the head office") << "arrival office" << 4;
        // confirmed mark, consignor entry and balance
        QTest::newRow("arrival, unpaid") << "arrival unpaid" << 3;
        // confirmed mark, driver entry and balance, two shipments credited
        QTest::newRow("goods payment collected by the driver") << "collection" << 5;
        // paid-out mark, ledger
        QTest::newRow("goods payment paid out") << "payout" << 2;
    }
    void aFailureAtAnyWriteStoresNothing()
    {
        QFETCH(QString, command);
        QFETCH(int, writes);
        // Two shipments owing 300 and 500, with the waybill and its 1000 of goods on the first.
        const qint64 shipment = addShipment({300});
        addShipment({500});
        const qint64 waybill = addWaybill(shipment, 200, 1000);
        // The payout case needs a confirmed collection, made before any write is made to fail.
        if (command == u"payout")
            confirmGoodsPayment(*db, {int(waybill), "1000", m_headOffice, QDate(2026, 1, 9), "会计甲"});
        // Picks the command for the row; every run must succeed once no write fails.
        const std::function<bool()> run = [&] {
            if (command == u"arrival driver")
                return confirmArrival(*db, arrival(waybill, "150", Cod, m_driverOwner));
            if (command == u"arrival office")
                return confirmArrival(*db, arrival(waybill, "150", Cod, m_headOffice));
            if (command == u"arrival unpaid")
                return confirmArrival(*db, arrival(waybill, "", "未付", m_headOffice));
            if (command == u"collection")
                return confirmGoodsPayment(*db, {int(waybill), "800", m_driverOwner, QDate(2026, 1, 9), "会计甲"});
            return payGoodsPayment(*db, {int(waybill), QStringLiteral("总公司"), QDate(2026, 1, 10), "会计甲"});
        };
        const QStringList before = books();
        // Each write in turn is made to fail and books() must then equal the snapshot; the number
        // of writes counted must match the row.
        QCOMPARE(m_books.failEachWriteInTurn([&] { QVERIFY(run()); }, [this] { return books(); }), writes);
        // The last, unfailed run changed the books.
        QVERIFY(books() != before);
        verifyBooksBalance();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("option"); // settlement type, or paying owner
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        // "no owner" is not SQL: it makes the owner passed null.
        QTest::newRow("arrival without owner") << "arrival" << "200" << Cod << "no owner" << "托运单的款项归属不能为空！";
        QTest::newRow("arrival, wrong settlement type") << "arrival" << "200" << "现付" << "" << "请输入正确的结算方式！";
        QTest::newRow("arrival without amount") << "arrival" << " " << Cod << "" << "托运单的已结费用不能为空！";
        // 2OO is spelled with letters, and 150.125 goes past the cent. Only the message's prefix
        // 已结费用： is checked, since the comparison uses contains.
        QTest::newRow("arrival, amount not a number") << "arrival" << "2OO" << Cod << "" << "已结费用：";
        QTest::newRow("arrival, amount past the cent") << "arrival" << "150.125" << Cod << "" << "已结费用：";
        QTest::newRow("arrival, negative amount") << "arrival" << "-5" << Cod << "" << "已结费用不能为负数！";
        QTest::newRow("arrival, shipment not confirmed")
            << "arrival" << "200" << Cod << "update Work_ConsignBill set AffirmOK = 0" << "该发货单还未确认发货！";
        QTest::newRow("arrival, consignor gone")
            << "arrival" << "200" << Cod << "delete from Info_Customer" << "没有托运人";
        QTest::newRow("arrival by the driver, driver gone")
            << "arrival driver" << "200" << Cod << "update Work_ConsignBill set DriverID = null" << "没有司机";
        QTest::newRow("collection, shipment not confirmed")
            << "collection" << "100" << "" << "update Work_ConsignBill set AffirmOK = 0" << "该发货单还未确认发货！";
        QTest::newRow("collection without owner") << "collection" << "100" << "" << "no owner"
                                                  << "托运单的代结货款额归属不能为空！";
        QTest::newRow("collection without amount") << "collection" << "" << "" << "" << "托运单的实结代结货款额不能为空！";
        QTest::newRow("payout, nothing collected")
            << "payout" << "" << "总公司" << "update Work_SubmitBill set GoodsValueHave = 0" << "还没有实结代结货款！";
        QTest::newRow("payout, negative amount")
            << "payout" << "" << "总公司" << "update Work_SubmitBill set GoodsValueHave = -20" << "实结代结货款为负数，不能支付！";
        QTest::newRow("payout, collection not confirmed")
            << "payout" << "" << "总公司" << "update Work_SubmitBill set GoodsValueAffirmOK = 0" << "还未确认代结货款结算！";
        // An unknown owner name and 司机 are both refused as payment sources.
        QTest::newRow("payout from an unknown owner") << "payout" << "" << "总部" << "" << "支付来源“总部”不存在";
        QTest::newRow("payout from the driver") << "payout" << "" << "司机" << "" << "支付来源“司机”不存在";
        QTest::newRow("receipt number, shipment not confirmed")
            << "receipt" << "" << "" << "update Work_ConsignBill set AffirmOK = 0" << "此托运单的还未发货！";
    }
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QString, option);
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        const qint64 waybill = addWaybill(addShipment({}), 200, 500);
        if (command == u"payout")
            db->execute("update Work_SubmitBill set GoodsValueHave = 500, GoodsValueAffirmOK = 1, GoodsValueOwnID = :o",
                        {{"o", m_headOffice}});
        // A null owner for "no owner"; the driver for "arrival driver"; otherwise the head office.
        const QVariant own = setUp == u"no owner" ? QVariant() : QVariant(command.endsWith(u"driver") ? m_driverOwner : m_headOffice);
        // Any other setUp text is SQL, run before the command to break one precondition.
        if (!setUp.isEmpty() && setUp != u"no owner")
            db->execute(setUp);
        const QStringList before = books();
        try {
            if (command.startsWith(u"arrival"))
                confirmArrival(*db, {int(waybill), value, option, own, QDate(2026, 1, 9), "会计甲"});
            else if (command == u"collection")
                confirmGoodsPayment(*db, {int(waybill), value, own, QDate(2026, 1, 9), "会计甲"});
            else if (command == u"payout")
                payGoodsPayment(*db, {int(waybill), option, QDate(2026, 1, 9), "会计甲"});
            else
                storeReturnBillCode(*db, int(waybill), "HD0001");
            // Reached only if the command returned without throwing.
            QFAIL("the command was carried out");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            // The message only has to contain the expected text, so a prefix such as 已结费用：
            // suffices.
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // A refused command stores nothing.
        QCOMPARE(books(), before);
    }

    // The number stored is the one given (the one the dialog showed), once per waybill.
    void returnReceiptNumberStoredOnce()
    {
        const qint64 waybill = addWaybill(addShipment({}));
        QVERIFY(storeReturnBillCode(*db, int(waybill), "HD0007"));
        // The second number is refused although it differs, and the first stays.
        QVERIFY(!storeReturnBillCode(*db, int(waybill), "HD0008"));
        QCOMPARE(m_books.rows("select ReturnBillCode from Work_SubmitBill"), QStringList{"HD0007"});
    }

    void overdueDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days"); // -1: refused
        QTest::addColumn<QString>("message");
        // Spaces around the number are allowed.
        QTest::newRow("seven") << " 7 " << 7 << "";
        QTest::newRow("zero") << "0" << 0 << "";
        QTest::newRow("empty") << "" << -1 << "请输入天数！";
        QTest::newRow("negative") << "-1" << -1 << "天数应为不小于0的整数！";
        // A plus sign, a fraction and a number too large for an int are all refused with the same
        // message.
        QTest::newRow("plus sign") << "+3" << -1 << "天数应为不小于0的整数！";
        QTest::newRow("fraction") << "2.5" << -1 << "天数应为不小于0的整数！";
        QTest::newRow("too large") << "99999999999" << -1 << "天数应为不小于0的整数！";
    }
    void overdueDays()
    {
        QFETCH(QString, text);
        QFETCH(int, days);
        QFETCH(QString, message);
        QString error;
        // A refusal gives nullopt plus the error text; value_or turns it into the −1 of the data.
        const std::optional<int> got = parseOverdueDays(text, &error);
        QCOMPARE(got.value_or(-1), days);
        QCOMPARE(error, message);
    }

    // Shipments that left today, 6, 7 and 10 days ago (late in the day, to catch a time of
    // day counted as a day): days 7 keeps the last six days out, days 0 lists all.
    void overdueReport_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("waybills");
        // Codes by creation order: FH001/TY002 left 10 days ago, FH003/TY004 7, FH005/TY006 6,
        // FH007/TY008 today, and TY009 to TY011 on FH003. The order is by shipment, so TY009
        // follows TY004.
        QTest::newRow("0") << 0 << QStringList{"TY002", "TY004", "TY009", "TY006", "TY008"};
        QTest::newRow("6") << 6 << QStringList{"TY002", "TY004", "TY009", "TY006"};
        // Days 7 keeps shipments of 7 days or more, so FH005 (6) and FH007 (0) drop out.
        QTest::newRow("7") << 7 << QStringList{"TY002", "TY004", "TY009"};
        QTest::newRow("10") << 10 << QStringList{"TY002"};
        QTest::newRow("11") << 11 << QStringList{};
    }
    void overdueReport()
    {
        QFETCH(int, days);
        QFETCH(QStringList, waybills);
        // Each shipment leaves at 23:59:59, so a time of day counted as part of a day would move
        // the cut by one.
        for (int ago : {10, 7, 6, 0})
            addWaybill(addShipment({}, QDateTime(m_today.addDays(-ago), QTime(23, 59, 59))));
        // Not needing a receipt still counts; a numbered one, one on an outsourced
        // shipment and one without a consignee never show.
        const qint64 seven = db->scalar("select ConsignBillID from Work_ConsignBill where BillCode = 'FH003'").toLongLong();
        const qint64 late = addWaybill(seven);
        db->execute("update Work_SubmitBill set Need_R_Code = 0 where SubmitBillID = :id", {{"id", late}});
        db->execute("update Work_SubmitBill set ReturnBillCode = 'HD1' where SubmitBillID = :id", {{"id", addWaybill(seven)}});
        db->execute("update Work_SubmitBill set DrawNameID = null where SubmitBillID = :id", {{"id", addWaybill(seven)}});
        // Twenty days old, so it would show for every days value if its missing driver didn't keep
        // it out.
        const qint64 outsourced = addShipment({}, QDateTime(m_today.addDays(-20), QTime(8, 0)));
        db->execute("update Work_ConsignBill set DriverID = null where ConsignBillID = :id", {{"id", outsourced}});
        addWaybill(outsourced);

        // The report comes as SQL plus parameters, wrapped as a subquery to read only BillCode.
        const OverdueQuery q = overdueReceiptsQuery(m_today, days);
        QStringList got;
        for (const SqlRecord &r : db->rows("select BillCode from (" + q.sql + ") o", q.params))
            got << r.value("BillCode").toString();
        QCOMPARE(got, waybills);
    }

    // Two workstations at once on the same waybills: each is done by exactly one of them
    // and booked once.
    void twoWorkstationsAtOnceBookOnce_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("arrival collected by the driver") << "arrival";
        QTest::newRow("goods payment collected by the driver") << "collection";
        QTest::newRow("goods payment paid out") << "payout";
    }
    void twoWorkstationsAtOnceBookOnce()
    {
        QFETCH(QString, command);
        QStringList ids;
        // Eight waybills, each on its own shipment owing 150, with 100 of goods.
        for (int i = 0; i < 8; ++i) {
            const qint64 waybill = addWaybill(addShipment({150}), 200, 100);
            if (command == u"payout")
                confirmGoodsPayment(*db, {int(waybill), "100", m_headOffice, m_today, "会计甲"});
            ids << QString::number(waybill);
        }
        const QStringList before = m_books.rows("select * from Finace_ChargeOwnItems");
        const QStringList results = runWorkers(command, m_driverOwner, ids);
        // For every waybill one worker reported 1 and the other 0: it was done by exactly one of
        // them.
        QCOMPARE(results, QStringList(ids.size(), "0,1"));
        if (command == u"payout") {
            QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where IO = '支'").toInt(), ids.size());
        } else {
            QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver").toInt(), ids.size());
            // The worker collects the waybill's 200 on arrival and 100 as a goods payment, so
            // eight arrivals leave the driver at −1600.
            const double each = command == u"arrival" ? 200 : 100;
            QCOMPARE(m_books.rows("select TotalChargeDriver from Info_Driver"), QStringList{Money::format(-each * ids.size())});
        }
        verifyBooksBalance();
    }
};

FREIGHT_TEST_MAIN(DeliverySettlementTest)
#include "test_delivery_settlement.moc"
