/*
 * Tests the identities the books check adds beyond balances, covering undated rows and shipment
 * totals against their waybills. m_books holds one fixture database opened in initTestCase. init
 * clears the tables these tests write before each row, so every row starts from the same books.
 * found runs checkAllBooks and keeps the described lines that a predicate selects, so each test
 * looks only at its own rule or party. loadShipment builds the shipment whose stored totals the
 * shipment rows alter.
 */
#include "books_check.h"
#include "books_fixture.h"

#include "test_main.h"

#include <QtTest>

// The identities the books check adds to the balances: every row a date-ranged query or
// statistic must find is dated, and a shipment's stored totals are what its waybills add up
// to under dispatch's rule, arrivals included.
class BooksCheckTest : public QObject
{
    Q_OBJECT
private:
    // The fixture owns the database; db points into it once initTestCase has opened it.
    BooksFixture m_books;
    Database *db = nullptr;

    // The rule text for undated rows, used both to filter the report and to build the expected
    // lines.
    const QString Undated = QStringLiteral("记录须有日期，否则不计入按日期的查询和统计");

    // Results keep the order checkAllBooks reports them in, and an empty list means nothing
    // matched.
    QStringList found(const std::function<bool(const BooksDiscrepancy &)> &which)
    {
        QStringList lines;
        for (const BooksDiscrepancy &d : checkAllBooks(*db))
            if (which(d))
                lines << describe(d);
        return lines;
    }

    // A name that matches no owner yields a null scalar, which converts to 0.
    qint64 owner(const QString &name)
    {
        return db->scalar("select OwnID from Work_ChargeOwn where OwnName = :n", {{"n", name}}).toLongLong();
    }

    // Shipment FH001 with waybills A (100.00 cash on delivery, an office's), B (50.00 paid,
    // the driver's) and C (0.10 unpaid, the head office's), its totals as dispatch stores them.
    void loadShipment()
    {
        // The stored totals follow from the three waybills below: freight 100 + 50 + 0.10 =
        // 150.10, driver's freight 50 (B only), weight 1.5 + 2.25 + 0.125 = 3.875, volume 0.3 +
        // 0.45 + 0.005 = 0.755, and ProfitCoarse 150.10 - 60 = 90.10.
        const qint64 shipment = db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, AffirmOK, ShipChargeTotal, ShipChargeDriver, "
            "ChargeDriverRec, ProfitCoarse, TotalWeight, TotalVolume) values ('FH001', '2026-01-05', 1, 150.10, 60, 50, "
            "90.10, 3.875, 0.755)",
            {}, "ConsignBillID");
        const struct
        {
            const char *code;
            double total;
            const char *balanceType;
            qint64 owner;
            double weight;
            double volume;
        } waybills[] = {
            {"A", 100, "货到付款", m_books.office, 1.5, 0.3},
            {"B", 50, "已付", owner(QStringLiteral("司机")), 2.25, 0.45},
            {"C", 0.1, "未付", owner(QStringLiteral("总公司")), 0.125, 0.005},
        };
        // Every waybill is loaded on the shipment, not yet delivered or confirmed, with SettleOK =
        // 1.
        for (const auto &w : waybills)
            db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, ConsignBillID, DeliveryOK, AffirmOK, SettleOK, "
                        "TotalCharge, BalanceType, OwnID, Weight, Volume) values (:code, '2026-01-04', :shipment, 0, 0, 1, "
                        ":total, :type, :owner, :weight, :volume)",
                        {{"code", QString::fromLatin1(w.code)},
                         {"shipment", shipment},
                         {"total", w.total},
                         {"type", QString::fromUtf8(w.balanceType)},
                         {"owner", w.owner},
                         {"weight", w.weight},
                         {"volume", w.volume}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_books.open(&error), qPrintable(error));
        db = &m_books.db();
    }

    void init()
    {
        // Each row starts with these tables emptied, so ids and totals from earlier rows do not
        // leak into its checks.
        m_books.reset({"Work_SubmitBill", "Work_ConsignBill", "finace_dayIO", "Finace_ChargeOwnFlow", "Veh_InsureRecord",
                       "Veh_AuditRecord", "Veh_AccidentRecord", "Veh_MainTainRecord", "Veh_DayOut"});
    }

    void undatedRowsAreReported_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("confirmed"); // empty: every row must be dated
        QTest::addColumn<QString>("required");  // what the row is not stored without, and its values
        QTest::addColumn<QString>("reported");
        // required packs column names and their values as "columns|values", split apart in the
        // test.
        const auto row = [](const char *table, const char *key, const char *date, const char *confirmed,
                            const char *required, const char *what) {
            QTest::newRow(table) << QString::fromLatin1(table) << QString::fromLatin1(key) << QString::fromLatin1(date)
                                 << QString::fromLatin1(confirmed) << QString::fromUtf8(required) << QString::fromUtf8(what);
        };
        row("Finace_ChargeOwnItems", "ItemsID", "FinanceDate", "", "", "收支流水");
        row("Finace_ChargeCustomer", "ChargeID", "ChargeDate", "", "", "托运人帐");
        row("Finace_ChargeDriver", "ChargeID", "FinanceDate", "", "", "司机帐");
        row("Finace_Mid_Client", "MidPayID", "Ndate", "", "", "外包单位帐");
        row("finace_dayIO", "DayIOID", "FinanceDate", "AffirmOK", "", "日常收支");
        // A transfer cannot be stored without its two owners and an amount, so these are supplied
        // on every insert.
        row("Finace_ChargeOwnFlow", "FlowID", "FinanceDate", "AffirmOK", "FromOwnID, ToOwnID, ChargeFlow|1, 1, 0", "转帐");
        row("Veh_InsureRecord", "RecordID", "BeginDate", "AffirmOK", "VehicleCode|'浙A00001'", "车辆投保");
        row("Veh_AuditRecord", "AuditdID", "AuditDate", "AffirmOK", "Vehiclecode|'浙A00001'", "车辆年审");
        row("Veh_AccidentRecord", "AccidentID", "AccidentDate", "AffirmOK", "VehicleCode|'浙A00001'", "车辆事故");
        row("Veh_MainTainRecord", "MaintainID", "MaintainDate", "AffirmOK", "VehicleCode|'浙A00001'", "车辆维修");
        row("Veh_DayOut", "DayOutID", "OutDate", "AffirmOk", "VehicleCode|'浙A00001'", "车辆日常支出");
    }

    // Each undated row is named; a dated one is not, nor an undated record not confirmed yet
    // (it books nothing until it is, and is dated then).
    void undatedRowsAreReported()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, date);
        QFETCH(QString, confirmed);
        QFETCH(QString, required);
        QFETCH(QString, reported);
        QStringList columns{date};
        QStringList values{QStringLiteral(":day")};
        // The comma operator appends the column and its placeholder together, keeping both lists
        // aligned.
        if (!confirmed.isEmpty())
            columns << confirmed, values << QStringLiteral(":flag");
        if (!required.isEmpty())
            columns << required.section(u'|', 0, 0), values << required.section(u'|', 1);
        // Inserts one row with the given date (null for none) and, for tables that can be
        // confirmed, the given flag; it returns the new key.
        const auto insert = [&](const QVariant &day, int flag) {
            SqlParams params{{"day", day}};
            if (!confirmed.isEmpty())
                params.insert(QStringLiteral("flag"), flag);
            return db->insertReturningId(
                QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), values.join(u',')), params, key);
        };
        const auto undatedFound = [&] {
            return found([&](const BooksDiscrepancy &d) { return d.rule == Undated; });
        };
        // A dated confirmed row, plus an undated one still unconfirmed where the table has a flag,
        // must both pass unreported.
        insert(QDate(2026, 1, 5).startOfDay(), 1);
        if (!confirmed.isEmpty())
            insert(QVariant(), 0);
        QCOMPARE(undatedFound(), QStringList());

        // Two undated confirmed rows must each be reported with their own id, in insertion order.
        const qint64 first = insert(QVariant(), 1);
        const qint64 second = insert(QVariant(), 1);
        QCOMPARE(undatedFound(), (QStringList{QStringLiteral("%1 ID %2：%3").arg(reported).arg(first).arg(Undated),
                                              QStringLiteral("%1 ID %2：%3").arg(reported).arg(second).arg(Undated)}));
    }

    void shipmentTotalsAreTheirWaybills_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("reported");
        const QString freight = QStringLiteral("发货单 FH001：合计运费等于所装托运单的运费（扣除货到付款的短收） — ");
        const QString driver = QStringLiteral("发货单 FH001：司机待结的运费等于归属司机的托运单运费之和 — ");
        const QString weight = QStringLiteral("发货单 FH001：总重量等于所装托运单的重量之和 — ");
        const QString volume = QStringLiteral("发货单 FH001：总体积等于所装托运单的体积之和 — ");
        const QString arrivedShort = QStringLiteral("update Work_SubmitBill set AffirmOK = 1, SettleOK = 0, SettleValue = 80, "
                                                    "BalanceType = '%1', OwnID = (select OwnID from Work_ChargeOwn where "
                                                    "OwnName = '司机') where BillCode = 'A'");
        QTest::newRow("as loaded") << QString() << QStringList();
        // A waybill settled before loading counts its settled value: 90 in place of 100 gives
        // 140.10, so storing 140.10 passes.
        QTest::newRow("settled before loading, counting what was settled")
            << "update Work_SubmitBill set SettleOK = 0, SettleValue = 90 where BillCode = 'A';"
               "update Work_ConsignBill set ShipChargeTotal = 140.10"
            << QStringList();
        // Leaving the total at 150.10 is reported as 150.10 against 140.10, a difference of 10.00.
        QTest::newRow("settled before loading, counting the whole freight")
            << "update Work_SubmitBill set SettleOK = 0, SettleValue = 90 where BillCode = 'A'"
            << QStringList{freight + QStringLiteral("记帐 150.10，应为 140.10，差额 10.00")};
        // The driver's freight is no longer checked once a waybill has arrived: the arrival
        // gave A to the driver owner.
        QTest::newRow("arrived short, lowered by the shortfall")
            << arrivedShort.arg(QStringLiteral("货到付款")) + ";update Work_ConsignBill set ShipChargeTotal = 130.10"
            << QStringList();
        QTest::newRow("arrived short, not lowered")
            << arrivedShort.arg(QStringLiteral("货到付款"))
            << QStringList{freight + QStringLiteral("记帐 150.10，应为 130.10，差额 20.00")};
        // Arrivals as paid or unpaid carry no shortfall, so the stored 150.10 still matches.
        QTest::newRow("arrived as paid after all") << arrivedShort.arg(QStringLiteral("已付")) << QStringList();
        QTest::newRow("arrived as unpaid") << arrivedShort.arg(QStringLiteral("未付")) << QStringList();
        QTest::newRow("a cent off") << "update Work_ConsignBill set ShipChargeTotal = 150.11"
                                    << QStringList{freight + QStringLiteral("记帐 150.11，应为 150.10，差额 0.01")};
        // Differences of 0.0001 in weight and volume are treated as rounding and not reported.
        QTest::newRow("weight within rounding") << "update Work_ConsignBill set TotalWeight = 3.8751, TotalVolume = 0.7549"
                                                << QStringList();
        // Moving B to the head office leaves the driver's expected freight at 0 against the stored
        // 50.
        QTest::newRow("owner changed while loaded")
            << "update Work_SubmitBill set OwnID = (select OwnID from Work_ChargeOwn where OwnName = '总公司') "
               "where BillCode = 'B'"
            << QStringList{driver + QStringLiteral("记帐 50.00，应为 0.00，差额 50.00")};
        // What a workstation that died while adding a waybill to a stored shipment leaves.
        QTest::newRow("a waybill loaded after the totals were stored")
            << "insert into Work_SubmitBill (BillCode, ConsignBillID, DeliveryOK, AffirmOK, SettleOK, TotalCharge, "
               "BalanceType, OwnID, Weight, Volume) select 'D', ConsignBillID, 0, 0, 1, 30, '已付', (select OwnID from "
               "Work_ChargeOwn where OwnName = '司机'), 1, 0.1 from Work_ConsignBill"
            << QStringList{freight + QStringLiteral("记帐 150.10，应为 180.10，差额 -30.00"),
                           driver + QStringLiteral("记帐 50.00，应为 80.00，差额 -30.00"),
                           weight + QStringLiteral("记帐 3.875，应为 4.875，差额 -1"),
                           volume + QStringLiteral("记帐 0.755，应为 0.855，差额 -0.1")};
        // With no waybills every expected total is 0, so zeroed totals pass and the original
        // totals are each reported in full.
        QTest::newRow("emptied") << "delete from Work_SubmitBill;update Work_ConsignBill set ShipChargeTotal = 0, "
                                    "ChargeDriverRec = 0, TotalWeight = 0, TotalVolume = 0"
                                 << QStringList();
        QTest::newRow("emptied, its totals left")
            << "delete from Work_SubmitBill"
            << QStringList{freight + QStringLiteral("记帐 150.10，应为 0.00，差额 150.10"),
                           driver + QStringLiteral("记帐 50.00，应为 0.00，差额 50.00"),
                           weight + QStringLiteral("记帐 3.875，应为 0，差额 3.875"),
                           volume + QStringLiteral("记帐 0.755，应为 0，差额 0.755")};
    }

    void shipmentTotalsAreTheirWaybills()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, reported);
        loadShipment();
        // The row with no change checks that the shipment as loaded yields no discrepancy of any
        // kind.
        if (change.isEmpty()) {
            QCOMPARE(found([](const BooksDiscrepancy &) { return true; }), QStringList());
            return;
        }
        // A change may hold several statements separated by ';', run in order.
        for (const QString &statement : change.split(u';'))
            db->execute(statement);
        // Only the shipment's own discrepancies are compared, in the order the check reports them.
        QCOMPARE(found([](const BooksDiscrepancy &d) { return d.party.startsWith(QStringLiteral("发货单")); }), reported);
    }
};

FREIGHT_TEST_MAIN(BooksCheckTest)
#include "test_books_check.moc"
