/*
 * Drives the window registered as Cwgl_Khwtjkjs the way a clerk does: a double click on a waybill
 * opens the payment dialog, and choosing a source and confirming pays the waybill's collected
 * goods payment out of that owner. init rebuilds the same data before every test: consignors C1
 * and C2 with balance 120 and a matching confirmed entry, waybills TY1 and TY2 of C1 confirmed and
 * TY3 of C2 not, each with 500 collected and held by the head office. doubleClickWaybill queues a
 * zero timer before the click so that the timer's callback can act on the modal dialog. books()
 * snapshots the affected tables so that refusals and failed writes can be shown to change nothing.
 * cleanup closes every window and requires that no transaction is left open.
 */
#include "books_check.h"
#include "books_fixture.h"
#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "goods_payout.h"
#include "goods_payout_window.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "user_input.h"
#include "window_table.h"

#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// 支付托运人货款 as a clerk uses it: a double click pays a waybill's collected goods payment
// out once, refusals are told, nothing is half-booked, and the lists follow.
class GoodsPayoutWindowTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    // Created once in initTestCase; every window opened by a test is a child of its MDI area.
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    // Opens the window by its registered name; the tests check the result, since it can be null.
    TFmKhwtjkjs *openWindow() { return m_host->open<TFmKhwtjkjs>(QStringLiteral("Cwgl_Khwtjkjs")); }

    // Double clicks the waybill; `inDialog` acts on the payment dialog if it shows.
    // Returns whether it showed.
    bool doubleClickWaybill(TFmKhwtjkjs *w, const QString &code, const std::function<void(TFmZfkh *)> &inDialog)
    {
        // The timer is queued before the click, so it runs once events are processed again; if the
        // double click has opened the payment dialog by then, it is the active modal widget, and
        // only then is shown set and inDialog called.
        bool shown = false;
        QTimer::singleShot(0, w, [&] {
            if (auto *dialog = qobject_cast<TFmZfkh *>(QApplication::activeModalWidget())) {
                shown = true;
                inDialog(dialog);
            }
        });
        // Locating the waybill makes it the current row, whose position gives the grid row to
        // click; a waybill not in the list returns false without clicking.
        if (!w->waybills()->locate("BillCode", code))
            return false;
        DataGrid *grid = w->waybillGrid();
        // Clicks the centre of the current row's first cell in the viewport, where the grid takes
        // its mouse events.
        UserInput::doubleClick(grid->viewport(),
                               grid->visualRect(grid->model()->index(int(w->waybills()->position()), 0)).center());
        return shown;
    }

    static void payFrom(TFmZfkh *dialog, const QString &owner)
    {
        // The source is set as text, so a name missing from the list reaches the window's own
        // check, which the refusal rows test.
        dialog->sourceBox()->setCurrentText(owner);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }

    QStringList books()
    {
        // Ledger rows, waybill payout columns and customer balances, each in a fixed order, so
        // that two snapshots compare equal only if nothing was booked.
        return storedRows(*db, {"select OwnName, FinanceIn, FinanceOut, IO, IOType, SubmitBillCode, Remark, Operator "
                                "from Finace_ChargeOwnItems order by ItemsID",
                                "select BillCode, GoodsValueCompanyOK, GoodsValueCompanydate, PaymentOwnID "
                                "from Work_SubmitBill order by BillCode",
                                "select CustomerNo, NowBalance from Info_Customer order by CustomerNo"});
    }

    // Walks the dataset from its first row, leaving it at the end; tests locate a record again
    // before relying on the current row.
    QStringList listed(DataSet *dataSet, const char *field)
    {
        QStringList out;
        for (dataSet->first(); !dataSet->eof(); dataSet->next())
            out << dataSet->value(QString::fromLatin1(field)).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        registerWindows();
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // The operator name set here is what the ledger row's Operator column must hold.
        session().CurrentActionAllowed = true;
        session().CurrentOperatorName = QStringLiteral("会计甲");
        // Clears any injected write failure before the setup writes below.
        db->failAtWrite(0);
        for (const char *table : {"Work_SubmitBill", "Finace_ChargeOwnItems", "Finace_ChargeCustomer", "Info_Customer"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // The database lives for the whole run, so this owner is added only when it is not there
        // yet.
        db->execute("insert into Work_ChargeOwn (OwnName) select '分公司' where not exists "
                    "(select 1 from Work_ChargeOwn where OwnName = '分公司')");
        for (const char *no : {"C1", "C2"})
            db->execute("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
                        "values (:no, :name, 0, :no, 120)",
                        {{"no", QString::fromLatin1(no)}, {"name", QStringLiteral("宏远%1").arg(QLatin1String(no))}});
        // Each consignor's confirmed entry of 120 due and 0 paid matches the balance of 120, so
        // checkBooks starts clean.
        db->execute("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, ChargeDue, ChargHas, "
                    "AffirmOK) select CustomerID, CustomerNo, CustomerName, 120, 0, 1 from Info_Customer");
        // TY1 and TY2 of C1 collected and confirmed; TY3 of C2 collected, not confirmed.
        for (const auto &[code, customer, confirmed] :
             {std::tuple{"TY1", "C1", 1}, std::tuple{"TY2", "C1", 1}, std::tuple{"TY3", "C2", 0}})
            db->execute("insert into Work_SubmitBill (BillCode, CustomerID, GoodsValue, GoodsValueHave, "
                        "GoodsValueAffirmOK, GoodsValueCompanyOK, GoodsValueOwnID) values (:code, (select CustomerID "
                        "from Info_Customer where CustomerNo = :c), 500, 500, :ok, 0, (select OwnID from Work_ChargeOwn "
                        "where OwnName = '总公司'))",
                        {{"code", QString::fromLatin1(code)}, {"c", QString::fromLatin1(customer)}, {"ok", confirmed}});
    }

    void cleanup()
    {
        db->failAtWrite(0);
        // Closes the windows and lets pending events run; a transaction still open afterwards
        // would mean a payment was left half booked.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(!db->inTransaction());
    }

    // Paid from the owner chosen: the waybill marked paid out, the owner's expense, the
    // consignor's balance untouched; the waybill leaves the list, its consignor too once
    // it was his last.
    void paysOutOnce()
    {
        // TY1 paid from the branch books one 500 expense for that owner in the goods payment
        // category, marks the waybill paid with that owner and today's date, and leaves the
        // consignor balances alone.
        TFmKhwtjkjs *w = openWindow();
        QVERIFY(w);
        QCOMPARE(listed(w->consignors(), "CustomerNo"), (QStringList{"C1", "C2"}));
        QVERIFY(w->consignors()->locate("CustomerNo", QStringLiteral("C1")));
        QVERIFY(doubleClickWaybill(w, QStringLiteral("TY1"), [](TFmZfkh *d) { payFrom(d, QStringLiteral("分公司")); }));
        // The payout date is compared with the server's date, not the workstation's.
        const QString today = db->serverNow().date().toString("yyyy-MM-dd");
        QCOMPARE(db->scalar("select OwnName || '|' || IO || '|' || IOType || '|' || Remark from Finace_ChargeOwnItems "
                            "where FinanceOut = 500 and SubmitBillCode = 'TY1' and Operator = '会计甲'")
                     .toString(),
                 QStringLiteral("分公司|支|代收货款|支付客户宏远C1的代结货款"));
        QCOMPARE(db->scalar("select count(*) from Work_SubmitBill sb join Work_ChargeOwn o on o.OwnID = sb.PaymentOwnID "
                            "where sb.BillCode = 'TY1' and sb.GoodsValueCompanyOK = 1 and o.OwnName = '分公司'")
                     .toInt(),
                 1);
        QCOMPARE(db->scalar("select GoodsValueCompanydate from Work_SubmitBill where BillCode = 'TY1'")
                     .toDateTime()
                     .date()
                     .toString("yyyy-MM-dd"),
                 today);
        // A payment that goes through raises no prompt; any prompts raised are listed in the
        // failure message.
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'/')));
        QCOMPARE(w->consignors()->value("CustomerNo").toString(), QStringLiteral("C1"));
        // The paid waybill leaves the list while C1 stays current; TY3 belongs to C2 and is not
        // listed here.
        QCOMPARE(listed(w->waybills(), "BillCode"), QStringList{"TY2"});
        QVERIFY(doubleClickWaybill(w, QStringLiteral("TY2"), [](TFmZfkh *d) { payFrom(d, QStringLiteral("总公司")); }));
        // Once TY2, its last listed waybill, is paid, C1 leaves the consignor list.
        QCOMPARE(listed(w->consignors(), "CustomerNo"), QStringList{"C2"});
        // Both balances stay at 120, so the sum is 240: paying goods money out does not touch what
        // the consignor owes.
        QCOMPARE(db->scalar("select sum(NowBalance) from Info_Customer").toDouble(), 240.0);
        QVERIFY(checkBooks(*db).isEmpty());
    }

    // Each refusal is told and books nothing; the waybill stays in the list.
    void refusals_data()
    {
        // setUp is an update applied to TY1 only; owner is the source chosen in the dialog.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("owner"); // empty: the dialog is not reached
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing collected") << "update Work_SubmitBill set GoodsValueHave = 0" << ""
                                           << "还没有实结代结货款！";
        QTest::newRow("collection not confirmed") << "update Work_SubmitBill set GoodsValueAffirmOK = 0" << ""
                                                  << "还未确认代结货款结算！";
        // A negative amount still opens the dialog and is refused only when the payment is
        // confirmed.
        QTest::newRow("negative amount") << "update Work_SubmitBill set GoodsValueHave = -5" << "总公司"
                                         << "实结代结货款为负数，不能支付！";
        QTest::newRow("unknown owner") << "" << "分公司甲" << "支付来源“分公司甲”不存在，请从列表中选择！";
        // The driver owner exists in the owner table but is not offered as a source, so it is
        // refused like an unknown name.
        QTest::newRow("driver owner") << "" << "司机" << "支付来源“司机”不存在，请从列表中选择！";
    }
    void refusals()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, owner);
        QFETCH(QString, message);
        if (!setUp.isEmpty())
            db->execute(setUp + " where BillCode = 'TY1'");
        const QStringList before = books();
        TFmKhwtjkjs *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->consignors()->locate("CustomerNo", QStringLiteral("C1")));
        // The dialog shows exactly when the row expects an owner to be chosen.
        QCOMPARE(doubleClickWaybill(w, QStringLiteral("TY1"), [&](TFmZfkh *d) { payFrom(d, owner); }), !owner.isEmpty());
        QCOMPARE(m_prompts->lastText(), message);
        // Nothing was booked: every snapshotted row is as it was before the attempt.
        QCOMPARE(books(), before);
        QCOMPARE(listed(w->waybills(), "BillCode"), (QStringList{"TY1", "TY2"}));
    }

    // Another workstation pays the waybill out while the dialog is open: the clerk is told,
    // and it is booked once.
    void paidMeanwhileByAnotherWorkstation()
    {
        TFmKhwtjkjs *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->consignors()->locate("CustomerNo", QStringLiteral("C1")));
        QVERIFY(doubleClickWaybill(w, QStringLiteral("TY1"), [this](TFmZfkh *d) {
            // A second connection with the same settings pays TY1 through payGoodsPayment while
            // the dialog is still open, before the clerk confirms.
            Database other;
            other.open(m_test.settings());
            const int id = other.scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'TY1'").toInt();
            QVERIFY(payGoodsPayment(other, {id, QStringLiteral("总公司"), QDate(2026, 3, 1), QStringLiteral("会计乙")}));
            payFrom(d, QStringLiteral("总公司"));
        }));
        // The clerk's confirmation is refused with the already-paid prompt, TY1 has a single
        // ledger row from the other payment, and the list drops TY1 anyway.
        QCOMPARE(m_prompts->lastText(), QStringLiteral("托运单TY1的代结货款已由其他用户支付。"));
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where SubmitBillCode = 'TY1'").toInt(), 1);
        QCOMPARE(listed(w->waybills(), "BillCode"), QStringList{"TY2"});
    }

    // Each write of the payment fails in turn: the books stay as they were, the failure is
    // told, and the window pays once the write goes through.
    void failingWriteLeavesBooksUnchanged()
    {
        TFmKhwtjkjs *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->consignors()->locate("CustomerNo", QStringLiteral("C1")));
        const QStringList before = books();
        // failing is the write made to fail, counted from 1; the loop ends at the first run that
        // raises no prompt, which is the first value past the payment's last write.
        int failing = 1;
        for (;; ++failing) {
            // Bounds the loop in case the payment never succeeds.
            QVERIFY2(failing < 20, "the payment never went through");
            m_prompts->clear();
            db->failAtWrite(failing);
            QVERIFY(doubleClickWaybill(w, QStringLiteral("TY1"), [](TFmZfkh *d) { payFrom(d, QStringLiteral("总公司")); }));
            // Reset before reading books() so the snapshot's reads are not failed.
            db->failAtWrite(0);
            if (m_prompts->shown.isEmpty())
                break;
            QCOMPARE(m_prompts->lastText(), QStringLiteral("支付失败！"));
            QCOMPARE(books(), before);
            // Each failed attempt must roll back fully: the books are unchanged and no transaction
            // is left open.
            QVERIFY(!db->inTransaction());
        }
        // If the first run already succeeded, failAtWrite made no write fail and the loop proved
        // nothing.
        QVERIFY2(failing > 1, "no write was made to fail");
        // The failed attempts left nothing, so exactly one 500 ledger row exists for TY1.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where SubmitBillCode = 'TY1' and FinanceOut = 500")
                     .toInt(),
                 1);
        QVERIFY(checkBooks(*db).isEmpty());
    }
};

FREIGHT_TEST_MAIN(GoodsPayoutWindowTest)
#include "test_goods_payout_window.moc"
