/*
 * Drives the operator-permissions window (TFormUsers) with real mouse and key events against a
 * test database, then checks both the widgets and the rows stored in Sys_Operators and
 * Sys_OperatorPurview. Before each test, init installs a fresh RecordingPrompts and rebuilds the
 * operators, so a test first queues the inputs or answers its dialogs will need, then clicks a
 * tool button, then compares what was shown. The anonymous-namespace helpers find toolbar actions,
 * list items, tabs and check-box rectangles. The class's private members read the database
 * directly so its state can be compared with the window, and they drive a TFmXtdl login dialog to
 * check which credentials are accepted.
 */
#include "data_grid.h"
#include "dataset.h"
#include "grid_delegate.h"
#include "login_window.h"
#include "operators_window.h"
#include "password_hash.h"
#include "permission_catalogue.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include "test_main.h"

#include <QtTest>

using Answer = PromptService::Answer;
// Registering these types lets QTest data columns and QFETCH carry optional strings; in the data
// rows an empty optional stands for a cancelled input dialog.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<std::optional<QString>>)

namespace {

// Also keeps the initial text each input dialog was opened with, and whether it was masked.
class RecordingPrompts : public ScriptedPrompts
{
public:
    // One entry per inputText call, in call order, so a test can check what a dialog was
    // pre-filled with (empty for a new operator, the current name for a rename).
    QStringList initialTexts;
    // Parallel to initialTexts: entry i tells whether the i-th input dialog was asked for masked
    // entry.
    QList<bool> masked;

    // Records the call before delegating, so the answer still comes from the base class's queue
    // and the prompt is still logged in its shown list.
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &initial, bool password) override
    {
        initialTexts << initial;
        masked << password;
        return ScriptedPrompts::inputText(parent, caption, prompt, initial, password);
    }
};

// Matches the action by its exact text and clicks the toolbar widget for it, so the click reaches
// the action through the same widget a user would press; if no action has that text, the test is
// failed.
void clickTool(const TFormUsers &window, const QString &text)
{
    for (QAction *action : window.toolBar()->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(window.toolBar()->widgetForAction(action), Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable("No tool button " + text));
}

// Returns null when no item matches and also when several do, so a duplicated name counts as not
// found.
QListWidgetItem *itemNamed(const TFormUsers &window, const QString &name)
{
    const QList<QListWidgetItem *> items = window.operatorList()->findItems(name, Qt::MatchExactly);
    return items.size() == 1 ? items.first() : nullptr;
}

// Clicks the centre of the item's rectangle on the viewport, so the selection change goes through
// the list's mouse handling rather than setCurrentItem; the final compare confirms the click
// really selected that item.
void clickOperator(const TFormUsers &window, const QString &name)
{
    QListWidget *list = window.operatorList();
    QListWidgetItem *item = itemNamed(window, name);
    QVERIFY2(item, qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCOMPARE(list->currentItem(), item);
}

// The tab index is the caption's position in permissionModules(), which relies on the tabs being
// in that list's order (showsOperatorsAndTheirPermissionsByTab checks this).
void clickTab(const TFormUsers &window, const QString &caption)
{
    QTabBar *tabs = window.moduleTabs();
    const int index = int(permissionModules().indexOf(caption));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

// Names in the order the list shows them, so tests can compare it with storedNames() or with an
// expected order.
QStringList listNames(const TFormUsers &window)
{
    QStringList names;
    for (int i = 0; i < window.operatorList()->count(); ++i)
        names << window.operatorList()->item(i)->text();
    return names;
}

// Display labels of the catalogue entries for one module id, in catalogue order; the tests compare
// them sorted or by count only.
QStringList catalogueLabels(int moduleId)
{
    QStringList labels;
    for (const PermissionEntry &p : permissionCatalogue())
        if (p.moduleId == moduleId)
            labels << p.displayLabel;
    return labels;
}

// Rebuilds the style option of the permission cell (column 1) from the grid's rectangle, widget
// and layout direction, so GridDelegate::checkBoxRect gives the rectangle the delegate uses and a
// click can land on the box itself.
QRect checkBoxOf(const DataGrid &grid, int row)
{
    QStyleOptionViewItem option;
    option.rect = grid.visualRect(grid.model()->index(row, 1));
    option.widget = &grid;
    option.direction = grid.layoutDirection();
    return GridDelegate::checkBoxRect(option);
}

} // namespace

// Operators: ADMIN (super user, every permission), Zhang (logged in) and 李四, both with
// every permission disabled.
class OperatorsWindowTest : public QObject
{
    Q_OBJECT
private:
    // Opened once in initTestCase and shared by every test; init resets its operator rows.
    TestDatabase m_test;
    // Not owned: the object is handed to PromptService in init and replaced before each test.
    RecordingPrompts *m_prompts = nullptr;
    // Ids of the two operators that init recreates before every test, so they change from test to
    // test.
    int m_zhang = 0;
    int m_li = 0;

    Database &db() { return m_test.db(); }

    // New operators get the hash of "Secret" and one purview row per Sys_Purview entry, all with
    // IsEnable 0, so each has a complete set of rows with every right off.
    int addOperator(const QString &name)
    {
        const int id = int(db().insertReturningId("insert into Sys_Operators (OperatorName, Password) values (:n, :p)",
                                                  {{"n", name}, {"p", PasswordHash::make("Secret")}}, "OperatorID"));
        db().execute("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) "
                     "select :id, InnerName, ModuleId, 0 from Sys_Purview",
                     {{"id", id}});
        return id;
    }

    int operatorId(const QString &name)
    {
        return db().scalar("select OperatorID from Sys_Operators where OperatorName = :n", {{"n", name}}).toInt();
    }

    QStringList storedNames()
    {
        QStringList names;
        for (const SqlRecord &r : db().rows("select OperatorName from Sys_Operators"))
            names << r.value(0).toString();
        return names;
    }

    // ModuleId -> number of enabled rows, and the number of rows.
    QMap<int, int> enabledByModule(int id, int *rowCount = nullptr)
    {
        QMap<int, int> enabled;
        const QList<SqlRecord> rows =
            db().rows("select ModuleId, IsEnable from Sys_OperatorPurview where OperatorId = :id", {{"id", id}});
        for (const SqlRecord &r : rows)
            enabled[r.value(0).toInt()] += r.value(1).toInt();
        if (rowCount)
            *rowCount = int(rows.size());
        return enabled;
    }

    int isEnabled(int id, const QString &innerName)
    {
        return db().scalar("select IsEnable from Sys_OperatorPurview where OperatorId = :id and InnerName = :n",
                           {{"id", id}, {"n", innerName}})
            .toInt();
    }

    QString storedPassword(int id)
    {
        return db().scalar("select Password from Sys_Operators where OperatorID = :id", {{"id", id}}).toString();
    }

    // A fresh login dialog is filled and OK is clicked; an Accepted result means the name and
    // password passed its check.
    bool logsIn(const QString &name, const QString &password)
    {
        TFmXtdl login;
        login.userNameBox()->setEditText(name);
        login.passwordBox()->setText(password);
        QTest::mouseClick(login.okButton(), Qt::LeftButton);
        return login.result() == QDialog::Accepted;
    }

    // Waits until the window is exposed, so item and tab rectangles used by later clicks come from
    // a laid-out window.
    static void show(TFormUsers &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Column 0 text of every grid row, in grid order.
    QStringList gridLabels(const TFormUsers &window)
    {
        QStringList labels;
        for (int row = 0; row < window.permissionGrid()->rowCount(); ++row)
            labels << window.permissionGrid()->cellText(row, 0);
        return labels;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("Adm1n")), qPrintable(error));
    }

    // The prompts are reinstalled first so no queued input or record survives from an earlier
    // test. Every operator except id 1 is removed, purview rows before operators, and Zhang and 李四
    // are recreated. Login failures are cleared so earlier logsIn calls cannot change a later
    // result, and Zhang becomes the session's operator, which the remove test relies on.
    void init()
    {
        auto prompts = std::make_unique<RecordingPrompts>();
        m_prompts = prompts.get();
        PromptService::install(std::move(prompts));
        db().execute("delete from Sys_OperatorPurview where OperatorId <> 1");
        db().execute("delete from Sys_Operators where OperatorID <> 1");
        m_zhang = addOperator("Zhang");
        m_li = addOperator(QStringLiteral("李四"));
        db().execute("delete from Sys_LoginFailures");
        session() = {};
        session().CurrentOperatorID = m_zhang;
        session().CurrentOperatorName = "Zhang";
    }

    // On opening, ADMIN is current and the first tab (module 1) is shown with ticked rows. After
    // switching tab and then operator, the row count stays at module 5's, so changing operator
    // keeps the selected tab.
    void showsOperatorsAndTheirPermissionsByTab()
    {
        TFormUsers window(nullptr);
        show(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("操作员权限设置"));
        QCOMPARE(listNames(window), storedNames());
        QCOMPARE(window.operatorList()->currentItem()->text(), QStringLiteral("ADMIN"));
        QStringList tabs;
        for (int i = 0; i < window.moduleTabs()->count(); ++i)
            tabs << window.moduleTabs()->tabText(i);
        QCOMPARE(tabs, permissionModules());
        DataGrid *grid = window.permissionGrid();
        QCOMPARE(grid->titleText(0), QStringLiteral("功能菜单"));
        QCOMPARE(grid->titleText(1), QStringLiteral("权限"));
        QVERIFY(!(grid->model()->index(0, 0).flags() & Qt::ItemIsEditable));

        QStringList labels = gridLabels(window);
        labels.sort();
        QStringList expected = catalogueLabels(1);
        expected.sort();
        QCOMPARE(labels, expected);
        QCOMPARE(grid->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        clickTab(window, QStringLiteral("财务管理"));
        QCOMPARE(grid->rowCount(), catalogueLabels(5).size());
        clickOperator(window, "Zhang");
        QCOMPARE(grid->rowCount(), catalogueLabels(5).size());
        QCOMPARE(grid->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // An empty optional means the input dialog was cancelled; an empty message means no second
    // prompt is expected.
    void addRefusals_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("only blanks") << std::optional<QString>(QStringLiteral("   ")) << QStringLiteral("操作员不能为空或全为空格");
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("操作员不能为空或全为空格");
        // Blanks around the name and letter case are both ignored when looking for a duplicate,
        // also against the super user's name.
        QTest::newRow("existing name in other case") << std::optional<QString>(QStringLiteral(" zHANG "))
                                                     << QStringLiteral("操作员不能重复定义！");
        QTest::newRow("super user in lower case") << std::optional<QString>(QStringLiteral("admin"))
                                                  << QStringLiteral("操作员不能重复定义！");
        QTest::newRow("cancelled") << std::optional<QString>() << QString();
    }

    // Exactly one input prompt, with an empty pre-filled text, plus one 提示 message when the name
    // is refused; in every case the stored names and the list stay as before.
    void addRefusals()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, message);
        TFormUsers window(nullptr);
        show(window);
        const QStringList before = storedNames();
        m_prompts->inputs.enqueue(typed);
        clickTool(window, QStringLiteral("新增"));

        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("增加操作员"));
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("请输入操作员姓名："));
        QCOMPARE(m_prompts->initialTexts, QStringList{QString()});
        QCOMPARE(m_prompts->shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            QCOMPARE(m_prompts->lastText(), message);
            QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("提示"));
        }
        QCOMPARE(storedNames(), before);
        QCOMPARE(listNames(window), before);
    }

    // The typed name has blanks around it, yet the stored name is trimmed. The new operator gets a
    // higher id than 李四, an empty password, one disabled row per catalogue entry, and becomes the
    // current item, with the first tab's rows shown. Logging in works with an empty password and
    // fails with any other.
    void addedOperatorHasNoPermissionsAndLogsInWithoutPassword()
    {
        TFormUsers window(nullptr);
        show(window);
        m_prompts->inputs.enqueue(QStringLiteral("  王五 "));
        clickTool(window, QStringLiteral("新增"));
        QCOMPARE(m_prompts->shown.size(), 1);

        const int id = operatorId(QStringLiteral("王五"));
        QVERIFY(id > m_li);
        QCOMPARE(storedPassword(id), QString());
        int rows = 0;
        const QMap<int, int> enabled = enabledByModule(id, &rows);
        QCOMPARE(rows, permissionCatalogue().size());
        for (int count : enabled)
            QCOMPARE(count, 0);
        QCOMPARE(listNames(window), storedNames());
        QCOMPARE(window.operatorList()->currentItem()->text(), QStringLiteral("王五"));
        QCOMPARE(window.permissionGrid()->rowCount(), catalogueLabels(1).size());

        QVERIFY(logsIn(QStringLiteral("王五"), QString()));
        QVERIFY(!logsIn(QStringLiteral("王五"), QStringLiteral("x")));
    }

    // A typed value of none means no input dialog is expected; an empty message means the rename
    // is accepted.
    void rename_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<std::optional<QString>>("typed"); // no value: no input asked
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nameAfter");
        const auto none = std::optional<QString>();
        const auto typed = [](const QString &t) { return std::optional<QString>(t); };
        QTest::newRow("super user") << "ADMIN" << none << QStringLiteral("超级用户不能改名") << "ADMIN";
        QTest::newRow("another operator's name") << "Zhang" << typed(QStringLiteral("李四")) << QStringLiteral("操作员不能重复定义！")
                                                << "Zhang";
        QTest::newRow("super user's name in other case") << "Zhang" << typed("Admin") << QStringLiteral("操作员不能重复定义！") << "Zhang";
        QTest::newRow("only blanks") << "Zhang" << typed("  ") << QStringLiteral("操作员不能为空或全为空格") << "Zhang";
        QTest::newRow("new name, trimmed") << "Zhang" << typed(" Wang ") << QString() << "Wang";
        // Renaming to one's own name in another case is accepted, so the duplicate check leaves
        // out the operator being renamed.
        QTest::newRow("own name in other case") << "Zhang" << typed("ZHANG") << QString() << "ZHANG";
    }

    void rename()
    {
        QFETCH(QString, selected);
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, message);
        QFETCH(QString, nameAfter);
        // The expected list keeps the stored order with only the selected entry replaced, so a
        // rename must keep the operator's position in the list.
        const int id = operatorId(selected);
        QStringList expectedList = storedNames();
        expectedList.replace(expectedList.indexOf(selected), nameAfter);
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, selected);
        // Input is queued only when a dialog will be shown: a typed value, or an accepted rename.
        // For the super user nothing is queued because he is refused before any input.
        if (typed || message.isEmpty())
            m_prompts->inputs.enqueue(typed);
        clickTool(window, QStringLiteral("更名"));

        if (typed) {
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("操作员更名"));
            QCOMPARE(m_prompts->shown.first().text, QStringLiteral("将操作员更名为:"));
            QCOMPARE(m_prompts->initialTexts, QStringList{selected});
        }
        // On success the last prompt shown is the input dialog itself, so no message follows an
        // accepted rename.
        QCOMPARE(m_prompts->lastText(), message.isEmpty() ? QStringLiteral("将操作员更名为:") : message);
        QCOMPARE(db().scalar("select OperatorName from Sys_Operators where OperatorID = :id", {{"id", id}}).toString(),
                 nameAfter);
        QCOMPARE(window.operatorList()->currentItem()->text(), nameAfter);
        QCOMPARE(listNames(window), expectedList);
    }

    // The two answers differ only by the blanks around the first. Both prompts must be masked and
    // start empty, the stored value must be an Argon2id hash without the plain text, and login
    // must work with and without those blanks. Zhang's password must stay as it was.
    void setPasswordAsksTwiceMaskedAndStoresAHash()
    {
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, QStringLiteral("李四"));
        m_prompts->inputs.enqueue(QStringLiteral(" n3w Pass "));
        m_prompts->inputs.enqueue(QStringLiteral("n3w Pass"));
        clickTool(window, QStringLiteral("设密码"));

        QCOMPARE(m_prompts->shown.size(), 2);
        for (const ScriptedPrompts::Shown &shown : m_prompts->shown)
            QCOMPARE(shown.caption, QStringLiteral("修改密码"));
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("请输入新密码（密码前后的空格不计入密码）："), QStringLiteral("请再输入一次新密码：")}));
        QCOMPARE(m_prompts->masked, (QList<bool>{true, true}));
        QCOMPARE(m_prompts->initialTexts, (QStringList{QString(), QString()}));
        const QString stored = storedPassword(m_li);
        QVERIFY(!stored.contains("n3w"));
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(PasswordHash::verify(stored, "n3w Pass"));
        QVERIFY(logsIn(QStringLiteral("李四"), "n3w Pass"));
        QVERIFY(logsIn(QStringLiteral("李四"), " n3w Pass "));
        QVERIFY(!logsIn(QStringLiteral("李四"), "Secret"));
        QVERIFY(PasswordHash::verify(storedPassword(m_zhang), "Secret"));
    }

    // Each row lists what is typed at each prompt (empty optional = cancel) and every text
    // expected to be shown; a cancel stops any further prompt.
    void setPasswordKeepsTheOldOneUnlessBothAgree_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("typed");
        QTest::addColumn<QStringList>("messages");
        const QString first = QStringLiteral("请输入新密码（密码前后的空格不计入密码）：");
        const QString second = QStringLiteral("请再输入一次新密码：");
        QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt} << QStringList{first};
        QTest::newRow("second cancelled") << QList<std::optional<QString>>{QString("n3w"), std::nullopt}
                                          << QStringList{first, second};
        QTest::newRow("different") << QList<std::optional<QString>>{QString("n3w"), QString("n3W")}
                                   << QStringList{first, second, QStringLiteral("对不起,密码输入错误！")};
    }
    // Whatever is refused or cancelled, Zhang's stored hash is unchanged and "Secret" still logs
    // in.
    void setPasswordKeepsTheOldOneUnlessBothAgree()
    {
        QFETCH(QList<std::optional<QString>>, typed);
        QFETCH(QStringList, messages);
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, "Zhang");
        const QString before = storedPassword(m_zhang);
        for (const std::optional<QString> &t : typed)
            m_prompts->inputs.enqueue(t);
        clickTool(window, QStringLiteral("设密码"));
        QCOMPARE(m_prompts->texts(), messages);
        QCOMPARE(storedPassword(m_zhang), before);
        QVERIFY(logsIn("Zhang", "Secret"));
    }

    // Answers are queued for confirm dialogs, and warning is the text of a trailing warning
    // message. The super user is refused before any question; the logged-in operator is refused
    // only after the question is answered Yes.
    void remove_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("warning"); // caption "警告"
        QTest::addColumn<bool>("removed");
        QTest::newRow("super user") << "ADMIN" << QList<Answer>{} << QStringLiteral("不允许删除超级用户！") << false;
        QTest::newRow("logged-in operator") << "Zhang" << QList<Answer>{Answer::Yes}
                                            << QStringLiteral("不允许删除当前登录的操作员！") << false;
        QTest::newRow("cancelled") << QStringLiteral("李四") << QList<Answer>{Answer::No} << QString() << false;
        QTest::newRow("confirmed") << QStringLiteral("李四") << QList<Answer>{Answer::Yes} << QString() << true;
    }

    // Purview rows are counted before the window opens, so the test can tell whether a delete
    // removed them. A removal must take the operator and all their purview rows, update the list,
    // and leave Zhang's full set of rows in place.
    void remove()
    {
        QFETCH(QString, selected);
        QFETCH(QList<Answer>, answers);
        QFETCH(QString, warning);
        QFETCH(bool, removed);
        const int id = operatorId(selected);
        int rowsBefore = 0;
        enabledByModule(id, &rowsBefore);
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, selected);
        m_prompts->answers.append(answers);
        clickTool(window, QStringLiteral("删除"));

        // Every queued answer must be used, so the confirm dialog was shown exactly as many times
        // as answers were given.
        QCOMPARE(m_prompts->answers.size(), 0);
        if (!answers.isEmpty()) {
            QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("confirm"));
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
            QCOMPARE(m_prompts->shown.first().text, QStringLiteral("真的要删除该操作员吗？"));
        }
        if (!warning.isEmpty()) {
            QCOMPARE(m_prompts->lastText(), warning);
            QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("警告"));
        }
        // Prompt count = confirm dialogs answered plus one when a warning is expected.
        QCOMPARE(m_prompts->shown.size(), int(answers.size()) + (warning.isEmpty() ? 0 : 1));
        int rowsAfter = 0;
        enabledByModule(id, &rowsAfter);
        // An id of 0 is taken to mean no such operator is stored.
        QCOMPARE(operatorId(selected) != 0, !removed);
        QCOMPARE(rowsAfter, removed ? 0 : rowsBefore);
        QCOMPARE(listNames(window), storedNames());
        QCOMPARE(itemNamed(window, selected) != nullptr, !removed);
        int othersRows = 0;
        enabledByModule(m_zhang, &othersRows);
        QCOMPARE(othersRows, permissionCatalogue().size());
    }

    // With row 2 current on 财务管理, 全选 must enable every module-5 right of Zhang only, with no other
    // module or operator touched. The grid must stay on the same dataset position and row, show
    // every box ticked, and show no prompt.
    void enableAllTouchesOnlyTheSelectedTab()
    {
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, "Zhang");
        clickTab(window, QStringLiteral("财务管理"));
        DataGrid *grid = window.permissionGrid();
        QVERIFY(grid->rowCount() > 2);
        grid->setCurrentIndex(grid->model()->index(2, 0));
        const QString currentLabel = grid->cellText(2, 0);
        clickTool(window, QStringLiteral("全选"));

        const QMap<int, int> enabled = enabledByModule(m_zhang);
        // Module ids 1 to 6 are checked; only 5, the tab shown, may have enabled rows.
        for (int module = 1; module <= 6; ++module)
            QCOMPARE(enabled.value(module), module == 5 ? int(catalogueLabels(5).size()) : 0);
        QCOMPARE(enabledByModule(m_li).value(5), 0);
        QCOMPARE(grid->dataSet()->position(), 2);
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(grid->cellText(2, 0), currentLabel);
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(grid->model()->index(row, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // Nothing in the window can take a right from the super user: his rows show ticked (also
    // those stored unticked or missing) and neither a click nor "全选" changes them.
    void superUserKeepsEveryRight()
    {
        // One super-user right is stored as off and another row is deleted, so the window must
        // show both ticked although the database disagrees.
        db().execute("update Sys_OperatorPurview set IsEnable = 0 where OperatorId = 1 and InnerName = 'Xtgl_czyjqxdy'");
        db().execute("delete from Sys_OperatorPurview where OperatorId = 1 and InnerName = 'Xtgl_xtrz'");
        TFormUsers window(nullptr);
        show(window);
        // Selecting Zhang first makes the switch to ADMIN go through an operator change, not just
        // the initial state.
        clickOperator(window, "Zhang");
        clickOperator(window, "ADMIN");
        DataGrid *grid = window.permissionGrid();
        QVERIFY(grid->isReadOnly());
        // Tells whether the note label is visible; false if no label has that text.
        const auto noteShown = [&window] {
            for (const QLabel *label : window.findChildren<QLabel *>())
                if (label->text() == QStringLiteral("超级用户始终拥有全部权限，不能更改。"))
                    return label->isVisible();
            return false;
        };
        QVERIFY(noteShown());
        QCOMPARE(gridLabels(window).size(), catalogueLabels(1).size());
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(grid->model()->index(row, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // A click on the box, Space, 全选 and a tab change are each attempts at a change; none may
        // leave the grid editable or show a prompt.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, checkBoxOf(*grid, 0).center());
        QTest::keyClick(grid, Qt::Key_Space);
        clickTool(window, QStringLiteral("全选"));
        clickTab(window, QStringLiteral("财务管理"));
        clickOperator(window, "Zhang");
        QVERIFY(!grid->isReadOnly());
        QVERIFY(!noteShown());
        int rows = 0;
        // After leaving ADMIN, operator 1 must have one stored row per catalogue entry, all
        // enabled, including the row deleted above and the one stored as off.
        const QMap<int, int> enabled = enabledByModule(1, &rows);
        QCOMPARE(rows, permissionCatalogue().size());
        for (int module = 1; module <= 6; ++module)
            QCOMPARE(enabled.value(module), int(catalogueLabels(module).size()));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // The four ways of leaving the row whose box was just ticked.
    void aTickInTheGridIsStoredWhenTheRowIsLeft_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("another row") << "row";
        QTest::newRow("another operator") << "operator";
        QTest::newRow("another tab") << "tab";
        QTest::newRow("closing the window") << "close";
    }

    void aTickInTheGridIsStoredWhenTheRowIsLeft()
    {
        QFETCH(QString, leaveBy);
        TFormUsers window(nullptr);
        show(window);
        clickOperator(window, QStringLiteral("李四"));
        clickTab(window, QStringLiteral("车辆管理"));
        DataGrid *grid = window.permissionGrid();
        // The InnerName is read from the dataset's store row behind grid row 1, so the stored row
        // can be looked up after the click.
        const QString innerName = grid->dataSet()->storeValue(grid->dataSet()->storeRowAt(1), "InnerName").toString();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, checkBoxOf(*grid, 1).center());
        QCOMPARE(grid->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Right after the click the box is ticked but nothing is stored yet: the write waits until
        // the row is left.
        QCOMPARE(isEnabled(m_li, innerName), 0);

        if (leaveBy == "row")
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        else if (leaveBy == "operator")
            clickOperator(window, "Zhang");
        else if (leaveBy == "tab")
            clickTab(window, QStringLiteral("财务管理"));
        else
            clickTool(window, QStringLiteral("关闭"));
        // Whichever way the row was left, that one right is now stored as enabled.
        QCOMPARE(isEnabled(m_li, innerName), 1);
        // Only one right in module 3 is enabled, so the click changed no other row; the test
        // expects 车辆管理 to be module 3.
        QCOMPARE(enabledByModule(m_li).value(3), 1);
        // Only the 关闭 tool hides the window.
        QCOMPARE(window.isVisible(), leaveBy != "close");
        QVERIFY(m_prompts->shown.isEmpty());
    }
};

FREIGHT_TEST_MAIN(OperatorsWindowTest)
#include "test_operators_window.moc"
