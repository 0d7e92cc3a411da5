/*
 * Drives the freight settlement window (TFmDhqr, command Ywcl_Hdfkyfjs) and the goods payment
 * window (TFmWtjh, command Ywcl_Wtjhk) with clicks, typed cells and scripted answers to prompts.
 * init rebuilds one customer, the confirmed and settled shipment FH001, and two cash-on-delivery
 * waybills of 200 on it owned by 总公司. Each test opens a window through the host, locates a
 * waybill, clicks 结算 then 确认结算, and checks the stored rows and checkBooks. books snapshots three
 * tables so that a refused or failed confirmation can be compared with the state before it.
 * cleanup closes every window and requires that every queued answer was used and that no
 * transaction is left open.
 */
#include "arrival_window.h"
#include "books_check.h"
#include "books_fixture.h"
#include "child_window_host.h"
#include "collection_window.h"
#include "lookup_pickers.h"
#include "data_grid.h"
#include "dataset.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "user_input.h"
#include "window_table.h"

#include "test_main.h"

#include <QApplication>
#include <QDateEdit>
#include <QTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QtTest>

// 货到付款运费结算 and 代结货款 as a clerk uses them: 结算 fills in the collection, 确认结算
// books it once and turns the row green and read-only, and nothing else stores a row.
class ArrivalWindowTest : public QObject
{
    Q_OBJECT
private:
    using Answer = PromptService::Answer;
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    // Installed anew in init; tests queue answers into it before a click that asks a question and
    // read back the texts shown.
    ScriptedPrompts *m_prompts = nullptr;
    // The id of FH001, created in init, and the ConsignBillID of both waybills.
    qint64 m_shipment = 0;

    // The ledger, waybill and shipment rows as text, each table in id order, so two snapshots are
    // equal only if nothing in those tables changed.
    QStringList books()
    {
        return storedRows(*db, {"select * from Finace_ChargeOwnItems order by ItemsID",
                                "select * from Work_SubmitBill order by SubmitBillID",
                                "select * from Work_ConsignBill order by ConsignBillID"});
    }

    // Opens either window by its command, so one data-driven test body covers both.
    TDeliveryWindow *openDeliveryWindow(const QString &command) { return m_host->open<TDeliveryWindow>(command); }

    TFmDhqr *openWindow() { return m_host->open<TFmDhqr>(QStringLiteral("Ywcl_Hdfkyfjs")); }

    // Types into the current waybill's cell of the column showing `field`; 确认结算 takes it.
    static void typeInCell(TDeliveryWindow *w, const QString &field, const QString &text)
    {
        // The cell is the dataset's current row in the column the grid shows the field in.
        DataGrid *grid = w->waybillGrid();
        const QModelIndex cell = grid->model()->index(int(w->waybills()->position()), grid->columnIndex(field));
        grid->setCurrentIndex(cell);
        // Opening the editor makes the grid hold a QLineEdit in the cell; without one, the test
        // fails and names the field.
        grid->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        QVERIFY2(editor, qPrintable(field));
        // Select-all plus Backspace empties the old value through the editor, so the typed text
        // replaces it rather than being appended.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        UserInput::typeText(editor, text);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        // The windows are registered before any test opens one by its command.
        registerWindows();
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        session().CurrentOperatorName = QStringLiteral("张三");
        // Every test starts from just the customer, shipment and waybills inserted below.
        for (const char *table : {"Work_SubmitBill", "Work_ConsignBill", "Finace_ChargeOwnItems", "Info_Customer"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        const qint64 customer = db->insertReturningId("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, "
                                                      "SimpleCustomer, NowBalance) values ('C1', '宏远贸易', 0, '宏远', 0)",
                                                      {}, "CustomerID");
        // Freight 1000 and profit 400 are what a confirmation lowers by a shortfall: 150 collected
        // of 200 leaves 950.
        m_shipment = db->insertReturningId("insert into Work_ConsignBill (BillCode, AffirmOK, SettleOK, ShipChargeTotal, "
                                           "ProfitCoarse) values ('FH001', 1, 1, 1000, 400)",
                                           {}, "ConsignBillID");
        // Both waybills are cash on delivery for 200, not yet delivered, owned by the office named
        // 总公司 in Work_ChargeOwn, and on FH001.
        for (const char *code : {"TY001", "TY002"})
            db->execute("insert into Work_SubmitBill (BillCode, CustomerID, BalanceType, TotalCharge, OwnID, DeliveryOK, "
                        "ConsignBillID) values (:code, :c, '货到付款', 200, (select OwnID from Work_ChargeOwn where "
                        "OwnName = '总公司'), 0, :s)",
                        {{"code", QString::fromLatin1(code)}, {"c", customer}, {"s", m_shipment}});
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        // Every queued answer must have been used: a test that queues Yes without a question being
        // asked fails here.
        QVERIFY(m_prompts->answers.isEmpty());
        // A failed or refused command must not leave a transaction open.
        QVERIFY(!db->inTransaction());
    }

    void settleAndConfirm()
    {
        TFmDhqr *w = openWindow();
        QVERIFY(w);
        // On opening, the first shipment is the current one.
        QCOMPARE(w->shipments()->value("BillCode").toString(), QStringLiteral("FH001"));
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
        QVERIFY(w->settleButton()->isEnabled());
        QTest::mouseClick(w->settleButton(), Qt::LeftButton);
        QVERIFY(w->waybills()->isEditing());
        // Only 150 of the 200 is collected.
        w->waybills()->setValue("SettleValue", 150.0);
        // Moving on is storing: refused until confirmed.
        QVERIFY(!w->waybills()->post());
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请确认结算！"));

        // The Yes is queued before the click because 确认结算 asks its question first.
        m_prompts->answers.enqueue(Answer::Yes);
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        // Exactly one ledger row of 150 for TY001.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where FinanceIn = 150 and SubmitBillCode = 'TY001'")
                     .toInt(),
                 1);
        // The 50 shortfall comes off the shipment's freight: 1000 − 50 = 950.
        QCOMPARE(db->scalar("select ShipChargeTotal from Work_ConsignBill").toDouble(), 950.0);
        QVERIFY(checkBooks(*db).isEmpty());
        QCOMPARE(w->waybills()->value("BillCode").toString(), QStringLiteral("TY001"));
        QCOMPARE(w->waybills()->value("AffirmOK").toInt(), 1);
        // A confirmed row can't be settled or confirmed again, so both buttons are disabled.
        QVERIFY(!w->settleButton()->isEnabled());
        QVERIFY(!w->confirmButton()->isEnabled());
        const int row = int(w->waybills()->position());
        // The confirmed row's background colour, as checked again for goods payments.
        QCOMPARE(w->waybillGrid()->cellColors(row, 0).background, QColor(192, 220, 192));
        // One of two confirmed: the shipment is blue.
        QCOMPARE(w->shipmentGrid()->cellColors(0, 0).text, QColor(Qt::blue));
    }

    void searchBoxes()
    {
        TFmDhqr *w = openWindow();
        QVERIFY(w);
        // A code containing quotes is searched as plain text: nothing matches it and 无此托运单！ is
        // told.
        w->waybillSearch()->setText(QStringLiteral("TY9' or '1'='1"));
        w->findWaybill();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("无此托运单！"));
        // A lone % matches no shipment, so it is not taken as a wildcard, while H00 finds FH001 by
        // part of its code.
        w->shipmentSearch()->setText(QStringLiteral("%"));
        w->filterShipments();
        QVERIFY(w->shipments()->isEmpty());
        w->shipmentSearch()->setText(QStringLiteral("H00"));
        w->filterShipments();
        QCOMPARE(w->shipments()->value("BillCode").toString(), QStringLiteral("FH001"));
        w->waybillSearch()->setText(QStringLiteral("TY002"));
        w->findWaybill();
        QCOMPARE(w->waybills()->value("BillCode").toString(), QStringLiteral("TY002"));
        // A scanner types a label's code and Enter: its waybill is found, the code left
        // selected for the next scan.
        w->waybills()->first();
        QVERIFY(w->waybills()->value("BillCode").toString() != QStringLiteral("TY002"));
        w->activateWindow();
        w->waybillSearch()->setFocus();
        w->waybillSearch()->selectAll();
        // A label's code carries a suffix after a dash: TY002-2 still finds TY002.
        QTest::keyClicks(w->waybillSearch(), QStringLiteral("TY002-2"));
        QTest::keyClick(w->waybillSearch(), Qt::Key_Return);
        QCOMPARE(w->waybills()->value("BillCode").toString(), QStringLiteral("TY002"));
        // The whole scanned text stays selected, so the next scan replaces it.
        QCOMPARE(w->waybillSearch()->selectedText(), QStringLiteral("TY002-2"));
        // Enter in a box moves on to the next control.
        w->activateWindow();
        w->shipmentSearch()->setFocus();
        QVERIFY(w->shipmentSearch()->hasFocus());
        QTest::keyClick(w->shipmentSearch(), Qt::Key_Return);
        // Enter moves the focus away from the shipment box.
        QVERIFY(!w->shipmentSearch()->hasFocus());
    }
    void goodsPaymentSettleAndConfirm()
    {
        // Goods payments need an amount and an owner, so both waybills get 500 owned by their
        // freight owner.
        db->execute("update Work_SubmitBill set GoodsValue = 500, GoodsValueOwnID = OwnID");
        auto *w = m_host->open<TFmWtjh>(QStringLiteral("Ywcl_Wtjhk"));
        QVERIFY(w);
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY002")));
        QTest::mouseClick(w->settleButton(), Qt::LeftButton);
        // 结算 fills in what was collected with the waybill's goods value, 500.
        QCOMPARE(w->waybills()->value("GoodsValueHave").toDouble(), 500.0);
        // 480 of the 500 is entered as collected.
        w->waybills()->setValue("GoodsValueHave", 480.0);
        m_prompts->answers.enqueue(Answer::Yes);
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where FinanceIn = 480 and IOType = '代收货款' "
                            "and SubmitBillCode = 'TY002'")
                     .toInt(),
                 1);
        QCOMPARE(w->waybills()->value("GoodsValueAffirmOK").toInt(), 1);
        QVERIFY(!w->confirmButton()->isEnabled());
        QCOMPARE(w->waybillGrid()->cellColors(int(w->waybills()->position()), 0).background, QColor(192, 220, 192));
        const int dateColumn = w->waybillGrid()->columnIndex("GoodsValuedate");
        // Only the date column's text turns red, not the whole row's.
        QCOMPARE(w->waybillGrid()->cellColors(int(w->waybills()->position()), dateColumn).text, QColor(Qt::red));
        QVERIFY(w->waybillGrid()->cellColors(int(w->waybills()->position()), 0).text != QColor(Qt::red));
        // An unconfirmed shipment's goods payments wait for its confirmation.
        db->execute("update Work_ConsignBill set AffirmOK = 0");
        // The window only sees the changed AffirmOK after a requery.
        w->shipments()->requery();
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
        QTest::mouseClick(w->settleButton(), Qt::LeftButton);
        QCOMPARE(m_prompts->lastText(), QStringLiteral("该发货单还未确认发货！"));
        // The refused 结算 leaves the row out of editing.
        QVERIFY(!w->waybills()->isEditing());
    }
    // 确认结算 checks what was entered before it asks: a refused row tells why, is not asked
    // about, stays in editing and books nothing.
    void refusedBeforeTheQuestion_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed"); // empty: the cell is cleared
        QTest::addColumn<QString>("refusal");
        // The two windows refuse for different reasons: the freight window checks SettleValue and
        // OwnID, and the goods payment window checks GoodsValueHave and GoodsValueOwnID.
        QTest::newRow("nothing collected") << "Ywcl_Hdfkyfjs" << "SettleValue" << "" << "托运单的已结费用不能为空！";
        QTest::newRow("negative collected") << "Ywcl_Hdfkyfjs" << "SettleValue" << "-5" << "已结费用不能为负数！";
        QTest::newRow("no owner") << "Ywcl_Hdfkyfjs" << "OwnID" << "" << "托运单的款项归属不能为空！";
        QTest::newRow("goods payment: nothing collected") << "Ywcl_Wtjhk" << "GoodsValueHave" << ""
                                                          << "托运单的实结代结货款额不能为空！";
        QTest::newRow("goods payment: negative") << "Ywcl_Wtjhk" << "GoodsValueHave" << "-1" << "实结代结货款额不能为负数！";
        QTest::newRow("goods payment: no owner") << "Ywcl_Wtjhk" << "GoodsValueOwnID" << ""
                                                 << "托运单的代结货款额归属不能为空！";
    }

    void refusedBeforeTheQuestion()
    {
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        db->execute("update Work_SubmitBill set GoodsValue = 500, GoodsValueOwnID = OwnID");
        TDeliveryWindow *w = openDeliveryWindow(command);
        QVERIFY(w);
        const QStringList before = books();
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
        QTest::mouseClick(w->settleButton(), Qt::LeftButton);
        // A cleared cell is set to null on the dataset directly instead of being typed.
        if (typed.isEmpty())
            w->waybills()->setValue(field, QVariant());
        else
            typeInCell(w, field, typed);
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        // The refusal is the only text shown: no confirmation question was asked.
        QCOMPARE(m_prompts->texts(), QStringList{refusal});
        QVERIFY(w->waybills()->isEditing());
        QCOMPARE(books(), before);
        // Ends the edit the refusal left open, storing nothing.
        w->waybills()->cancel();
    }

    // A date typed in the grid is the one stored, not the date box's.
    void aTypedDateIsStored_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dateField");
        QTest::newRow("结清日期") << "Ywcl_Hdfkyfjs" << "SettleDate";
        QTest::newRow("代结日期") << "Ywcl_Wtjhk" << "GoodsValuedate";
    }

    void aTypedDateIsStored()
    {
        QFETCH(QString, command);
        QFETCH(QString, dateField);
        db->execute("update Work_SubmitBill set GoodsValue = 500, GoodsValueOwnID = OwnID");
        TDeliveryWindow *w = openDeliveryWindow(command);
        QVERIFY(w);
        // The date box says the 10th; the date typed in the grid, the 5th, must be the one stored.
        w->settleDate()->setDate(QDate(2026, 3, 10));
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
        QTest::mouseClick(w->settleButton(), Qt::LeftButton);
        typeInCell(w, dateField, QStringLiteral("2026-03-05"));
        m_prompts->answers.enqueue(Answer::Yes);
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        // One prompt only, the question: nothing was refused or failed.
        QCOMPARE(m_prompts->texts().size(), 1);
        // The date column is picked by the data row, SettleDate or GoodsValuedate.
        QCOMPARE(db->scalar(QStringLiteral("select %1 from Work_SubmitBill where BillCode = 'TY001'").arg(dateField))
                     .toDateTime()
                     .date(),
                 QDate(2026, 3, 5));
        QVERIFY(checkBooks(*db).isEmpty());
    }

    // The "…" of a waybill column opens its picker; a settlement type paid or unpaid puts the
    // freight on the head office, whatever the picker returned.
    void pickers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("chosen"); // empty: the picker is cancelled
        QTest::addColumn<QString>("result"); // BalanceType|owner name afterwards
        // Choosing 未付 or 已付 puts the owner on 总公司 although it was 司机.
        QTest::newRow("unpaid chosen") << "Ywcl_Hdfkyfjs" << "BalanceType" << "未付" << "未付|总公司";
        QTest::newRow("paid chosen") << "Ywcl_Hdfkyfjs" << "BalanceType" << "已付" << "已付|总公司";
        QTest::newRow("cash on delivery chosen") << "Ywcl_Hdfkyfjs" << "BalanceType" << "货到付款" << "货到付款|司机";
        QTest::newRow("type picker cancelled") << "Ywcl_Hdfkyfjs" << "BalanceType" << "" << "货到付款|司机";
        QTest::newRow("owner chosen") << "Ywcl_Hdfkyfjs" << "OwnID" << "总公司" << "货到付款|总公司";
        QTest::newRow("goods payment owner") << "Ywcl_Wtjhk" << "GoodsValueOwnID" << "司机" << "货到付款|司机";
    }
    void pickers()
    {
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        // The freight owner is 司机 and the goods payment owner is 总公司, so the rows can tell which
        // one a picker changed.
        db->execute("update Work_SubmitBill set GoodsValue = 500, OwnID = (select OwnID from Work_ChargeOwn where "
                    "OwnName = '司机'), GoodsValueOwnID = (select OwnID from Work_ChargeOwn where OwnName = '总公司')");
        TDeliveryWindow *w = openDeliveryWindow(command);
        QVERIFY(w);
        QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
        bool opened = false;
        // The picker is modal, so the zero timer fires inside its event loop. There it finds the
        // picker as the active modal widget and locates the chosen text in the field of its first
        // column, then clicks OK, or Cancel when nothing is chosen or nothing matches.
        QTimer::singleShot(0, w, [&] {
            auto *picker = qobject_cast<TFormLookupPicker *>(QApplication::activeModalWidget());
            if (!picker)
                return;
            opened = true;
            const QString shown = picker->grid()->column(0).field;
            if (chosen.isEmpty() || !picker->dataSet()->locate(shown, chosen))
                return QTest::mouseClick(picker->pickerCancelButton(), Qt::LeftButton);
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        // Emitting the signal synchronously opens the picker, as if the "…" button of that column
        // were clicked.
        emit w->waybillGrid()->editButtonClicked(w->waybillGrid()->columnIndex(field));
        // Proves a picker appeared; otherwise the result would only show an unchanged row.
        QVERIFY(opened);
        // The goods payment window's owner is GoodsValueOwnID, so that is the field compared
        // there.
        const QString ownerField = command == u"Ywcl_Wtjhk" ? QStringLiteral("GoodsValueOwnID") : QStringLiteral("OwnID");
        // Compared as "type|owner name", e.g. "未付|总公司".
        QCOMPARE(w->waybills()->value("BalanceType").toString() + u'|' +
                     w->waybills()->fieldByName(ownerField)->displayText(),
                 result);
        w->waybills()->cancel();
    }

    // Each write of a confirmation fails in turn: the books stay as they were, "确认失败！" is
    // told, the waybill can be confirmed again, and it is once the writes go through.
    void failingWriteLeavesBooksUnchanged_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field"); // the amount collected
        QTest::addColumn<QString>("booked"); // the ledger row of the success
        QTest::newRow("arrival") << "Ywcl_Hdfkyfjs" << "SettleValue"
                                 << "select count(*) from Finace_ChargeOwnItems where FinanceIn = 150 and IOType = '运费'";
        QTest::newRow("goods payment") << "Ywcl_Wtjhk" << "GoodsValueHave"
                                       << "select count(*) from Finace_ChargeOwnItems where FinanceIn = 150 and "
                                          "IOType = '代收货款'";
    }
    void failingWriteLeavesBooksUnchanged()
    {
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(QString, booked);
        db->execute("update Work_SubmitBill set GoodsValue = 500, GoodsValueOwnID = OwnID");
        TDeliveryWindow *w = openDeliveryWindow(command);
        QVERIFY(w);
        const QStringList before = books();
        // The number of the write made to fail, raised by one each round until a confirmation goes
        // through.
        int failing = 1;
        for (;; ++failing) {
            // Stops after 19 rounds, so a confirmation that never succeeds cannot loop forever.
            QVERIFY2(failing < 20, "the confirmation never went through");
            QVERIFY(w->waybills()->locate("BillCode", QStringLiteral("TY001")));
            QVERIFY(w->settleButton()->isEnabled());
            QTest::mouseClick(w->settleButton(), Qt::LeftButton);
            w->waybills()->setValue(field, 150.0);
            // Cleared each round so that only this round's texts are compared.
            m_prompts->clear();
            m_prompts->answers.enqueue(Answer::Yes);
            // Only the confirmation's writes run under the fault; it is turned off again with 0
            // right after the click.
            db->failAtWrite(failing);
            QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
            db->failAtWrite(0);
            // A failed confirmation must not leave a transaction open or the row in editing.
            QVERIFY(!db->inTransaction());
            QVERIFY(!w->waybills()->isEditing());
            // Success is recognised by the question being the only text, with no 确认失败！ after it;
            // its wording depends on the window.
            if (m_prompts->texts() == QStringList{QStringLiteral("是否确认托运单：TY001") +
                                                  (field == u"SettleValue" ? QStringLiteral(" 的已结费用？")
                                                                           : QStringLiteral(" 的代结货款？"))})
                break;
            QCOMPARE(m_prompts->lastText(), QStringLiteral("确认失败！"));
            QCOMPARE(books(), before);
        }
        // At least one write was made to fail, so the failure path was really tested.
        QVERIFY2(failing > 1, "no write was made to fail");
        // The last round booked the ledger row once, and no failed round left a row behind.
        QCOMPARE(db->scalar(booked).toInt(), 1);
        QVERIFY(!w->confirmButton()->isEnabled());
        QVERIFY(checkBooks(*db).isEmpty());
    }
};

FREIGHT_TEST_MAIN(ArrivalWindowTest)
#include "test_arrival_window.moc"
