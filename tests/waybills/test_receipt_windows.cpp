#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "receipt_windows.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "window_catalogue.h"
#include "window_table.h"

#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// 回单管理 as a clerk uses it: the number the dialog shows is the one stored, a cancelled
// number is a gap, a waybill is numbered once, and 提醒 lists the overdue receipts.
class ReceiptWindowsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    QDate m_today;
    qint64 m_shipment = 0;

    TFmHdgl *openList()
    {
        WindowCatalogue::open(QStringLiteral("Ywcl_Hdgl"), m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        return sub ? qobject_cast<TFmHdgl *>(sub->widget()) : nullptr;
    }

    // Runs "生成回单号" on TY001; `inDialog` acts on the dialog once it shows and returns
    // the number it showed (nothing when it did not open).
    QString numberThroughDialog(TFmHdgl *w, const std::function<void(TFmHdhsc *)> &inDialog)
    {
        QString shown;
        QTimer::singleShot(0, w, [&] {
            auto *dialog = qobject_cast<TFmHdhsc *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->number();
            inDialog(dialog);
        });
        w->mainDataSet()->locate("BillCode", QStringLiteral("TY001"));
        QTest::mouseClick(w->numberButton(), Qt::LeftButton);
        return shown;
    }

    QString storedNumber()
    {
        return db->scalar("select ReturnBillCode from Work_SubmitBill where BillCode = 'TY001'").toString();
    }

    qint64 addShipment(const QString &code, int daysAgo, int confirmed = 1)
    {
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, AffirmOK, SettleOK) values (:code, :date, "
            "(select min(DriverID) from Info_Driver), :confirmed, 1)",
            {{"code", code}, {"date", QDateTime(m_today.addDays(-daysAgo), QTime(23, 30))}, {"confirmed", confirmed}},
            "ConsignBillID");
    }

    void addWaybill(const QString &code, qint64 shipment)
    {
        db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, DrawNameID, GoodsName, Amount, "
                    "Need_R_Code, BackCodeorg, ConsignBillID) values (:code, :date, (select min(CustomerID) from "
                    "Info_Customer), (select min(DrawManID) from Info_DrawMan), '机床', 3, 1, '西安办', :s)",
                    {{"code", code}, {"date", m_today.addDays(-12)}, {"s", shipment}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_today = db->serverNow().date();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        registerWindows();
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
                    "values ('C1', '宏远贸易', 0, '宏远', 0)");
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, Tel, SimpleDrawMan) values ('S1', '李四', '020-1', '李四')");
        db->execute("insert into Info_Driver (DriverNO, DriverName, Mobile, EmpState, TotalChargeDriver) "
                    "values ('D1', '王师傅', '13900000000', 0, 0)");
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        for (const char *table : {"Work_SubmitBill", "Work_ConsignBill"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        db->execute("update Sys_TableDefines set Prefix = 'HD', NoLength = 4, NextNo = 7 where TableName = "
                    "'Work_SubmitBill.ReturnBillCode'");
        m_shipment = addShipment(QStringLiteral("FH001"), 3);
        addWaybill(QStringLiteral("TY001"), m_shipment);
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(m_prompts->answers.isEmpty());
        QVERIFY(!db->inTransaction());
    }

    // 确认 stores the shown number; 取消 stores nothing and the number is not drawn again.
    // The code box filters by the part of a code typed; a scanned label's code (Enter ends
    // it) shows its waybill.
    void codeBoxTakesLabelScans()
    {
        addWaybill(QStringLiteral("TY0012"), m_shipment);
        TFmHdgl *w = openList();
        QVERIFY(w);
        auto *box = w->findChild<QLineEdit *>(QStringLiteral("EditBillCode"));
        QVERIFY(box);
        const auto shown = [w] {
            QStringList codes;
            for (w->mainDataSet()->first(); !w->mainDataSet()->eof(); w->mainDataSet()->next())
                codes << w->mainDataSet()->value("BillCode").toString();
            return codes;
        };
        for (const auto &[typed, expected] : {std::pair{"TY001", QStringList{"TY001", "TY0012"}},
                                              std::pair{"TY0012-3", QStringList{"TY0012"}}}) {
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(typed));
            QTest::keyClick(box, Qt::Key_Return);
            QStringList codes = shown();
            codes.sort();
            QCOMPARE(codes, expected);
        }
        QCOMPARE(m_prompts->texts(), QStringList());
        box->clear();
        QTest::keyClick(box, Qt::Key_Return);
    }

    void numberShownIsStored_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("nextDraw");
        QTest::newRow("confirmed") << true << "HD0007" << "HD0008";
        QTest::newRow("cancelled") << false << "" << "HD0008";
    }
    void numberShownIsStored()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, stored);
        QFETCH(QString, nextDraw);
        TFmHdgl *w = openList();
        QVERIFY(w);
        const QString shown = numberThroughDialog(w, [confirm](TFmHdhsc *d) {
            QTest::mouseClick(confirm ? d->confirmButton() : d->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("HD0007"));
        QCOMPARE(storedNumber(), stored);
        QCOMPARE(w->mainDataSet()->value("BillCode").toString(), QStringLiteral("TY001"));
        QCOMPARE(w->mainDataSet()->value("ReturnBillCode").toString(), stored);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(numberThroughDialog(w, [](TFmHdhsc *d) { d->reject(); }), confirm ? QString() : nextDraw);
    }

    void numberingRefused_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("numbered already") << "update Work_SubmitBill set ReturnBillCode = 'HD0001'"
                                          << "此托运单的回单号已生成！";
        QTest::newRow("shipment not confirmed") << "update Work_ConsignBill set AffirmOK = 0" << "此托运单的还未发货！";
    }
    void numberingRefused()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        db->execute(setUp);
        const QString before = storedNumber();
        TFmHdgl *w = openList();
        QVERIFY(w);
        QCOMPARE(numberThroughDialog(w, [](TFmHdhsc *d) { d->accept(); }), QString());
        QCOMPARE(m_prompts->lastText(), message);
        QCOMPARE(storedNumber(), before);
        QCOMPARE(db->scalar("select NextNo from Sys_TableDefines where TableName = 'Work_SubmitBill.ReturnBillCode'").toInt(), 7);
    }

    // Another workstation numbers the waybill while the dialog is open: its number stays and
    // the clerk is told.
    void secondWorkstationRefused()
    {
        TFmHdgl *w = openList();
        QVERIFY(w);
        numberThroughDialog(w, [this](TFmHdhsc *d) {
            Database other;
            other.open(m_test.settings());
            const int id = other.scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'TY001'").toInt();
            QVERIFY(storeReturnBillCode(other, id, QStringLiteral("HD0099")));
            QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        });
        QCOMPARE(m_prompts->lastText(), QStringLiteral("此托运单的回单号已生成！"));
        QCOMPARE(storedNumber(), QStringLiteral("HD0099"));
        QCOMPARE(w->mainDataSet()->value("ReturnBillCode").toString(), QStringLiteral("HD0099"));
    }

    // 提醒 opens the report of the days in the box, with the days of delay counted from the
    // server's date; a box without a whole number is refused.
    void remind_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("rows"); // BillCode|延迟天数
        QTest::addColumn<QString>("message");
        QTest::newRow("7") << "7" << QStringList{"TY010|10", "TY007|7"} << "";
        QTest::newRow("0") << "0" << QStringList{"TY010|10", "TY007|7", "TY006|6", "TY001|3"} << "";
        QTest::newRow("empty") << " " << QStringList{} << "请输入天数！";
        QTest::newRow("not a number") << "7天" << QStringList{} << "天数应为不小于0的整数！";
    }
    void remind()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        for (int ago : {10, 7, 6})
            addWaybill(QStringLiteral("TY%1").arg(ago, 3, 10, QChar(u'0')), addShipment(QStringLiteral("FH1%1").arg(ago), ago));
        TFmHdgl *w = openList();
        QVERIFY(w);
        w->daysBox()->setText(days);
        QTest::mouseClick(w->remindButton(), Qt::LeftButton);
        ChildWindowHost::settle();
        auto *report = qobject_cast<TFmBackCode_Warning *>(m_host->area()->activeSubWindow()->widget());
        QCOMPARE(report != nullptr, message.isEmpty());
        QCOMPARE(m_prompts->lastText(), message);
        if (!report)
            return;
        QCOMPARE(report->windowTitle(), QStringLiteral("回单逾期提醒"));
        QStringList got;
        DataSet *overdue = report->mainDataSet();
        for (overdue->first(); !overdue->eof(); overdue->next())
            got << overdue->value("BillCode").toString() + u'|' +
                       report->grid()->dataSet()->fieldByName("WarningDate")->displayText();
        QCOMPARE(got, rows);
    }
};

FREIGHT_TEST_MAIN(ReceiptWindowsTest)
#include "test_receipt_windows.moc"
