/*
 * Tests the freight program's shipment handling: the pure total and profit calculations, the
 * defaults and checks of a new shipment record, and ShipmentLoading, which moves waybills on and
 * off a shipment one committed move at a time. Helpers insert waybills and shipments straight into
 * the shared test database and read back where a waybill sits and what a shipment stores. Most
 * tests drive one ShipmentLoading per connection: begin, then moves, then restore, attachTo or
 * nothing. Cross-workstation cases open a second Database, or start worker processes that race or
 * hold a load and are then killed.
 */
#include "bill_numbering.h"
#include "dataset.h"
#include "race_workers.h"
#include "scripted_prompts.h"
#include "shipment_loading.h"
#include "test_database.h"
#include "waybill_data_module.h"
#include "workstation_session.h"

#include "test_main.h"

#include <QProcess>
#include <QtTest>
#include <optional>

// QTest::addColumn and QFETCH only accept registered metatypes, so the list of figures used by
// totals_data must be declared here.
Q_DECLARE_METATYPE(QList<WaybillFigures>)

// The shipment record's rules and the loading of shipments without a held transaction:
// moves, the restore of 取消, deletion, the driver's prepayment on re-saving, and what
// several workstations loading at once do to each other.
class ShipmentLoadingTest : public QObject
{
    Q_OBJECT
private:
    // Owns the test database; db points into it from initTestCase on and is used by every helper
    // and test.
    TestDatabase m_test;
    Database *db = nullptr;
    // Replaced by init before each test, so texts() only holds prompts shown during the current
    // test.
    ScriptedPrompts *m_prompts = nullptr;
    // One counter feeds both the T-prefixed waybill codes and the F-prefixed shipment codes, so no
    // two rows inserted in one run share a BillCode.
    int m_nextCode = 1;

    // Inserts a waybill with weight 2.5 and returns its key; with the defaults it is unshipped
    // (DeliveryOK 1, no shipment) and charges 100, e.g. the third call gets code T00003.
    int addWaybill(const QVariant &consignBillId = {}, int deliveryOk = 1, double totalCharge = 100)
    {
        return int(db->insertReturningId(
            "insert into Work_SubmitBill (BillCode, TotalCharge, Weight, DeliveryOK, ReciveOK, SettleOK, ConsignBillID) "
            "values (:code, :total, 2.5, :delivery, 1, 1, :consign)",
            {{"code", QStringLiteral("T%1").arg(m_nextCode++, 5, 10, QChar(u'0'))}, {"total", totalCharge},
             {"delivery", deliveryOk}, {"consign", consignBillId}},
            "SubmitBillID"));
    }

    // Inserts an unconfirmed shipment by default, with ChargeToDriver 20 and ChargeHas 30 and a
    // stored ShipChargeTotal of 0 that no waybill has been counted into yet.
    int addShipment(int affirmOk = 0)
    {
        return int(db->insertReturningId("insert into Work_ConsignBill (BillCode, ConsignDate, ShipChargeTotal, AffirmOK, "
                                         "ChargeToDriver, ChargeHas) values (:code, :d, 0, :a, 20, 30)",
                                         {{"code", QStringLiteral("F%1").arg(m_nextCode++)},
                                          {"d", QDateTime(QDate(2026, 3, 1), QTime())},
                                          {"a", affirmOk}},
                                         "ConsignBillID"));
    }

    // Where a waybill is: its shipment (null when none) and DeliveryOK.
    QPair<QVariant, int> placeOf(int submitBillId)
    {
        const QList<SqlRecord> r = db->rows("select ConsignBillID, DeliveryOK from Work_SubmitBill where SubmitBillID = :id",
                                            {{"id", submitBillId}});
        // A missing row yields a value no expected pair can equal, so the comparison fails instead
        // of passing on defaults.
        if (r.isEmpty())
            return {QStringLiteral("no such waybill"), -1};
        return {r[0].value(0), r[0].value(1).toInt()};
    }

    // Unshipped means no shipment key and DeliveryOK 1; loaded means a key and DeliveryOK 0, with
    // -1 as the key of a shipment still being loaded as new.
    static QPair<QVariant, int> unshipped() { return {QVariant(), 1}; }
    static QPair<QVariant, int> on(int shipment) { return {shipment, 0}; }

    // A worker loading `onto` and unloading `off` the shipment (none: a new one).
    QStringList workerArguments(const QString &mode, std::optional<int> shipment, const QList<int> &onto,
                                const QList<int> &off = {}) const
    {
        // The connection arguments let the worker process open the same test database as this
        // test.
        QStringList args = QStringList{mode} + RaceWorkers::connectionArguments(m_test.settings());
        args << (shipment ? QString::number(*shipment) : QStringLiteral("new"));
        for (int id : onto)
            args << QString::number(id);
        // Waybills to unload are passed negated, so off id 7 reaches the worker as "-7".
        for (int id : off)
            args << QString::number(-id);
        return args;
    }

    // The stored totals, profit and weight of a shipment.
    QList<double> storedFigures(int shipment)
    {
        const SqlRecord r = db->rows("select ShipChargeTotal, ProfitCoarse, TotalWeight from Work_ConsignBill "
                                     "where ConsignBillID = :id",
                                     {{"id", shipment}})
                                .first();
        return {r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble()};
    }

    // The shipment key as an int whatever integer type the database returned.
    static QPair<QVariant, int> normalised(QPair<QVariant, int> p)
    {
        // Without this, a key that comes back as a 64-bit integer would not compare equal to the
        // int held by on(shipment).
        if (!p.first.isNull())
            p.first = p.first.toInt();
        return p;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
    }

    // Each test starts with nobody loading a new shipment.
    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Waybills left on the new-shipment key -1 by an earlier test, or by a worker killed in
        // one, are put back unloaded so tests do not see each other's loads.
        db->execute("update Work_SubmitBill set DeliveryOK = 1, ConsignBillID = null, LoadSessionID = null "
                    "where ConsignBillID = -1");
    }

    void totals_data()
    {
        QTest::addColumn<QList<WaybillFigures>>("waybills");
        QTest::addColumn<double>("shipChargeTotal");
        QTest::addColumn<double>("chargeDriverRec");
        QTest::addColumn<double>("weight");
        // Expected weight 15.5 is 12.5 + 3 and the driver's 50 is the second waybill's charge
        // alone.
        QTest::newRow("none") << QList<WaybillFigures>{} << 0.0 << 0.0 << 0.0;
        QTest::newRow("driver collects the second")
            << QList<WaybillFigures>{{100, false, 0, false, 12.5, 1}, {50, false, 0, true, 3, 0.5}} << 150.0 << 50.0 << 15.5;
        QTest::newRow("settled counts what was settled")
            << QList<WaybillFigures>{{100, true, 90, false, 0, 0}} << 90.0 << 0.0 << 0.0;
        // 90 settled plus 40 unsettled gives 130, while the driver's figure takes the first
        // waybill's full 100, not the 90 settled.
        QTest::newRow("settled and collected by the driver")
            << QList<WaybillFigures>{{100, true, 90, true, 0, 0}, {40, false, 0, false, 0, 0}} << 130.0 << 100.0 << 0.0;
    }

    void totals()
    {
        QFETCH(QList<WaybillFigures>, waybills);
        QFETCH(double, shipChargeTotal);
        QFETCH(double, chargeDriverRec);
        QFETCH(double, weight);
        const ShipmentTotals t = shipmentTotals(waybills);
        QCOMPARE(t.shipChargeTotal, shipChargeTotal);
        QCOMPARE(t.chargeDriverRec, chargeDriverRec);
        QCOMPARE(t.totalWeight, weight);
    }

    void grossProfit_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("profit");
        // With own-vehicle freight 80 and carrier freight 60: transfer 0 gives 100 - 80 = 20,
        // transfer 1 gives 100 - 60 = 40.
        QTest::newRow("own vehicle: less the driver's freight") << 0 << 100.0 << 20.0;
        QTest::newRow("outsourced: less the carrier's freight") << 1 << 100.0 << 40.0;
        // 100.125 - 60 = 40.125, expected back rounded to 40.12.
        QTest::newRow("to the cent") << 1 << 100.125 << 40.12;
    }

    void grossProfit()
    {
        QFETCH(int, transfer);
        QFETCH(double, total);
        QFETCH(double, profit);
        // The global qualifier is required because this slot's own name hides the free function
        // grossProfit.
        QCOMPARE(::grossProfit(total, transfer, 80, 60), profit);
    }

    void newShipmentDefaults()
    {
        // Prefix FH with four digits and next number 5 must give the appended record the code
        // FH0005.
        db->execute("update Sys_TableDefines set Prefix = 'FH', NoLength = 4, NextNo = 5 where TableName = 'Work_ConsignBill'");
        DataSet *bills = DMYwcl().ADOQrConsignBill();
        bills->open();
        bills->append();
        QCOMPARE(bills->value("BillCode").toString(), QStringLiteral("FH0005"));
        QCOMPARE(bills->value("AffirmOK").toInt(), 0);
        QCOMPARE(bills->value("SettleOK").toInt(), 1);
        QCOMPARE(bills->value("Transfer").toInt(), 0);
        // Cancelling leaves nothing stored from this check.
        bills->cancel();
        bills->close();
    }

    void checksBeforeStoring_data()
    {
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << QStringList{"BillCode"} << QStringLiteral("请输入发货单据号！");
        QTest::newRow("date") << QStringList{"ConsignDate"} << QStringLiteral("请输入发货日期！");
        QTest::newRow("total freight") << QStringList{"ShipChargeTotal"} << QStringLiteral("请输入合计运费！");
        QTest::newRow("all three: the number first")
            << QStringList{"ShipChargeTotal", "ConsignDate", "BillCode"} << QStringLiteral("请输入发货单据号！");
    }

    void checksBeforeStoring()
    {
        QFETCH(QStringList, cleared);
        QFETCH(QString, message);
        DataSet *bills = DMYwcl().ADOQrConsignBill();
        bills->open();
        const int before = db->scalar("select count(*) from Work_ConsignBill").toInt();
        bills->append();
        // Date and total are filled first, so only the fields listed in the row are missing when
        // post runs.
        bills->setValue("ConsignDate", QDateTime(QDate(2026, 3, 2), QTime()));
        bills->setValue("ShipChargeTotal", 10);
        for (const QString &field : cleared)
            bills->setValue(field, QVariant());
        QVERIFY(!bills->post());
        // Exactly one prompt is expected even when all three fields are empty, so the checks stop
        // at the first missing field, the number.
        QCOMPARE(m_prompts->texts(), QStringList{message});
        // A refused post keeps the record in edit mode and inserts no row.
        QVERIFY(bills->isEditing());
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill").toInt(), before);
        bills->cancel();
        bills->close();
    }

    void amountsAreStoredToTheCent()
    {
        DataSet *bills = DMYwcl().ADOQrConsignBill();
        bills->open();
        bills->append();
        bills->setValue("ConsignDate", QDateTime(QDate(2026, 3, 2), QTime()));
        bills->setValue("ShipChargeTotal", 100.125);
        bills->setValue("ChargeToDriver", 0.375);
        QVERIFY(bills->post());
        // The code was drawn on append, so it finds the row that post just stored.
        const QList<SqlRecord> r = db->rows("select ShipChargeTotal, ChargeToDriver from Work_ConsignBill where BillCode = :c",
                                            {{"c", bills->value("BillCode")}});
        QCOMPARE(r.size(), 1);
        // Both amounts come back rounded to two places: 100.125 as 100.12 and 0.375 as 0.38.
        QCOMPARE(r[0].value(0).toDouble(), 100.12);
        QCOMPARE(r[0].value(1).toDouble(), 0.38);
        bills->close();
    }

    void aNumberAnotherWorkstationStoredFirstIsDrawnAgain()
    {
        db->execute("update Sys_TableDefines set Prefix = 'FX', NoLength = 4, NextNo = 20 where TableName = 'Work_ConsignBill'");
        DataSet *bills = DMYwcl().ADOQrConsignBill();
        bills->open();
        bills->append();
        QCOMPARE(bills->value("BillCode").toString(), QStringLiteral("FX0020"));
        Database other;
        other.open(m_test.settings());
        // Another connection stores FX0020 between the draw and the post, so the number drawn on
        // append is already taken.
        other.execute("insert into Work_ConsignBill (BillCode, AffirmOK) values ('FX0020', 0)");
        bills->setValue("ConsignDate", QDateTime(QDate(2026, 3, 3), QTime()));
        bills->setValue("ShipChargeTotal", 0);
        QVERIFY(bills->post());
        // Post draws the next number, FX0021, rather than failing, and both rows then exist.
        QCOMPARE(bills->value("BillCode").toString(), QStringLiteral("FX0021"));
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill where BillCode in ('FX0020', 'FX0021')").toInt(), 2);
        bills->close();
    }

    // Editing a stored shipment: one waybill on, one off, the first moved back and forth;
    // the restore puts both where they were.
    void movesAndTheirRestore()
    {
        const int shipment = addShipment();
        // Shipment freight 30 is subtracted from the total in each expected profit below.
        db->execute("update Work_ConsignBill set ShipChargeDriver = 30 where ConsignBillID = :id", {{"id", shipment}});
        const int a = addWaybill();
        const int b = addWaybill(shipment, 0, 40);
        ShipmentLoading loading(*db, WorkstationSession::of(*db).id());
        loading.begin(shipment);
        QVERIFY(loading.moveOnto(a));
        // After a joins b: total 100 + 40 = 140, profit 140 - 30 = 110, weight 2 x 2.5 = 5; each
        // move updates the stored figures at once.
        QCOMPARE(storedFigures(shipment), (QList<double>{140, 110, 5}));
        QVERIFY(loading.moveOff(b));
        // With only a left: 100, 100 - 30 = 70, and 2.5.
        QCOMPARE(storedFigures(shipment), (QList<double>{100, 70, 2.5}));
        QCOMPARE(normalised(placeOf(a)), on(shipment));
        QCOMPARE(normalised(placeOf(b)), unshipped());
        QVERIFY(loading.moveOff(a));
        QVERIFY(loading.moveOnto(a));
        // Four moves leave only two log entries.
        QCOMPARE(loading.log().size(), 2);
        // An empty list means restore put back every waybill it logged.
        QCOMPARE(loading.restore(), QList<int>{});
        QCOMPARE(normalised(placeOf(a)), unshipped());
        QCOMPARE(normalised(placeOf(b)), on(shipment));
        // Back to b alone: 40, 40 - 30 = 10, and 2.5.
        QCOMPARE(storedFigures(shipment), (QList<double>{40, 10, 2.5}));
        QVERIFY(loading.log().isEmpty());
    }

    // Another workstation confirmed the shipment meanwhile: it takes no more waybills.
    void aConfirmedShipmentTakesNoMoves()
    {
        const int shipment = addShipment();
        const int a = addWaybill();
        ShipmentLoading loading(*db, WorkstationSession::of(*db).id());
        loading.begin(shipment);
        // The raw update stands in for another workstation confirming the shipment after begin.
        db->execute("update Work_ConsignBill set AffirmOK = 1 where ConsignBillID = :id", {{"id", shipment}});
        QVERIFY_THROWS_EXCEPTION(DbError, loading.moveOnto(a));
        QCOMPARE(normalised(placeOf(a)), unshipped());
        QVERIFY(loading.log().isEmpty());
        // The failed move left no transaction open on this connection.
        QVERIFY(!db->inTransaction());
    }

    // A workstation killed while editing a stored shipment, its moves never saved: the
    // stored totals are those of the waybills the shipment then has.
    void aKilledWorkstationLeavesTotalsOfTheWaybills()
    {
        const int shipment = addShipment();
        db->execute("update Work_ConsignBill set ShipChargeTotal = 100, ShipChargeDriver = 80, ProfitCoarse = 20, "
                    "TotalWeight = 5 where ConsignBillID = :id",
                    {{"id", shipment}});
        // The shipment starts with waybills of 60 and 40, the 40 being the one the worker unloads.
        addWaybill(shipment, 0, 60);
        const int off = addWaybill(shipment, 0, 40);
        const int a = addWaybill({}, 1, 70);
        const int b = addWaybill({}, 1, 30);
        QProcess killed;
        QString error;
        QVERIFY2(RaceWorkers::start(killed, LOADING_WORKER, workerArguments("hold", shipment, {a, b}, {off}), &error),
                 qPrintable(error));
        // The worker loads a and b, unloads off, replies "loaded", and is killed without saving.
        killed.write("go\n");
        QVERIFY(killed.waitForReadyRead(60000));
        QCOMPARE(killed.readLine().trimmed(), QByteArray("loaded"));
        killed.kill();
        QVERIFY(killed.waitForFinished(60000));
        QCOMPARE(normalised(placeOf(a)), on(shipment));
        QCOMPARE(normalised(placeOf(off)), unshipped());
        // Each committed move already updated the figures: the waybills now on it are 60 + 70 + 30
        // = 160, profit 160 - 80 = 80, weight 3 x 2.5 = 7.5.
        QCOMPARE(storedFigures(shipment), (QList<double>{160, 80, 7.5}));
    }

    // Two workstations loading the same waybills onto one stored shipment at once: its
    // totals count every waybill it got, once.
    void twoWorkstationsLoadingOneStoredShipment()
    {
        const int shipment = addShipment();
        QList<int> ids;
        for (int i = 0; i < 20; ++i)
            ids << addWaybill();
        const RaceWorkers::Outcome race = RaceWorkers::race(LOADING_WORKER, workerArguments("claim", shipment, ids));
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (int id : ids)
            QCOMPARE(race.results.value(QString::number(id)), (QStringList{"0", "1"}));
        // Twenty waybills of 100 and 2.5 each: 2000, profit 2000 with no shipment freight set,
        // weight 50, so no waybill was counted twice.
        QCOMPARE(storedFigures(shipment), (QList<double>{2000, 2000, 50}));
    }

    void aNewShipmentsWaybillsAreTentativeUntilSaved()
    {
        const int session = WorkstationSession::of(*db).id();
        const int d = addWaybill();
        const int e = addWaybill();
        ShipmentLoading loading(*db, session);
        loading.begin(std::nullopt);
        QVERIFY(loading.moveOnto(d));
        QVERIFY(loading.moveOnto(e));
        // Loading onto a new shipment puts the waybill on key -1 and stamps it with this
        // connection's session.
        QCOMPARE(normalised(placeOf(d)), on(-1));
        QCOMPARE(db->scalar("select LoadSessionID from Work_SubmitBill where SubmitBillID = :id", {{"id", e}}).toInt(), session);
        QCOMPARE(loading.restore(), QList<int>{});
        QCOMPARE(normalised(placeOf(d)), unshipped());
        QCOMPARE(normalised(placeOf(e)), unshipped());

        QVERIFY(loading.moveOnto(d));
        QVERIFY(loading.moveOnto(e));
        const int shipment = addShipment();
        {
            TransactionScope scope(*db);
            // The count 3 does not match the two waybills loaded, so attachTo throws; the scope is
            // left without commit and d is still on the new shipment afterwards.
            QVERIFY_THROWS_EXCEPTION(DbError, loading.attachTo(shipment, 3));
        }
        QCOMPARE(normalised(placeOf(d)), on(-1));
        {
            TransactionScope scope(*db);
            // With the matching count 2 and a commit, both waybills move to the stored shipment.
            loading.attachTo(shipment, 2);
            scope.commit();
        }
        QCOMPARE(normalised(placeOf(d)), on(shipment));
        QCOMPARE(normalised(placeOf(e)), on(shipment));
    }

    // Another workstation moves a waybill first: the move changes nothing; a waybill moved
    // off and then taken by another workstation stays with it when the edit is cancelled.
    void whatAnotherWorkstationTookStaysWithIt()
    {
        const int shipment = addShipment();
        const int taken = addWaybill();
        const int b = addWaybill(shipment, 0);
        Database other;
        other.open(m_test.settings());
        ShipmentLoading theirs(other, WorkstationSession::of(other).id());
        theirs.begin(std::nullopt);
        ShipmentLoading mine(*db, WorkstationSession::of(*db).id());
        mine.begin(shipment);

        QVERIFY(theirs.moveOnto(taken));
        // Neither move touches a waybill another workstation holds; both return false.
        QVERIFY(!mine.moveOnto(taken));
        QVERIFY(!mine.moveOff(taken));
        QCOMPARE(normalised(placeOf(taken)), on(-1));

        QVERIFY(mine.moveOff(b));
        QVERIFY(theirs.moveOnto(b));
        // Restore returns b, the one waybill it could not put back because it was taken meanwhile,
        // and leaves it with the other workstation.
        QCOMPARE(mine.restore(), QList<int>{b});
        QCOMPARE(normalised(placeOf(b)), on(-1));
        QCOMPARE(mine.log().size(), 0);
    }

    void deletingAShipmentUnloadsIt()
    {
        const int shipment = addShipment();
        const int a = addWaybill(shipment, 0);
        const int b = addWaybill(shipment, 0);
        // Unloads both waybills and deletes the shipment row.
        ShipmentLoading::unloadAndDelete(*db, shipment);
        QCOMPARE(normalised(placeOf(a)), unshipped());
        QCOMPARE(normalised(placeOf(b)), unshipped());
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill where ConsignBillID = :id", {{"id", shipment}}).toInt(), 0);

        const int confirmed = addShipment(1);
        const int c = addWaybill(confirmed, 0);
        // A confirmed shipment is refused with an exception, and neither the waybill nor the row
        // changes.
        QVERIFY_THROWS_EXCEPTION(DbError, ShipmentLoading::unloadAndDelete(*db, confirmed));
        QCOMPARE(normalised(placeOf(c)), on(confirmed));
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill where ConsignBillID = :id", {{"id", confirmed}}).toInt(), 1);
    }

    // Two programs try to load the same thirty waybills at once: each waybill goes to
    // exactly one of them.
    void twoWorkstationsClaimingTheSameWaybills()
    {
        QList<int> ids;
        for (int i = 0; i < 30; ++i)
            ids << addWaybill();
        const RaceWorkers::Outcome race = RaceWorkers::race(LOADING_WORKER, workerArguments("claim", std::nullopt, ids));
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (int id : ids) {
            QCOMPARE(race.results.value(QString::number(id)), (QStringList{"0", "1"}));
            // Each waybill ends on the new-shipment key -1, held by whichever worker won it.
            QCOMPARE(normalised(placeOf(id)), on(-1));
        }
    }

    // Opening dispatch releases what programs that no longer run left half-loaded (and rows
    // without a session), never what a running program is loading.
    void onlyAbandonedLoadingIsReleased()
    {
        const int mineId = addWaybill();
        const int theirsId = addWaybill();
        const int killedId = addWaybill();
        // Sits on key -1 with no LoadSessionID, like a row loaded without a session.
        const int legacy = addWaybill(-1, 0);
        ShipmentLoading mine(*db, WorkstationSession::of(*db).id());
        mine.begin(std::nullopt);
        QVERIFY(mine.moveOnto(mineId));
        Database other;
        other.open(m_test.settings());
        ShipmentLoading theirs(other, WorkstationSession::of(other).id());
        theirs.begin(std::nullopt);
        QVERIFY(theirs.moveOnto(theirsId));

        QProcess killed;
        QString error;
        QVERIFY2(RaceWorkers::start(killed, LOADING_WORKER, workerArguments("hold", std::nullopt, {killedId}), &error), qPrintable(error));
        killed.write("go\n");
        QVERIFY(killed.waitForReadyRead(60000));
        QCOMPARE(killed.readLine().trimmed(), QByteArray("loaded"));
        Database opening;
        opening.open(m_test.settings());
        // While the killed worker still runs, only the row without a session is released, so the
        // count is 1.
        QCOMPARE(ShipmentLoading::releaseAbandoned(opening), 1);
        QCOMPARE(normalised(placeOf(legacy)), unshipped());
        QCOMPARE(normalised(placeOf(killedId)), on(-1));

        killed.kill();
        QVERIFY(killed.waitForFinished(60000));
        // The server ends the killed program's session a moment after the process is gone.
        int released = 0;
        for (QDeadlineTimer deadline(10000); (released = ShipmentLoading::releaseAbandoned(opening)) == 0 && !deadline.hasExpired();)
            QTest::qWait(50);
        QCOMPARE(released, 1);
        QCOMPARE(normalised(placeOf(killedId)), unshipped());
        QCOMPARE(normalised(placeOf(mineId)), on(-1));
        QCOMPARE(normalised(placeOf(theirsId)), on(-1));
        // Nothing is left to release, and the loads of this connection and the other open one are
        // kept.
        QCOMPARE(ShipmentLoading::releaseAbandoned(*db), 0);
    }
};

FREIGHT_TEST_MAIN(ShipmentLoadingTest)
#include "test_shipment_loading.moc"
