/*
 * Qt Test cases that drive the settlement windows the way a clerk would and then check the prompts
 * shown, the rows stored and the totals displayed. initTestCase opens the program database once
 * and sets the session's operator name. Before every test function, init installs ScriptedPrompts,
 * empties the charge and party tables, and inserts one consignor and one driver. Every question a
 * window will ask must have its answer appended to m_prompts->answers before the command is
 * triggered; lastText() and texts() then show which messages appeared. Each test checks stored
 * results with scalar queries on db, and checkBooks must come back empty after anything is booked.
 */
#include "books_check.h"
#include "data_grid.h"
#include "finance_data_module.h"
#include "categories_window.h"
#include "entry_form.h"
#include "ledger_entry_windows.h"
#include "ledger_query_window.h"
#include "scripted_prompts.h"
#include "session.h"
#include "settlement_windows.h"
#include "test_database.h"

#include "test_main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QToolBar>
#include <QtTest>

// The account windows and the ledger query as a clerk drives them: the questions asked,
// what "确认" and "调整" store, and the query's totals.
class SettlementWindowsTest : public QObject
{
    Q_OBJECT
private:
    // Owns the opened program database; db points into it and is only valid after initTestCase.
    TestDatabase m_test;
    Database *db = nullptr;
    // Set again by init before each test function, so tests always queue answers on the current
    // instance.
    ScriptedPrompts *m_prompts = nullptr;
    // Ids of the customer and driver rows that init inserts fresh for every test.
    qint64 m_customer = 0;
    qint64 m_driver = 0;

    // Returns the first value of the query as text, so numeric results are compared as strings
    // such as "700" or "-50".
    QString scalarText(const QString &sql) { return db->scalar(sql).toString(); }

    // Collects the combo's texts in list order, so the QStringList comparisons also check their
    // order.
    QStringList items(const QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Opens a new entry with "增加" before typing the amount, because the amount box belongs to that
    // open entry. The caller must queue answers first, since "确认" asks before it stores anything.
    void pay(TAccountPaymentsWindow &window, const QString &amount)
    {
        window.command(QStringLiteral("增加"))->trigger();
        window.amountBox()->setText(amount);
        window.command(QStringLiteral("确认"))->trigger();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // QVERIFY2 ends the whole test case with the returned error text if the database cannot be
        // opened.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        // Set before any window is built, so entries made by the tests carry this operator.
        session().CurrentOperatorName = QStringLiteral("会计甲");
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Tables these tests write to are cleared here, while tables used by only one test are
        // cleared inside that test. The names come from this fixed list, so formatting them into
        // the SQL is the only way they enter the statement.
        for (const char *table : {"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_ChargeOwnItems", "Info_Customer",
                                  "Info_Driver"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Starts with balance 0, so the balances checked later come only from what the test itself
        // does. The third argument names the id column that is returned.
        m_customer = db->insertReturningId("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, NowBalance) "
                                           "values ('C001', '宏远贸易', '宏远', 0, 0)", {}, "CustomerID");
        m_driver = db->insertReturningId("insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) "
                                         "values ('D001', '王师傅', 0, 0)", {}, "DriverID");
    }

    // Adjusted to 1000, paid 300 after "是否确认要交款？"; an overpayment asks first and
    // "No" keeps the entry open; a text that is not an amount is refused with its reason.
    void consignorPaymentsWindow()
    {
        TAccountPaymentsWindow window(Settlement::Party::Consignor, m_customer, "C001", "宏远贸易");
        window.adjustmentCheck()->setChecked(true);
        window.adjustmentBox()->setText("1000");
        m_prompts->answers << PromptService::Answer::Yes;
        // The adjustment asks a question before changing anything, and the queued Yes lets it go
        // ahead; the prompt's exact wording is checked afterwards.
        window.adjust();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("调整将改变当前托运人财务信息，确认执行此操作吗？"));

        m_prompts->answers << PromptService::Answer::Yes;
        // The balance goes from the adjusted 1000 to 1000 - 300 = 700, and the window's list now
        // holds two records, the adjustment and the payment.
        pay(window, "300");
        QVERIFY(!window.isAdding());
        QCOMPARE(scalarText("select NowBalance from Info_Customer"), QStringLiteral("700"));
        QCOMPARE(window.entries()->recordCount(), 2);

        // The first answer goes to the payment question and the second to the question raised
        // because 800 exceeds the balance of 700. Answering No there leaves the entry open and the
        // balance untouched.
        m_prompts->answers << PromptService::Answer::Yes << PromptService::Answer::No;
        pay(window, "800");
        QVERIFY(m_prompts->lastText().contains(QStringLiteral("超过")));
        QVERIFY(window.isAdding());
        QCOMPARE(scalarText("select NowBalance from Info_Customer"), QStringLiteral("700"));

        m_prompts->answers << PromptService::Answer::Yes;
        // The box is given "1e3", which is scientific notation for 1000, and the window refuses
        // it, so the entry stays open.
        window.amountBox()->setText("1e3");
        window.command(QStringLiteral("确认"))->trigger();
        QVERIFY(window.isAdding());
        // With only No queued, the next "确认" gets No as its first answer, and the entry is closed
        // without storing anything.
        m_prompts->answers << PromptService::Answer::No;
        window.command(QStringLiteral("确认"))->trigger();
        QVERIFY(!window.isAdding());
        // The declined and refused attempts add no ledger rows, so only one row from the steps
        // above is in Finace_ChargeOwnItems.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 1);
        QVERIFY(checkBooks(*db).isEmpty());
    }

    // The driver's payment needs its source; the close query keeps an open entry.
    void driverPaymentsWindow()
    {
        TAccountPaymentsWindow window(Settlement::Party::Driver, m_driver, "D001", "王师傅");
        // Shown so that close() below goes through the window's real close handling and returns
        // whether the window closed.
        window.show();
        m_prompts->answers << PromptService::Answer::Yes;
        // An empty amount is refused before the fund source is looked at.
        pay(window, "");
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请输入支付运费金额！"));
        m_prompts->answers << PromptService::Answer::Yes;
        window.amountBox()->setText("50");
        window.command(QStringLiteral("确认"))->trigger();
        // The amount passes, but a driver payment also needs a source, so the entry stays open.
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请输入资金来源！"));
        m_prompts->answers << PromptService::Answer::Yes;
        // With an entry still open, closing asks a question; answering Yes keeps the window open
        // and the entry still being added.
        QVERIFY(!window.close());
        QVERIFY(window.isAdding());
        window.sourceBox()->setCurrentIndex(window.sourceBox()->findText(QStringLiteral("总公司")));
        // Two Yes answers are queued because confirming this entry asks two questions.
        m_prompts->answers << PromptService::Answer::Yes << PromptService::Answer::Yes;
        window.command(QStringLiteral("确认"))->trigger();
        QCOMPARE(scalarText("select OwnName || '|' || IOType from Finace_ChargeOwnItems"), QStringLiteral("总公司|司机运费"));
        // The driver's total goes from 0 to 0 - 50 = -50.
        QCOMPARE(scalarText("select TotalChargeDriver from Info_Driver"), QStringLiteral("-50"));
        QCOMPARE(window.entries()->recordCount(), 1);
        // The grid shows the source's name, not its id, in the FromChargeOwnID column.
        QCOMPARE(window.grid()->cellText(0, window.grid()->columnIndex("FromChargeOwnID")), QStringLiteral("总公司"));
        // Closing now succeeds because no entry is open.
        QVERIFY(window.close());
    }

    // A waybill of the driver's shipment is listed beside the driver, and the driver is light
    // blue, while the driver collects its freight or goods payment and that is unconfirmed.
    void driverUnconfirmedBills_data()
    {
        QTest::addColumn<QString>("freightOwner");
        QTest::addColumn<int>("freightConfirmed");
        QTest::addColumn<QString>("goodsOwner");
        QTest::addColumn<int>("goodsConfirmed");
        QTest::addColumn<bool>("listed");
        // A bill is listed only when the driver holds a part of it that is unconfirmed (0). In
        // each row the other part's flag is set the opposite way, which shows that flag does not
        // matter.
        QTest::newRow("freight collected, unconfirmed") << "司机" << 0 << "总公司" << 1 << true;
        QTest::newRow("freight collected, confirmed") << "司机" << 1 << "总公司" << 0 << false;
        QTest::newRow("goods payment collected, unconfirmed") << "总公司" << 1 << "司机" << 0 << true;
        QTest::newRow("goods payment collected, confirmed") << "总公司" << 0 << "司机" << 1 << false;
        QTest::newRow("head office collects both") << "总公司" << 0 << "总公司" << 0 << false;
    }

    void driverUnconfirmedBills()
    {
        QFETCH(QString, freightOwner);
        QFETCH(int, freightConfirmed);
        QFETCH(QString, goodsOwner);
        QFETCH(int, goodsConfirmed);
        QFETCH(bool, listed);
        // Waybills are not cleared by init, so they are cleared here and again at the end, leaving
        // exactly one waybill for each data row.
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Work_ConsignBill");
        // A second driver with a balance of 500 and no shipment serves as a control that must
        // never turn blue.
        const qint64 other = db->insertReturningId("insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) "
                                                   "values ('D002', '李师傅', 0, 500)", {}, "DriverID");
        const qint64 shipment = db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID) values ('FH001', '2026-01-06', :driver)",
            {{"driver", m_driver}}, "ConsignBillID");
        // Owners are given by name in the data rows and turned into OwnID values from
        // Work_ChargeOwn here.
        const auto ownerId = [&](const QString &name) {
            return db->scalar("select OwnID from Work_ChargeOwn where OwnName = :name", {{"name", name}});
        };
        db->execute("insert into Work_SubmitBill (BillCode, ConsignBillID, TotalCharge, GoodsValue, OwnID, AffirmOK, "
                    "GoodsValueOwnID, GoodsValueAffirmOK) values ('TY001', :shipment, 120, 800, :freightOwner, "
                    ":freightConfirmed, :goodsOwner, :goodsConfirmed)",
                    {{"shipment", shipment},
                     {"freightOwner", ownerId(freightOwner)},
                     {"freightConfirmed", freightConfirmed},
                     {"goodsOwner", ownerId(goodsOwner)},
                     {"goodsConfirmed", goodsConfirmed}});

        TFmYfsjzeqk window;
        window.show();
        DataSet *drivers = window.mainDataSet();
        // Making this driver the current row is what fills the unconfirmed-bills grid with its
        // bills.
        QVERIFY(drivers->locate("DriverID", m_driver));
        DataGrid *bills = window.unconfirmedBillsGrid();
        QCOMPARE(bills->rowCount(), listed ? 1 : 0);
        if (listed) {
            QCOMPARE(bills->cellText(0, bills->columnIndex("fhd")), QStringLiteral("FH001"));
            QCOMPARE(bills->cellText(0, bills->columnIndex("tyd")), QStringLiteral("TY001"));
            // ON2 holds the freight owner and ON1 the goods owner.
            QCOMPARE(bills->cellText(0, bills->columnIndex("ON2")), freightOwner);
            QCOMPARE(bills->cellText(0, bills->columnIndex("ON1")), goodsOwner);
        }
        const auto background = [&](qint64 driver) {
            // Locating a driver also makes it the current row; if the driver is missing, row -1 is
            // used.
            const qsizetype row = drivers->locate("DriverID", driver) ? drivers->position() : -1;
            return window.grid()->cellColors(int(row), window.grid()->columnIndex("DriverName")).background;
        };
        QCOMPARE(background(m_driver) == QColor(TFmYfsjzeqk::UnconfirmedBlue), listed);
        QVERIFY(background(other) != QColor(TFmYfsjzeqk::UnconfirmedBlue));
        // The grid is empty now because background(other) moved the current row to the control
        // driver, who has no shipment.
        QCOMPARE(bills->rowCount(), 0);
        window.close();
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Work_ConsignBill");
    }

    // The payments window's tool bar: the commands in their groups, each with an icon, the
    // moves locked while an entry is open; printing has the window's caption as its header.
    void paymentsWindowToolBar()
    {
        // Two confirmed charges on consecutive days give the move commands two records to step
        // between.
        for (const char *day : {"2026-01-02", "2026-01-03"})
            db->execute("insert into Finace_ChargeCustomer (CustomerID, ChargeDate, ChargeDue, AffirmOK) "
                        "values (:id, :day, 10, 1)",
                        {{"id", m_customer}, {"day", QString::fromLatin1(day)}});
        TAccountPaymentsWindow window(Settlement::Party::Consignor, m_customer, "C001", "宏远贸易");
        window.show();
        QStringList captions;
        // Separators are written as "|", so the joined string also checks how the commands are
        // grouped. Any command without an icon fails with its caption as the message.
        for (QAction *a : window.findChild<QToolBar *>()->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("|") : a->text());
            QVERIFY2(a->isSeparator() || !a->icon().isNull(), qPrintable(a->text()));
        }
        QCOMPARE(captions.join(u' '), QStringLiteral("增加 | 确认 取消 | 最前 上条 下条 最后 | 查找 | 打印 预览 | 关闭"));
        DataSet *entries = window.entries();
        // "最前" lands on 2 January and "下条" on 3 January, so the entries are listed in date order.
        window.command(QStringLiteral("最前"))->trigger();
        QCOMPARE(entries->value("ChargeDate").toDate(), QDate(2026, 1, 2));
        window.command(QStringLiteral("下条"))->trigger();
        QCOMPARE(entries->value("ChargeDate").toDate(), QDate(2026, 1, 3));
        window.command(QStringLiteral("增加"))->trigger();
        // While an entry is open, all four move commands are disabled; "取消" enables them again.
        for (const char *move : {"最前", "上条", "下条", "最后"})
            QVERIFY(!window.command(QString::fromUtf8(move))->isEnabled());
        window.command(QStringLiteral("取消"))->trigger();
        QVERIFY(window.command(QStringLiteral("最前"))->isEnabled());
        window.close();
    }

    // "收" or "支" from its list; the categories follow the side and a new side empties the
    // category; drivers are no owner to choose; a confirmed income is booked as such.
    void dailyEntriesWindow()
    {
        // finace_dayIO is not cleared by init, so this test clears it before and after.
        db->execute("delete from finace_dayIO");
        TFmDayIO window;
        window.show();
        DataSet *entries = window.mainDataSet();
        window.toolButton(TFormMaintenance::Command::Add)->click();
        QVERIFY(entries->isEditing());
        auto *side = qobject_cast<QComboBox *>(window.entryForm()->editor("IO"));
        auto *category = qobject_cast<QComboBox *>(window.entryForm()->editor("IOType"));
        auto *owner = qobject_cast<QComboBox *>(window.entryForm()->editor("OwnID"));
        // These checks make sure each editor is a combo box before its items are read.
        QVERIFY(side && category && owner);
        QCOMPARE(items(side), QStringList({QStringLiteral("收"), QStringLiteral("支")}));
        QVERIFY(items(owner).contains(QStringLiteral("总公司")));
        QVERIFY(!items(owner).contains(QStringLiteral("司机")));
        // A new entry starts on the "支" side, whose category list holds "油费" but not the income
        // category "运费".
        QCOMPARE(side->currentText(), QStringLiteral("支"));
        QVERIFY(items(category).contains(QStringLiteral("油费")));
        QVERIFY(!items(category).contains(QStringLiteral("运费")));

        category->setCurrentIndex(category->findText(QStringLiteral("油费")));
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's pick would; the window reacts to activated.
        emit category->activated(category->currentIndex());
        QCOMPARE(entries->value("IOType").toString(), QStringLiteral("油费"));
        side->setCurrentIndex(side->findText(QStringLiteral("收")));
        emit side->activated(side->currentIndex());
        // Switching the side empties both the stored category and the combo's selection, and the
        // list is replaced by the five income categories in this order.
        QVERIFY(entries->value("IOType").isNull());
        QCOMPARE(category->currentIndex(), -1);
        QCOMPARE(items(category), QStringList({QStringLiteral("运费"), QStringLiteral("代收货款"), QStringLiteral("内部转帐"),
                                               QStringLiteral("保险赔偿费"), QStringLiteral("其他收入")}));

        owner->setCurrentIndex(owner->findText(QStringLiteral("总公司")));
        emit owner->activated(owner->currentIndex());
        entries->setValue("Finance", 88.5);
        // Saving without a category shows a refusal and keeps the record in edit mode.
        window.toolButton(TFormMaintenance::Command::Save)->click();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请选择收支分类！"));
        QVERIFY(entries->isEditing());
        category->setCurrentIndex(category->findText(QStringLiteral("其他收入")));
        emit category->activated(category->currentIndex());
        m_prompts->answers << PromptService::Answer::Yes;
        // Confirming asks one question; after Yes the entry is booked into Finace_ChargeOwnItems
        // with its owner, side, category and amount 88.5.
        window.confirmRecord();
        QCOMPARE(scalarText("select OwnName || '|' || IO || '|' || IOType from Finace_ChargeOwnItems"),
                 QStringLiteral("总公司|收|其他收入"));
        QCOMPARE(db->scalar("select FinanceIn from Finace_ChargeOwnItems").toDouble(), 88.5);
        QVERIFY(checkBooks(*db).isEmpty());
        window.close();
        db->execute("delete from finace_dayIO");
    }

    // Typed, saved, then confirmed with its two ledger rows; a second entry waits for the
    // first to be confirmed, and a confirmed one cannot be changed.
    void transfersWindow()
    {
        db->execute("delete from Finace_ChargeOwnFlow");
        const qint64 office = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城西办事处')", {}, "OwnID");
        TFmZjlz window;
        window.show();
        DataSet *flows = window.mainDataSet();
        window.toolButton(TFormMaintenance::Command::Add)->click();
        QVERIFY(flows->isEditing());
        // Owner 1 is used as both source and target, which confirmRecord refuses with the message
        // checked below.
        flows->setValue("FromOwnID", 1);
        flows->setValue("ToOwnID", 1);
        flows->setValue("ChargeFlow", 2000);
        m_prompts->answers << PromptService::Answer::Yes;
        window.confirmRecord();
        QVERIFY2(m_prompts->lastText().contains(QStringLiteral("资金流出的机构与流入的机构不能相同！")),
                 qPrintable(m_prompts->lastText()));
        // The refused record is still unconfirmed, and a new entry is only allowed once the
        // previous record is confirmed.
        window.toolButton(TFormMaintenance::Command::Add)->click();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请先确认上一条记录！"));

        // Editing the same record to point at the new office lets the confirmation pass.
        window.toolButton(TFormMaintenance::Command::Edit)->click();
        flows->setValue("ToOwnID", office);
        m_prompts->answers << PromptService::Answer::Yes;
        window.confirmRecord();
        QCOMPARE(db->scalar("select AffirmOK from Finace_ChargeOwnFlow").toInt(), 1);
        // One confirmed transfer books two ledger rows of type "内部转帐".
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where IOType = '内部转帐'").toInt(), 2);
        // Once a record is confirmed, Edit and Delete are disabled for it.
        QVERIFY(!window.action(TFormMaintenance::Command::Edit)->isEnabled());
        QVERIFY(!window.action(TFormMaintenance::Command::Delete)->isEnabled());
        window.close();
        db->execute("delete from Finace_ChargeOwnItems");
        db->execute("delete from Finace_ChargeOwnFlow");
        db->execute("delete from Work_ChargeOwn where OwnID = :id", {{"id", office}});
    }

    // An entry whose date the Delete key emptied, or a daily entry without its operator, is
    // refused with the reason, by the window and by the data set itself; nothing is stored
    // or booked, so no ledger row can fall out of a range of dates.
    void entriesNeedTheirDate_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("transfer, date") << true << "FinanceDate" << "请输入资金发生日期！";
        QTest::newRow("daily entry, date") << false << "FinanceDate" << "请输入发生日期！";
        QTest::newRow("daily entry, operator") << false << "Operator" << "请输入经办人！";
    }
    void entriesNeedTheirDate()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, column);
        QFETCH(QString, message);
        db->execute("delete from finace_dayIO");
        db->execute("delete from Finace_ChargeOwnFlow");
        const qint64 office = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城西办事处')", {}, "OwnID");
        // The guard removes the office even when a QVERIFY or QCOMPARE returns early from this
        // test.
        const auto dropOffice = qScopeGuard([&] { db->execute("delete from Work_ChargeOwn where OwnID = :id", {{"id", office}}); });
        // Both windows are held through their shared base class, so the same steps run on either
        // one.
        std::unique_ptr<TConfirmedEntriesWindow> window;
        if (transfer)
            window = std::make_unique<TFmZjlz>();
        else
            window = std::make_unique<TFmDayIO>();
        window->show();
        DataSet *entries = window->mainDataSet();
        window->toolButton(TFormMaintenance::Command::Add)->click();
        // Every other required field is filled, so the emptied column is the only reason left for
        // a refusal.
        const QVariantMap values = transfer ? QVariantMap{{"FromOwnID", 1}, {"ToOwnID", office}, {"ChargeFlow", 100}}
                                            : QVariantMap{{"OwnID", 1}, {"IOType", QStringLiteral("油费")}, {"Finance", 10}};
        for (auto it = values.begin(); it != values.end(); ++it)
            entries->setValue(it.key(), it.value());
        QWidget *editor = window->entryForm()->editor(column);
        editor->setFocus();
        // A line editor is cleared by selecting its text and pressing Backspace; any other editor
        // gets the Delete key.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            QTest::keyClick(editor, Qt::Key_Delete);
        }
        // The cleared editor must write an empty value back to the data set before confirming.
        QVERIFY(entries->value(column).toString().isEmpty());

        window->confirmRecord();
        // Exactly one message appears, the one for the emptied column, and the record stays in
        // edit mode.
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QVERIFY(entries->isEditing());
        m_prompts->clear();
        // post() on the data set refuses with the same message, so the check is made by the data
        // set itself and not only by the window.
        QVERIFY(!entries->post());
        QCOMPARE(m_prompts->texts(), QStringList{message});
        entries->cancel();
        // After cancel, neither the entry table nor the ledger has any row.
        QCOMPARE(db->scalar(transfer ? "select count(*) from Finace_ChargeOwnFlow" : "select count(*) from finace_dayIO").toInt(), 0);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 0);
        window->close();
    }

    // Added under a side, refused twice on that side, then deleted; the initial ones stay.
    void categoriesWindow()
    {
        TFmFIOsort window;
        QTreeWidget *tree = window.tree();
        // The two top-level nodes hold 15 initial categories together; the count after the final
        // deletion must be 15 again.
        QCOMPARE(tree->topLevelItem(0)->childCount() + tree->topLevelItem(1)->childCount(), 15);
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        window.addCategory();
        // The current item is a category under a side node, and adding under it is refused.
        // Deleting it is refused too because it is an initial category.
        QCOMPARE(m_prompts->lastText(), QStringLiteral("不能在当前节点下添加！"));
        window.deleteCategory();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("不能删除初始节点！"));
        // The same name is added under the second side node twice; the second save is refused as a
        // duplicate, and cancelCategory discards that second entry.
        for (int attempt = 0; attempt < 2; ++attempt) {
            tree->setCurrentItem(tree->topLevelItem(1));
            window.addCategory();
            window.nameBox()->setText(QStringLiteral("办公费"));
            window.saveCategory();
        }
        QCOMPARE(m_prompts->lastText(), QStringLiteral("您已输入此分类！"));
        window.cancelCategory();
        // Only one row was stored, under side '支', and it appears as the last child of the node.
        QCOMPARE(db->scalar("select count(*) from Finace_IOType where IOType = '办公费' and IO = '支'").toInt(), 1);
        QTreeWidgetItem *added = tree->topLevelItem(1)->child(tree->topLevelItem(1)->childCount() - 1);
        QCOMPARE(added->text(0), QStringLiteral("办公费"));
        tree->setCurrentItem(added);
        m_prompts->answers << PromptService::Answer::Yes;
        window.deleteCategory();
        QCOMPARE(db->scalar("select count(*) from Finace_IOType").toInt(), 15);
    }

    // A range of days that starts and ends on entries' days, then every day.
    void ledgerQueryWindow()
    {
        // Times at 00:00:00 and 23:59:59 test both edges of the day range: the row on the 3rd at
        // 23:59:59 must fall inside it, and the row on the 4th at midnight must fall outside it.
        for (const auto &[date, in] : {std::pair{"2026-01-02 00:00:00", 100.0}, {"2026-01-03 23:59:59", 50.0},
                                       {"2026-01-04 00:00:00", 7.0}})
            db->execute("insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, AffirmOK) "
                        "values (1, '总公司', :date, :in, 1)",
                        {{"date", QDateTime::fromString(QString::fromLatin1(date), "yyyy-MM-dd HH:mm:ss")}, {"in", in}});
        TFmCwsz window;
        window.show();
        window.runQuery();
        // A query without an owner is refused with this message.
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请选择机构名称！"));
        // Only "总" is typed, and the query still finds the rows of "总公司".
        window.ownerBox()->setEditText(QStringLiteral("总"));
        window.fromBox()->setDate(QDate(2026, 1, 2));
        window.toBox()->setDate(QDate(2026, 1, 3));
        window.runQuery();
        QCOMPARE(window.mainDataSet()->recordCount(), 2);
        // 2 and 3 January give 100 + 50 = 150, shown with two decimals; expense is 0, so the
        // balance is 150.00 as well.
        QCOMPARE(window.incomeBox()->text(), QStringLiteral("150.00"));
        QCOMPARE(window.expenseBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(window.balanceBox()->text(), QStringLiteral("150.00"));
        // Ticking "all dates" disables both date boxes, and the query then counts all three rows:
        // 150 + 7 = 157.00.
        window.allDatesCheck()->setChecked(true);
        QVERIFY(!window.fromBox()->isEnabled() && !window.toBox()->isEnabled());
        window.runQuery();
        QCOMPARE(window.mainDataSet()->recordCount(), 3);
        QCOMPARE(window.incomeBox()->text(), QStringLiteral("157.00"));
        window.close();
    }
};

FREIGHT_TEST_MAIN(SettlementWindowsTest)
#include "test_settlement_windows.moc"
