/*
 * Tests of the main window (TFmMain). Each test runs as operator 2, writes that operator's
 * permission rows, opens a fresh main window and drives its commands by action name. The checks
 * read four things: the prompts captured by ScriptedPrompts, the child windows and modal dialogs
 * that opened, the session's CurrentActionAllowed flag and the Sys_Logs table. init clears the
 * permission rows, the log and the session before every test. cleanup destroys the window, so no
 * child window carries over from one test to the next. ProbeWindow stands in for a child window
 * whose close answer a test controls, and closeNextModal dismisses a modal dialog that would
 * otherwise block a triggered command.
 */
#include "child_window.h"
#include "communion.h"
#include "installation_files.h"
#include "dataset.h"
#include "help_window.h"
#include "main_window.h"
#include "maintenance_window.h"
#include "password_hash.h"
#include "report_editor.h"
#include "permission_catalogue.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "window_catalogue.h"
#include "window_table.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Tests compare prompt texts against this string exactly, so it must match character for character
// what the permission check shows.
const QString Refused = QStringLiteral("对不起，你没有该操作权限");
// grant writes rows under this id and init puts it into the session; init deletes only this id's
// rows, so other operators' rows survive between tests.
const int Operator = 2;

// A child window that records the close queries it is asked and may refuse them.
class ProbeWindow : public TFormBaseChild
{
    Q_OBJECT
public:
    // Static and shared by every probe, so the close-order tests read one list across all windows;
    // init clears it before each test.
    static inline QStringList asked;
    // Tests flip this between two close attempts to show that a refusal is asked again next time.
    bool refuse = false;

protected:
    // The title is recorded before the answer, so a refusing window still appears in the asked
    // list.
    bool queryClose() override
    {
        asked << windowTitle();
        return !refuse;
    }
};

// No parent is given here; the returned pointer lets a test change refuse or reach the probe's
// sub-window later.
ProbeWindow *addProbe(const QString &title, bool refuse = false)
{
    auto *probe = new ProbeWindow;
    probe->setWindowTitle(title);
    probe->refuse = refuse;
    ChildWindows::add(probe);
    return probe;
}

// Closes the next modal dialog once it shows, remembering its class.
void closeNextModal(QObject *scope, QString *seen)
{
    // Parented to the test's local scope object, so the polling timer dies with that test even
    // when no dialog ever shows.
    auto *timer = new QTimer(scope);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        // Until a modal dialog is active this finds nothing and the timer fires again 10 ms later;
        // the timer keeps running inside the dialog's own event loop while trigger is blocked.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // Stopping first makes sure only this one dialog is closed.
            timer->stop();
            *seen = QString::fromLatin1(dialog->metaObject()->className());
            // Rejecting ends the dialog's exec, so the blocked trigger call returns and the test
            // goes on.
            dialog->reject();
        }
    });
    timer->start(10);
}

// Class names come in the order openChildWindows returns the sub-windows, so expected lists must
// follow that order.
QStringList childClasses(const TFmMain &main)
{
    QStringList classes;
    for (QMdiSubWindow *sub : main.openChildWindows())
        classes << QString::fromLatin1(sub->widget()->metaObject()->className());
    return classes;
}

// Opens the file URLs that the main window hands to the system's viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // While installed as the "file" URL handler, any file URL the main window hands to
    // QDesktopServices lands here; an empty list means the help never left the program.
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" passed to setUrlHandler, or Qt cannot call it.
    void open(const QUrl &url) { urls << url; }
};
} // namespace

// Operator 2 ("Zhang") runs the main window with the permission rows each test gives him.
class MainWindowTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    ScriptedPrompts *m_prompts = nullptr;
    // Held by unique_ptr so cleanup can destroy the window and all its children between tests.
    std::unique_ptr<TFmMain> m_main;

    // ModuleId is fixed at 1 and IsEnable is 0 or 1. Call this before openMain:
    // permissionsAreReadOnceARun shows that rows written later are not seen.
    void grant(const QString &actionName, bool enabled)
    {
        m_test.db().execute("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) "
                            "values (:o, :n, 1, :e)",
                            {{"o", Operator}, {"n", actionName}, {"e", int(enabled)}});
    }

    // Replaces any earlier window. It is shown because tests check isVisible and activation.
    TFmMain &openMain()
    {
        m_main = std::make_unique<TFmMain>();
        m_main->show();
        return *m_main;
    }

    void trigger(const QString &actionName)
    {
        // A missing action fails the test. QVERIFY2 only returns from this helper, so the caller
        // goes on, but the failure is already recorded.
        QAction *action = m_main->command(actionName);
        QVERIFY2(action, qPrintable(actionName));
        action->trigger();
    }

    // init empties Sys_Logs, so every row here belongs to the current test.
    QList<SqlRecord> logRows() { return m_test.db().rows("select * from Sys_Logs"); }

private slots:
    void initTestCase()
    {
        QString error;
        // Opens the program database and inserts the operator whose id the tests use as Operator.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("Adm1n")), qPrintable(error));
        m_test.db().execute("insert into Sys_Operators (OperatorName, Password) values ('Zhang', :p)",
                            {{"p", PasswordHash::make("pw")}});
        registerWindows();
        // From here on, Cwgl_Khyfjs opens a ProbeWindow; toolButtonAndMenuEntryOpenOneWindow finds
        // it by that class name.
        WindowCatalogue::addChild<ProbeWindow>("Cwgl_Khyfjs");
        // Every command has its window: one is taken out to stand for a module not installed.
        WindowCatalogue::remove("Cwgl_Khwtjkjs");
    }

    void init()
    {
        // Every test reads prompts and queues answers through this pointer.
        m_prompts = ScriptedPrompts::install();
        m_test.db().execute("delete from Sys_OperatorPurview where OperatorId = :o", {{"o", Operator}});
        m_test.db().execute("delete from Sys_Logs");
        const QDateTime now = m_test.db().serverNow();
        // Resetting the whole session stops a flag or id from the previous test leaking in; the
        // "ungated modal" row relies on CurrentActionAllowed starting false.
        session() = {};
        session().CurrentOperatorID = Operator;
        session().CurrentOperatorName = "Zhang";
        // A minute before server time with the milliseconds cut off, so the value written to
        // Sys_Logs compares equal when read back. For example, 10:00:30.457 becomes 09:59:30.000.
        session().LoginTime = now.addSecs(-60).addMSecs(-now.time().msec());
        ProbeWindow::asked.clear();
    }

    // Destroys the main window, and with it the children and help window opened by the test.
    void cleanup() { m_main.reset(); }

    // enabled and disabled list action names to write with IsEnable 1 and 0. message is the one
    // prompt expected, or empty for none.
    void permissionDecidesBeforeEveryCommand_data()
    {
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opens"); // the class of the window that opens, or empty

        // With no row at all the command is refused, exactly as with a disabled row.
        QTest::newRow("no rows") << QStringList() << QStringList() << "Xtgl_xtrz" << false << Refused << "";
        QTest::newRow("disabled row") << QStringList() << QStringList{"Xtgl_xtrz"} << "Xtgl_xtrz" << false << Refused
                                      << "";
        QTest::newRow("enabled row") << QStringList{"Xtgl_xtrz"} << QStringList() << "Xtgl_xtrz" << true << ""
                                     << "TFmXtrz";
        // A row only grants its own command.
        QTest::newRow("enabled row of another command")
            << QStringList{"Xtgl_gsxx"} << QStringList() << "Xtgl_xtrz" << false << Refused << "";
        // Names are matched case-sensitively, so a lower-case row grants nothing.
        QTest::newRow("name in another case")
            << QStringList{"xtgl_xtrz"} << QStringList() << "Xtgl_xtrz" << false << Refused << "";
        QTest::newRow("modal, enabled") << QStringList{"Xtgl_czyjqxdy"} << QStringList() << "Xtgl_czyjqxdy" << true
                                        << "" << "TFormUsers";
        QTest::newRow("modal, disabled") << QStringList() << QStringList{"Xtgl_czyjqxdy"} << "Xtgl_czyjqxdy" << false
                                         << Refused << "";
        // Help_gy is not gated: no refusal shows and its dialog opens, yet the allowed flag keeps
        // the false value init left.
        QTest::newRow("ungated modal") << QStringList() << QStringList() << "Help_gy" << false << "" << "TFmGy";
        // Permission passes, but the catalogue entry was removed in initTestCase, so the
        // not-installed message shows and nothing opens. In the disabled row the refusal comes
        // instead, showing that permission is decided first.
        QTest::newRow("not installed, enabled") << QStringList{"Cwgl_Khwtjkjs"} << QStringList() << "Cwgl_Khwtjkjs" << true
                                                << WindowCatalogue::NotInstalled << "";
        QTest::newRow("not installed, disabled") << QStringList() << QStringList{"Cwgl_Khwtjkjs"} << "Cwgl_Khwtjkjs"
                                                 << false << Refused << "";
    }

    void permissionDecidesBeforeEveryCommand()
    {
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        QFETCH(QString, message);
        QFETCH(QString, opens);
        for (const QString &name : enabled)
            grant(name, true);
        for (const QString &name : disabled)
            grant(name, false);
        // Rows are written before the window opens, since they are read only once.
        TFmMain &main = openMain();
        QObject scope;
        QString modal;
        // Armed before the trigger so a modal command does not block the test.
        closeNextModal(&scope, &modal);

        trigger(action);

        QCOMPARE(session().CurrentActionAllowed, allowed);
        QCOMPARE(m_prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Child windows and the dismissed modal are merged into one list, so the single "opens"
        // column covers both kinds.
        const QStringList opened = childClasses(main) + (modal.isEmpty() ? QStringList() : QStringList{modal});
        QCOMPARE(opened, opens.isEmpty() ? QStringList() : QStringList{opens});
    }

    // Whatever his rows say (here: none enabled, one missing), the super user can administer
    // operators, so that nobody is locked out for good.
    void superUserMayRunEveryCommand()
    {
        Database &db = m_test.db();
        // The super user's rows are all disabled and one is deleted, to show his rights do not
        // come from the rows.
        db.execute("update Sys_OperatorPurview set IsEnable = 0 where OperatorId = :o", {{"o", SuperUserId}});
        db.execute("delete from Sys_OperatorPurview where OperatorId = :o and InnerName = 'Xtgl_xtrz'",
                   {{"o", SuperUserId}});
        // Puts back one enabled row for every Sys_Purview entry, even if a check below returns
        // early.
        const auto restore = qScopeGuard([&db] {
            db.execute("delete from Sys_OperatorPurview where OperatorId = :o", {{"o", SuperUserId}});
            db.execute("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) "
                       "select :o, InnerName, ModuleId, 1 from Sys_Purview",
                       {{"o", SuperUserId}});
        });
        session().CurrentOperatorID = SuperUserId;
        TFmMain &main = openMain();
        QObject scope;
        QString modal;
        closeNextModal(&scope, &modal);

        trigger("Xtgl_czyjqxdy");
        QVERIFY(session().CurrentActionAllowed);
        QCOMPARE(modal, QStringLiteral("TFormUsers"));
        trigger("Xtgl_xtrz");
        QVERIFY(session().CurrentActionAllowed);
        QCOMPARE(childClasses(main), QStringList{"TFmXtrz"});
        // Neither command showed a refusal or any other prompt.
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // The menu's gated commands are exactly the catalogue's, with the same captions, and
    // none of them runs for an operator without permissions.
    void catalogueAndMenuAgree()
    {
        // Commands outside the permission catalogue; they are kept out of the set compared with
        // it.
        const QSet<QString> ungated = {"Xtgl_xgmm", "Xtgl_bbmbsj", "Tc", "Ck_cd", "Ck_pp", "Ck_pltb",
                                       "Ck_qbzxh",  "Ck_qbfy", "Ck_qbgb", "Help_gy"};
        TFmMain &main = openMain();
        QSet<QString> gatedInMenu;
        // findChildren searches recursively, so actions in submenus count too. Separators and
        // submenu titles have no object name and are skipped.
        for (QAction *action : main.menuBar()->findChildren<QAction *>())
            if (!action->objectName().isEmpty() && !ungated.contains(action->objectName()))
                gatedInMenu << action->objectName();
        QSet<QString> catalogue;
        for (const PermissionEntry &entry : permissionCatalogue()) {
            catalogue << entry.innerName;
            QAction *action = main.command(entry.innerName);
            QVERIFY2(action, qPrintable(entry.innerName));
            QCOMPARE(action->text(), entry.displayLabel);
            // Cleared on each pass so every trigger must show exactly one refusal; no rows were
            // granted, so every gated command is refused.
            m_prompts->clear();
            action->trigger();
            QCOMPARE(m_prompts->texts(), QStringList{Refused});
        }
        // Sets ignore order and duplicates; only membership is compared.
        QCOMPARE(gatedInMenu, catalogue);
        for (const QString &name : ungated)
            QVERIFY2(main.command(name), qPrintable(name));
        QVERIFY(main.openChildWindows().isEmpty());
    }

    // Bill templates are designed in the report editor, opened modally from the menu.
    void reportEditorOpensFromTheMenu()
    {
        openMain();
        QString shown;
        // Queued before the trigger, it runs inside the editor's modal loop; if no editor is
        // active then, shown stays empty and the test fails.
        QTimer::singleShot(0, [&shown] {
            if (auto *editor = qobject_cast<TFormEReportEditor *>(QApplication::activeModalWidget())) {
                shown = editor->windowTitle();
                editor->close();
            }
        });
        trigger("Xtgl_bbmbsj");
        QVERIFY(!shown.isEmpty());
        QVERIFY(m_prompts->texts().isEmpty());
    }

    void permissionsAreReadOnceARun()
    {
        TFmMain &main = openMain();
        // This row is written after the window opened, so the window does not see it and still
        // refuses.
        grant("Xtgl_xtrz", true);
        trigger("Xtgl_xtrz");
        QCOMPARE(m_prompts->texts(), QStringList{Refused});
        QVERIFY(main.openChildWindows().isEmpty());
    }

    void menuOrderAndToolBar()
    {
        TFmMain &main = openMain();
        QStringList menus;
        for (QAction *menu : main.menuBar()->actions())
            menus << menu->text();
        // Top-level menu captions, in menu-bar order.
        QCOMPARE(menus, (QStringList{"系统管理", "资料登记", "车辆管理", "业务处理", "财务管理", "统计分析", "窗口", "帮助"}));
        QStringList system;
        // Separators are written as "-" so their positions are compared along with the object
        // names.
        for (QAction *a : main.menuBar()->actions().first()->menu()->actions())
            system << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(system, (QStringList{"Xtgl_gsxx", "Xtgl_xtbddy", "Xtgl_bbmbsj", "-", "Xtgl_czyjqxdy", "Xtgl_xgmm", "Xtgl_xtrz", "-",
                                      "Xtgl_sjbfhhf", "Tc"}));
        // The fourth top-level menu; its first entry is a submenu holding four actions.
        QMenu *business = main.menuBar()->actions()[3]->menu();
        QCOMPARE(business->actions().first()->text(), QStringLiteral("基本定义"));
        QCOMPARE(business->actions().first()->menu()->actions().size(), 4);

        QStringList buttons;
        for (QAction *a : main.commandBar()->actions())
            buttons << (a->isSeparator() ? QStringLiteral("|") : a->objectName() + ' ' + a->iconText());
        QCOMPARE(buttons, (QStringList{"Ywcl_Jddj 接单登记", "Ywcl_Fhgl 发货管理", "Ywcl_Hdfkyfjs 货到付款",
                                       "Ywcl_Wtjhk 代结货款", "Ywcl_Hdgl 回单管理", "|", "Cwgl_Khyfjs 托运人结算",
                                       "Cwgl_Khwtjkjs 支付货款", "Cwgl_Sjyfjs 司机结算", "Cwgl_Gscwsz 财务收支", "|",
                                       "Tjfx_ydcx 运单查询", "Tjfx_yftj 运费统计", "|", "Tc 退出"}));
        auto *button = qobject_cast<QToolButton *>(main.commandBar()->widgetForAction(main.command("Tc")));
        QVERIFY(button);
        QCOMPARE(button->height(), 35);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(main.windowTitle(), QStringLiteral("货运管理"));
    }

    // The tool button "托运人结算" and the menu entry "托运人运费结算" are one command, and a
    // second request brings the open window to the front.
    void toolButtonAndMenuEntryOpenOneWindow()
    {
        grant("Cwgl_Khyfjs", true);
        grant("Xtgl_xtrz", true);
        TFmMain &main = openMain();
        // The tool button and the menu entry share one QAction, yet show different captions (icon
        // text versus text).
        auto *button = qobject_cast<QToolButton *>(main.commandBar()->widgetForAction(main.command("Cwgl_Khyfjs")));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("托运人结算"));
        QCOMPARE(main.command("Cwgl_Khyfjs")->text(), QStringLiteral("托运人运费结算"));

        // Four requests in all: button, another command, menu entry, button again. Only two
        // windows may result.
        QTest::mouseClick(button, Qt::LeftButton);
        trigger("Xtgl_xtrz");
        trigger("Cwgl_Khyfjs");
        button->click();

        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(childClasses(main), (QStringList{"ProbeWindow", "TFmXtrz"}));
        // The repeated request brought the existing probe to the front after TFmXtrz opened.
        QVERIFY(dynamic_cast<ProbeWindow *>(main.childArea()->activeSubWindow()->widget()));
    }

    void minimiseAllThenRestoreAll()
    {
        TFmMain &main = openMain();
        addProbe("a");
        addProbe("b");
        QAction *minimise = main.command("Ck_qbzxh");
        QAction *restore = main.command("Ck_qbfy");
        // With children open, both commands start enabled.
        QVERIFY(minimise->isEnabled() && restore->isEnabled());

        minimise->trigger();
        for (QMdiSubWindow *sub : main.openChildWindows())
            QVERIFY(sub->isMinimized());
        // After minimising, only restore stays enabled, and the reverse after restoring.
        QVERIFY(!minimise->isEnabled() && restore->isEnabled());

        restore->trigger();
        for (QMdiSubWindow *sub : main.openChildWindows())
            QVERIFY(!sub->isMinimized());
        QVERIFY(minimise->isEnabled() && !restore->isEnabled());
    }

    void arrangeIconsPutsMinimisedWindowsInARowAtTheBottom()
    {
        TFmMain &main = openMain();
        const QList<ProbeWindow *> probes = {addProbe("a"), addProbe("b"), addProbe("c")};
        main.command("Ck_qbzxh")->trigger();
        // Moving every icon to the same arbitrary point forces the arrange command to place them
        // itself.
        for (ProbeWindow *p : probes)
            p->subWindow()->move(37, 41);
        main.command("Ck_pltb")->trigger();
        const int bottom = main.childArea()->viewport()->height();
        int x = 0;
        // Icons sit left to right in the order they were added, bottom-aligned to the viewport.
        // For example, with widths of 160 they start at x = 0, 160 and 320.
        for (ProbeWindow *p : probes) {
            const QRect icon = p->subWindow()->geometry();
            QCOMPARE(icon.topLeft(), QPoint(x, bottom - icon.height()));
            x += icon.width();
        }
    }

    // "全部关闭" asks from the last window to the first; one that refuses stays open.
    void closeAllAsksEveryWindowFromLastToFirst()
    {
        TFmMain &main = openMain();
        addProbe("first");
        addProbe("refuses", true);
        addProbe("last");
        main.command("Ck_qbgb")->trigger();
        // The refusal does not stop the asking: "first" is still asked after "refuses" declines.
        QCOMPARE(ProbeWindow::asked, (QStringList{"last", "refuses", "first"}));
        QCOMPARE(main.openChildWindows().size(), 1);
        QCOMPARE(main.openChildWindows().first()->widget()->windowTitle(), QStringLiteral("refuses"));
    }

    // A refusing child window keeps the program running and writes nothing; the next close
    // writes the session's row.
    void closingWritesTheSessionsLogRow()
    {
        TFmMain &main = openMain();
        addProbe("first");
        ProbeWindow *editing = addProbe("editing", true);
        addProbe("last");

        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        // Unlike close-all, closing the main window stops asking at the first refusal, so "first"
        // is never asked.
        QCOMPARE(ProbeWindow::asked, (QStringList{"last", "editing"}));
        QCOMPARE(main.openChildWindows().size(), 2);
        // A refused exit writes no session row.
        QVERIFY(logRows().isEmpty());

        editing->refuse = false;
        QVERIFY(main.close());
        QVERIFY(main.openChildWindows().isEmpty());
        const QList<SqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("OperatorID").toInt(), Operator);
        QCOMPARE(rows[0].value("LoginTime").toDateTime(), session().LoginTime);
        // LogoutTime is later than LoginTime because init set the login a minute in the past.
        QVERIFY(rows[0].value("LogoutTime").toDateTime() > session().LoginTime);
    }

    void exitWithAPendingEditAsksAndCancelKeepsRunning()
    {
        grant("Zldj_bm", true);
        TFmMain &main = openMain();
        trigger("Zldj_bm");
        auto *departments = dynamic_cast<TFormMaintenance *>(main.openChildWindows().first()->widget());
        QVERIFY(departments);
        // Putting the department data set into insert leaves an unsaved row for the exit to ask
        // about.
        departments->mainDataSet()->append();
        // The save question is answered Cancel, which must stop the exit.
        m_prompts->answers.enqueue(PromptService::Answer::Cancel);

        trigger("Tc");

        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
        QVERIFY(main.isVisible());
        QVERIFY(departments->mainDataSet()->isEditing());
        QVERIFY(logRows().isEmpty());
        // Drops the pending row so cleanup can destroy the window without a question that has no
        // scripted answer.
        departments->mainDataSet()->cancel();
    }

    void backup_data()
    {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("childWindowOpen");
        QTest::addColumn<QString>("message");
        // -1 means no answer is queued; otherwise the value is a PromptService::Answer.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("logRows");

        const QString closeFirst = QStringLiteral("数据备份和恢复需要先关闭本程序，完成后请重新启动。\n是否现在关闭程序？");
        QTest::newRow("not permitted") << false << false << Refused << -1 << 0;
        QTest::newRow("a child window open") << true << true << QStringLiteral("请先关闭所有子窗口！") << -1 << 0;
        // Declining to close leaves the program running with no log row and no hand-over.
        QTest::newRow("closing declined") << true << false << closeFirst << int(PromptService::Answer::No) << 0;
        // Only this case hands over; the program closes and writes the session's log row.
        QTest::newRow("handed over") << true << false << closeFirst << int(PromptService::Answer::Yes) << 1;
    }

    void backup()
    {
        QFETCH(bool, permitted);
        QFETCH(bool, childWindowOpen);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(int, logRows);
        if (answer >= 0)
            m_prompts->answers.enqueue(PromptService::Answer(answer));
        grant("Xtgl_sjbfhhf", permitted);
        // Lets the "a child window open" case open the department window.
        grant("Zldj_bm", true);
        TFmMain &main = openMain();
        if (childWindowOpen)
            trigger("Zldj_bm");
        QStringList handedOver;
        // Replaced so the test records the program and arguments it would have launched.
        main.handOverToBackup = [&](const QString &program, const QStringList &arguments) {
            handedOver << program << arguments;
        };

        trigger("Xtgl_sjbfhhf");

        QCOMPARE(m_prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(this->logRows().size(), logRows);
        // The hand-over program is freight-backup in the program folder, run with "/b".
        const QStringList expected = {QDir(programFolder()).filePath("freight-backup"), "/b"};
        QCOMPARE(handedOver, logRows ? expected : QStringList());
        // The child window stays open when its presence stopped the backup.
        QCOMPARE(childClasses(main), childWindowOpen ? QStringList{"TFmBm"} : QStringList());
    }

    // The help shows in the program's own window, with no web browser involved.
    void helpShowsTheHelpFileBesideTheProgram()
    {
        UrlCatcher catcher;
        // Any file URL the program tries to open externally goes to the catcher; the guard removes
        // the handler whatever the outcome.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
        const QString help = QDir(sharedFilesFolder()).filePath("help");
        TFmMain &main = openMain();

        main.helpCommand()->trigger();
        QPointer<HelpWindow> window = main.helpWindow();
        QVERIFY(window && window->isVisible());
        // The help file is myhy.html in the help folder under sharedFilesFolder.
        QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(help + "/myhy.html"));
        QVERIFY(window->browser()->toPlainText().contains(QStringLiteral("一、登录与退出")));
        main.helpCommand()->trigger();
        // A second request reuses the open window rather than creating another.
        QCOMPARE(main.helpWindow(), window.data());
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(m_prompts->shown.isEmpty());

        window->close();
        // Closing destroys the window, possibly not at once, so the QPointer is polled.
        QTRY_VERIFY(window.isNull());
        QVERIFY(QDir().rename(help, help + ".away"));
        // The guard renames the help folder back even if a check below fails.
        const auto restore = qScopeGuard([help] { QDir().rename(help + ".away", help); });
        main.helpCommand()->trigger();
        QVERIFY(!main.helpWindow());
        // With the folder gone, no window opens and a single error prompt shows; lastText checks
        // that it names the missing file.
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("error"));
        QVERIFY(m_prompts->lastText().contains("help/myhy.html"));
    }

    void becomesMaximisedWhenActiveAndShowsThePicture()
    {
        TFmMain &main = openMain();
        QVERIFY(m_prompts->shown.isEmpty());
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The maximise may follow activation later, so the check is retried.
        QTRY_VERIFY(main.isMaximized());

        QWidget *viewport = main.childArea()->viewport();
        const QImage shown = viewport->grab().toImage();
        // The picture is scaled to the viewport's size and converted to its format, so pixels can
        // be compared at the same spots.
        const QImage picture =
            QImage(QDir(sharedFilesFolder()).filePath("Picture/center.bmp")).scaled(shown.size()).convertToFormat(shown.format());
        // Two spots: top centre, a tenth of the way down, and near the bottom-left corner.
        for (const QPoint spot : {QPoint(shown.width() / 2, shown.height() / 10), QPoint(5, shown.height() - 5)}) {
            const QRgb a = shown.pixel(spot);
            const QRgb b = picture.pixel(spot);
            // The summed channel difference must stay under 12, allowing for scaling. For example,
            // (100,120,130) against (104,118,133) gives 4+2+3 = 9, which passes.
            QVERIFY2(qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 12,
                     qPrintable(QColor(a).name() + " " + QColor(b).name()));
        }
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
