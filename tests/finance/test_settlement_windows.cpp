#include "books_check.h"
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
#include <QtTest>

// The account windows and the ledger query as a clerk drives them: the questions asked,
// what "确认" and "调整" store, and the query's totals.
class SettlementWindowsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;
    qint64 m_customer = 0;
    qint64 m_driver = 0;

    QString scalarText(const QString &sql) { return db->scalar(sql).toString(); }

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
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        session().CurrentOperatorName = QStringLiteral("会计甲");
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        for (const char *table : {"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_ChargeOwnItems", "Info_Customer",
                                  "Info_Driver"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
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
        window.adjust();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("调整将改变当前托运人财务信息，确认执行此操作吗？"));

        m_prompts->answers << PromptService::Answer::Yes;
        pay(window, "300");
        QVERIFY(!window.isAdding());
        QCOMPARE(scalarText("select NowBalance from Info_Customer"), QStringLiteral("700"));
        QCOMPARE(window.entries()->recordCount(), 2);

        m_prompts->answers << PromptService::Answer::Yes << PromptService::Answer::No;
        pay(window, "800");
        QVERIFY(m_prompts->lastText().contains(QStringLiteral("超过")));
        QVERIFY(window.isAdding());
        QCOMPARE(scalarText("select NowBalance from Info_Customer"), QStringLiteral("700"));

        m_prompts->answers << PromptService::Answer::Yes;
        window.amountBox()->setText("1e3");
        window.command(QStringLiteral("确认"))->trigger();
        QVERIFY(window.isAdding());
        m_prompts->answers << PromptService::Answer::No;
        window.command(QStringLiteral("确认"))->trigger();
        QVERIFY(!window.isAdding());
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 1);
        QVERIFY(checkBooks(*db).isEmpty());
    }

    // The driver's payment needs its source; the close query keeps an open entry.
    void driverPaymentsWindow()
    {
        TAccountPaymentsWindow window(Settlement::Party::Driver, m_driver, "D001", "王师傅");
        window.show();
        m_prompts->answers << PromptService::Answer::Yes;
        pay(window, "");
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请输入支付运费金额！"));
        m_prompts->answers << PromptService::Answer::Yes;
        window.amountBox()->setText("50");
        window.command(QStringLiteral("确认"))->trigger();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请输入资金来源！"));
        m_prompts->answers << PromptService::Answer::Yes;
        QVERIFY(!window.close());
        QVERIFY(window.isAdding());
        window.sourceBox()->setCurrentIndex(window.sourceBox()->findText(QStringLiteral("总公司")));
        m_prompts->answers << PromptService::Answer::Yes << PromptService::Answer::Yes;
        window.command(QStringLiteral("确认"))->trigger();
        QCOMPARE(scalarText("select OwnName || '|' || IOType from Finace_ChargeOwnItems"), QStringLiteral("总公司|司机运费"));
        QCOMPARE(scalarText("select TotalChargeDriver from Info_Driver"), QStringLiteral("-50"));
        QVERIFY(window.close());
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
        flows->setValue("FromOwnID", 1);
        flows->setValue("ToOwnID", 1);
        flows->setValue("ChargeFlow", 2000);
        m_prompts->answers << PromptService::Answer::Yes;
        window.confirmRecord();
        QVERIFY2(m_prompts->lastText().contains(QStringLiteral("资金流出的机构与流入的机构不能相同！")),
                 qPrintable(m_prompts->lastText()));
        window.toolButton(TFormMaintenance::Command::Add)->click();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请先确认上一条记录！"));

        window.toolButton(TFormMaintenance::Command::Edit)->click();
        flows->setValue("ToOwnID", office);
        m_prompts->answers << PromptService::Answer::Yes;
        window.confirmRecord();
        QCOMPARE(db->scalar("select AffirmOK from Finace_ChargeOwnFlow").toInt(), 1);
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where IOType = '内部转帐'").toInt(), 2);
        QVERIFY(!window.action(TFormMaintenance::Command::Edit)->isEnabled());
        QVERIFY(!window.action(TFormMaintenance::Command::Delete)->isEnabled());
        window.close();
        db->execute("delete from Finace_ChargeOwnItems");
        db->execute("delete from Finace_ChargeOwnFlow");
        db->execute("delete from Work_ChargeOwn where OwnID = :id", {{"id", office}});
    }

    // Added under a side, refused twice on that side, then deleted; the initial ones stay.
    void categoriesWindow()
    {
        TFmFIOsort window;
        QTreeWidget *tree = window.tree();
        QCOMPARE(tree->topLevelItem(0)->childCount() + tree->topLevelItem(1)->childCount(), 15);
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        window.addCategory();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("不能在当前节点下添加！"));
        window.deleteCategory();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("不能删除初始节点！"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            tree->setCurrentItem(tree->topLevelItem(1));
            window.addCategory();
            window.nameBox()->setText(QStringLiteral("办公费"));
            window.saveCategory();
        }
        QCOMPARE(m_prompts->lastText(), QStringLiteral("您已输入此分类！"));
        window.cancelCategory();
        QCOMPARE(db->scalar("select count(*) from Finace_IOType where IOType = '办公费' and IO = '支'").toInt(), 1);
        QTreeWidgetItem *added = tree->topLevelItem(1)->child(tree->topLevelItem(1)->childCount() - 1);
        QCOMPARE(added->text(0), QStringLiteral("办公费"));
        tree->setCurrentItem(added);
        m_prompts->answers << PromptService::Answer::Yes;
        window.deleteCategory();
        QCOMPARE(db->scalar("select count(*) from Finace_IOType").toInt(), 15);
    }

    void ledgerQueryWindow()
    {
        for (const auto &[date, in] : {std::pair{"2026-01-02 00:00:00", 100.0}, {"2026-01-03 23:59:59", 50.0},
                                       {"2026-01-04 00:00:00", 7.0}})
            db->execute("insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, AffirmOK) "
                        "values (1, '总公司', :date, :in, 1)",
                        {{"date", QDateTime::fromString(QString::fromLatin1(date), "yyyy-MM-dd HH:mm:ss")}, {"in", in}});
        TFmCwsz window;
        window.show();
        window.runQuery();
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请选择机构名称！"));
        window.ownerBox()->setEditText(QStringLiteral("总"));
        window.fromBox()->setDate(QDate(2026, 1, 2));
        window.toBox()->setDate(QDate(2026, 1, 3));
        window.runQuery();
        QCOMPARE(window.mainDataSet()->recordCount(), 2);
        QCOMPARE(window.incomeBox()->text(), QStringLiteral("150.00"));
        QCOMPARE(window.expenseBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(window.balanceBox()->text(), QStringLiteral("150.00"));
        window.close();
    }
};

FREIGHT_TEST_MAIN(SettlementWindowsTest)
#include "test_settlement_windows.moc"
