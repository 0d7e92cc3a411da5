/*
 * Drives the vehicle management child window through its toolbar captions and tabs against a test
 * database, with prompt answers scripted in advance, and checks what ends up in the vehicle record
 * tables and in the ledger table Finace_ChargeOwnItems. Each test starts with empty record and
 * ledger tables. Each test ends by cancelling any pending edit, closing every sub-window and
 * requiring that every queued answer was used. Helpers find buttons by caption, insert open
 * repairs and render the ledger as pipe-joined strings, so expected bookings compare as plain
 * lists. Workstations running at the same time are simulated by a second Database opened from the
 * same settings, or by race worker processes.
 */
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "print_service.h"
#include "race_workers.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "vehicle_costs.h"
#include "vehicle_data_module.h"
#include "vehicle_management_window.h"
#include "window_catalogue.h"
#include "window_table.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "test_main.h"

#include <QtTest>

// The vehicle management window: a vehicle's records per tab, confirmation into the company
// ledger (once, whichever workstation is first), and the guards against leaving an edit.
namespace {
using Tab = TFmclgl::Tab;
using Command = TFormMaintenance::Command;
using Answer = PromptService::Answer;

// The plate and driver are what openWindow selects and what new records and ledger remarks must
// carry.
const QString Plate = QStringLiteral("浙A80001");
const QString Driver = QStringLiteral("周师傅");
// Expected in the Operator column of ledger rows and of new records, because initTestCase sets it
// as the session's operator.
const QString Clerk = QStringLiteral("张三");
// An expense type that initTestCase makes sure exists, so the daily cost row can book under it.
const QString Category = QStringLiteral("路桥费");

// The five record tables, one per tab, emptied before each test.
const char *const RecordTables[] = {"Veh_InsureRecord", "Veh_AuditRecord", "Veh_AccidentRecord", "Veh_MainTainRecord",
                                    "Veh_DayOut"};
} // namespace

class VehicleManagementTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    // Replaced in init before each test; cleanup requires its answers queue to be empty, so a test
    // enqueues exactly the answers its prompts will consume.
    ScriptedPrompts *m_prompts = nullptr;

    // Returns nullptr when the window could not be opened; the plate and driver are chosen before
    // the tab is switched, so the tab shows that vehicle's records.
    TFmclgl *openWindow(Tab tab)
    {
        auto *w = OpenChildWindow<TFmclgl>();
        if (!w)
            return nullptr;
        w->chooseVehicle(Plate, Driver);
        w->tabs()->setCurrentIndex(int(tab));
        return w;
    }

    // Linear search over the toolbar's actions for the first whose text equals caption; yields
    // nullptr if none matches or its widget is not a QToolButton.
    static QToolButton *button(TFmclgl *w, const QString &caption)
    {
        for (QAction *a : w->toolBar()->actions())
            if (a->text() == caption)
                return qobject_cast<QToolButton *>(w->toolBar()->widgetForAction(a));
        return nullptr;
    }

    // Fails with the caption as message when the button is missing or disabled, instead of
    // clicking a disabled button without effect.
    static void click(TFmclgl *w, const QString &caption)
    {
        QToolButton *b = button(w, caption);
        QVERIFY2(b && b->isEnabled(), qPrintable(caption));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static bool enabled(TFmclgl *w, const QString &caption) { return button(w, caption)->isEnabled(); }

    // Inserts an open repair (AffirmOK 0) for the shared plate and returns its MaintainID;
    // aRecordIsBookedOnce relies on the next insert getting id + 1.
    qint64 addRepair(double cost)
    {
        return db->insertReturningId("insert into Veh_MainTainRecord (VehicleCode, MaintainCharge, AffirmOK) "
                                     "values (:p, :c, 0)",
                                     {{"p", Plate}, {"c", cost}}, "MaintainID");
    }

    // The ledger as "IO|IOType|Remark|in|out", in the order written.
    QStringList ledger()
    {
        QStringList rows;
        // A null amount becomes an empty field, so an expense of 1200.5 renders as "...||1200.50"
        // and a compensation of 300 as "...|300.00|".
        const auto amount = [](const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2); };
        // Ordering by ItemsID keeps the order of writing, so an accident's expense row comes
        // before its compensation row.
        for (const SqlRecord &r : db->rows("select * from Finace_ChargeOwnItems order by ItemsID"))
            rows << QStringList{r.value("IO").toString(), r.value("IOType").toString(), r.value("Remark").toString(),
                                amount(r.value("FinanceIn")), amount(r.value("FinanceOut"))}
                        .join(u'|');
        return rows;
    }

    // max over the tab's flag column is true when any row of that table is confirmed; the tests
    // using it hold a single record, so it speaks for that record.
    bool confirmedInDatabase(Tab tab)
    {
        const VehicleCosts::Table t = VehicleCosts::tableOf(tab);
        return db->scalar(QStringLiteral("select max(%1) from %2").arg(t.flag, t.name)).toBool();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1000, 760));
        registerWindows();
        // Every ledger row and new record is expected to carry this operator name.
        session().CurrentOperatorName = Clerk;
        // The type is inserted only when missing, so repeated runs against the same database add
        // no duplicates.
        if (db->scalar("select count(*) from Finace_IOType where IO = '支' and IOType = :t", {{"t", Category}}).toInt() == 0)
            db->execute("insert into Finace_IOType (IO, IOType) values ('支', :t)", {{"t", Category}});
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Set again before each test, since init reinstalls the prompts and resets the session
        // state the window checks.
        session().CurrentActionAllowed = true;
        for (const char *table : RecordTables)
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        db->execute("delete from Finace_ChargeOwnItems");
    }

    void cleanup()
    {
        // Pending edits are cancelled first, so closing does not raise the save question, which
        // would consume an answer nobody queued.
        for (QMdiSubWindow *sub : m_host->area()->subWindowList())
            if (auto *w = qobject_cast<TFmclgl *>(sub->widget()); w && w->mainDataSet()->isEditing())
                w->mainDataSet()->cancel();
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        // Clears any injected write failure so it does not carry into the next test.
        db->failAtWrite(0);
        QVERIFY(m_prompts->answers.isEmpty());
    }

    // A record entered in its tab and confirmed: its costs booked as the head office's, each
    // non-zero amount as one row, and the record locked.
    void confirmationBooksTheLedger_data()
    {
        // Each row gives the tab, the field values typed after "增加" and the ledger rows expected.
        // A zero amount books nothing: inspection with AuditCharge 0 expects an empty list. An
        // accident books its cost as 支 in the out column and its compensation as 收 in the in
        // column.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QStringList>("expected");
        const QString p = Plate;
        QTest::newRow("insurance") << int(Tab::Insurance) << QVariantMap{{"InsureName", "交强险"}, {"InsureCharge", 1200.5}}
                                   << QStringList{"支|车辆投保费|" + p + "支付保险费用||1200.50"};
        QTest::newRow("inspection without a fee") << int(Tab::Inspection) << QVariantMap{{"AuditCharge", 0.0}}
                                                  << QStringList{};
        QTest::newRow("inspection") << int(Tab::Inspection) << QVariantMap{{"AuditCharge", 150.0}}
                                    << QStringList{"支|车辆年审费|" + p + "支付年审费用||150.00"};
        QTest::newRow("accident with compensation")
            << int(Tab::Accident) << QVariantMap{{"AccidentCharge", 500.0}, {"InsureCharge", 300.0}}
            << QStringList{"支|车辆事故费|" + p + "车辆事故费||500.00", "收|保险赔偿费|" + p + "保险赔偿费|300.00|"};
        QTest::newRow("accident, compensation only")
            << int(Tab::Accident) << QVariantMap{{"AccidentCharge", 0.0}, {"InsureCharge", 300.0}}
            << QStringList{"收|保险赔偿费|" + p + "保险赔偿费|300.00|"};
        QTest::newRow("accident without costs") << int(Tab::Accident) << QVariantMap{} << QStringList{};
        QTest::newRow("repair without cost") << int(Tab::Repair) << QVariantMap{{"MaintainCharge", 0.0}} << QStringList{};
        QTest::newRow("repair") << int(Tab::Repair) << QVariantMap{{"MaintainCharge", 99.99}}
                                << QStringList{"支|车辆维修费|" + p + "支付维修费用||99.99"};
        QTest::newRow("daily cost") << int(Tab::DailyCost) << QVariantMap{{"Finance", 45.5}, {"IOType", Category}}
                                    << QStringList{"支|" + Category + "|" + p + "日常开支||45.50"};
    }

    void confirmationBooksTheLedger()
    {
        QFETCH(int, tab);
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, expected);
        TFmclgl *w = openWindow(Tab(tab));
        QVERIFY(w);
        DataSet *records = w->dataSetOf(Tab(tab));
        // The chosen tab's dataset must be the main one, since the toolbar acts on the main
        // dataset.
        QCOMPARE(w->mainDataSet(), records);
        click(w, "增加");
        for (auto it = values.begin(); it != values.end(); ++it)
            records->setValue(it.key(), it.value());
        // Confirming saves the record being entered first.
        click(w, "确认");
        // On failure the messages of any prompts shown are joined into the report.
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));

        QCOMPARE(ledger(), expected);
        // Every booked row must be the head office's (OwnID 1), confirmed, by the clerk and dated
        // today; the count equals the expected row count, so zero amounts produce no row.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnItems where OwnID = 1 and OwnName = '总公司' and "
                            "AffirmOK = 1 and Operator = :o and FinanceDate = :d",
                            {{"o", Clerk}, {"d", QDate::currentDate()}})
                     .toInt(),
                 expected.size());
        QVERIFY(confirmedInDatabase(Tab(tab)));
        // The loaded record shows the flag too, not only the table.
        QVERIFY(records->value(VehicleCosts::tableOf(Tab(tab)).flag).toBool());
        // A confirmed record is locked: only "增加" stays enabled.
        for (const char *locked : {"修改", "删除", "保存", "取消", "确认"})
            QVERIFY2(!enabled(w, QString::fromUtf8(locked)), locked);
        QVERIFY(enabled(w, "增加"));
    }

    // "删除" asks about a record of the tab first, a daily cost goes unasked; a No keeps it.
    void deleteAsksFirst_data()
    {
        // An empty question means no prompt is expected and the delete goes ahead, so the daily
        // cost row has yes true.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        const QString policy = QStringLiteral("是否需要删除当前车辆的保险记录？");
        QTest::newRow("insurance, no") << int(Tab::Insurance) << policy << false;
        QTest::newRow("insurance, yes") << int(Tab::Insurance) << policy << true;
        QTest::newRow("inspection, no") << int(Tab::Inspection) << "是否需要删除当前车辆的年审记录？" << false;
        QTest::newRow("accident, no") << int(Tab::Accident) << "是否需要删除当前车辆的事故记录？" << false;
        QTest::newRow("repair, yes") << int(Tab::Repair) << "是否需要删除当前车辆的维修记录？" << true;
        QTest::newRow("daily cost, unasked") << int(Tab::DailyCost) << QString() << true;
    }

    void deleteAsksFirst()
    {
        QFETCH(int, tab);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        const QString table = VehicleCosts::tableOf(Tab(tab)).name;
        // Two records, so a delete leaves one and a No leaves two.
        for (int i = 0; i < 2; ++i)
            db->execute(QStringLiteral("insert into %1 (VehicleCode) values (:p)").arg(table), {{"p", Plate}});
        TFmclgl *w = openWindow(Tab(tab));
        // The answer is queued only when a question is expected; an unused answer would fail
        // cleanup.
        if (!question.isEmpty())
            m_prompts->answers.enqueue(yes ? PromptService::Answer::Yes : PromptService::Answer::No);

        click(w, "删除");
        QCOMPARE(m_prompts->texts(), question.isEmpty() ? QStringList() : QStringList{question});
        if (!question.isEmpty())
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), yes ? 1 : 2);
        QCOMPARE(w->mainDataSet()->recordCount(), yes ? 1 : 2);
    }

    // One workstation confirmed the repair while this one still shows it open: confirming it
    // here says so and books nothing more; the record shows as confirmed.
    void aRecordIsBookedOnce()
    {
        // A second open repair is added so the test can later check that only the first one became
        // locked.
        const qint64 repair = addRepair(200);
        addRepair(80);
        TFmclgl *w = openWindow(Tab::Repair);
        DataSet *repairs = w->dataSetOf(Tab::Repair);
        QVERIFY(repairs->locate("MaintainID", repair));
        QVERIFY(enabled(w, "确认"));

        // A separate connection stands for the other workstation; asRead is the repair as this
        // window read it, with cost 200.
        Database other;
        other.open(m_test.settings());
        const QVariantMap asRead{{"MaintainID", repair}, {"MaintainCharge", 200.0}};
        // The other workstation books the 200 repair first, so this window's confirm must find it
        // already claimed.
        VehicleCosts::confirm(other, Tab::Repair, asRead, Plate, QStringLiteral("李四"), QDate::currentDate());
        click(w, "确认");
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("该记录已由其他用户确认，未重复记账。")});
        // Only the other workstation's row exists.
        QCOMPARE(ledger(), QStringList{"支|车辆维修费|" + Plate + "支付维修费用||200.00"});
        QCOMPARE(repairs->value("MaintainID").toLongLong(), repair);
        QVERIFY(repairs->value("AffirmOK").toBool());
        QVERIFY(!enabled(w, "确认"));
        QVERIFY(!enabled(w, "删除"));

        // The other repair is still open to confirm and delete.
        QVERIFY(repairs->locate("MaintainID", repair + 1));
        QVERIFY(enabled(w, "确认"));
        QVERIFY(enabled(w, "删除"));
        // Confirming the already confirmed repair through the function throws DbError, and the
        // ledger still holds one row.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 VehicleCosts::confirm(other, Tab::Repair, asRead, Plate, Clerk, QDate::currentDate()));
        QCOMPARE(ledger().size(), 1);
    }

    // Two workstations confirm the same repairs at the same moment: each repair is booked by
    // exactly one of them.
    void twoWorkstationsConfirmingAtOnceBookOnce()
    {
        QStringList ids;
        // Ten open repairs of 100 each; the ids are passed to every worker after the connection
        // arguments.
        for (int i = 0; i < 10; ++i)
            ids << QString::number(addRepair(100));
        const RaceWorkers::Outcome race =
            RaceWorkers::race(COST_CONFIRMATION_WORKER, RaceWorkers::connectionArguments(m_test.settings()) + ids);
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (const QString &id : std::as_const(ids))
            QCOMPARE(race.results.value(id), (QStringList{"0", "1"}));
        QCOMPARE(ledger().size(), ids.size());
        // 10 repairs × 100 gives a total out of 1000.
        QCOMPARE(db->scalar("select sum(FinanceOut) from Finace_ChargeOwnItems").toDouble(), 100.0 * ids.size());
    }

    // Another workstation changed or deleted the repair shown: nothing is booked, the clerk is
    // told and sees the repair as it is now.
    void aRecordChangedElsewhereIsNotBooked_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("cost changed") << "update Veh_MainTainRecord set MaintainCharge = 250"
                                      << QStringLiteral("该记录已被其他用户修改，请核对后再确认。");
        QTest::newRow("deleted") << "delete from Veh_MainTainRecord" << QStringLiteral("该记录已被其他用户删除，未记账。");
    }

    void aRecordChangedElsewhereIsNotBooked()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // The window loads this 200 repair before the other connection changes or deletes it.
        addRepair(200);
        TFmclgl *w = openWindow(Tab::Repair);
        Database other;
        other.open(m_test.settings());
        other.execute(change);
        click(w, "确认");
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(ledger(), QStringList{});
        QVERIFY(!confirmedInDatabase(Tab::Repair));
        DataSet *repairs = w->dataSetOf(Tab::Repair);
        // A deletion leaves the tab empty; a change leaves one row, re-read with the new cost of
        // 250.
        QCOMPARE(repairs->recordCount(), message.contains(QStringLiteral("删除")) ? 0 : 1);
        if (!repairs->isEmpty())
            QCOMPARE(repairs->value("MaintainCharge").toDouble(), 250.0);
    }

    // A confirmation that fails leaves nothing booked and the record open, as the tab shows
    // after reading it again; one that cannot run says why.
    void aFailedConfirmationIsToldAndUndone_data()
    {
        // failAtWrite 1 fails the first write (the claim on the record) and 2 fails the second
        // (the ledger row). 0 injects nothing, and the failure instead comes from an open
        // transaction on the same connection.
        QTest::addColumn<int>("failAtWrite");
        QTest::addColumn<bool>("inOtherTransaction");
        QTest::addColumn<QString>("message");
        QTest::newRow("claiming the record") << 1 << false << QStringLiteral("确认失败！");
        QTest::newRow("writing the ledger") << 2 << false << QStringLiteral("确认失败！");
        QTest::newRow("inside another transaction")
            << 0 << true << QStringLiteral("确认失败！\n另一项操作尚未完成，请稍后再确认。");
    }

    void aFailedConfirmationIsToldAndUndone()
    {
        QFETCH(int, failAtWrite);
        QFETCH(bool, inOtherTransaction);
        QFETCH(QString, message);
        addRepair(200);
        TFmclgl *w = openWindow(Tab::Repair);
        db->failAtWrite(failAtWrite);
        {
            // The scope is limited to the block, so the outer transaction has ended before the
            // checks and the retry.
            std::optional<TransactionScope> other;
            if (inOtherTransaction)
                other.emplace(*db);
            click(w, "确认");
        }
        // Reset before checking, so the retry below runs without injected failures.
        db->failAtWrite(0);
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(ledger(), QStringList{});
        QVERIFY(!confirmedInDatabase(Tab::Repair));
        QVERIFY(!w->dataSetOf(Tab::Repair)->value("AffirmOK").toBool());
        QVERIFY(enabled(w, "确认"));

        // A retry with nothing injected must book the repair once, showing the failure left the
        // record open to confirm.
        m_prompts->clear();
        click(w, "确认");
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(ledger().size(), 1);
    }

    void everyVehicleCommandOpensItsWindow_data()
    {
        // Eight vehicle commands, each row named by its command and paired with the caption its
        // window must have.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        for (const auto &[command, caption] : QList<std::pair<const char *, const char *>>{
                 {"Clgl_clgl", "车辆管理"}, {"Clgl_nstx", "年审提醒"}, {"Clgl_tbtx", "投保提醒"}, {"Clgl_tbtj", "投保统计"},
                 {"Clgl_nstj", "车审统计"}, {"Clgl_sgtj", "事故统计"}, {"Clgl_wxtj", "维修统计"},
                 {"Clgl_rckztj", "日常开支统计"}})
            QTest::newRow(command) << QString::fromLatin1(command) << QString::fromUtf8(caption);
    }

    void everyVehicleCommandOpensItsWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        WindowCatalogue::open(command, m_host->window());
        // Pending events are let run before counting, and exactly one sub-window must result.
        ChildWindowHost::settle();
        const QList<QMdiSubWindow *> open = m_host->area()->subWindowList();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->widget()->windowTitle(), caption);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
    }

    void addingNeedsAVehicle()
    {
        // No vehicle is chosen here, so "增加" must show the prompt and leave the dataset out of
        // editing.
        auto *w = OpenChildWindow<TFmclgl>();
        click(w, "增加");
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先选择车辆牌号")});
        QVERIFY(!w->mainDataSet()->isEditing());
    }

    // New records take the plate, the vehicle's driver and the clerk.
    void newRecordsTakeTheVehicle()
    {
        TFmclgl *w = openWindow(Tab::Repair);
        click(w, "增加");
        DataSet *repairs = w->dataSetOf(Tab::Repair);
        QCOMPARE(repairs->value("VehicleCode").toString(), Plate);
        QCOMPARE(repairs->value("Driver").toString(), Driver);
        QCOMPARE(repairs->value("Operator").toString(), Clerk);
        // The driver button is enabled only while the record is being edited; after "保存" it is
        // disabled again.
        QVERIFY(w->driverButton(Tab::Repair)->isEnabled());
        click(w, "保存");
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(db->scalar("select count(*) from Veh_MainTainRecord where VehicleCode = :p and Driver = :d",
                            {{"p", Plate}, {"d", Driver}})
                     .toInt(),
                 1);
        QVERIFY(!w->driverButton(Tab::Repair)->isEnabled());
    }

    // While a record is being entered the tab stays; once it is saved the next tab shows.
    void tabChangeWaitsForTheEdit()
    {
        TFmclgl *w = openWindow(Tab::Repair);
        click(w, "增加");
        // A tab change while a record is in Insert state is refused with a prompt, and the tab and
        // its state stay as they were.
        w->tabs()->setCurrentIndex(int(Tab::DailyCost));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先保存当前所做的修改")});
        QCOMPARE(w->currentTab(), Tab::Repair);
        QCOMPARE(w->dataSetOf(Tab::Repair)->state(), DataSet::State::Insert);
        click(w, "保存");
        // Shown prompts are cleared so the second attempt can be checked for no prompt at all.
        m_prompts->clear();
        w->tabs()->setCurrentIndex(int(Tab::DailyCost));
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(w->currentTab(), Tab::DailyCost);
        QCOMPARE(w->mainDataSet(), w->dataSetOf(Tab::DailyCost));
    }

    void closingAsksAboutTheEdit_data()
    {
        // Yes saves the record and closes (1 row stored); No closes without saving; Cancel keeps
        // the window open with nothing stored.
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("stored");
        QTest::newRow("yes saves") << Answer::Yes << true << 1;
        QTest::newRow("no drops the edit") << Answer::No << true << 0;
        QTest::newRow("cancel stays") << Answer::Cancel << false << 0;
    }

    void closingAsksAboutTheEdit()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, closed);
        QFETCH(int, stored);
        TFmclgl *w = openWindow(Tab::Accident);
        click(w, "增加");
        m_prompts->answers.enqueue(answer);
        w->subWindow()->close();
        ChildWindowHost::settle();
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        QCOMPARE(m_host->area()->subWindowList().isEmpty(), closed);
        QCOMPARE(db->scalar("select count(*) from Veh_AccidentRecord").toInt(), stored);
        // The kept window's accident dataset, reached through the data module, is still in Insert
        // state; cleanup cancels it.
        if (!closed)
            QCOMPARE(DMVehicle().ADOaccident()->state(), DataSet::State::Insert);
    }

    // The printouts of the four record tabs name the vehicle above the grid; the daily costs'
    // does not.
    void printoutsNameTheVehicle()
    {
        QTemporaryDir dir;
        // Printing goes to a PDF in a temporary directory, so no printer is involved.
        PrintService::instance().setPdfOutput(dir.filePath("tab.pdf"));
        TFmclgl *w = openWindow(Tab::Insurance);
        QStringList above;
        QSignalSpy printed(&PrintService::instance(), &PrintService::printed);
        // The text is captured at the moment of printing, because afterwards it reads empty again,
        // as the check below confirms.
        connect(&PrintService::instance(), &PrintService::printed, w,
                [&] { above << w->printerOf(w->currentTab())->textAboveGrid(); });
        click(w, "打印");
        w->tabs()->setCurrentIndex(int(Tab::DailyCost));
        click(w, "预览");
        PrintService::instance().setPdfOutput({});
        QCOMPARE(printed.size(), 2);
        // The insurance printout carries the plate after a label; the daily costs printout has no
        // text above the grid.
        QCOMPARE(above, (QStringList{QStringLiteral("     车辆牌号：") + Plate, QString()}));
        QCOMPARE(w->printerOf(Tab::Insurance)->textAboveGrid(), QString());
        // The accident tab's printer is set to fit the page width.
        QCOMPARE(w->printerOf(Tab::Accident)->options(), GridPrinter::Options(GridPrinter::FitToPageWidth));
    }
};

FREIGHT_TEST_MAIN(VehicleManagementTest)
#include "test_vehicle_management.moc"
