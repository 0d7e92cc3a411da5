#include "books_check.h"
#include "money.h"
#include "race_workers.h"
#include "schema.h"
#include "shipment_confirmation.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>
#include <optional>

// Confirming a shipment: what it books for an own vehicle or an outsourced carrier and for
// each kind of waybill on it, that a failure at any write leaves nothing behind, and that
// two workstations confirming at once book it once.
namespace {

const QString Today = QStringLiteral("today");

struct ShipmentValues
{
    int transfer = 0;
    QString carrierSettlement;
    double owedToDriver = 0;
    double prepaid = 0;
    double carrierFreight = 0;
};

// A value as the expectations write it: amounts to the cent, days, empty for null.
QString shownValue(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return Money::format(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString("yyyy-MM-dd");
    return v.toString();
}

} // namespace

class ShipmentConfirmationTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    qint64 m_customer = 0;
    qint64 m_driver = 0;
    qint64 m_office = 0;
    int m_nextCode = 1;

    QStringList rows(const QString &sql, const SqlParams &params = {})
    {
        const QString today = db->serverNow().toString("yyyy-MM-dd");
        QStringList out;
        for (const SqlRecord &r : db->rows(sql, params)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << shownValue(r.value(i)).replace(today, Today);
            out << values.join(u'|');
        }
        return out;
    }

    qint64 addShipment(const ShipmentValues &s)
    {
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, Transfer, Mid_C, Mid_BType, "
            "Mid_balance, ShipChargeDriver, ChargeToDriver, ChargeHas) values (:code, '2026-01-06', :driver, '粤A12345', "
            ":transfer, :carrier, :settlement, :carrierFreight, :owed, :prepaid, :prepaid)",
            {{"code", QStringLiteral("FH%1").arg(m_nextCode++, 3, 10, QChar(u'0'))},
             {"driver", s.transfer == 0 ? QVariant(m_driver) : QVariant()},
             {"transfer", s.transfer},
             {"carrier", s.transfer == 1 ? QVariant(QStringLiteral("顺达物流")) : QVariant()},
             {"settlement", s.carrierSettlement.isEmpty() ? QVariant() : QVariant(s.carrierSettlement)},
             {"carrierFreight", s.transfer == 1 ? QVariant(s.carrierFreight) : QVariant()},
             {"owed", s.owedToDriver},
             {"prepaid", s.prepaid}},
            "ConsignBillID");
    }

    void addWaybill(qint64 shipment, const QString &code, const QString &settlement, double total, qint64 owner)
    {
        db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, BalanceType, TotalCharge, OwnID, "
                    "DeliveryOK, ConsignBillID) values (:code, '2026-01-05', :customer, :settlement, :total, :owner, 0, :shipment)",
                    {{"code", code},
                     {"customer", m_customer},
                     {"settlement", settlement},
                     {"total", total},
                     {"owner", owner},
                     {"shipment", shipment}});
    }

    // The three kinds of waybill: paid at the office, on the consignor's account, cash on delivery.
    qint64 addShipmentWithWaybills(const ShipmentValues &s)
    {
        const qint64 shipment = addShipment(s);
        addWaybill(shipment, QStringLiteral("TY%1A").arg(shipment), QStringLiteral("已付"), 100, m_office);
        addWaybill(shipment, QStringLiteral("TY%1B").arg(shipment), QStringLiteral("未付"), 250.5, 1);
        addWaybill(shipment, QStringLiteral("TY%1C").arg(shipment), QStringLiteral("货到付款"), 80, 2);
        return shipment;
    }

    // Everything a confirmation may change.
    QStringList books(qint64 shipment)
    {
        QStringList all;
        for (const char *sql : {"select * from Finace_ChargeCustomer order by ChargeID",
                                "select * from Finace_ChargeDriver order by ChargeID",
                                "select * from Finace_Mid_Client order by MidPayID",
                                "select * from Finace_ChargeOwnItems order by ItemsID",
                                "select CustomerID, NowBalance from Info_Customer order by CustomerID",
                                "select DriverID, TotalChargeDriver from Info_Driver order by DriverID",
                                "select ID, NowBalance from Info_Mid_Client order by ID",
                                "select * from Work_SubmitBill order by SubmitBillID"})
            all << rows(QString::fromLatin1(sql));
        all << rows("select * from Work_ConsignBill where ConsignBillID = :id", {{"id", shipment}});
        return all;
    }

    QString discrepancies()
    {
        QStringList out;
        for (const BooksDiscrepancy &d : checkBooks(*db))
            out << QStringLiteral("%1: %2 / %3").arg(d.party).arg(d.stored).arg(d.entries);
        return out.join(u'\n');
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        db = &m_test.db();
        m_office = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城东办事处')", {}, "OwnID");
    }

    void init()
    {
        for (const char *table : {"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_Mid_Client",
                                  "Finace_ChargeOwnItems", "Work_SubmitBill", "Work_ConsignBill", "Info_Customer",
                                  "Info_Driver", "Info_Mid_Client"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        db->execute("update Work_ChargeOwn set OwnName = '总公司' where OwnID = 1");
        m_customer = db->insertReturningId("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, "
                                           "SimpleCustomer, NowBalance) values ('C001', '宏远贸易', 0, '宏远', 0)",
                                           {}, "CustomerID");
        m_driver = db->insertReturningId("insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) "
                                         "values ('D001', '王师傅', 0, 0)",
                                         {}, "DriverID");
        db->execute("insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values ('顺达', 'M001', '顺达物流', 0)");
    }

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
        QTest::newRow("own vehicle, part prepaid")
            << 0 << "" << 800.0 << 300.0 << 0.0 << QStringList{"王师傅|FH001|today|800.00|300.00|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||300.00|today|"} << "500.00" << "0.00" << "1|";
        QTest::newRow("own vehicle, all prepaid: driver settled")
            << 0 << "" << 800.0 << 800.0 << 0.0 << QStringList{"王师傅|FH001|today|800.00|800.00|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||800.00|today|"} << "0.00" << "0.00" << "0|today";
        QTest::newRow("own vehicle, amounts to the even cent")
            << 0 << "" << 100.125 << 0.375 << 0.0 << QStringList{"王师傅|FH001|today|100.12|0.38|1"} << QStringList{}
            << QStringList{"总公司|支|司机运费||0.38|today|"} << "99.74" << "0.00" << "1|";
        QTest::newRow("outsourced, unpaid")
            << 1 << "未付" << 0.0 << 0.0 << 1500.0 << QStringList{} << QStringList{"顺达物流|1500.00|||FH001"}
            << QStringList{} << "0.00" << "1500.00" << "0|today";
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

        QCOMPARE(ConsignBill_affirm(*db, int(shipment), QStringLiteral("会计甲")), 0);

        QCOMPARE(rows("select d.DriverName, d.ConsignBillCode, d.FinanceDate, d.ShipChargeDriver, d.ChargeToDriver, "
                      "d.FromChargeOwnID from Finace_ChargeDriver d"),
                 driverEntries);
        QCOMPARE(rows("select Mid_C, WillPay, Paid, PayMan, BillCode from Finace_Mid_Client"), carrierEntries);
        // The unpaid waybill is charged to the consignor, the paid one is the office's
        // income on its own date, the cash-on-delivery one waits for its arrival.
        QCOMPARE(rows("select CustomerNo, CustomerName, ChargeDue, ChargHas, ChargeDate, AffirmOK, Operator, Remark "
                      "from Finace_ChargeCustomer"),
                 QStringList{QStringLiteral("C001|宏远贸易|250.50||today|1|会计甲|发货单确认：托运单TY%1B未付").arg(shipment)});
        QStringList ledger = expenses;
        ledger.prepend(QStringLiteral("城东办事处|收|运费|100.00||2026-01-05|TY%1A").arg(shipment));
        QCOMPARE(rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, SubmitBillCode from "
                      "Finace_ChargeOwnItems order by IO desc, ItemsID"),
                 ledger);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where AffirmOK = 1 and Operator = '会计甲' "
                            "and ConsignBillCode = 'FH001'").toInt(),
                 ledger.size());
        QCOMPARE(rows("select NowBalance from Info_Customer"), QStringList{"250.50"});
        QCOMPARE(rows("select TotalChargeDriver from Info_Driver"), QStringList{driverBalance});
        QCOMPARE(rows("select NowBalance from Info_Mid_Client"), QStringList{carrierBalance});
        QCOMPARE(rows("select AffirmOK, SettleOK, SettleDate from Work_ConsignBill"), QStringList{"1|" + settled});
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(discrepancies()));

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
        // confirmed mark, driver entry and balance, prepayment, consignor entry and balance,
        // paid freight, settled mark
        QTest::newRow("own vehicle, prepaid") << 0 << "" << false << 8;
        QTest::newRow("own vehicle, inside a caller's transaction") << 0 << "" << true << 8;
        // confirmed mark, carrier entry, carrier payment, consignor entry and balance, paid
        // freight, settled mark
        QTest::newRow("outsourced, paid") << 1 << "已付" << false << 7;
    }
    void aFailureAtAnyWriteStoresNothing()
    {
        QFETCH(int, transfer);
        QFETCH(QString, carrierSettlement);
        QFETCH(bool, insideCaller);
        QFETCH(int, writes);
        const qint64 shipment = addShipmentWithWaybills({transfer, carrierSettlement, 800, 300, 1500});
        const QStringList before = books(shipment);
        int failing = 1;
        for (;; ++failing) {
            db->failAtWrite(failing);
            try {
                std::optional<TransactionScope> caller;
                if (insideCaller)
                    caller.emplace(*db);
                ConsignBill_affirm(*db, int(shipment), QStringLiteral("会计甲"));
                if (caller)
                    caller->commit();
                break;
            } catch (const DbError &) {
            }
            QVERIFY(!db->inTransaction());
            QCOMPARE(books(shipment), before);
        }
        db->failAtWrite(0);
        QCOMPARE(failing - 1, writes);
        QVERIFY(books(shipment) != before);
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(discrepancies()));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("missingShipment");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such shipment") << "" << true << "发货单不存在";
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
        const qint64 shipment = addShipmentWithWaybills({0, {}, 800, 300, 0});
        if (!setUp.isEmpty())
            db->execute(setUp);
        const QStringList before = books(shipment);
        try {
            ConsignBill_affirm(*db, int(missingShipment ? shipment + 100 : shipment), QStringLiteral("会计甲"));
            QFAIL("the shipment was confirmed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(books(shipment), before);
    }

    // Two workstations confirm the same shipments at the same moment: each is confirmed
    // by exactly one of them and booked once.
    void twoWorkstationsConfirmingAtOnceBookOnce()
    {
        QStringList ids;
        for (int i = 0; i < 12; ++i)
            ids << QString::number(addShipmentWithWaybills({0, {}, 800, 300, 0}));
        const RaceWorkers::Outcome race =
            RaceWorkers::race(CONFIRMATION_WORKER, RaceWorkers::connectionArguments(m_test.settings()) + ids);
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (const QString &id : std::as_const(ids)) {
            QCOMPARE(race.results.value(id), (QStringList{"0", "1"}));
            QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver where ConsignBillID = :id", {{"id", id.toInt()}}).toInt(), 1);
        }
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeCustomer").toInt(), ids.size());
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 2 * ids.size());
        QCOMPARE(rows("select TotalChargeDriver from Info_Driver"), QStringList{Money::format(500.0 * ids.size())});
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(discrepancies()));
    }
};

FREIGHT_TEST_MAIN(ShipmentConfirmationTest)
#include "test_shipment_confirmation.moc"
