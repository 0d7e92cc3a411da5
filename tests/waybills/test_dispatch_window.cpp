/*
 * Drives the 发货管理 window through its toolbar, grids, pickers and scanner box against a test
 * database, and checks both what the window shows and the rows it writes to Work_SubmitBill and
 * Work_ConsignBill. Each test seeds waybills with addWaybill and, when needed, stored shipments
 * with addShipment, then opens the window with openWindow. Modal pickers and dialogs are driven
 * from zero-delay timers queued before the click that opens them. Prompts go through
 * ScriptedPrompts, which records what was shown and plays back queued answers. The init and
 * cleanup slots wipe the work tables and insist that no error prompt, unused answer or open
 * transaction remains.
 */
#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "dispatch_window.h"
#include "lookup_pickers.h"
#include "master_data_module.h"
#include "print_service.h"
#include "scripted_prompts.h"
#include "schema.h"
#include "session.h"
#include "shipment_confirmation.h"
#include "shipment_loading.h"
#include "test_database.h"
#include "unshipped_search_window.h"
#include "user_input.h"
#include "vehicle_file_window.h"
#include "waybill_data_module.h"
#include "waybill_scan.h"
#include "window_catalogue.h"
#include "window_table.h"
#include "workstation_session.h"

#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// 发货管理 as a clerk uses it: building a shipment from the unshipped list with the
// pickers, its totals and profit, the checks of 保存, 取消 putting every waybill back,
// deleting, re-saving a stored shipment, and what the window does when another workstation
// was quicker.
class DispatchWindowTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;
    using Answer = PromptService::Answer;

    // Owns the database used by every test; initTestCase opens it and db points into it for the
    // life of the class.
    TestDatabase m_test;
    Database *db = nullptr;
    // Hosts the MDI area that the window catalogue opens child windows into; cleanup expects it to
    // be empty after every test.
    std::unique_ptr<ChildWindowHost> m_host;
    // Reinstalled by init before every test, so each test starts with no recorded prompts and no
    // queued answers.
    ScriptedPrompts *m_prompts = nullptr;
    // The single driver created in initTestCase and linked to the one vehicle, so picking that
    // vehicle is expected to fill in this driver.
    int m_driverId = 0;
    // Shared counter that keeps both waybill addresses and shipment codes distinct, so it advances
    // on every addWaybill and addShipment call.
    int m_nextCode = 1;

    // Opens the window through the catalogue as a menu would, lets events settle, and returns the
    // active subwindow's widget, or null when nothing opened or it is of another class.
    TFmFhgl *openWindow()
    {
        WindowCatalogue::open(QStringLiteral("Ywcl_Fhgl"), m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        return sub ? qobject_cast<TFmFhgl *>(sub->widget()) : nullptr;
    }

    // Clicks a standard toolbar command, first checking that the button exists and is enabled,
    // with the command's caption as the failure text.
    static void click(TFmFhgl *w, Command command)
    {
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Same as click, but for a toolbar button the window adds itself, found by object name.
    static void clickOwn(TFmFhgl *w, const QString &objectName)
    {
        QToolButton *button = w->toolButton(objectName);
        QVERIFY2(button && button->isEnabled(), qPrintable(objectName));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A double click on the grid's row showing the waybill.
    static void doubleClickWaybill(DataGrid *grid, const QString &billCode)
    {
        // Moving the dataset's current record to the waybill gives the model row; scrollTo is
        // needed so that visualRect is on screen and the double click lands on the cell.
        DataSet *list = grid->dataSet();
        QVERIFY2(list->locate("BillCode", billCode), qPrintable(billCode));
        const QModelIndex index = grid->model()->index(int(list->position()), grid->columnIndex("BillCode"));
        grid->scrollTo(index);
        UserInput::doubleClick(grid->viewport(), grid->visualRect(index).center());
        ChildWindowHost::settle();
    }

    // Types an amount into its box and leaves it with Enter.
    static void enterAmount(TFmFhgl *w, const QString &field, const QString &text)
    {
        // Only a writable QLineEdit editor is accepted, so read-only figures such as ProfitCoarse
        // cannot be typed into by mistake.
        auto *box = qobject_cast<QLineEdit *>(w->editorOf(field));
        QVERIFY(box && !box->isReadOnly());
        // Select-all then Backspace empties the box the way a clerk would; Return then makes the
        // editor commit the new text to the field.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        UserInput::typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Clicks the vehicle's "…" and chooses the vehicle in the picker.
    void pickVehicle(TFmFhgl *w, const QString &code)
    {
        // Safety net: if the picker is still modal after ten seconds it is rejected, so a failing
        // step cannot leave the test waiting forever on the modal loop.
        QTimer::singleShot(10000, w, [] {
            if (auto *p = qobject_cast<TFmClzl *>(QApplication::activeModalWidget()))
                p->rejectPicker();
        });
        // Runs inside the picker's modal loop opened by the click below: it moves the DMZldj()
        // vehicle query to the wanted code and presses OK.
        QTimer::singleShot(0, w, [code] {
            auto *p = qobject_cast<TFmClzl *>(QApplication::activeModalWidget());
            QVERIFY(p);
            QVERIFY(DMZldj().ADOQrVehicle()->locate("VehicleCode", code));
            QTest::mouseClick(p->pickerOkButton(), Qt::LeftButton);
        });
        auto *button = w->findChild<QToolButton *>("BtnVehicle");
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Inserts a waybill that is ready to ship: DeliveryOK, ReciveOK and SettleOK are 1, weight is
    // 10 and volume 1. The freight owner is found by name, so an unknown owner name leaves OwnID
    // null. Returns the new SubmitBillID.
    int addWaybill(const QString &code, double total, const QString &owner = QStringLiteral("总公司"))
    {
        return int(db->insertReturningId(
            "insert into Work_SubmitBill (BillCode, GoodsName, TotalCharge, Weight, Volume, BalanceType, OwnID, "
            "DrawAddress, SimpleAddress, DeliveryOK, ReciveOK, SettleOK) "
            "values (:code, :goods, :total, 10, 1, :type, (select OwnID from Work_ChargeOwn where OwnName = :owner), "
            ":address, :short, 1, 1, 1)",
            {{"code", code}, {"goods", QStringLiteral("服装")}, {"total", total}, {"type", QStringLiteral("已付")},
             {"owner", owner}, {"address", QStringLiteral("杭州市西湖区%1号").arg(m_nextCode++)},
             {"short", QStringLiteral("杭州")}},
            "SubmitBillID"));
    }

    // A saved, unconfirmed shipment by own vehicle carrying the waybills.
    int addShipment(const QStringList &codes, double prepaid = 20)
    {
        // The stored shipment has fixed figures (freight total 100, driver freight 80) that need
        // not match its waybills. The prepayment goes into both ChargeToDriver and ChargeHas, and
        // AffirmOK 0 marks it unconfirmed.
        const int id = int(db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, VehicleCode, DriverID, ShipChargeTotal, ShipChargeDriver, "
            "ChargeToDriver, ChargeHas, AffirmOK, SettleOK, Transfer) values (:code, :d, :v, :driver, 100, 80, :p, :p, 0, 1, 0)",
            {{"code", QStringLiteral("FH%1").arg(m_nextCode++)},
             {"d", QDateTime(QDate(2026, 3, 1), QTime())},
             {"v", QStringLiteral("浙A00001")},
             {"driver", m_driverId},
             {"p", prepaid}},
            "ConsignBillID"));
        // Each carried waybill is linked to the shipment and has DeliveryOK cleared, which is what
        // placeOf reports as on(id).
        for (const QString &code : codes)
            db->execute("update Work_SubmitBill set ConsignBillID = :id, DeliveryOK = 0 where BillCode = :code",
                        {{"id", id}, {"code", code}});
        return id;
    }

    static QStringList jobFolders()
    {
        // Lists the temporary folders a print job works in; tests compare the list before and
        // after printing to see that each job removed its own folder.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("report-pages-*")}, QDir::Dirs);
    }

    static int pdfPages(const QString &pdf)
    {
        // Needs the pdfinfo tool on the path. Returns -1 when it is missing or its output has no
        // Pages line.
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // A page's printed text without blanks and line breaks, which the layout puts where it likes.
    static QString pdfText(const QString &pdf, int page)
    {
        // Extracts one page with pdftotext, asking for the same first and last page and writing to
        // standard output.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), pdf, QStringLiteral("-")});
        p.waitForFinished();
        // NFKC turns full-width punctuation into its ASCII form, so the expected texts can use ','
        // and ':'. Removing all whitespace makes matches independent of line breaks.
        return QString::fromUtf8(p.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC)
            .remove(QRegularExpression(QStringLiteral("\\s")));
    }

    // Where a waybill is: its shipment (0 when none) and DeliveryOK.
    QPair<int, int> placeOf(const QString &code)
    {
        // Returns {-99, -99} when no waybill has the code, so a missing row cannot pass for
        // unshipped {0, 1}. A null ConsignBillID counts as 0.
        const QList<SqlRecord> r = db->rows("select ConsignBillID, DeliveryOK from Work_SubmitBill where BillCode = :c",
                                            {{"c", code}});
        if (r.isEmpty())
            return {-99, -99};
        return {r[0].value(0).isNull() ? 0 : r[0].value(0).toInt(), r[0].value(1).toInt()};
    }

    // Unshipped means no shipment and DeliveryOK 1. on(-1) is what tests expect while a waybill is
    // held by a loading that is not yet stored.
    static QPair<int, int> unshipped() { return {0, 1}; }
    static QPair<int, int> on(int shipment) { return {shipment, 0}; }

    // A figure of the totals panel as the window shows it.
    static double shown(TFmFhgl *w, const QString &field)
    {
        // Reads the figure as displayed, so it checks the window's own totals panel. It gives -1
        // when the editor is not a line edit.
        auto *box = qobject_cast<QLineEdit *>(w->editorOf(field));
        return box ? box->text().toDouble() : -1;
    }

    double stored(int shipment, const QString &column)
    {
        // The column name is pasted into the SQL text; a null column reads back as 0.0.
        return db->scalar(QStringLiteral("select %1 from Work_ConsignBill where ConsignBillID = :id").arg(column),
                          {{"id", shipment}})
            .toDouble();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Opens the program's database through the test harness; if that fails, the error text
        // becomes the failure message.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        // A fixed host size keeps grid cells at predictable places for the simulated clicks.
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        registerWindows();
        // The company's ContactDesc is expected to be copied into new shipments, and its name
        // heads the printed manifest.
        db->execute("insert into Sys_Company (Name, ContactDesc) values (:n, :c)",
                    {{"n", QStringLiteral("测试货运")}, {"c", QStringLiteral("电话 0571-1234")}});
        // One driver with one vehicle pointing at it is enough for every own-vehicle test.
        m_driverId = int(db->insertReturningId("insert into Info_Driver (DriverNO, DriverName, EmpState) values ('D1', :n, 0)",
                                               {{"n", QStringLiteral("王师傅")}}, "DriverID"));
        db->execute("insert into Info_Vehicle (VehicleCode, DriverID) values (:v, :d)",
                    {{"v", QStringLiteral("浙A00001")}, {"d", m_driverId}});
    }

    void init()
    {
        // Installed before each test so prompts from one test are not seen by the next.
        m_prompts = ScriptedPrompts::install();
        // Lets the toolbar commands run; the tests do not cover a refused action.
        session().CurrentActionAllowed = true;
        // New shipments are expected to carry this operator name in OperatorMan.
        session().CurrentOperatorName = QStringLiteral("张三");
        // Both work tables and the two finance tables written by confirmation are cleared, so
        // every count a test checks starts at zero.
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Work_ConsignBill");
        db->execute("delete from Finace_ChargeDriver");
        db->execute("delete from Finace_ChargeOwnItems");
    }

    void cleanup()
    {
        // Closing all windows must leave nothing open; a window still asking to save, with no
        // answer queued, fails the check below.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        // No test may end with an error prompt shown, whether or not it inspected the prompts
        // itself.
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        // Every queued answer must have been used; a leftover one means an expected question never
        // came.
        QVERIFY(m_prompts->answers.isEmpty());
        // Each test must also leave no transaction open.
        QVERIFY(!db->inTransaction());
    }

    // Opening releases what a program no longer running left half-loaded, not what
    // another running workstation is loading.
    void openingReleasesOnlyAbandonedLoading()
    {
        // A1 is set to -1 with no loader running, which stands for a program that stopped
        // mid-load. A2 is genuinely held by a second connection's live ShipmentLoading.
        addWaybill("A1", 10);
        addWaybill("A2", 10);
        db->execute("update Work_SubmitBill set ConsignBillID = -1, DeliveryOK = 0 where BillCode = 'A1'");
        Database other;
        other.open(m_test.settings());
        ShipmentLoading theirs(other, WorkstationSession::of(other).id());
        theirs.begin(std::nullopt);
        QVERIFY(theirs.moveOnto(db->scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'A2'").toInt()));

        TFmFhgl *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("发货管理"));
        QVERIFY(w->subWindow()->isMaximized());
        // Opening the window returns only the abandoned A1 to the unshipped list; A2 stays held,
        // so the list shows one waybill.
        QCOMPARE(placeOf("A1"), unshipped());
        QCOMPARE(placeOf("A2"), on(-1));
        QCOMPARE(w->unshippedList()->recordCount(), 1);
    }

    // A new shipment by own vehicle with two waybills of 100 and 50, the second collected by
    // the driver: totals, profit after 全程运费, and what 保存 stores.
    void buildingAndSavingANewShipment()
    {
        // B2 belongs to 司机, so its freight is expected to count as collected by the driver in
        // ChargeDriverRec.
        addWaybill("B1", 100);
        addWaybill("B2", 50, QStringLiteral("司机"));
        addWaybill("B3", 70);
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        DataSet *bills = w->shipments();
        QCOMPARE(bills->state(), DataSet::State::Insert);
        // A new shipment is dated by the database server's clock, not the local one.
        QCOMPARE(bills->value("ConsignDate").toDateTime().date(), db->serverNow().date());
        QCOMPARE(bills->value("OperatorMan").toString(), QStringLiteral("张三"));
        QCOMPARE(bills->value("ContactDesc").toString(), QStringLiteral("电话 0571-1234"));
        QVERIFY(w->ownVehicleButton()->isChecked());
        // The outsourced-freight editor stays disabled while the own-vehicle type is chosen.
        QVERIFY(!w->editorOf("Mid_Balance")->isEnabled());

        pickVehicle(w, QStringLiteral("浙A00001"));
        QCOMPARE(bills->value("VehicleCode").toString(), QStringLiteral("浙A00001"));
        QCOMPARE(bills->value("DriverID").toInt(), m_driverId);
        QCOMPARE(qobject_cast<QLineEdit *>(w->editorOf("DriverID"))->text(), QStringLiteral("王师傅"));

        doubleClickWaybill(w->unshippedGrid(), "B1");
        doubleClickWaybill(w->unshippedGrid(), "B2");
        QCOMPARE(w->loadedList()->recordCount(), 2);
        QCOMPARE(w->unshippedList()->recordCount(), 1);
        // A waybill moved onto an unsaved shipment is already written as held (-1) before 保存.
        QCOMPARE(placeOf("B1"), on(-1));
        // Worked numbers: freight 100 + 50 = 150, driver-collected 50 from B2, weight 10 + 10 =
        // 20. With driver freight 80 the profit is 150 - 80 = 70.
        QCOMPARE(shown(w, "ShipChargeTotal"), 150.0);
        QCOMPARE(shown(w, "ChargeDriverRec"), 50.0);
        QCOMPARE(shown(w, "TotalWeight"), 20.0);
        enterAmount(w, "ShipChargeDriver", "80");
        QCOMPARE(shown(w, "ProfitCoarse"), 70.0);
        // An amount too large is refused with a message and leaves the field null rather than
        // storing it.
        enterAmount(w, "ChargeToDriver", "99999999999999999");
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("金额超出范围：99999999999999999")});
        QVERIFY(bills->fieldByName("ChargeToDriver")->isNull());
        m_prompts->clear();
        enterAmount(w, "ChargeToDriver", "30.125");
        // 30.125 is expected to be kept as 30.12, two decimals.
        QCOMPARE(bills->value("ChargeToDriver").toDouble(), 30.12);
        enterAmount(w, "ChargeToDriver", "30");

        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(bills->state(), DataSet::State::Browse);
        const int key = bills->value("ConsignBillID").toInt();
        QCOMPARE(placeOf("B1"), on(key));
        QCOMPARE(placeOf("B2"), on(key));
        QCOMPARE(placeOf("B3"), unshipped());
        QCOMPARE(stored(key, "ShipChargeTotal"), 150.0);
        QCOMPARE(stored(key, "ChargeDriverRec"), 50.0);
        QCOMPARE(stored(key, "ProfitCoarse"), 70.0);
        // On a new shipment ChargeHas is expected to start equal to the prepayment typed into
        // ChargeToDriver, 30.
        QCOMPARE(stored(key, "ChargeHas"), 30.0);
        QCOMPARE(w->loadedList()->recordCount(), 2);
        QVERIFY(w->toolButton(Command::Edit)->isEnabled());
        QVERIFY(w->toolButton(Command::Delete)->isEnabled());
    }

    void aSettledWaybillCountsWhatWasSettled()
    {
        addWaybill("S1", 100);
        // With SettleOK cleared and SettleValue 90, the waybill is expected to count 90 toward the
        // freight total instead of its TotalCharge of 100.
        db->execute("update Work_SubmitBill set SettleOK = 0, SettleValue = 90 where BillCode = 'S1'");
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        doubleClickWaybill(w->unshippedGrid(), "S1");
        QCOMPARE(shown(w, "ShipChargeTotal"), 90.0);
        click(w, Command::Cancel);
    }

    void removingTheLastWaybillZeroesTheTotals()
    {
        addWaybill("R1", 100);
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        doubleClickWaybill(w->unshippedGrid(), "R1");
        // Typing driver freight 80 is expected to put 80 into ChargeToDriver as well, which is
        // still there after unloading.
        enterAmount(w, "ShipChargeDriver", "80");
        doubleClickWaybill(w->loadedGrid(), "R1");
        DataSet *bills = w->shipments();
        QCOMPARE(placeOf("R1"), unshipped());
        QCOMPARE(shown(w, "ShipChargeTotal"), 0.0);
        QCOMPARE(shown(w, "ChargeDriverRec"), 0.0);
        QCOMPARE(bills->value("ChargeToDriver").toDouble(), 80.0);
        // With nothing loaded the freight is 0, so the profit is 0 - 80 = -80.
        QCOMPARE(shown(w, "ProfitCoarse"), -80.0);
        QCOMPARE(shown(w, "TotalWeight"), 0.0);
        click(w, Command::Cancel);
    }

    // The gross profit of a shipment is its freight less its cost, the driver's or the
    // carrier's as the type says, whether the cost is typed before or after loading.
    void profitWhateverTheOrderOfTyping_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<bool>("costFirst");
        QTest::addColumn<double>("profit");
        // Outsourced rows: 100 freight less 60 carrier freight gives 40. The own-vehicle row gives
        // 100 - 80 = 20.
        QTest::newRow("outsourced, carrier's freight typed first") << 1 << true << 40.0;
        QTest::newRow("outsourced, carrier's freight typed after loading") << 1 << false << 40.0;
        QTest::newRow("own vehicle, driver's freight typed first") << 0 << true << 20.0;
    }

    void profitWhateverTheOrderOfTyping()
    {
        QFETCH(int, transfer);
        QFETCH(bool, costFirst);
        QFETCH(double, profit);
        addWaybill("G1", 100);
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        DataSet *bills = w->shipments();
        // The driver's freight typed before switching to outsourced must not count then.
        enterAmount(w, "ShipChargeDriver", "80");
        if (transfer == 1) {
            // The click at (5, 5) lands on the radio button's indicator rather than on its text.
            QTest::mouseClick(w->outsourcedButton(), Qt::LeftButton, {}, QPoint(5, 5));
            bills->setValue("Mid_C", QStringLiteral("远通物流"));
            bills->setValue("Mid_BType", QStringLiteral("未付"));
        } else {
            pickVehicle(w, QStringLiteral("浙A00001"));
        }
        const QString cost = transfer == 1 ? QStringLiteral("Mid_Balance") : QStringLiteral("ShipChargeDriver");
        const QString typed = transfer == 1 ? QStringLiteral("60") : QStringLiteral("80");
        if (costFirst)
            enterAmount(w, cost, typed);
        doubleClickWaybill(w->unshippedGrid(), "G1");
        if (costFirst)
            QCOMPARE(shown(w, "ProfitCoarse"), profit);
        enterAmount(w, cost, typed);
        QCOMPARE(shown(w, "ProfitCoarse"), profit);
        // Profit is derived, so its box must not be editable.
        QVERIFY(qobject_cast<QLineEdit *>(w->editorOf("ProfitCoarse"))->isReadOnly());
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(stored(bills->value("ConsignBillID").toInt(), "ProfitCoarse"), profit);
        QCOMPARE(shown(w, "ProfitCoarse"), profit);
    }

    // Editing a stored shipment: each move stores its totals at once, so that they agree with
    // its waybills whatever becomes of the edit; saving afterwards stores the freight typed.
    void movesOfAStoredShipmentStoreItsTotals()
    {
        addWaybill("V1", 100);
        addWaybill("V2", 60);
        // The stored shipment starts at driver freight 80 and carries only V1, while its stored
        // total is still addShipment's 100.
        const int shipment = addShipment({"V1"});
        TFmFhgl *w = openWindow();
        click(w, Command::Edit);
        doubleClickWaybill(w->unshippedGrid(), "V2");
        // Loading V2 writes the totals at once: 100 + 60 = 160, profit 160 - 80 = 80, weight 20.
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 160.0);
        QCOMPARE(stored(shipment, "ProfitCoarse"), 80.0);
        QCOMPARE(stored(shipment, "TotalWeight"), 20.0);
        doubleClickWaybill(w->loadedGrid(), "V1");
        // Unloading V1 leaves 60, and the profit drops to 60 - 80 = -20.
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 60.0);
        QCOMPARE(stored(shipment, "ProfitCoarse"), -20.0);
        enterAmount(w, "ShipChargeDriver", "50");
        // With the driver freight lowered to 50 the profit is 60 - 50 = 10, which 保存 then stores.
        QCOMPARE(shown(w, "ProfitCoarse"), 10.0);
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(stored(shipment, "ShipChargeDriver"), 50.0);
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 60.0);
        QCOMPARE(stored(shipment, "ProfitCoarse"), 10.0);
        QCOMPARE(shown(w, "ShipChargeTotal"), 60.0);

        // 取消 puts the totals back with the waybills.
        click(w, Command::Edit);
        doubleClickWaybill(w->unshippedGrid(), "V1");
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 160.0);
        // 取消 undoes the move of V1 and the 160 written for it, restoring the stored 60 and profit
        // 10.
        click(w, Command::Cancel);
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 60.0);
        QCOMPARE(stored(shipment, "ProfitCoarse"), 10.0);
    }

    void theChecksOfSaving_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<QStringList>("setting");
        QTest::addColumn<bool>("loadWaybill");
        QTest::addColumn<QString>("waybillChange");
        QTest::addColumn<QString>("message");
        // Each setting is "field=value". A bare DriverID is replaced by the test driver's id in
        // theChecksOfSaving.
        const QStringList own{"VehicleCode=浙A00001", "DriverID"};
        const QStringList outsourced{"Mid_C=远通物流", "Mid_BType=未付", "Mid_balance=300"};
        // Each row leaves out exactly one requirement and names the single message that 保存 must
        // show for it.
        QTest::newRow("own, no driver") << 0 << QStringList{"VehicleCode=浙A00001"} << true << "" << "请选择司机！";
        QTest::newRow("own, no vehicle") << 0 << QStringList{"DriverID"} << true << "" << "请选择车辆！";
        QTest::newRow("outsourced, no carrier") << 1 << outsourced.mid(1) << true << "" << "请选择外包单位！";
        QTest::newRow("outsourced, no settlement") << 1 << QStringList{outsourced[0], outsourced[2]} << true << ""
                                                   << "请选择结算方式！";
        QTest::newRow("outsourced, no freight") << 1 << outsourced.mid(0, 2) << true << "" << "请输入外包运费！";
        QTest::newRow("nothing loaded") << 0 << own << false << "" << "请选择要发货的物品！";
        // These rows break the waybill itself through the SQL fragment in waybillChange, rather
        // than the shipment's fields.
        QTest::newRow("no freight owner") << 0 << own << true << "OwnID = null" << "请输入托运单的运费归属！";
        QTest::newRow("goods payment without owner") << 0 << own << true << "GoodsValue = 500" << "请输入代结货款归属！";
        QTest::newRow("unknown settlement type") << 0 << own << true << "BalanceType = '月结'" << "请输入正确的结算方式！";
    }

    void theChecksOfSaving()
    {
        QFETCH(int, transfer);
        QFETCH(QStringList, setting);
        QFETCH(bool, loadWaybill);
        QFETCH(QString, waybillChange);
        QFETCH(QString, message);
        addWaybill("C1", 100);
        if (!waybillChange.isEmpty())
            db->execute(QStringLiteral("update Work_SubmitBill set %1 where BillCode = 'C1'").arg(waybillChange));
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        if (transfer == 1)
            QTest::mouseClick(w->outsourcedButton(), Qt::LeftButton, {}, QPoint(5, 5));
        DataSet *bills = w->shipments();
        QCOMPARE(bills->value("Transfer").toInt(), transfer);
        for (const QString &s : setting) {
            // The field name is the part before '='; for DriverID, the id of the seeded driver is
            // used instead of text.
            const QString field = s.section(u'=', 0, 0);
            bills->setValue(field, field == u"DriverID" ? QVariant(m_driverId) : QVariant(s.section(u'=', 1)));
        }
        if (loadWaybill)
            doubleClickWaybill(w->unshippedGrid(), "C1");
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{message});
        // A refused save keeps the new record in Insert state and writes no shipment row.
        QCOMPARE(bills->state(), DataSet::State::Insert);
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill").toInt(), 0);
        click(w, Command::Cancel);
        // 取消 after a refused save still returns the loaded waybill to the unshipped list.
        QCOMPARE(placeOf("C1"), unshipped());
    }

    // Editing a stored shipment: one waybill moved on, one moved off; 取消 puts both back.
    void cancellingPutsEveryWaybillBack()
    {
        addWaybill("K1", 100);
        addWaybill("K2", 40);
        const int shipment = addShipment({"K2"});
        TFmFhgl *w = openWindow();
        // Opening the window makes the only stored shipment the current one, which is what the
        // edit below works on.
        QCOMPARE(w->shipments()->value("ConsignBillID").toInt(), shipment);
        click(w, Command::Edit);
        doubleClickWaybill(w->unshippedGrid(), "K1");
        doubleClickWaybill(w->loadedGrid(), "K2");
        QCOMPARE(placeOf("K1"), on(shipment));
        QCOMPARE(placeOf("K2"), unshipped());
        // The moves during an edit are already written, as the checks above show, yet no
        // transaction is held open between them.
        QVERIFY(!db->inTransaction());
        click(w, Command::Cancel);
        QCOMPARE(placeOf("K1"), unshipped());
        QCOMPARE(placeOf("K2"), on(shipment));
        QCOMPARE(w->shipments()->state(), DataSet::State::Browse);
        QCOMPARE(w->loadedList()->recordCount(), 1);
        QCOMPARE(w->loadedList()->value("BillCode").toString(), QStringLiteral("K2"));
        QCOMPARE(stored(shipment, "ShipChargeTotal"), 40.0);

        // A new shipment's waybills go back to the unshipped list.
        db->execute("update Work_ConsignBill set AffirmOK = 1");
        click(w, Command::Add);
        doubleClickWaybill(w->unshippedGrid(), "K1");
        click(w, Command::Cancel);
        QCOMPARE(placeOf("K1"), unshipped());
        // Only the confirmed shipment remains; the cancelled new one was never written.
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill").toInt(), 1);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // What goods payments collected by the driver added to ChargeHas stays when the
    // prepayment is changed.
    void reSavingMovesChargeHasByThePrepaymentChange()
    {
        addWaybill("H1", 100);
        // The shipment starts with a prepayment of 20 in both ChargeToDriver and ChargeHas.
        const int shipment = addShipment({"H1"}, 20);
        Database other;
        other.open(m_test.settings());
        // Another connection adds 10 to ChargeHas, bringing it to 30, as goods payments collected
        // by the driver would.
        other.execute("update Work_ConsignBill set ChargeHas = ChargeHas + 10 where ConsignBillID = :id", {{"id", shipment}});
        TFmFhgl *w = openWindow();
        click(w, Command::Edit);
        enterAmount(w, "ChargeToDriver", "25");
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(stored(shipment, "ChargeToDriver"), 25.0);
        // Raising the prepayment from 20 to 25 moves ChargeHas by the difference: 30 + 5 = 35. The
        // 10 added elsewhere is kept.
        QCOMPARE(stored(shipment, "ChargeHas"), 35.0);
    }

    void deletingUnloadsTheShipment()
    {
        addWaybill("D1", 100);
        const int shipment = addShipment({"D1"});
        TFmFhgl *w = openWindow();
        // Answering No to the delete question must leave the shipment and its waybill as they
        // were.
        m_prompts->answers << Answer::No;
        click(w, Command::Delete);
        QCOMPARE(placeOf("D1"), on(shipment));
        m_prompts->answers << Answer::Yes;
        click(w, Command::Delete);
        // The last prompt must be the delete question itself, and no error prompt may follow it.
        QCOMPARE(m_prompts->shown.last().text, QStringLiteral("是否确认要删除此发货单？"));
        QCOMPARE(placeOf("D1"), unshipped());
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill").toInt(), 0);
        // After deletion the freed waybill shows up in the unshipped list again.
        QCOMPARE(w->unshippedList()->recordCount(), 1);
    }

    // 增加 while a shipment is unconfirmed is refused; a confirmed shipment cannot be changed.
    void anUnconfirmedShipmentBlocksANewOne()
    {
        addWaybill("U1", 100);
        const int shipment = addShipment({"U1"});
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        // The refusal leaves the window browsing, with no second shipment written, and the confirm
        // button stays enabled for the pending shipment.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先确认上一条记录！")});
        QCOMPARE(w->shipments()->state(), DataSet::State::Browse);
        QCOMPARE(db->scalar("select count(*) from Work_ConsignBill").toInt(), 1);
        QVERIFY(w->toolButton("ToolButton13")->isEnabled());

        db->execute("update Work_ConsignBill set AffirmOK = 1 where ConsignBillID = :id", {{"id", shipment}});
        // The window is reopened so that it reads AffirmOK 1 from the database.
        w->close();
        ChildWindowHost::settle();
        w = openWindow();
        // A confirmed shipment can no longer be edited, deleted or confirmed again, but a new one
        // can be added.
        QVERIFY(!w->toolButton(Command::Edit)->isEnabled());
        QVERIFY(!w->toolButton(Command::Delete)->isEnabled());
        QVERIFY(!w->toolButton("ToolButton13")->isEnabled());
        QVERIFY(w->toolButton(Command::Add)->isEnabled());
    }

    // The waybill the list shows was loaded by another workstation meanwhile.
    void aWaybillTakenByAnotherWorkstation()
    {
        addWaybill("T1", 100);
        addWaybill("T2", 60);
        TFmFhgl *w = openWindow();
        // The window has already listed T1 as unshipped before another workstation takes it.
        click(w, Command::Add);
        Database other;
        other.open(m_test.settings());
        ShipmentLoading theirs(other, WorkstationSession::of(other).id());
        theirs.begin(std::nullopt);
        QVERIFY(theirs.moveOnto(db->scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'T1'").toInt()));
        doubleClickWaybill(w->unshippedGrid(), "T1");
        // The double click finds T1 held elsewhere, shows the message and refreshes the list,
        // which drops T1. The new shipment stays in Insert state with nothing loaded.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("该托运单已被其他工作站装车或改动，列表已刷新。")});
        QCOMPARE(w->unshippedList()->recordCount(), 1);
        QCOMPARE(w->loadedList()->recordCount(), 0);
        QCOMPARE(w->shipments()->state(), DataSet::State::Insert);
        click(w, Command::Cancel);
        // 取消 must not release T1, because it belongs to the other workstation's loading.
        QCOMPARE(placeOf("T1"), on(-1));
    }

    // A scanner types the code and Enter: the waybill goes onto the shipment being edited; a
    // second piece of it is no error; what cannot be loaded is refused with the reason.
    void scanningLoadsOntoTheShipment()
    {
        // After each Enter the scan box must be empty again, ready for the next code.
        const auto scan = [](TFmFhgl *w, const QString &code) {
            auto *box = w->findChild<ScanBox *>();
            QVERIFY(box);
            QTest::keyClicks(box, code);
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(box->text().isEmpty());
        };
        for (const char *code : {"S1", "S2", "S3", "S4", "S5"})
            addWaybill(code, 10);
        const QList<int> shipments{addShipment({"S4"}), addShipment({"S5"})};
        // S2 is made not received (ReciveOK 0). S3 is then taken by another workstation's live
        // loading.
        db->execute("update Work_SubmitBill set ReciveOK = 0 where BillCode = 'S2'");
        Database other;
        other.open(m_test.settings());
        ShipmentLoading theirs(other, WorkstationSession::of(other).id());
        theirs.begin(std::nullopt);
        QVERIFY(theirs.moveOnto(db->scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'S3'").toInt()));

        TFmFhgl *w = openWindow();
        scan(w, "S1");
        // Scanning without a shipment in Add or Edit is refused.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先增加或修改发货单，再扫描装车！")});
        m_prompts->clear();
        click(w, Command::Edit);
        // Which of the two stored shipments the window opens on is not fixed, so the test reads
        // the current one and maps the waybills to it.
        const int mine = w->shipments()->value("ConsignBillID").toInt();
        const bool firstIsMine = mine == shipments[0];
        const QString ownWaybill = firstIsMine ? "S4" : "S5", othersWaybill = firstIsMine ? "S5" : "S4";
        const QString othersCode = db->scalar("select BillCode from Work_ConsignBill where ConsignBillID = :id",
                                              {{"id", firstIsMine ? shipments[1] : shipments[0]}}).toString();
        // "S1-2" is treated as a second piece of S1. It and the repeated S1 are expected to load
        // S1 once, without any prompt.
        scan(w, "S1-2");
        scan(w, "S1");
        scan(w, ownWaybill);
        QVERIFY2(m_prompts->texts().isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(w->loadedList()->recordCount(), 2);
        QCOMPARE(w->loadedList()->value("BillCode").toString(), ownWaybill);
        QCOMPARE(placeOf("S1"), on(mine));
        // Worked numbers: the own waybill at 10 plus S1 at 10 gives the 20 written at once.
        QCOMPARE(stored(mine, "ShipChargeTotal"), 20.0);

        for (const QString &code : {QStringLiteral("S2"), QStringLiteral("S3"), othersWaybill, QStringLiteral("S9")})
            scan(w, code);
        // The four refusals, in scan order: already arrived, being loaded elsewhere, already on
        // another shipment (named by its BillCode), and unknown code.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("托运单“S2”已到货，不能装车！"),
                                                  QStringLiteral("托运单“S3”正在其他发货单上装车！"),
                                                  QStringLiteral("托运单“%1”已装在发货单“%2”上！").arg(othersWaybill, othersCode),
                                                  QStringLiteral("找不到托运单“S9”！")}));
        QCOMPARE(w->loadedList()->recordCount(), 2);
        click(w, Command::Cancel);
        QCOMPARE(placeOf("S1"), unshipped());
    }

    // 确认 saves a pending edit first, asks, and reports only what the database holds: confirmed
    // now, confirmed by another workstation meanwhile, or a failure that stored nothing.
    void confirmingAShipment()
    {
        addWaybill("Q1", 100);
        const int shipment = addShipment({"Q1"}, 80);
        TFmFhgl *w = openWindow();
        click(w, Command::Edit);
        // Leaves an edit pending, so that 确认 has to save it before asking.
        enterAmount(w, "ChargeToDriver", "80");
        m_prompts->answers << Answer::No;
        clickOwn(w, "ToolButton13");
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否确认此发货单？")});
        // Even after No, the window is back in Browse: the pending edit was saved before the
        // question, and nothing was confirmed.
        QCOMPARE(w->shipments()->state(), DataSet::State::Browse);
        QCOMPARE(stored(shipment, "AffirmOK"), 0.0);

        m_prompts->clear();
        // The write failure is armed only around this one click and reset with 0 right after it.
        db->failAtWrite(2);
        m_prompts->answers << Answer::Yes;
        clickOwn(w, "ToolButton13");
        db->failAtWrite(0);
        QCOMPARE(m_prompts->texts().size(), 2);
        // The second prompt must report the failure, and the failure must leave AffirmOK 0 with no
        // driver charge row.
        QVERIFY2(m_prompts->texts()[1].startsWith(QStringLiteral("确认失败！")), qPrintable(m_prompts->texts()[1]));
        QCOMPARE(stored(shipment, "AffirmOK"), 0.0);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver").toInt(), 0);

        m_prompts->clear();
        m_prompts->answers << Answer::Yes;
        clickOwn(w, "ToolButton13");
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否确认此发货单？"), QStringLiteral("确认成功！")}));
        QCOMPARE(stored(shipment, "AffirmOK"), 1.0);
        // A successful confirmation sets AffirmOK, clears SettleOK and writes exactly one
        // Finace_ChargeDriver row.
        QCOMPARE(stored(shipment, "SettleOK"), 0.0);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver").toInt(), 1);
        QVERIFY(!w->toolButton(Command::Edit)->isEnabled());
        QVERIFY(!w->toolButton(Command::Delete)->isEnabled());
        QVERIFY(!w->toolButton("ToolButton13")->isEnabled());
    }

    void aShipmentConfirmedElsewhereMeanwhile()
    {
        addWaybill("Q2", 100);
        const int shipment = addShipment({"Q2"});
        TFmFhgl *w = openWindow();
        Database other;
        other.open(m_test.settings());
        // The second connection registers the schema before confirming through ConsignBill_affirm;
        // the test expects that call to return 0.
        Schema::registerTables(other);
        QCOMPARE(ConsignBill_affirm(other, shipment, QStringLiteral("李四")), 0);
        m_prompts->answers << Answer::Yes;
        clickOwn(w, "ToolButton13");
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否确认此发货单？"), QStringLiteral("该发货单已确认！")}));
        // The window reports the confirmation done elsewhere and adds no second driver charge row.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeDriver").toInt(), 1);
        QVERIFY(!w->toolButton("ToolButton13")->isEnabled());
    }

    // The freight owner of a cash-on-delivery waybill is picked in the loaded list; what the
    // driver collects follows it, and a waybill paid or unpaid at registration goes back to
    // the head office.
    void freightOwnersInTheLoadedList()
    {
        addWaybill("O1", 100);
        addWaybill("O2", 40);
        db->execute("update Work_SubmitBill set BalanceType = '货到付款' where BillCode = 'O1'");
        TFmFhgl *w = openWindow();
        click(w, Command::Add);
        doubleClickWaybill(w->unshippedGrid(), "O1");
        doubleClickWaybill(w->unshippedGrid(), "O2");
        // Neither waybill is owned by 司机, so the driver collects nothing yet.
        QCOMPARE(shown(w, "ChargeDriverRec"), 0.0);

        DataGrid *grid = w->loadedGrid();
        DataSet *loaded = w->loadedList();
        QVERIFY(loaded->locate("BillCode", QStringLiteral("O1")));
        const QModelIndex owner = grid->model()->index(int(loaded->position()), grid->columnIndex("OwnID"));
        grid->setCurrentIndex(owner);
        // Opening the editor on the OwnID cell gives an index widget whose tool button opens the
        // freight-owner picker.
        grid->edit(owner);
        auto *button = grid->indexWidget(owner) ? grid->indexWidget(owner)->findChild<QToolButton *>() : nullptr;
        QVERIFY(button);
        // Runs inside the picker's modal loop: it chooses 司机 and presses OK.
        QTimer::singleShot(0, w, [] {
            auto *picker = qobject_cast<TFmYfgsxz *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            QVERIFY(picker->dataSet()->locate("OwnName", QStringLiteral("司机")));
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(grid->cellText(int(loaded->position()), grid->columnIndex("OwnID")), QStringLiteral("司机"));
        // With O1 owned by 司机, its 100 is counted as collected by the driver.
        QCOMPARE(shown(w, "ChargeDriverRec"), 100.0);

        // Switching O1 to 未付 is expected to reset its owner to 总公司 and drop the driver-collected
        // figure back to 0.
        loaded->setValue("BalanceType", QStringLiteral("未付"));
        QCOMPARE(grid->cellText(int(loaded->position()), grid->columnIndex("OwnID")), QStringLiteral("总公司"));
        QCOMPARE(shown(w, "ChargeDriverRec"), 0.0);
        click(w, Command::Cancel);
    }

    // The search by address moves the unshipped list to the waybill chosen there.
    void findingAnUnshippedWaybillByAddress()
    {
        addWaybill("F1", 10);
        addWaybill("F2", 10);
        // Only F2's address contains 海曙. F1 is made current first, so the move to F2 is visible.
        db->execute("update Work_SubmitBill set DrawAddress = '宁波市海曙区1号' where BillCode = 'F2'");
        TFmFhgl *w = openWindow();
        QVERIFY(w->unshippedList()->locate("BillCode", QStringLiteral("F1")));
        // Drives the modal search dialog: search by address, query, then OK.
        QTimer::singleShot(0, w, [] {
            auto *search = qobject_cast<TFmCxwfh *>(QApplication::activeModalWidget());
            QVERIFY(search);
            QTest::mouseClick(search->byAddress(), Qt::LeftButton, {}, QPoint(5, 5));
            UserInput::typeText(search->addressBox(), QStringLiteral("海曙"));
            QTest::mouseClick(search->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            QTest::mouseClick(search->findChild<QPushButton *>("BtnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(w->findChild<QPushButton *>("BtnFindUnshipped"), Qt::LeftButton);
        QCOMPARE(w->unshippedList()->value("BillCode").toString(), QStringLiteral("F2"));
    }

    // A shipment of 25 waybills at ten a page: three pages, each with the shipment's data
    // and the same total; the job's folder is gone afterwards, also when printing failed.
    void manifestRunsOverThreePages()
    {
        QStringList codes;
        // Codes M01 to M25 are zero-padded so that they sort in order.
        for (int i = 1; i <= 25; ++i) {
            codes << QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
            addWaybill(codes.last(), 10);
        }
        // Two pieces on each of 25 waybills give the 合计件数 of 50 that every page must show.
        db->execute("update Work_SubmitBill set Amount = 2");
        db->execute("update Info_Driver set Mobile = '13800000000'");
        addShipment(codes);
        TFmFhgl *w = openWindow();
        QCOMPARE(w->loadedList()->recordCount(), 25);
        const QStringList before = jobFolders();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("manifest.pdf");
        // Sends the print to this PDF instead of a printer; it is reset to empty after the failing
        // print below.
        PrintService::instance().setPdfOutput(pdf);
        clickOwn(w, "ToolButton6");
        QCOMPARE(m_prompts->texts(), QStringList());
        // 25 waybills at ten a page make 10 + 10 + 5, which is three pages.
        QCOMPARE(pdfPages(pdf), 3);
        // The print date in the Chinese form, whatever the locale.
        const QString printedOn = db->serverNow().toString(QStringLiteral("yyyy年M月d日"));
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(pdf, page);
            // The page's own glyph of 页 comes back as a radical; the numbers around it tell the page.
            for (const QString &expected : {QStringLiteral("第%1").arg(page), QStringLiteral(",共3"),
                                            QStringLiteral("合计件数:50"), QStringLiteral("测试货运发货清单"),
                                            QStringLiteral("浙A00001"), QStringLiteral("王师傅13800000000"),
                                            QStringLiteral("2026年3月1日"), printedOn})
                QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("page %1: %2 in %3").arg(page).arg(expected, text)));
        }
        QCOMPARE(jobFolders(), before);

        // The folder named here does not exist, so the print is expected to fail with a single
        // warning, while still removing its job folder.
        PrintService::instance().setPdfOutput(dir.filePath("missing/manifest.pdf"));
        clickOwn(w, "ToolButton6");
        PrintService::instance().setPdfOutput(QString());
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("warning"));
        m_prompts->clear();
        QCOMPARE(jobFolders(), before);
    }

    void printingAndClosing()
    {
        addWaybill("P1", 100);
        addShipment({"P1"});
        TFmFhgl *w = openWindow();
        QTemporaryDir dir;
        PrintService::instance().setPdfOutput(dir.filePath("manifest.pdf"));
        clickOwn(w, "ToolButton6");
        PrintService::instance().setPdfOutput(QString());
        QCOMPARE(m_prompts->texts(), QStringList());
        // A single waybill fits on one page.
        QCOMPARE(pdfPages(dir.filePath("manifest.pdf")), 1);
        click(w, Command::Edit);
        // The test expects this button to refuse to print while the shipment has unsaved changes.
        clickOwn(w, "ToolButton7");
        QCOMPARE(m_prompts->lastText(), QStringLiteral("该单据已更改，请先保存后再打印！"));
        // Cancel to the save question must keep the window open.
        m_prompts->answers << Answer::Cancel;
        w->subWindow()->close();
        ChildWindowHost::settle();
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
        QCOMPARE(m_prompts->lastText(), QStringLiteral("是否保存所做的修改？"));
        // No discards the edit and lets the window close.
        m_prompts->answers << Answer::No;
        w->subWindow()->close();
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
    }
};

FREIGHT_TEST_MAIN(DispatchWindowTest)
#include "test_dispatch_window.moc"
