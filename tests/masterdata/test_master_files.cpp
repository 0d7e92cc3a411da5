/*
 * Drives each master-file window through its own toolbar buttons and editors against a test
 * program database, then checks the prompts it shows, the rows it stores and the state it leaves
 * in the shared data module. The free helpers type into editors as a user does and click only
 * enabled tool buttons. MasterFilesTest reseeds the master tables and three consignors before each
 * test. After each test it cancels pending edits, closes every child window, and fails if an error
 * prompt appeared or a queued answer went unused. Picker checks run from a zero-delay timer inside
 * the modal loop, with a ten-second rejecting timer.
 */
#include "carriers_window.h"
#include "child_window_host.h"
#include "communion.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "drivers_window.h"
#include "employees_window.h"
#include "entry_form.h"
#include "goods_window.h"
#include "lines_window.h"
#include "master_data_module.h"
#include "offices_window.h"
#include "property_window.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "vehicle_file_window.h"
#include "window_table.h"
#include "window_catalogue.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "test_main.h"
#include "user_input.h"

#include <QtTest>

// The master file windows over the master tables: their rules, deletion checks, pickers
// and the shared data sets they leave behind.
namespace {
using UserInput::typeText;
using Command = TFormMaintenance::Command;
using Answer = PromptService::Answer;

// Enters a value into the window's editor of the column as a user does.
void enter(TFormMasterFile *w, const QString &column, const QString &text)
{
    // The editor is looked up by column name; QVERIFY2 returns from this void helper on failure,
    // so no half-entered value follows.
    QWidget *editor = w->entryForm()->editor(column);
    QVERIFY2(editor, qPrintable(column));
    // Line edits are cleared with select-all and Backspace before typing, so the new text replaces
    // the old value instead of being appended, and key-by-key typing keeps the editor's own length
    // limit and input handling in play.
    if (auto *box = qobject_cast<QLineEdit *>(editor)) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        typeText(box, text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        // Multi-line memos are filled directly, since no per-key behaviour is checked on them.
        memo->setPlainText(text);
    } else if (auto *list = qobject_cast<QComboBox *>(editor)) {
        // The text must be one of the box's items exactly; findText gives -1 otherwise and the
        // check fails with that text.
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted by hand to run whatever the window connects to a user's pick.
        emit list->activated(index);
    } else {
        // Any other editor kind is a test failure naming the column.
        QFAIL(qPrintable(QStringLiteral("no editor kind for ") + column));
    }
}

// A missing or disabled button means the command is not offered in the window's current state, so
// the click fails with the command's caption instead of silently doing nothing.
void click(TFormMaintenance *w, Command command)
{
    QToolButton *button = w->toolButton(command);
    QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Texts with single and doubled quotes, SQL comment marks, the LIKE wildcards % and _,
// backslashes, CJK text, a code point outside the Basic Multilingual Plane and Korean. Tests store
// each text and expect to read it back and find it by exactly that text.
QStringList hostileTexts()
{
    // fromUcs4 is given an explicit length of 3, so exactly those three code points are taken.
    return {QStringLiteral("O'Brien"), QStringLiteral("a'' or ''1''=''1"), QStringLiteral("x -- y"),
            QStringLiteral("'; drop table Info_Customer; --"), QStringLiteral("100%"), QStringLiteral("a_b"),
            QStringLiteral("C:\\temp\\x"), QStringLiteral("\\%"), QString::fromUcs4(U"\U0001F69A货𠀀", 3),
            QStringLiteral("한국어")};
}
} // namespace

// Each private slot is one Qt Test case, with its _data slot supplying rows. init and cleanup wrap
// every case, so each case starts from the same three consignors and a fresh prompt recorder.
class MasterFilesTest : public QObject
{
    Q_OBJECT
private:
    // Owns the program database for the whole run; db below only borrows it and is valid while
    // m_test lives.
    TestDatabase m_test;
    Database *db = nullptr;
    // The MDI host every child window opens into, created once in initTestCase and kept for all
    // cases.
    std::unique_ptr<ChildWindowHost> m_host;
    // Reinstalled in every init, so shown prompts and queued answers never carry from one case to
    // the next.
    ScriptedPrompts *m_prompts = nullptr;

    // Reads the first column of the first row as an int, meant for count(*) queries with bound
    // parameters.
    int count(const QString &sql, const SqlParams &params = {}) { return db->scalar(sql, params).toInt(); }

    // Inserts straight into the table, bypassing the window's rules. The name fills both name and
    // short name, charge type is 0 and the weight price 1.5. A non-zero balance makes the
    // consignor owed, which the deletion rules refuse.
    void addConsignor(const QString &no, const QString &name, double balance = 0)
    {
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, NowBalance) "
                    "values (:no, :name, :name, 0, 1.5, :balance)",
                    {{"no", no}, {"name", name}, {"balance", balance}});
    }

    // Inserts a driver with EmpState 0 and the given amount in TotalChargeDriver; a non-zero
    // amount is what blocks the driver's deletion in driverRules.
    void addDriver(const QString &no, const QString &name, double owed = 0)
    {
        db->execute("insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values (:no, :name, 0, :owed)",
                    {{"no", no}, {"name", name}, {"owed", owed}});
    }

    // A consignor with every required value but the number and name.
    void fillNewConsignor(TFmKhzl *w, const QString &no, const QString &name)
    {
        // Add is clicked first, so the values land in a new row and not the current one.
        click(w, Command::Add);
        enter(w, "CustomerNo", no);
        enter(w, "CustomerName", name);
        // The short name is the first eight characters of the name, so long hostile texts still
        // fill it.
        enter(w, "SimpleCustomer", name.left(8));
        // Charge type 重量 requires a weight price, hence the price of 2 on the next line.
        enter(w, "ChargeType", QStringLiteral("重量"));
        enter(w, "WeightPrice", "2");
    }

    // Data sets still editing are cancelled before the windows close, so a row left unsaved by a
    // refused save is discarded and not seen by the next case through the shared data sets.
    void closeAll()
    {
        for (QMdiSubWindow *sub : m_host->area()->subWindowList())
            if (auto *w = qobject_cast<TFormMaintenance *>(sub->widget()); w && w->mainDataSet()->isEditing())
                w->mainDataSet()->cancel();
        m_host->area()->closeAllSubWindows();
        // Lets the closes take effect before cleanup checks prompts and the next case starts.
        ChildWindowHost::settle();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The database is opened with the password "pw"; on failure the returned error text
        // becomes the failure message.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1000, 760));
        // Must run before any OpenChildWindow, CreatePicker or WindowCatalogue::open call.
        registerWindows();
    }

    void init()
    {
        // A fresh recorder per case, so prompt lists compared in a case hold only that case's
        // prompts.
        m_prompts = ScriptedPrompts::install();
        // Every action is allowed and the operator is the super user, so rights never disable
        // commands; the rights test switches to operator 77 itself.
        session().CurrentActionAllowed = true;
        session().CurrentOperatorID = SuperUserId;
        // Clearing every master table makes the absolute row counts in the cases hold; the table
        // names come only from this fixed list.
        for (const char *table : {"Info_Customer", "Info_DrawMan", "Info_Driver", "Info_Employee", "Info_Dept",
                                  "Info_Mid_Client", "Work_GoodsName", "info_office", "info_sp_line", "Info_Property"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Every active data set in the data module is closed, so each window reopens its data and
        // reads the rows just seeded instead of the previous case's records.
        for (DataSet *d : DMZldj().findChildren<DataSet *>())
            if (d->isActive())
                d->close();
        // K012 and K120 both contain "12", which the picker test relies on for two matches, while
        // only K300 contains "300".
        addConsignor("K012", QStringLiteral("张三商行"), 0);
        // K120 owes 0.01, the smallest owed balance, and is the one the deletion rules refuse.
        addConsignor("K120", QStringLiteral("李四公司"), 0.01);
        addConsignor("K300", QStringLiteral("王五物流"), 0);
    }

    void cleanup()
    {
        closeAll();
        // Any prompt of kind "error" fails the case, whatever the case itself checked.
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        // An answer left in the queue means a question the case expected was never asked.
        QVERIFY(m_prompts->answers.isEmpty());
    }

    void everyMasterCommandOpensItsWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        // Each row pairs a catalogue command name with the title its window is expected to carry.
        for (const auto &[command, caption] : QList<std::pair<const char *, const char *>>{
                 {"Zldj_Tyr", "托运人资料"}, {"Zldj_shr", "收货人资料"}, {"Zldj_Sj", "司机"}, {"Zldj_yg", "员工"},
                 {"Zldj_MidClient", "外包单位"}, {"Zldj_office", "办事处"}, {"Zldj_line", "专线"},
                 {"Zldj_wpdy", "物品定义"}, {"Zldj_ccdj", "财产登记"}, {"Zldj_bm", "部门"}, {"Clgl_clzl", "车辆资料"}})
            QTest::newRow(command) << QString::fromLatin1(command) << QString::fromUtf8(caption);
    }

    void everyMasterCommandOpensItsWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        // Opens through the catalogue by command name, the same route a menu command takes, then
        // checks that exactly one child window appears with the expected title and no prompt.
        WindowCatalogue::open(command, m_host->window());
        ChildWindowHost::settle();
        const QList<QMdiSubWindow *> open = m_host->area()->subWindowList();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->widget()->windowTitle(), caption);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void consignorWindowShowsOwedFirstWithFixedNames()
    {
        auto *w = OpenChildWindow<TFmKhzl>();
        QVERIFY(w);
        DataSet *customers = DMZldj().ADOQrCustomer();
        // The window's main data set is the module's shared consignor list, not a private copy.
        QCOMPARE(w->mainDataSet(), customers);
        // K120 is current on opening because it is the only consignor that owes, so owed
        // consignors come first.
        QCOMPARE(customers->value("CustomerNo").toString(), QStringLiteral("K120"));
        QCOMPARE(w->grid()->titleText(w->grid()->visibleColumns().first()), QStringLiteral("托运人名称"));
        // Two columns stay fixed while the grid scrolls sideways.
        QCOMPARE(w->grid()->fixedColumns(), 2);
        // The picker panel shows only when the window is opened as a picker.
        QVERIFY(!w->pickerPanel()->isVisible());
        QVERIFY(w->entryForm()->findChild<QTabWidget *>());
    }

    void consignorRules_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("chargeType");
        QTest::addColumn<QString>("weightPrice");
        QTest::addColumn<QString>("volumePrice");
        QTest::addColumn<QStringList>("messages");
        // Rule failures from the number check and both price checks are followed by this general
        // save failure message.
        const QString failed = QStringLiteral("保存失败！");
        QTest::newRow("number taken") << "K300" << "重量" << "2" << "" << QStringList{"您已输入此托运人编号！", failed};
        QTest::newRow("weight without price") << "K400" << "重量" << "" << "3" << QStringList{"请输入重量计费单价！", failed};
        QTest::newRow("volume without price") << "K400" << "体积" << "2" << "" << QStringList{"请输入体积计费单价！", failed};
        // A negotiated charge type needs neither price, so saving succeeds with no prompt.
        QTest::newRow("negotiated without prices") << "K400" << "面议" << "" << "" << QStringList{};
        // A price of 0 counts as entered and is accepted.
        QTest::newRow("price of 0 counts") << "K400" << "重量" << "0" << "" << QStringList{};
    }

    void consignorRules()
    {
        QFETCH(QString, no);
        QFETCH(QString, chargeType);
        QFETCH(QString, weightPrice);
        QFETCH(QString, volumePrice);
        QFETCH(QStringList, messages);
        auto *w = OpenChildWindow<TFmKhzl>();
        click(w, Command::Add);
        enter(w, "CustomerNo", no);
        enter(w, "CustomerName", QStringLiteral("新客户"));
        enter(w, "SimpleCustomer", QStringLiteral("新"));
        enter(w, "ChargeType", chargeType);
        enter(w, "WeightPrice", weightPrice);
        // VolumePrice is entered even when empty, so each row fully sets both prices.
        enter(w, "VolumePrice", volumePrice);
        click(w, Command::Save);
        // Compares the whole prompt list in order, so an extra or missing message fails the row.
        QCOMPARE(m_prompts->texts(), messages);
        const int stored = count("select count(*) from Info_Customer where CustomerName = :n", {{"n", QStringLiteral("新客户")}});
        // The row is stored only when no message was shown.
        QCOMPARE(stored, messages.isEmpty() ? 1 : 0);
        // After a refused save the data set stays in editing, so the user can correct the value
        // and save again.
        QCOMPARE(DMZldj().ADOQrCustomer()->isEditing(), !messages.isEmpty());
        // The grid is disabled while a row is being edited and enabled again once a save succeeds.
        QCOMPARE(w->grid()->isEnabled(), messages.isEmpty());
        if (messages.isEmpty())
            QCOMPARE(DMZldj().ADOQrCustomer()->value("NowBalance").toDouble(), 0.0);
    }

    void editingKeepsItsOwnNumber()
    {
        auto *w = OpenChildWindow<TFmKhzl>();
        // K300 already exists, so saving it must not trip the duplicate number check against its
        // own row.
        QVERIFY(DMZldj().ADOQrCustomer()->locate("CustomerNo", QStringLiteral("K300")));
        click(w, Command::Edit);
        QVERIFY(!w->grid()->isEnabled());
        enter(w, "Tel", "0571-1234");
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(db->scalar("select Tel from Info_Customer where CustomerNo = 'K300'").toString(), QStringLiteral("0571-1234"));
    }

    void emptyShortNameFocusesItsEditor()
    {
        auto *w = OpenChildWindow<TFmKhzl>();
        // Focus checks need the host window to be active; otherwise focusWidget would not report
        // the editor.
        QVERIFY(QTest::qWaitForWindowActive(m_host->window()));
        click(w, Command::Add);
        enter(w, "CustomerNo", "K500");
        enter(w, "CustomerName", QStringLiteral("某某"));
        enter(w, "ChargeType", QStringLiteral("重量"));
        enter(w, "WeightPrice", "1");
        // The short name is the only required value left out.
        click(w, Command::Save);
        // The empty short name gives only its own message, without the general save failure
        // message that follows the number and price checks.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请输入托运人简称！")});
        // The refused save moves focus to the short-name editor.
        QCOMPARE(QApplication::focusWidget(), w->entryForm()->editor("SimpleCustomer"));
        QCOMPARE(count("select count(*) from Info_Customer where CustomerNo = 'K500'"), 0);
    }

    void consignorDeletion_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<bool>("withWaybill");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("deleted");
        const QString ask = QStringLiteral("是否确认要删除此托运人资料？");
        const QString waybills = QStringLiteral("该单位已有委托记录，删除会导致记录无单位名，是否确认删除？");
        // An owed consignor is refused at once, before any confirmation question.
        QTest::newRow("owes 0.01") << "K120" << false << QList<Answer>{} << QStringList{"有欠款，无法删除！"} << false;
        QTest::newRow("no") << "K300" << false << QList<Answer>{Answer::No} << QStringList{ask} << false;
        QTest::newRow("yes") << "K300" << false << QList<Answer>{Answer::Yes} << QStringList{ask} << true;
        // With a waybill a second question follows the first Yes, and a No there keeps the
        // consignor.
        QTest::newRow("waybills, no") << "K300" << true << QList<Answer>{Answer::Yes, Answer::No}
                                      << QStringList{ask, waybills} << false;
        QTest::newRow("waybills, yes") << "K300" << true << QList<Answer>{Answer::Yes, Answer::Yes}
                                       << QStringList{ask, waybills} << true;
    }

    void consignorDeletion()
    {
        QFETCH(QString, no);
        QFETCH(bool, withWaybill);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, shown);
        QFETCH(bool, deleted);
        // The id is read before the click, so the count afterwards can tell whether that row is
        // gone.
        const int id = db->scalar("select CustomerID from Info_Customer where CustomerNo = :no", {{"no", no}}).toInt();
        // A waybill that names the consignor causes the second question about waybills left
        // without a name.
        if (withWaybill)
            db->execute("insert into Work_SubmitBill (BillCode, CustomerID) values ('T-1', :id)", {{"id", id}});
        auto *w = OpenChildWindow<TFmKhzl>();
        QVERIFY(DMZldj().ADOQrCustomer()->locate("CustomerNo", no));
        // Answers are queued before the click because each question is answered from the queue
        // when it is asked.
        for (Answer a : answers)
            m_prompts->answers.enqueue(a);
        click(w, Command::Delete);
        QCOMPARE(m_prompts->texts(), shown);
        QCOMPARE(count("select count(*) from Info_Customer where CustomerID = :id", {{"id", id}}), deleted ? 0 : 1);
        // Removes the waybill, so later cases and counts do not see it.
        db->execute("delete from Work_SubmitBill");
    }

    void codedColumnsShowTexts()
    {
        // Sex code 2 has no text in the column's code list, so its display text is empty.
        db->execute("update Info_Customer set Sex = 2 where CustomerNo = 'K012'");
        auto *w = OpenChildWindow<TFmKhzl>();
        DataSet *customers = DMZldj().ADOQrCustomer();
        QVERIFY(customers->locate("CustomerNo", QStringLiteral("K012")));
        QCOMPARE(customers->fieldByName("Sex")->displayText(), QString());
        // ChargeType was stored as 0 by addConsignor and shows as 重量.
        QCOMPARE(customers->fieldByName("ChargeType")->displayText(), QStringLiteral("重量"));
        click(w, Command::Edit);
        // Choosing 男 is saved as code 0, as the check at the end shows.
        enter(w, "Sex", QStringLiteral("男"));
        customers->fieldByName("ChargeType")->setText(QStringLiteral("包车"));
        QCOMPARE(customers->value("ChargeType").toInt(), 0);
        click(w, Command::Save);
        QCOMPARE(db->scalar("select Sex from Info_Customer where CustomerNo = 'K012'").toInt(), 0);
    }

    void pickerFiltersItsRowsAndLeavesTheSharedListWhole()
    {
        auto *w = OpenChildWindow<TFmKhzl>();
        DataSet *customers = DMZldj().ADOQrCustomer();
        // The picker is a second instance of the consignor window in picker mode, parented to w
        // and working on the same shared consignor list.
        auto picker = CreatePicker<TFmKhzl>(w);
        // If a check fails inside the modal loop, this rejecting timer ends the loop after ten
        // seconds, so the run cannot hang.
        QTimer::singleShot(10000, picker.get(), [&] { picker->rejectPicker(); });
        // Runs once execPicker's modal loop is running, so the checks see the shown picker.
        QTimer::singleShot(0, picker.get(), [&] {
            QVERIFY(picker->pickerPanel()->isVisible());
            QVERIFY(!picker->pickerCodeBox()->isReadOnly());
            picker->pickerCodeBox()->setText(QStringLiteral("12"));
            QTest::mouseClick(picker->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            // The code filter matches parts of numbers: "12" finds K012 and K120.
            QCOMPARE(customers->recordCount(), 2);
            picker->pickerNameBox()->setText(QStringLiteral("李四"));
            QTest::mouseClick(picker->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            // The code and name filters apply together: "12" and 李四 leave only K120.
            QCOMPARE(customers->recordCount(), 1);
            picker->pickerCodeBox()->clear();
            picker->pickerNameBox()->clear();
            QTest::mouseClick(picker->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            // Clearing both boxes and querying again shows all three consignors.
            QCOMPARE(customers->recordCount(), 3);
            picker->pickerCodeBox()->setText(QStringLiteral("300"));
            QTest::mouseClick(picker->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            QCOMPARE(customers->recordCount(), 1);
            // OK closes the picker with K300, the only remaining row, as the current row.
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        // The caller reads the chosen row; every other window sees every consignor.
        QCOMPARE(customers->value("CustomerNo").toString(), QStringLiteral("K300"));
        // Closing the picker lifts its filter on the shared list, so other windows still see every
        // consignor.
        QVERIFY(!customers->isFiltered());
        QCOMPARE(customers->recordCount(), 3);
        QVERIFY(customers->locate("CustomerNo", QStringLiteral("K120")));
    }

    void pickerEditsOnlyWithTheWindowsRight_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("right granted") << true;
        QTest::newRow("right withheld") << false;
    }

    void pickerEditsOnlyWithTheWindowsRight()
    {
        QFETCH(bool, allowed);
        // The right is granted or withheld through a rights row for operator 77 on the window's
        // inner name Zldj_Tyr.
        db->execute("delete from Sys_OperatorPurview where OperatorId = 77");
        db->execute("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) values (77, 'Zldj_Tyr', 0, :on)",
                    {{"on", allowed ? 1 : 0}});
        // Switched after init, which set the super user, so only the rights row decides.
        session().CurrentOperatorID = 77;
        auto picker = CreatePicker<TFmKhzl>(m_host->window());
        QTimer::singleShot(10000, picker.get(), [&] { picker->rejectPicker(); });
        QTimer::singleShot(0, picker.get(), [&] {
            // Add, Edit and Delete follow the right, while Search and OK stay enabled, so an
            // operator without the right can still pick.
            for (Command c : {Command::Add, Command::Edit, Command::Delete})
                QCOMPARE(picker->action(c)->isEnabled(), allowed);
            QVERIFY(picker->action(Command::Search)->isEnabled());
            QVERIFY(picker->pickerOkButton()->isEnabled());
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        // Picking leaves a current row on the shared list.
        QVERIFY(DMZldj().ADOQrCustomer()->position() >= 0);
    }

    void hostileTextsAreStoredAndFoundLiterally_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString &t : hostileTexts())
            QTest::newRow(qPrintable(t)) << t;
    }

    // Each text is used as number, name and remark at once, then looked up again.
    void hostileTextsAreStoredAndFoundLiterally()
    {
        QFETCH(QString, text);
        auto *w = OpenChildWindow<TFmKhzl>();
        fillNewConsignor(w, text, text);
        enter(w, "Remark", text);
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // The check query binds the text as a parameter, so the comparison itself is exact.
        QCOMPARE(count("select count(*) from Info_Customer where CustomerNo = :t and CustomerName = :t and Remark = :t",
                       {{"t", text}}), 1);
        // Four rows: the three seeded consignors plus the new one, so no text removed or added
        // other rows.
        QCOMPARE(count("select count(*) from Info_Customer"), 4);
        w->pickerCodeBox()->setText(text);
        w->applyPickerFilter();
        // Filtering on the stored number is expected to match exactly the new row and no seeded
        // consignor.
        QCOMPARE(DMZldj().ADOQrCustomer()->recordCount(), 1);
        QCOMPARE(DMZldj().ADOQrCustomer()->value("CustomerNo").toString(), text);
    }

    void overLongTextsNameTheirField_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << "CustomerNo" << 64 << QStringLiteral("托运人编号最多只能输入64个字符！");
        QTest::newRow("name") << "CustomerName" << 64 << QStringLiteral("托运人名称最多只能输入64个字符！");
        QTest::newRow("remark") << "Remark" << 256 << QStringLiteral("备注最多只能输入256个字符！");
    }

    // The editors stop at the column's size; a longer value reaching the data set another
    // way is refused with the field's name instead of being cut.
    void overLongTextsNameTheirField()
    {
        QFETCH(QString, column);
        QFETCH(int, size);
        QFETCH(QString, message);
        auto *w = OpenChildWindow<TFmKhzl>();
        // The editor's maxLength equals the column size, so typing cannot pass the limit.
        QCOMPARE(qobject_cast<QLineEdit *>(w->entryForm()->editor(column))->maxLength(), size);
        fillNewConsignor(w, "K900", QStringLiteral("长文本"));
        // A value 1000 characters long is set on the data set directly, passing the editor's
        // limit.
        DMZldj().ADOQrCustomer()->setValue(column, QString(1000, QChar(0x957f)));
        click(w, Command::Save);
        // The message names the field and its limit, then the general save failure message
        // follows, and nothing is stored.
        QCOMPARE(m_prompts->texts(), (QStringList{message, QStringLiteral("保存失败！")}));
        QCOMPARE(count("select count(*) from Info_Customer where CustomerNo = 'K900'"), 0);
    }

    void consigneeWindow()
    {
        auto *w = OpenChildWindow<TFmShrzl>();
        QCOMPARE(w->grid()->fixedColumns(), 2);
        click(w, Command::Add);
        enter(w, "DrawManName", QStringLiteral("赵六"));
        enter(w, "DrawManNo", "S1");
        enter(w, "SimpleDrawMan", QStringLiteral("赵"));
        click(w, Command::Save);
        // A missing telephone number is the only message; the number and names are already filled.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("请输入电话号码！")}));
        enter(w, "Tel", "123");
        click(w, Command::Save);
        // The second save adds no prompt, as texts still holds the first one.
        QVERIFY(m_prompts->texts().size() == 1);
        QCOMPARE(count("select count(*) from Info_DrawMan where DrawManNo = 'S1'"), 1);
        // Yes answers the delete confirmation, the only question asked for this consignee.
        m_prompts->answers.enqueue(Answer::Yes);
        click(w, Command::Delete);
        QCOMPARE(m_prompts->lastText(), QStringLiteral("是否确认要删除此收货人资料？"));
        QCOMPARE(count("select count(*) from Info_DrawMan"), 0);
    }

    void driverRules()
    {
        // D1 owes 0.5, so its deletion is refused at once.
        addDriver("D1", QStringLiteral("老王"), 0.5);
        addDriver("D2", QStringLiteral("小李"), 0);
        // A waybill for D2 makes deleting it ask the second question about transport records.
        db->execute("insert into Work_ConsignBill (BillCode, DriverID) select 'F-1', DriverID from Info_Driver where DriverNO = 'D2'");
        auto *w = OpenChildWindow<TFmSj>();
        DataSet *drivers = DMZldj().ADOQrDriver();
        QVERIFY(drivers->locate("DriverNO", QStringLiteral("D1")));
        click(w, Command::Delete);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("该司机运费未结清，无法删除！")});
        // Clears the recorded prompts so the next comparison holds only the second deletion's
        // questions.
        m_prompts->clear();
        QVERIFY(drivers->locate("DriverNO", QStringLiteral("D2")));
        // Yes confirms the deletion and No declines the second question, so D2 is kept.
        m_prompts->answers << Answer::Yes << Answer::No;
        click(w, Command::Delete);
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否确认要删除此司机资料？"),
                                                  QStringLiteral("该司机已有运输记录，删除会导致记录无司机，是否确认删除？")}));
        QCOMPARE(count("select count(*) from Info_Driver where DriverNO = 'D2'"), 1);
        // Removes the waybill, so later deletions of D2 in this case are not asked about it.
        db->execute("delete from Work_ConsignBill");

        click(w, Command::Add);
        // A new driver defaults to the 在职 state and a TotalChargeDriver of 0.
        QCOMPARE(drivers->fieldByName("EmpState")->displayText(), QStringLiteral("在职"));
        QCOMPARE(drivers->value("TotalChargeDriver").toDouble(), 0.0);
        click(w, Command::Cancel);

        // Another workstation's settlement shows when the window is next activated.
        db->execute("update Info_Driver set TotalChargeDriver = 88 where DriverNO = 'D2'");
        // Opening another window takes activation away from the driver window, so activating it
        // again counts as a new activation.
        auto *other = OpenChildWindow<TFmYg>();
        QVERIFY(other);
        m_host->area()->setActiveSubWindow(w->subWindow());
        ChildWindowHost::settle();
        QVERIFY(drivers->locate("DriverNO", QStringLiteral("D2")));
        // The value changed in the database shows after activation, so the driver list was read
        // again.
        QCOMPARE(drivers->value("TotalChargeDriver").toDouble(), 88.0);
    }

    void employeeNeedsADepartmentShownByName()
    {
        db->execute("insert into Info_Dept (DeptName) values ('车队')");
        auto *w = OpenChildWindow<TFmYg>();
        click(w, Command::Add);
        enter(w, "EmployeeName", QStringLiteral("孙七"));
        enter(w, "EmployeeNO", "E1");
        click(w, Command::Save);
        // A missing department is refused with its own message, with no general save failure after
        // it.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请输入部门！")});
        // A new employee's state defaults to 在职.
        QCOMPARE(DMZldj().ADOQrEmployee()->fieldByName("EmpState")->displayText(), QStringLiteral("在职"));
        // The department is chosen by its name from the list.
        enter(w, "DeptID", QStringLiteral("车队"));
        enter(w, "Nation", QStringLiteral("回族"));
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts().size(), 1);
        // The department name itself is stored in DeptID, not a number.
        QCOMPARE(db->scalar("select DeptID from Info_Employee where EmployeeNO = 'E1'").toString(), QStringLiteral("车队"));
        QCOMPARE(db->scalar("select Nation from Info_Employee where EmployeeNO = 'E1'").toString(), QStringLiteral("回族"));

        // A renamed department leaves the stored text, shown as empty.
        db->execute("update Info_Dept set DeptName = '运输部'");
        // Only the department list is reread; the employee row keeps its stored text.
        DMZldj().ADOQrDept()->requery();
        // No department has that name anymore, so the display text is empty while the stored value
        // is kept.
        QCOMPARE(DMZldj().ADOQrEmployee()->fieldByName("DeptID")->displayText(), QString());
        QCOMPARE(DMZldj().ADOQrEmployee()->value("DeptID").toString(), QStringLiteral("车队"));
        w->close();
        ChildWindowHost::settle();
        // Closing the window closes both the employee list and the department list it used.
        QVERIFY(!DMZldj().ADOQrEmployee()->isActive());
        QVERIFY(!DMZldj().ADOQrDept()->isActive());
    }

    void carrierAsksThenRefusesWhileOwed()
    {
        // The carrier owes 20.
        db->execute("insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values ('快', 'M1', '快运公司', 20)");
        auto *w = OpenChildWindow<TFm_Info_MidClient>();
        m_prompts->answers.enqueue(Answer::Yes);
        click(w, Command::Delete);
        // Unlike consignors, a carrier is first asked about and only then refused because it owes;
        // the Yes leads to the refusal.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否确认要删除此单位资料？"), QStringLiteral("有欠款，无法删除！")}));
        QCOMPARE(count("select count(*) from Info_Mid_Client"), 1);
        m_prompts->clear();
        click(w, Command::Add);
        enter(w, "Mid_Namecode", "M1");
        enter(w, "Mid_C", QStringLiteral("另一家"));
        enter(w, "Mid_SName", QStringLiteral("另"));
        click(w, Command::Save);
        // A new carrier with the existing code M1 is refused as a duplicate, followed by the
        // general save failure message.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("您已输入此单位编号！"), QStringLiteral("保存失败！")}));
    }

    void goodsNames()
    {
        // Three goods with their codes; the picker later finds 电视机 by part of its code, dsj.
        db->execute("insert into Work_GoodsName (Work_GoodsName, Work_GoodsCode) values ('电视机', 'dsj'), ('冰箱', 'bx'), ('电脑', 'dn')");
        auto *w = OpenChildWindow<Tfmwpdy>();
        DataSet *goods = DMZldj().ADOQrGoodsName();
        click(w, Command::Add);
        // A name of only spaces counts as empty.
        enter(w, "Work_GoodsName", "   ");
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请输入物品名称！")});
        m_prompts->clear();
        // A name already in the table is refused as a duplicate, with no general save failure
        // message after it.
        enter(w, "Work_GoodsName", QStringLiteral("冰箱"));
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("物品名称重复！")});
        // Cancel discards the refused new row before the deletion check.
        click(w, Command::Cancel);

        m_prompts->clear();
        QVERIFY(goods->locate("Work_GoodsName", QStringLiteral("电脑")));
        click(w, Command::Delete);
        // Goods are deleted without any confirmation question.
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(count("select count(*) from Work_GoodsName"), 2);

        auto picker = CreatePicker<Tfmwpdy>(w);
        QTimer::singleShot(10000, picker.get(), [&] { picker->rejectPicker(); });
        QTimer::singleShot(0, picker.get(), [&] {
            // The goods picker has no name box, only the code box.
            QVERIFY(!picker->pickerNameBox());
            picker->pickerCodeBox()->setText("sj");
            QTest::mouseClick(picker->findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
            // "sj" matches only the code dsj.
            QCOMPARE(goods->recordCount(), 1);
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        QCOMPARE(goods->value("Work_GoodsName").toString(), QStringLiteral("电视机"));
        // Closing the picker lifts its filter on the shared goods list.
        QVERIFY(!goods->isFiltered());

        for (const QString &text : hostileTexts()) {
            click(w, Command::Add);
            enter(w, "Work_GoodsName", text);
            enter(w, "Work_GoodsCode", text);
            click(w, Command::Save);
            // Each text must save with no prompt at all; the failure message names the text.
            QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(text + m_prompts->texts().join(u'|')));
            w->pickerCodeBox()->setText(text);
            w->applyPickerFilter();
            // Filtering on the text as a code finds only the row just saved.
            QCOMPARE(goods->recordCount(), 1);
            QCOMPARE(goods->value("Work_GoodsName").toString(), text);
            // Lifts the filter before the next Add, so later rows and counts see the whole list.
            goods->setFiltered(false);
        }
        // Two goods are left from the three seeded after the deletion, plus one per text.
        QCOMPARE(count("select count(*) from Work_GoodsName"), 2 + int(hostileTexts().size()));
        click(w, Command::Add);
        // A 65-character code is set on the data set directly, one past the limit in the message.
        goods->setValue("Work_GoodsCode", QString(65, u'p'));
        enter(w, "Work_GoodsName", QStringLiteral("长拼音"));
        click(w, Command::Save);
        // The over-long code gives only the field's message, with no general save failure message
        // after it.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("物品名称拼音最多只能输入64个字符！")});
        // Cancel discards the refused row, so cleanup sees no pending edit.
        click(w, Command::Cancel);
    }

    void officesOfferTheLinesOfTheirOpening()
    {
        db->execute("insert into info_sp_line (sp_line) values ('杭州线')");
        db->execute("insert into info_office (office, sp_line) values ('城东', '杭州线')");
        auto *w = OpenChildWindow<TFm_info_office>();
        DataGrid *grid = w->grid();
        // The line column offers the lines present when the window opened.
        QCOMPARE(grid->column(grid->columnIndex("sp_line")).pickList, QStringList{QStringLiteral("杭州线")});
        // A line added afterwards is not offered until the window is opened again.
        db->execute("insert into info_sp_line (sp_line) values ('宁波线')");
        click(w, Command::Add);
        // The office name is set straight on the data set to the existing 城东.
        w->mainDataSet()->setValue("office", QStringLiteral("城东"));
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("您已输入此办事处名称！")});
        // After the duplicate message the new row stays in insert state.
        QCOMPARE(w->mainDataSet()->state(), DataSet::State::Insert);
        w->close();
        ChildWindowHost::settle();
        // Closing the window leaves only the original office stored.
        QCOMPARE(count("select count(*) from info_office"), 1);
        auto *again = OpenChildWindow<TFm_info_office>();
        QCOMPARE(again->grid()->column(again->grid()->columnIndex("sp_line")).pickList,
                 (QStringList{QStringLiteral("杭州线"), QStringLiteral("宁波线")}));
    }

    void vehicleFile()
    {
        // D7's name, telephone and mobile are what the vehicle takes from the driver picker.
        addDriver("D7", QStringLiteral("周师傅"));
        db->execute("update Info_Driver set Tel = '0571-555', Mobile = '139001' where DriverNO = 'D7'");
        db->execute("insert into Info_Vehicle (VehicleCode, VehicleOwner, Tel, Handset) values ('浙A12345', '旧车主', '1', '2')");
        auto *w = OpenChildWindow<TFmClzl>();
        QCOMPARE(w->grid()->fixedColumns(), 2);
        DataSet *vehicles = DMZldj().ADOQrVehicle();
        // The driver button is enabled only while the vehicle row is being edited.
        QVERIFY(!w->driverButton()->isEnabled());
        click(w, Command::Edit);
        // Arms the timers before the modal driver picker opens. The picker is found as the active
        // modal widget; the zero timer picks D7 and clicks OK, and the ten-second timer rejects it
        // if anything fails.
        auto picker = [&] {
            QTimer::singleShot(10000, w, [] {
                if (auto *p = qobject_cast<TFmSj *>(QApplication::activeModalWidget()))
                    p->rejectPicker();
            });
            QTimer::singleShot(0, w, [&] {
                auto *p = qobject_cast<TFmSj *>(QApplication::activeModalWidget());
                QVERIFY(p);
                QVERIFY(DMZldj().ADOQrDriver()->locate("DriverNO", QStringLiteral("D7")));
                QTest::mouseClick(p->pickerOkButton(), Qt::LeftButton);
            });
        };
        picker();
        // The click opens the driver picker, so picker() must have armed its timers first.
        QTest::mouseClick(w->driverButton(), Qt::LeftButton);
        // The driver's name becomes the owner, his Tel the vehicle's Tel, and his Mobile the
        // Handset.
        QCOMPARE(vehicles->value("VehicleOwner").toString(), QStringLiteral("周师傅"));
        QCOMPARE(vehicles->value("Tel").toString(), QStringLiteral("0571-555"));
        QCOMPARE(vehicles->value("Handset").toString(), QStringLiteral("139001"));
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // DriverID is shown as the driver's name, both in the data set and in the form's editor.
        QCOMPARE(vehicles->fieldByName("DriverID")->displayText(), QStringLiteral("周师傅"));
        QCOMPARE(w->findChild<QLineEdit *>("DriverID")->displayText(), QStringLiteral("周师傅"));

        click(w, Command::Add);
        enter(w, "VehicleCode", QStringLiteral("浙A12345"));
        click(w, Command::Save);
        // An existing plate is refused as a duplicate, followed by the general save failure
        // message.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("您已输入此车牌号！"), QStringLiteral("保存失败！")}));
        m_prompts->clear();
        // The first text is entered into the row left in insert state by the refused save; after
        // each successful save, Add starts the row for the next text.
        for (const QString &text : hostileTexts()) {
            enter(w, "VehicleCode", text);
            click(w, Command::Save);
            QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(text + m_prompts->texts().join(u'|')));
            QCOMPARE(count("select count(*) from Info_Vehicle where VehicleCode = :t", {{"t", text}}), 1);
            click(w, Command::Add);
        }
        // Cancels the last, empty new row started by the loop.
        click(w, Command::Cancel);
        w->pickerCodeBox()->setText(QStringLiteral("100%"));
        w->applyPickerFilter();
        // Only the row with the plate 100% matches that filter.
        QCOMPARE(vehicles->recordCount(), 1);
    }

    // Waybill lists name their consignor through the shared list: read once, refreshed when
    // a consignor changes, empty for a deleted one.
    void waybillsNameTheirConsignors()
    {
        DataSet *customers = DMZldj().ADOQrCustomer();
        // Opened explicitly, since no window has opened the shared consignor list in this case.
        customers->open();
        QVERIFY(customers->locate("CustomerNo", QStringLiteral("K300")));
        const QVariant id = customers->value("CustomerID");
        for (int i = 0; i < 3; ++i)
            db->execute("insert into Work_SubmitBill (BillCode, CustomerID) values (:code, :id)",
                        {{"code", QStringLiteral("T-%1").arg(i)}, {"id", id}});
        // A data set of this case's own, whose CustomerName lookup field reads names from the
        // shared consignor list by CustomerID.
        DataSet bills(db);
        bills.setSql("select * from Work_SubmitBill order by BillCode");
        bills.addLookupField("CustomerName", "CustomerID", customers, "CustomerID", "CustomerName");
        bills.open();
        QCOMPARE(bills.value("CustomerName").toString(), QStringLiteral("王五物流"));
        customers->edit();
        customers->setValue("CustomerName", QStringLiteral("王五快运"));
        // After the rename is posted, the lookup shows the new name without the bills being
        // reopened.
        QVERIFY(customers->post());
        bills.last();
        QCOMPARE(bills.value("CustomerName").toString(), QStringLiteral("王五快运"));
        // Removes K300, the row still current from locate, so the lookup finds no consignor for
        // the bills.
        QVERIFY(customers->remove());
        bills.first();
        QCOMPARE(bills.value("CustomerName").toString(), QString());
        // Removes the bills, so later cases do not see them.
        db->execute("delete from Work_SubmitBill");
    }

    void newPropertyIsBoughtToday()
    {
        auto *w = OpenChildWindow<TFmProperty>();
        click(w, Command::Add);
        // A new property's BuyDate defaults to today's date.
        QCOMPARE(w->mainDataSet()->value("BuyDate").toDateTime().date(), QDate::currentDate());
        enter(w, "Name", QStringLiteral("叉车"));
        click(w, Command::Save);
        // A missing price is refused with its own message.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("请输入价格！")}));
        enter(w, "Price", "12000");
        click(w, Command::Save);
        // Once a price is entered the property saves, giving one stored row.
        QCOMPARE(count("select count(*) from Info_Property"), 1);
    }
};

// Defines the program's main function for this test object; the moc output is included here
// because the Q_OBJECT class is declared in this source file.
FREIGHT_TEST_MAIN(MasterFilesTest)
#include "test_master_files.moc"
