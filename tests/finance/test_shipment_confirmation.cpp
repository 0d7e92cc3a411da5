/*
 * Tests ConsignBill_affirm against a fixture database. Each test inserts a shipment with three
 * waybills of different settlement kinds, confirms it, and compares the finance tables and
 * balances with expected pipe-joined row strings. books() snapshots every table a confirmation may
 * change. Comparing two snapshots shows that a repeat confirmation, a failed write or a refusal
 * left the database as it was. init resets the two work tables before each test. cleanup calls
 * failAtWrite(0) so a write failure armed in one test does not carry into the next.
 */
#include "books_check.h"
#include "books_fixture.h"
#include "money.h"
#include "race_workers.h"
#include "schema.h"
#include "shipment_confirmation.h"

#include "test_main.h"

#include <QtTest>
#include <optional>

// Confirming a shipment: what it books for an own vehicle or an outsourced carrier and for
// each kind of waybill on it, that a failure at any write leaves nothing behind, and that
// two workstations confirming at once book it once.
namespace {

// Inputs of one Work_ConsignBill row; addShipment stores each field only in the columns that
// belong to the chosen kind of shipment.
struct ShipmentValues
{
    // 0 fills the own-vehicle columns (DriverID set) and 1 the carrier columns (Mid_C,
    // Mid_balance); addShipment tests only these two values.
    int transfer = 0;
    // Written as Mid_BType; an empty string is bound as NULL, not as an empty text.
    QString carrierSettlement;
    double owedToDriver = 0;
    // Bound to both ChargeToDriver and ChargeHas, so the prepaid part is stored as already paid.
    double prepaid = 0;
    double carrierFreight = 0;
};

} // namespace

class ShipmentConfirmationTest : public QObject
{
    Q_OBJECT
private:
    // Owns the connection and the fixture rows (driver, customer, office) whose ids the inserts
    // refer to; it is opened once in initTestCase.
    BooksFixture m_books;
    // Points into m_books; it stays null until initTestCase has opened the database.
    Database *db = nullptr;
    // Numbers the shipment codes: 1 gives FH001 (three digits, zero-padded), then FH002.
    // confirmationBooks resets it so its one shipment is always FH001, the code the expected rows
    // name.
    int m_nextCode = 1;

    // Inserts one shipment dated 2026-01-06 and returns the generated ConsignBillID. With transfer
    // 0 the driver is bound and the carrier name and carrier freight are NULL. With transfer 1 the
    // driver is NULL and the carrier and its freight are set.
    qint64 addShipment(const ShipmentValues &s)
    {
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, Transfer, Mid_C, Mid_BType, "
            "Mid_balance, ShipChargeDriver, ChargeToDriver, ChargeHas) values (:code, '2026-01-06', :driver, '粤A12345', "
            ":transfer, :carrier, :settlement, :carrierFreight, :owed, :prepaid, :prepaid)",
            {{"code", QStringLiteral("FH%1").arg(m_nextCode++, 3, 10, QChar(u'0'))},
             {"driver", s.transfer == 0 ? QVariant(m_books.driver) : QVariant()},
             {"transfer", s.transfer},
             {"carrier", s.transfer == 1 ? QVariant(QStringLiteral("顺达物流")) : QVariant()},
             {"settlement", s.carrierSettlement.isEmpty() ? QVariant() : QVariant(s.carrierSettlement)},
             {"carrierFreight", s.transfer == 1 ? QVariant(s.carrierFreight) : QVariant()},
             {"owed", s.owedToDriver},
             {"prepaid", s.prepaid}},
            "ConsignBillID");
    }

    // Adds one waybill on the shipment for the fixture customer, dated the day before the shipment
    // and not yet delivered (DeliveryOK 0).
    void addWaybill(qint64 shipment, const QString &code, const QString &settlement, double total, qint64 owner)
    {
        db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, BalanceType, TotalCharge, OwnID, "
                    "DeliveryOK, ConsignBillID) values (:code, '2026-01-05', :customer, :settlement, :total, :owner, 0, :shipment)",
                    {{"code", code},
                     {"customer", m_books.customer},
                     {"settlement", settlement},
                     {"total", total},
                     {"owner", owner},
                     {"shipment", shipment}});
    }

    // The three kinds of waybill: paid at the office, on the consignor's account, cash on delivery.
    qint64 addShipmentWithWaybills(const ShipmentValues &s)
    {
        // Waybill codes come from the shipment id: shipment 7 gets TY7A, TY7B and TY7C, so
        // waybills of different shipments never share a code.
        const qint64 shipment = addShipment(s);
        // Only the paid waybill belongs to the fixture office; its 100 is the office income that
        // confirmationBooks expects on 2026-01-05.
        addWaybill(shipment, QStringLiteral("TY%1A").arg(shipment), QStringLiteral("已付"), 100, m_books.office);
        addWaybill(shipment, QStringLiteral("TY%1B").arg(shipment), QStringLiteral("未付"), 250.5, 1);
        addWaybill(shipment, QStringLiteral("TY%1C").arg(shipment), QStringLiteral("货到付款"), 80, 2);
        return shipment;
    }

    // Everything a confirmation may change.
    QStringList books(qint64 shipment)
    {
        // Joins the fixture's snapshot of the waybills and its other books with this shipment's
        // own row; equal snapshots mean nothing a confirmation touches has changed.
        return m_books.books({"select * from Work_SubmitBill order by SubmitBillID"})
               << m_books.rows("select * from Work_ConsignBill where ConsignBillID = :id", {{"id", shipment}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failed open stops the whole class and prints the reason, since every test needs db.
        QVERIFY2(m_books.open(&error), qPrintable(error));
        db = &m_books.db();
    }

    void init() { m_books.reset({"Work_SubmitBill", "Work_ConsignBill"}); }

    void cleanup() { db->failAtWrite(0); }

    void confirmationBooks_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<QString>("carrierSettlement");
        QTest::addColumn<double>("owedToDriver");
        QTest::addColumn<double>("prepaid");
        QTest::addColumn<double>("carrierFreight");
        // DriverName|ConsignBillCode|FinanceDate|ShipChargeDriver|ChargeToDriver|FromChargeOwnID
        QTest::addColumn<QStringList>("driverEntries");
        // Mid_C|WillPay|Paid|PayMan|BillCode
        QTest::addColumn<QStringList>("carrierEntries");
        // OwnName|IO|IOType|FinanceIn|FinanceOut|FinanceDate|SubmitBillCode, besides the paid waybill's
        QTest::addColumn<QStringList>("expenses");
        QTest::addColumn<QString>("driverBalance");
        QTest::addColumn<QString>("carrierBalance");
        QTest::addColumn<QString>("settled"); // SettleOK|SettleDate of the shipment

        QTest::newRow("own vehicle, nothing prepaid")
            << 0 << "" << 800.0 << 0.0 << 0.0 << QStringList{"王师傅|FH001|today|800.00|0.00|"} << QStringList{}
            << QStringList{} << "800.00" << "0.00" << "1|";
        // 800 owed with 300 prepaid leaves the driver balance at 800 − 300 = 500.00. It also books
        // a 300.00 head-office expense, and FromChargeOwnID becomes 1. With nothing prepaid there
        // is no expense and that column stays empty.
        QTest::newRow("own vehicle, part prepaid")
            << 0 << "" << 800.0 << 300.0 << 0.0 << QStringList{"王师傅|FH001|today|800.00|300.00|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||300.00|today|"} << "500.00" << "0.00" << "1|";
        // When nothing stays owed the shipment is settled at once: the expected SettleOK is 0 with
        // today's date, while an open balance expects 1 and no date.
        QTest::newRow("own vehicle, all prepaid: driver settled")
            << 0 << "" << 800.0 << 800.0 << 0.0 << QStringList{"王师傅|FH001|today|800.00|800.00|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||800.00|today|"} << "0.00" << "0.00" << "0|today";
        // Halves go to the even cent: 100.125 is stored as 100.12 and 0.375 as 0.38. The balance
        // 99.74 is the difference of the rounded amounts, not 99.75 from the raw ones.
        QTest::newRow("own vehicle, amounts to the even cent")
            << 0 << "" << 100.125 << 0.375 << 0.0 << QStringList{"王师傅|FH001|today|100.12|0.38|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||0.38|today|"} << "99.74" << "0.00" << "1|";
        // The unpaid 1500.00 freight becomes the carrier's balance and a payable with no paid
        // amount; no driver row is written.
        QTest::newRow("outsourced, unpaid")
            << 1 << "未付" << 0.0 << 0.0 << 1500.0 << QStringList{} << QStringList{"顺达物流|1500.00|||FH001"}
            << QStringList{} << "0.00" << "1500.00" << "0|today";
        // Paid at once: the payable is also paid, by the confirming operator, the carrier balance
        // stays 0.00, and a 1500.00 head-office expense is booked.
        QTest::newRow("outsourced, paid")
            << 1 << "已付" << 0.0 << 0.0 << 1500.0 << QStringList{} << QStringList{"顺达物流|1500.00|1500.00|会计甲|FH001"}
            << QStringList{"总公司|支|外包运费||1500.00|today|"} << "0.00" << "0.00" << "0|today";
    }
    void confirmationBooks()
    {
        QFETCH(int, transfer);
        QFETCH(QString, carrierSettlement);
        QFETCH(double, owedToDriver);
        QFETCH(double, prepaid);
        QFETCH(double, carrierFreight);
        QFETCH(QStringList, driverEntries);
        QFETCH(QStringList, carrierEntries);
        QFETCH(QStringList, expenses);
        QFETCH(QString, driverBalance);
        QFETCH(QString, carrierBalance);
        QFETCH(QString, settled);
        m_nextCode = 1;
        const qint64 shipment = addShipmentWithWaybills({transfer, carrierSettlement, owedToDriver, prepaid, carrierFreight});

        // 0 is what a first confirmation returns; the repeat below expects 1.
        QCOMPARE(ConsignBill_affirm(*db, int(shipment), QStringLiteral("会计甲")), 0);

        QCOMPARE(m_books.rows("select d.DriverName, d.ConsignBillCode, d.FinanceDate, d.ShipChargeDriver, d.ChargeToDriver, "
                              "d.FromChargeOwnID from Finace_ChargeDriver d"),
                 driverEntries);
        QCOMPARE(m_books.rows("select Mid_C, WillPay, Paid, PayMan, BillCode from Finace_Mid_Client"), carrierEntries);
        // The unpaid waybill is charged to the consignor, the paid one is the office's
        // income on its own date, the cash-on-delivery one waits for its arrival.
        QCOMPARE(m_books.rows("select CustomerNo, CustomerName, ChargeDue, ChargHas, ChargeDate, AffirmOK, Operator, Remark "
                              "from Finace_ChargeCustomer"),
                 QStringList{QStringLiteral("C001|宏远贸易|250.50||today|1|会计甲|发货单确认：托运单TY%1B未付").arg(shipment)});
        // The query orders by IO descending, which puts the income row of the paid waybill before
        // the expected expense rows.
        QStringList ledger = expenses;
        ledger.prepend(QStringLiteral("城东办事处|收|运费|100.00||2026-01-05|TY%1A").arg(shipment));
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, SubmitBillCode from "
                              "Finace_ChargeOwnItems order by IO desc, ItemsID"),
                 ledger);
        // Each ledger row, income or expense, carries the confirmed mark, the operator and the
        // shipment code.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where AffirmOK = 1 and Operator = '会计甲' "
                            "and ConsignBillCode = 'FH001'").toInt(),
                 ledger.size());
        QCOMPARE(m_books.rows("select NowBalance from Info_Customer"), QStringList{"250.50"});
        QCOMPARE(m_books.rows("select TotalChargeDriver from Info_Driver"), QStringList{driverBalance});
        QCOMPARE(m_books.rows("select NowBalance from Info_Mid_Client"), QStringList{carrierBalance});
        QCOMPARE(m_books.rows("select AffirmOK, SettleOK, SettleDate from Work_ConsignBill"), QStringList{"1|" + settled});
        // checkBooks returns the discrepancies it finds; none may remain after a confirmation.
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));

        // A second confirmation by another operator returns 1 and must leave every snapshot row as
        // the first one left it.
        const QStringList booked = books(shipment);
        QCOMPARE(ConsignBill_affirm(*db, int(shipment), QStringLiteral("会计乙")), 1);
        QCOMPARE(books(shipment), booked);
    }

    // The confirmation is one transaction: a failure at any of its writes leaves the
    // database as it was, also inside a caller's transaction, which it dooms.
    void aFailureAtAnyWriteStoresNothing_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<QString>("carrierSettlement");
        QTest::addColumn<bool>("insideCaller");
        QTest::addColumn<int>("writes");
        // confirmed mark, driver entry and balance, prepayment, the three waybills held as
        // read, consignor entry and balance, paid freight, settled mark
        QTest::newRow("own vehicle, prepaid") << 0 << "" << false << 11;
        QTest::newRow("own vehicle, inside a caller's transaction") << 0 << "" << true << 11;
        // confirmed mark, carrier entry and balance (paid at once: unchanged), carrier payment,
        // the three waybills, consignor entry and balance, paid freight, settled mark
        QTest::newRow("outsourced, paid") << 1 << "已付" << false << 11;
    }
    void aFailureAtAnyWriteStoresNothing()
    {
        QFETCH(int, transfer);
        QFETCH(QString, carrierSettlement);
        QFETCH(bool, insideCaller);
        QFETCH(int, writes);
        // 800 owed, 300 prepaid and 1500 carrier freight; addShipment stores the freight only for
        // the outsourced row.
        const qint64 shipment = addShipmentWithWaybills({transfer, carrierSettlement, 800, 300, 1500});
        const QStringList before = books(shipment);
        // For the insideCaller row the confirmation runs within an outer TransactionScope that is
        // committed afterwards, as a calling screen would do.
        const auto confirm = [&] {
            std::optional<TransactionScope> caller;
            if (insideCaller)
                caller.emplace(*db);
            ConsignBill_affirm(*db, int(shipment), QStringLiteral("会计甲"));
            if (caller)
                caller->commit();
        };
        // failEachWriteInTurn gets the confirmation and the snapshot function and must report the
        // number of writes that the data row counts.
        QCOMPARE(m_books.failEachWriteInTurn(confirm, [&] { return books(shipment); }), writes);
        // By now the confirmation has gone through, so the snapshot must differ from the one taken
        // before.
        QVERIFY(books(shipment) != before);
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("missingShipment");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such shipment") << "" << true << "发货单不存在";
        // Renaming owner 1 leaves no owner with the head-office name, so the lookup for the
        // prepayment fails.
        QTest::newRow("no head office for the prepayment")
            << "update Work_ChargeOwn set OwnName = '总部' where OwnID = 1" << false << "找不到款项归属“总公司”";
        QTest::newRow("carrier not on file")
            << "update Work_ConsignBill set Transfer = 1, Mid_C = '无名物流', Mid_BType = '未付'" << false
            << "找不到发货单FH";
        QTest::newRow("driver not on file") << "update Work_ConsignBill set DriverID = null" << false << "没有司机";
        QTest::newRow("paid waybill without an owner")
            << "update Work_SubmitBill set OwnID = null where BalanceType = '已付'" << false << "没有运费归属";
    }
    void refusals()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, missingShipment);
        QFETCH(QString, message);
        // Own vehicle with 300 prepaid, so a confirmation needs both the driver and the head
        // office that the refusals remove.
        const qint64 shipment = addShipmentWithWaybills({0, {}, 800, 300, 0});
        if (!setUp.isEmpty())
            db->execute(setUp);
        const QStringList before = books(shipment);
        try {
            // An id 100 above the new shipment names a shipment that does not exist.
            ConsignBill_affirm(*db, int(missingShipment ? shipment + 100 : shipment), QStringLiteral("会计甲"));
            QFAIL("the shipment was confirmed");
        } catch (const DbError &e) {
            // Each refusal is thrown as an InvalidValue DbError whose message names what is
            // missing.
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // The unchanged snapshot shows that a refusal writes nothing.
        QCOMPARE(books(shipment), before);
    }

    // Two workstations confirm the same shipments at the same moment: each is confirmed
    // by exactly one of them and booked once.
    void twoWorkstationsConfirmingAtOnceBookOnce()
    {
        QStringList ids;
        // Twelve identical shipments, each owing 800 with 300 prepaid.
        for (int i = 0; i < 12; ++i)
            ids << QString::number(addShipmentWithWaybills({0, {}, 800, 300, 0}));
        // Hands the connection arguments and all the ids to RaceWorkers::race, which reports each
        // id's results and any error.
        const RaceWorkers::Outcome race =
            RaceWorkers::race(CONFIRMATION_WORKER, RaceWorkers::connectionArguments(m_books.settings()) + ids);
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (const QString &id : std::as_const(ids)) {
            // One call returned 0 and booked it; the other returned 1, as a repeat confirmation
            // does.
            QCOMPARE(race.results.value(id), (QStringList{"0", "1"}));
            QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver where ConsignBillID = :id", {{"id", id.toInt()}}).toInt(), 1);
        }
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeCustomer").toInt(), ids.size());
        // Two rows per shipment: the paid waybill's income and the 300 prepayment.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 2 * ids.size());
        // Booked once each, every shipment leaves 800 − 300 = 500 owed, so 500 × 12 = 6000 in
        // total, formatted with Money::format.
        QCOMPARE(m_books.rows("select TotalChargeDriver from Info_Driver"), QStringList{Money::format(500.0 * ids.size())});
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }
};

FREIGHT_TEST_MAIN(ShipmentConfirmationTest)
#include "test_shipment_confirmation.moc"
