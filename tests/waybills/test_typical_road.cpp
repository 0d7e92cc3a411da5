/*
 * Drives one consignment end to end through the real MDI windows against a test database, then
 * checks the rows those windows wrote. The helpers open a window by its catalogue command, press
 * its tool buttons, answer modal pickers, type into editors and choose combo entries. Each helper
 * settles the host so queued work finishes before the next step. Prompts go to a scripted service
 * that records every text shown and hands out queued answers. The second test builds on the first:
 * it settles the balances the first left and reads the head office ledger they produced, so both
 * must run in declaration order on the same data.
 */
#include "books_check.h"
#include "child_window_host.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "dispatch_window.h"
#include "goods_window.h"
#include "ledger_query_window.h"
#include "master_data_module.h"
#include "registration_window.h"
#include "scripted_prompts.h"
#include "session.h"
#include "settlement_windows.h"
#include "test_database.h"
#include "user_input.h"
#include "vehicle_file_window.h"
#include "waybill_data_module.h"
#include "window_catalogue.h"
#include "window_table.h"

#include "test_main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The road a consignment takes through the office, driven through the windows a clerk
// uses: three waybills registered 已付, 未付 and 货到付款, loaded onto an own vehicle's
// shipment, saved and confirmed; then every table the road touched, and the books; then
// each party settled once and the head office's ledger.
class TypicalRoadTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;
    using Answer = PromptService::Answer;

    // One program database serves both tests; nothing is deleted between them, so the second sees
    // every row the first wrote.
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    // Installed once for the class, so shown texts pile up across both tests until cleared.
    ScriptedPrompts *m_prompts = nullptr;
    // Ids of the seeded driver and consignor, kept for checking the foreign keys written on
    // confirmation and for opening their accounts later.
    int m_driverId = 0;
    int m_customerId = 0;

    // Returns null when no subwindow is active or the active one holds another window type, so
    // every caller verifies the pointer before use.
    template <typename Window> Window *open(const char *command)
    {
        WindowCatalogue::open(QString::fromLatin1(command), m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        return sub ? qobject_cast<Window *>(sub->widget()) : nullptr;
    }

    static void click(TFormMaintenance *w, Command command)
    {
        // A missing or disabled button fails with the command's caption; a disabled one means the
        // window's current state forbids that command.
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
        QTest::mouseClick(button, Qt::LeftButton);
        ChildWindowHost::settle();
    }

    // Answers the modal picker that the button opens by choosing the row whose field holds text.
    template <typename Picker> static void pick(QAbstractButton *button, DataSet *rows, const QString &field, const QString &text)
    {
        bool chose = false;
        // The zero timer fires inside the modal loop that the click below starts, so the lambda
        // finds the picker as the active modal widget. The click blocks until the picker closes,
        // which keeps the captured flag alive. With rows null the picker's own data set is
        // searched; a caller may pass another data set, as the dispatch test passes the vehicle
        // set. If no picker comes up, or no row matches, the flag stays false and the check after
        // the click fails naming the text sought.
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<Picker *>(QApplication::activeModalWidget());
            if (!picker)
                return;
            chose = rows ? rows->locate(field, text) : picker->mainDataSet()->locate(field, text);
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(chose, qPrintable(text));
    }

    static void type(QWidget *editor, const QString &text)
    {
        auto *box = qobject_cast<QLineEdit *>(editor);
        QVERIFY(box && !box->isReadOnly());
        box->setFocus();
        // Selecting everything and one Backspace empty the editor, so the typed text replaces the
        // old value instead of joining it.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        UserInput::typeText(box, text);
        // The value is taken when focus leaves, so without this the typed text would not reach the
        // field.
        leave(box);
    }

    // Focus leaves the editor, as when the clerk tabs or clicks elsewhere.
    static void leave(QWidget *editor)
    {
        // A synthetic focus-out reaches the editor's exit handling even when real focus never
        // moves in the test host.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &out);
    }

    static void choose(QWidget *editor, const QString &text)
    {
        auto *list = qobject_cast<QComboBox *>(editor);
        QVERIFY(list);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        // setCurrentIndex alone does not emit activated; emitting it runs the handlers that react
        // only to a user's choice.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // One waybill for the consignor at 2 元/千克: its weight sets the freight.
    void registerWaybill(TFmJddj *w, const QString &weight, const QString &settlement, const QString &owner)
    {
        // Add, then three pickers fill consignor K1, consignee S1 and the goods. At 2 per kg the
        // weights 50, 30 and 20 give freights 100, 60 and 40.
        click(w, Command::Add);
        pick<TFmKhzl>(w->consignorButton(), nullptr, "CustomerNo", "K1");
        pick<TFmShrzl>(w->consigneeButton(), nullptr, "DrawManNo", "S1");
        pick<Tfmwpdy>(w->goodsButton(), nullptr, "Work_GoodsName", QStringLiteral("服装"));
        choose(w->editor("DrawType"), QStringLiteral("送货上门"));
        type(w->editor("Amount"), "3");
        type(w->editor("Weight"), weight);
        // Leaving the freight editor lets its exit handling run with the weight just typed, before
        // the settlement is chosen.
        leave(w->editor("ShipCharge"));
        choose(w->editor("BalanceType"), settlement);
        // Only a cash-on-delivery waybill names who collects it, here the driver.
        if (settlement == QStringLiteral("货到付款"))
            choose(w->editor("OwnID"), owner);
        click(w, Command::Save);
        // A prompt on save means a check refused the waybill; the failure message joins every
        // shown text.
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // Back in Browse means the save went through rather than leaving the row in insert.
        QCOMPARE(DMYwcl().ADOQrSubmitBill()->state(), DataSet::State::Browse);
    }

    void moveOnto(TFmFhgl *w, const QString &billCode)
    {
        // Double-clicking a row of the unshipped grid moves that waybill onto the shipment being
        // edited.
        DataGrid *grid = w->unshippedGrid();
        DataSet *list = grid->dataSet();
        QVERIFY2(list->locate("BillCode", billCode), qPrintable(billCode));
        // Once located, the data set's position is the model row; pairing it with the BillCode
        // column gives a cell to click.
        const QModelIndex index = grid->model()->index(int(list->position()), grid->columnIndex("BillCode"));
        // Scrolling first gives the cell a visible rectangle, so the double-click lands on that
        // row.
        grid->scrollTo(index);
        UserInput::doubleClick(grid->viewport(), grid->visualRect(index).center());
        ChildWindowHost::settle();
    }

    QVariant scalar(const QString &sql, const SqlParams &params = {}) { return db->scalar(sql, params); }

    // "增加", the amount (and the source, for a driver), "确认" answered Yes.
    void pay(TAccountPaymentsWindow &account, const QString &amount)
    {
        account.command(QStringLiteral("增加"))->trigger();
        account.amountBox()->setText(amount);
        // Only some account windows have a source box; when there is one, the payment is drawn
        // from 总公司.
        if (QComboBox *source = account.sourceBox())
            source->setCurrentIndex(source->findText(QStringLiteral("总公司")));
        // Queued before 确认 so the confirmation question it raises is answered Yes.
        m_prompts->answers << Answer::Yes;
        account.command(QStringLiteral("确认"))->trigger();
        // The window leaves adding mode once the payment is stored; if it stays, the shown texts
        // say why.
        QVERIFY2(!account.isAdding(), qPrintable(m_prompts->texts().join(u'|')));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1280, 900));
        registerWindows();
        // Operator name and permission are set in the session so the windows allow every action
        // the road needs.
        session().CurrentOperatorName = QStringLiteral("张三");
        session().CurrentActionAllowed = true;
        db->execute("insert into Sys_Company (Name, ShipNotice, ContactDesc) values ('沐岩货运', '货物须包装完好', '电话 0571-1234')");
        // The consignor prices by weight at 2 per kg and starts at balance 0, which every freight
        // and balance figure below depends on.
        m_customerId = int(db->insertReturningId(
            "insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, VolumePrice, NowBalance) "
            "values ('K1', '杭州华丰纺织有限公司', '华丰', 0, 2, 100, 0)",
            {}, "CustomerID"));
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Handset, Tel, Address, SimpleAddress) "
                    "values ('S1', '王芳', '王', '13900000000', '027-8888', '武汉市江汉区建设路1号', '武汉')");
        db->execute("insert into Work_GoodsName (Work_GoodsName, Work_GoodsCode) values ('服装', 'fz')");
        m_driverId = int(db->insertReturningId(
            "insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values ('D1', '王师傅', 0, 0)", {},
            "DriverID"));
        // The vehicle is bound to the driver, so choosing it puts that driver on the shipment.
        db->execute("insert into Info_Vehicle (VehicleCode, DriverID) values ('浙A00001', :d)", {{"d", m_driverId}});
        m_prompts = ScriptedPrompts::install();
    }

    void cleanupTestCase()
    {
        // Closing every subwindow lets each window run its close handling while settle still
        // drains the event loop.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    void aConsignmentFromRegistrationToConfirmation()
    {
        auto *registration = open<TFmJddj>("Ywcl_Jddj");
        QVERIFY(registration);
        // Weights 50, 30 and 20 kg, settled 已付, 未付 and 货到付款; only the last names an owner.
        for (const auto &[weight, settlement, owner] :
             {std::tuple{"50", "已付", ""}, std::tuple{"30", "未付", ""}, std::tuple{"20", "货到付款", "司机"}}) {
            registerWaybill(registration, QString::fromLatin1(weight), QString::fromUtf8(settlement), QString::fromUtf8(owner));
            // A QVERIFY inside the helper only leaves the helper, so the loop checks and stops at
            // the first failure.
            if (QTest::currentTestFailed())
                return;
        }
        // Ordered by id, the codes follow registration order: codes[0] is the 已付 waybill.
        const QStringList codes = [this] {
            QStringList c;
            for (const SqlRecord &r : db->rows("select BillCode from Work_SubmitBill order by SubmitBillID"))
                c << r.value(0).toString();
            return c;
        }();
        QCOMPARE(codes.size(), 3);
        // 100 + 60 + 40 = 200.
        QCOMPARE(scalar("select sum(TotalCharge) from Work_SubmitBill").toDouble(), 200.0);

        auto *dispatch = open<TFmFhgl>("Ywcl_Fhgl");
        QVERIFY(dispatch);
        click(dispatch, Command::Add);
        pick<TFmClzl>(dispatch->findChild<QToolButton *>("BtnVehicle"), DMZldj().ADOQrVehicle(), "VehicleCode",
                      QStringLiteral("浙A00001"));
        for (const QString &code : codes)
            moveOnto(dispatch, code);
        DataSet *shipments = dispatch->shipments();
        // The shipment total 200 is the three freights; 40 to collect for the driver is the
        // cash-on-delivery waybill, 20 kg × 2.
        QCOMPARE(qobject_cast<QLineEdit *>(dispatch->editorOf("ShipChargeTotal"))->text(), QStringLiteral("200.00"));
        QCOMPARE(qobject_cast<QLineEdit *>(dispatch->editorOf("ChargeDriverRec"))->text(), QStringLiteral("40.00"));
        // A trip payment of 90 for the driver, 30 of it paid in advance.
        type(dispatch->editorOf("ShipChargeDriver"), "90");
        type(dispatch->editorOf("ChargeToDriver"), "30");
        click(dispatch, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList());
        // Save gave the shipment its id; the current row of the shipments data set holds it.
        const int shipment = shipments->value("ConsignBillID").toInt();
        QVERIFY(shipment > 0);

        // Yes answers the confirmation question that ToolButton13 raises; the prompts must then be
        // that question and the success notice, in that order.
        m_prompts->answers << Answer::Yes;
        QTest::mouseClick(dispatch->toolButton(QStringLiteral("ToolButton13")), Qt::LeftButton);
        ChildWindowHost::settle();
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否确认此发货单？"), QStringLiteral("确认成功！")}));
        // Confirmation must leave no transaction open.
        QVERIFY(!db->inTransaction());

        // The shipment and its waybills.
        const SqlRecord s = db->rows("select * from Work_ConsignBill where ConsignBillID = :id", {{"id", shipment}}).first();
        // Values are compared as text so one map can hold integers, doubles and strings.
        // ProfitCoarse 110 is the 200 freight less the 90 trip; TotalWeight 100 is 50 + 30 + 20.
        const QVariantMap expectedShipment{{"AffirmOK", 1}, {"SettleOK", 1}, {"Transfer", 0}, {"DriverID", m_driverId},
                                           {"VehicleCode", QStringLiteral("浙A00001")}, {"ShipChargeTotal", 200.0},
                                           {"ShipChargeDriver", 90.0}, {"ChargeDriverRec", 40.0}, {"ChargeToDriver", 30.0},
                                           {"ChargeHas", 30.0}, {"ProfitCoarse", 110.0}, {"TotalWeight", 100.0}};
        for (auto it = expectedShipment.begin(); it != expectedShipment.end(); ++it)
            QCOMPARE(s.value(it.key()).toString(), it.value().toString());
        // Confirmation turns DeliveryOK from the 1 a new waybill starts with to 0; ReciveOK stays
        // 1 until arrival.
        QCOMPARE(scalar("select count(*) from Work_SubmitBill where ConsignBillID = :id and DeliveryOK = 0 and ReciveOK = 1",
                        {{"id", shipment}})
                     .toInt(),
                 3);

        // The driver is owed the trip less the prepayment; the head office paid the prepayment.
        const SqlRecord d = db->rows("select * from Finace_ChargeDriver").first();
        QCOMPARE(d.value("DriverID").toInt(), m_driverId);
        QCOMPARE(d.value("ConsignBillID").toInt(), shipment);
        QCOMPARE(d.value("ShipChargeDriver").toDouble(), 90.0);
        QCOMPARE(d.value("ChargeToDriver").toDouble(), 30.0);
        // 90 for the trip less 30 prepaid leaves 60 owed.
        QCOMPARE(scalar("select TotalChargeDriver from Info_Driver where DriverID = :d", {{"d", m_driverId}}).toDouble(), 60.0);

        // The unpaid waybill is on the consignor's account; the paid one is freight income.
        const SqlRecord c = db->rows("select * from Finace_ChargeCustomer").first();
        QCOMPARE(c.value("CustomerID").toInt(), m_customerId);
        // Only the 未付 waybill, 30 kg × 2 = 60, is charged to the consignor; the 已付 freight goes to
        // the ledger instead.
        QCOMPARE(c.value("ChargeDue").toDouble(), 60.0);
        QCOMPARE(scalar("select NowBalance from Info_Customer where CustomerID = :c", {{"c", m_customerId}}).toDouble(), 60.0);
        // Sorting by income, with null as 0, puts the freight income first and the prepayment,
        // which has no income, second.
        const QList<SqlRecord> ledger =
            db->rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, SubmitBillCode from Finace_ChargeOwnItems order by coalesce(FinanceIn, 0) desc");
        QCOMPARE(ledger.size(), 2);
        QCOMPARE(ledger[0].value("IOType").toString(), QStringLiteral("运费"));
        QCOMPARE(ledger[0].value("IO").toString(), QStringLiteral("收"));
        QCOMPARE(ledger[0].value("FinanceIn").toDouble(), 100.0);
        QCOMPARE(ledger[0].value("SubmitBillCode").toString(), codes[0]);
        QCOMPARE(ledger[1].value("IOType").toString(), QStringLiteral("司机运费"));
        QCOMPARE(ledger[1].value("FinanceOut").toDouble(), 30.0);
        for (const SqlRecord &row : ledger)
            QCOMPARE(row.value("OwnName").toString(), QStringLiteral("总公司"));

        // Cash on delivery waits for arrival; nothing else was written.
        QCOMPARE(scalar("select count(*) from Finace_ChargeCustomer").toInt(), 1);
        QCOMPARE(scalar("select count(*) from Finace_ChargeDriver").toInt(), 1);
        QCOMPARE(scalar("select count(*) from Finace_Mid_Client").toInt(), 0);
        // Any discrepancy checkBooks reports fails the test with its party, stored value and
        // entries.
        for (const BooksDiscrepancy &wrong : checkBooks(*db))
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3").arg(wrong.party).arg(wrong.stored).arg(wrong.entries)));

        // A confirmed shipment is read-only.
        QVERIFY(!dispatch->toolButton(Command::Edit)->isEnabled());
        QVERIFY(!dispatch->toolButton(Command::Delete)->isEnabled());
    }

    // The consignor pays the unpaid waybill, the driver is paid the rest of the trip, a
    // carrier is owed 300 and paid it: every account is square, and the head office's
    // ledger holds the road's freight and prepayment beside the three payments.
    void thenEachPartySettledOnce()
    {
        // The carrier starts at balance 0 and is owed nothing until the adjustment below.
        const qint64 carrier = db->insertReturningId(
            "insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values ('顺达', 'M1', '顺达物流', 0)",
            {}, "ID");
        // Texts left from the first test are cleared so a failing pay shows only this test's
        // prompts.
        m_prompts->shown.clear();
        {
            // Each window lives in its own scope and is destroyed before the next party's opens.
            TAccountPaymentsWindow consignor(Settlement::Party::Consignor, m_customerId, "K1", QStringLiteral("杭州华丰纺织有限公司"));
            // The 60 left open by the 未付 waybill.
            pay(consignor, "60");
        }
        {
            TAccountPaymentsWindow driver(Settlement::Party::Driver, m_driverId, "D1", QStringLiteral("王师傅"));
            // The 60 still owed after the 30 prepayment.
            pay(driver, "60");
        }
        {
            TAccountPaymentsWindow outsourced(Settlement::Party::Carrier, carrier, "M1", QStringLiteral("顺达物流"));
            // The adjustment, confirmed by the queued Yes, raises the carrier's balance to 300;
            // paying 300 brings it back to 0.
            outsourced.adjustmentCheck()->setChecked(true);
            outsourced.adjustmentBox()->setText("300");
            m_prompts->answers << Answer::Yes;
            outsourced.adjust();
            pay(outsourced, "300");
        }
        QCOMPARE(scalar("select NowBalance from Info_Customer").toDouble(), 0.0);
        QCOMPARE(scalar("select TotalChargeDriver from Info_Driver").toDouble(), 0.0);
        QCOMPARE(scalar("select NowBalance from Info_Mid_Client").toDouble(), 0.0);
        for (const BooksDiscrepancy &wrong : checkBooks(*db))
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3").arg(wrong.party).arg(wrong.stored).arg(wrong.entries)));

        auto *ledger = open<TFmCwsz>("Cwgl_Gscwsz");
        QVERIFY(ledger);
        // Owner 总公司 with every date selected makes the query cover all the head office's entries.
        ledger->ownerBox()->setEditText(QStringLiteral("总公司"));
        ledger->allDatesCheck()->setChecked(true);
        ledger->runQuery();
        QCOMPARE(ledger->incomeBox()->text(), QStringLiteral("160.00"));  // 100 freight + 60 from the consignor
        QCOMPARE(ledger->expenseBox()->text(), QStringLiteral("390.00")); // 30 prepaid + 60 driver + 300 carrier
        // 160 − 390 = −230.
        QCOMPARE(ledger->balanceBox()->text(), QStringLiteral("-230.00"));
        // Freight, prepayment and the three payments make five rows.
        QCOMPARE(ledger->mainDataSet()->recordCount(), 5);
    }
};

FREIGHT_TEST_MAIN(TypicalRoadTest)
#include "test_typical_road.moc"
