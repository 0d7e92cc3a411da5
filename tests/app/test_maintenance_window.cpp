/*
 * Tests of the standard maintenance window (TFormMaintenance) through ItemsWindow, which edits the
 * PatternItem table. The tests click its tool buttons as a user would, then check the data set
 * state, which commands are enabled, the prompts captured by ScriptedPrompts and the rows in the
 * database. init refills the table with A1 to A3 and opens a fresh window. cleanup cancels any
 * pending edit, closes every sub-window, and fails on any error prompt or unused scripted answer,
 * so each test must use up exactly the answers it queues. A second connection with a short lock
 * wait lets one test meet a busy database.
 */
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "editor_binding.h"
#include "maintenance_window.h"
#include "print_service.h"
#include "scripted_prompts.h"
#include "session.h"
#include "table_definition.h"
#include "test_database.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include "child_window_host.h"

#include "test_main.h"
#include "user_input.h"

#include <QtTest>
#include <optional>

// The standard maintenance window, driven through its tool buttons, over a table of its own.
namespace {
using UserInput::typeText;
using Command = TFormMaintenance::Command;
using Answer = PromptService::Answer;

// The unique index on Code is what makes saving "A2" and the batch's "A1" fail.
const TableDef ItemTable{"PatternItem",
                         {{"ItemId", ColumnType::Identity, 0, false, {}},
                          {"Code", ColumnType::Text, 20, false, {}},
                          {"Name", ColumnType::Text, 64, false, {}}},
                         {},
                         {{"UQ_PatternItemCode", {"Code"}, true}}};

// A maintenance window with two editors (the code required), a list grid and a command of
// its own that writes several rows in one transaction.
class ItemsWindow : public TFormMaintenance
{
public:
    // Passes no shared data set, so the window builds its own.
    explicit ItemsWindow(QWidget *parent = nullptr) : ItemsWindow(nullptr, parent) {}
    // Given a shared data set, the window uses it as it is, and the beforePost refusal below is
    // not installed.
    ItemsWindow(DataSet *shared, QWidget *parent) : TFormMaintenance(parent)
    {
        setWindowTitle(QStringLiteral("物料"));
        items = shared;
        if (!items) {
            items = new DataSet(Database::shared(), this);
            items->setSql("select * from PatternItem order by ItemId");
            // A row named "拒绝" is turned away: the info text shows, then abort stops the post. The
            // save tests expect exactly that text followed by the window's failure message.
            items->beforePost = [](DataSet &row) {
                if (row.value("Name").toString() == QStringLiteral("拒绝")) {
                    ShowInfo(QStringLiteral("名称不可用！"));
                    DataSet::abort();
                }
            };
        }
        code = new QLineEdit(this);
        code->setObjectName("EditCode");
        name = new QLineEdit(this);
        name->setObjectName("EditName");
        clientLayout()->addWidget(code);
        clientLayout()->addWidget(name);
        // The required rule makes Save stop with this text when Code is empty.
        EditorBinding::text(code, items, "Code")->required(QStringLiteral("请输入编号！"))->tagged(1);
        EditorBinding::text(name, items, "Name")->tagged(1);
        grid = new DataGrid(this);
        grid->setColumns({GridColumn("Code", QStringLiteral("编号")), GridColumn("Name", QStringLiteral("名称"))});
        clientLayout()->addWidget(grid, 1);
        // Registered with the base window, which then drives button states, the printed grid and
        // the delete question from them.
        setMainDataSet(items);
        setGrid(grid);
        setDeleteQuestion(QStringLiteral("是否确认要删除此物料？"));
        // Enabled only while editing and placed right after Cancel, as toolBarInTheStandardOrder
        // expects.
        confirm = addCommand(QStringLiteral("确认"), "ToolButtonConfirm", [this] { confirmAll(); },
                             Enabling::WhileEditing, Command::Cancel);
        // Placed by default, which puts it before the Close button in the tool bar.
        batch = addCommand(QStringLiteral("批量"), "ToolButtonBatch", [this] { addBatch(); });
        setInitialSize(QSize(760, 400));
    }

    // Two rows, then a third whose code is taken: all or nothing.
    void addBatch()
    {
        // The third insert reuses A1, which is taken, so the whole transaction is rolled back and
        // the message shows.
        runTransactional(QStringLiteral("批量增加失败！"), [this] {
            for (const char *c : {"B1", "B2", "A1"})
                items->database()->execute("insert into PatternItem (Code, Name) values (:c, 'batch')", {{"c", c}});
        });
        // Requeried whatever the outcome, so the grid shows what the table really holds.
        items->requery();
    }
    void confirmAll() { ++confirmations; }

    using TFormMaintenance::addDetailDataSet;
    using TFormMaintenance::setClosesSharedDataSet;
    using TFormMaintenance::setReportRefusedSave;

    // Either the window's own data set or the shared one it was given.
    DataSet *items;
    QLineEdit *code;
    QLineEdit *name;
    DataGrid *grid;
    QAction *confirm;
    QAction *batch;
    int confirmations = 0;
};

// Captions in tool-bar order, with "|" for each separator.
QStringList toolBarLayout(const TFormMaintenance &w)
{
    QStringList out;
    for (QAction *a : w.toolBar()->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}
} // namespace

class MaintenanceWindowTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    // The test connection, also installed as Database::shared so every window's own data set uses
    // it.
    Database *db = nullptr;
    // A workstation that waits only briefly for another one's lock.
    std::unique_ptr<Database> m_impatient;
    // Its area holds the windows the tests open; cleanup closes them there.
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    // A QPointer, so tests can see the window has been deleted after it closes.
    QPointer<ItemsWindow> w;

    void click(Command command)
    {
        // Fails if the command has no button or the button is hidden.
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button, qPrintable(TFormMaintenance::captionOf(command)));
        QVERIFY2(button->isVisible(), qPrintable(TFormMaintenance::captionOf(command)));
        // A real mouse click, so a disabled button ignores it; the navigation test relies on that.
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void type(QLineEdit *editor, const QString &text)
    {
        // Focus and select-all make the typed text replace the editor's whole contents.
        editor->setFocus();
        editor->selectAll();
        typeText(editor, text);
    }

    // The condition is pasted into the SQL as given; tests pass fixed literals only.
    int rows(const QString &where = "1=1") { return db->scalar("select count(*) from PatternItem where " + where).toInt(); }

    void addItem(const QString &code, const QString &name)
    {
        db->execute("insert into PatternItem (Code, Name) values (:c, :n)", {{"c", code}, {"n", name}});
    }

    bool enabled(Command c) { return w->action(c)->isEnabled(); }

    void checkBrowsingButtons()
    {
        // In browse state every command except Save, Cancel and Confirm is enabled.
        for (Command c : {Command::Add, Command::Edit, Command::Delete, Command::First, Command::Prior, Command::Next,
                          Command::Last, Command::Search, Command::Print, Command::Preview, Command::Close})
            QVERIFY2(enabled(c), qPrintable(TFormMaintenance::captionOf(c)));
        QVERIFY(!enabled(Command::Save));
        QVERIFY(!enabled(Command::Cancel));
        QVERIFY(!w->confirm->isEnabled());
        QVERIFY(EditorBinding::of(w->code)->isReadOnly());
        // A read-only editor also shows the read-only background colour.
        QCOMPARE(w->code->palette().color(QPalette::Base), ReadOnlyColor);
    }

    void checkEditingButtons()
    {
        // While editing, the record commands and navigation are all disabled.
        for (Command c : {Command::Save, Command::Cancel, Command::Search, Command::Print, Command::Preview, Command::Close})
            QVERIFY2(enabled(c), qPrintable(TFormMaintenance::captionOf(c)));
        for (Command c : {Command::Add, Command::Edit, Command::Delete, Command::First, Command::Prior, Command::Next,
                          Command::Last})
            QVERIFY2(!enabled(c), qPrintable(TFormMaintenance::captionOf(c)));
        QVERIFY(w->confirm->isEnabled());
        QVERIFY(!EditorBinding::of(w->code)->isReadOnly());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        // Set before any window is built, so ItemsWindow's own data set opens on this connection.
        Database::setShared(db);
        // Creation statements depend on the dialect, since the tests run against more than one
        // database.
        for (const QString &sql : ItemTable.createStatements(db->dialect()))
            db->execute(sql);
        m_host = std::make_unique<ChildWindowHost>(QSize(1000, 700));
        ConnectionSettings impatient = m_test.settings();
        // 400 ms is the lock wait for the busy-database test.
        impatient.lockWaitMs = 400;
        m_impatient = std::make_unique<Database>();
        m_impatient->open(impatient);
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Every command passes the permission flag in these tests.
        session().CurrentActionAllowed = true;
        db->execute("delete from PatternItem");
        // Inserted in code order, so the window's query, sorted by ItemId, lists A1, A2, A3.
        addItem("A1", QStringLiteral("甲"));
        addItem("A2", QStringLiteral("乙"));
        addItem("A3", QStringLiteral("丙"));
        // Opened after the rows exist, so its data set holds all three.
        w = OpenChildWindow<ItemsWindow>();
        QVERIFY(w);
    }

    void cleanup()
    {
        // Cancelling first stops the close from asking a save question that has no scripted
        // answer.
        if (w && w->items->isEditing())
            w->items->cancel();
        m_host->area()->closeAllSubWindows();
        // Lets pending closes and deletions finish before the area is checked empty.
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        // Clears the opener that searchSaysTheSearchWindowIsNotInstalled set.
        SearchWindow::setOpener({});
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        // A leftover answer means a question the test expected never came.
        QVERIFY(m_prompts->answers.isEmpty());
    }

    void toolBarInTheStandardOrder()
    {
        QCOMPARE(toolBarLayout(*w), QString("增加 修改 删除 | 保存 取消 确认 | 最前 上条 下条 最后 | 查找 | 打印 预览 | 批量 | 关闭")
                                        .split(u' '));
        // Object names in the order of standardCommands; each button must carry that command's
        // action and caption.
        const QStringList names = {"ToolButton10", "ToolButton1", "ToolButton2", "ToolButton9", "ToolButton12",
                                   "ToolButton3",  "ToolButton8", "ToolButton5", "ToolButton4", "ToolButton15",
                                   "ToolButton6",  "ToolButton7", "ToolButton18"};
        const QList<Command> all = TFormMaintenance::standardCommands();
        for (int i = 0; i < all.size(); ++i) {
            auto *button = w->findChild<QToolButton *>(names[i]);
            QVERIFY2(button, qPrintable(names[i]));
            QCOMPARE(button->defaultAction(), w->action(all[i]));
            QCOMPARE(button->text(), TFormMaintenance::captionOf(all[i]));
        }
        QVERIFY(w->findChild<QToolButton *>("ToolButtonConfirm"));
    }

    void stateMachineFollowsTheDataSet()
    {
        QCOMPARE(w->items->state(), DataSet::State::Browse);
        checkBrowsingButtons();

        click(Command::Add);
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        checkEditingButtons();
        // In edit mode the code editor loses the read-only colour and takes the application's base
        // colour.
        QCOMPARE(w->code->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));

        click(Command::Cancel);
        QCOMPARE(w->items->state(), DataSet::State::Browse);
        checkBrowsingButtons();
        // The cancelled insert left no row.
        QCOMPARE(w->items->recordCount(), 3);

        click(Command::Edit);
        QCOMPARE(w->items->state(), DataSet::State::Edit);
        checkEditingButtons();
        QTest::mouseClick(w->toolButton("ToolButtonConfirm"), Qt::LeftButton);
        QCOMPARE(w->confirmations, 1);

        // Changes made by someone else, e.g. closing the shared data set: the same rule.
        w->items->cancel();
        w->items->close();
        checkBrowsingButtons();
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void addAndSaveThroughTheEditors()
    {
        click(Command::Add);
        type(w->code, "N1");
        type(w->name, QStringLiteral("新物料"));
        click(Command::Save);
        QCOMPARE(w->items->state(), DataSet::State::Browse);
        // The typed editor text reached the database through the bindings.
        QCOMPARE(rows("Code = 'N1'"), 1);
        QCOMPARE(db->scalar("select Name from PatternItem where Code = 'N1'").toString(), QStringLiteral("新物料"));
        QVERIFY(m_prompts->shown.isEmpty());

        click(Command::Edit);
        type(w->name, QStringLiteral("改名"));
        click(Command::Save);
        QCOMPARE(db->scalar("select Name from PatternItem where Code = 'N1'").toString(), QStringLiteral("改名"));
    }

    void saveChecksRequiredEditorsFirst()
    {
        click(Command::Add);
        type(w->name, QStringLiteral("无编号"));
        // The required check runs before the post.
        click(Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请输入编号！")});
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
        // The row stays in insert, so the clerk can fill in the code.
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(rows(), 3);
    }

    void checkRefusingTheSaveKeepsTheRowInEdit()
    {
        click(Command::Add);
        type(w->code, "N2");
        type(w->name, QStringLiteral("拒绝"));
        click(Command::Save);
        // First the hook's own text, then the window's save-failed message.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("名称不可用！"), QStringLiteral("保存失败！")}));
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(w->code->text(), QStringLiteral("N2"));
        QCOMPARE(rows(), 3);

        m_prompts->clear();
        // With reporting turned off, only the hook's text shows.
        w->setReportRefusedSave(false);
        click(Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("名称不可用！")});
    }

    void postErrorSaysSaveFailedAndKeepsTheRowInEdit()
    {
        click(Command::Add);
        type(w->code, "A2");
        click(Command::Save);
        // The unique-index violation becomes one message, in two lines.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("保存失败！\n该记录已存在，不能重复输入！")});
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(rows(), 3);
    }

    // SQLite locks the whole database for a writer, PostgreSQL the row: either way the
    // save gives up after the connection's wait and says why.
    void busyDatabaseOnSaveSaysSoAndKeepsTheEdit()
    {
        // The window is reopened while the impatient connection is shared, so its data set waits
        // only 400 ms for a lock; the normal connection is shared again right after.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        Database::setShared(m_impatient.get());
        w = OpenChildWindow<ItemsWindow>();
        Database::setShared(db);
        QVERIFY(w);
        click(Command::Edit);
        type(w->name, QStringLiteral("改名"));
        Database other;
        other.open(m_test.settings());
        // Optional, so the other transaction can be ended at a chosen point with reset.
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        // This uncommitted update holds the lock on A1 that the save must wait for.
        other.execute("update PatternItem set Name = 'other' where Code = 'A1'");

        click(Command::Save);
        QCOMPARE(w->items->state(), DataSet::State::Edit);
        QCOMPARE(w->name->text(), QStringLiteral("改名"));
        // No wait cursor is left behind after the failed save.
        QVERIFY(!QApplication::overrideCursor());

        // The other workstation lives in this process here, and messages wait while any
        // transaction of the process is open: the message shows when it ends.
        otherTransaction.reset();
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("保存失败！\n另一个工作站正在保存数据，请稍后再试。")});
        click(Command::Save);
        QCOMPARE(w->items->state(), DataSet::State::Browse);
        QCOMPARE(db->scalar("select Name from PatternItem where Code = 'A1'").toString(), QStringLiteral("改名"));
        // The second, successful save showed no prompt, so only the deferred one counts.
        QCOMPARE(m_prompts->shown.size(), 1);
    }

    void cancelDropsTheEditUnderTheWaitCursor()
    {
        std::optional<Qt::CursorShape> cursorDuringCancel;
        // Records the cursor while the cancel runs; the hook is removed right after the click.
        w->items->afterCancel = [&](DataSet &) {
            if (const QCursor *c = QApplication::overrideCursor())
                cursorDuringCancel = c->shape();
        };
        click(Command::Edit);
        type(w->name, QStringLiteral("不要"));
        click(Command::Cancel);
        w->items->afterCancel = nullptr;
        // Cancel runs under the wait cursor, which is gone once it ends.
        QCOMPARE(cursorDuringCancel, std::optional<Qt::CursorShape>(Qt::WaitCursor));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->items->value("Name").toString(), QStringLiteral("甲"));
        QCOMPARE(db->scalar("select Name from PatternItem where Code = 'A1'").toString(), QStringLiteral("甲"));
    }

    void editAndDeleteDoNothingOnAnEmptyList()
    {
        db->execute("delete from PatternItem");
        w->items->requery();
        // With no rows, Edit leaves the data set in browse.
        click(Command::Edit);
        QCOMPARE(w->items->state(), DataSet::State::Browse);
        QVERIFY(w->items->isEmpty());
        click(Command::Delete);
        // Delete on an empty list asks nothing.
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(w->items->state(), DataSet::State::Browse);
    }

    void deleteAsksTheWindowsQuestion()
    {
        w->items->locate("Code", "A2");
        // No keeps the row; the second click answers Yes.
        m_prompts->answers.enqueue(Answer::No);
        click(Command::Delete);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("question"));
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("是否确认要删除此物料？"));
        QCOMPARE(rows(), 3);

        m_prompts->answers.enqueue(Answer::Yes);
        click(Command::Delete);
        QCOMPARE(rows(), 2);
        QCOMPARE(rows("Code = 'A2'"), 0);
        // The query was run again.
        QCOMPARE(w->items->recordCount(), 2);
        QCOMPARE(m_prompts->shown.size(), 2);
    }

    void failedDeleteSaysSo()
    {
        // The hook throws a DbError in place of a real server error.
        w->items->beforeDelete = [](DataSet &) { throw DbError("gone"); };
        m_prompts->answers.enqueue(Answer::Yes);
        click(Command::Delete);
        w->items->beforeDelete = nullptr;
        // The server's own text goes to the log, never to the clerk.
        QCOMPARE(m_prompts->lastText(), QStringLiteral("删除失败！\n数据库操作出错，详细信息已记入程序日志。"));
        QCOMPARE(rows(), 3);
    }

    void navigationMovesAndIsDisabledWhileEditing()
    {
        // Rows are in A1 to A3 order, so each move lands on a known code.
        click(Command::Last);
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("A3"));
        click(Command::Prior);
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("A2"));
        click(Command::First);
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("A1"));
        click(Command::Next);
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("A2"));

        click(Command::Edit);
        for (Command c : {Command::First, Command::Prior, Command::Next, Command::Last}) {
            QVERIFY(!w->toolButton(c)->isEnabled());
            // Clicks on disabled buttons must leave the position and state unchanged.
            QTest::mouseClick(w->toolButton(c), Qt::LeftButton);
        }
        QCOMPARE(w->items->state(), DataSet::State::Edit);
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("A2"));
    }

    void closeQueryYesSaves()
    {
        click(Command::Add);
        type(w->code, "C1");
        m_prompts->answers.enqueue(Answer::Yes);
        // Close with an unsaved insert asks first; Yes saves, then the window closes.
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w.isNull());
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("是否保存所做的修改？"));
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        QCOMPARE(rows("Code = 'C1'"), 1);
    }

    void closeQueryNoCancels()
    {
        click(Command::Edit);
        type(w->name, QStringLiteral("丢弃"));
        m_prompts->answers.enqueue(Answer::No);
        // No drops the edit, and the window still closes.
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w.isNull());
        QCOMPARE(db->scalar("select Name from PatternItem where Code = 'A1'").toString(), QStringLiteral("甲"));
    }

    void closeQueryCancelKeepsTheWindowAndTheEdit()
    {
        click(Command::Add);
        type(w->code, "C2");
        m_prompts->answers.enqueue(Answer::Cancel);
        // Through the main window's "全部关闭" as well as the window's own "关闭".
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(w->code->text(), QStringLiteral("C2"));
        QCOMPARE(w->items->value("Code").toString(), QStringLiteral("C2"));

        m_prompts->answers.enqueue(Answer::Cancel);
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w);
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(rows(), 3);
        QCOMPARE(m_prompts->texts(), QStringList(2, QStringLiteral("是否保存所做的修改？")));
    }

    void refusedSaveStillCloses()
    {
        click(Command::Add);
        type(w->code, "C3");
        type(w->name, QStringLiteral("拒绝"));
        m_prompts->answers.enqueue(Answer::Yes);
        // Unlike a database error, a save refused by the hook does not keep the window open.
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w.isNull());
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否保存所做的修改？"), QStringLiteral("名称不可用！"),
                                                  QStringLiteral("保存失败！")}));
        QCOMPARE(rows(), 3);
    }

    void emptyRequiredEditorStillCloses()
    {
        click(Command::Add);
        // An empty required code only shows its text, and the window still closes.
        m_prompts->answers.enqueue(Answer::Yes);
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w.isNull());
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否保存所做的修改？"), QStringLiteral("请输入编号！")}));
        QCOMPARE(rows(), 3);
    }

    void postErrorKeepsTheWindowOpen()
    {
        click(Command::Add);
        type(w->code, "A3");
        m_prompts->answers.enqueue(Answer::Yes);
        // A duplicate code fails at the database, which keeps the window open in insert.
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w);
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("是否保存所做的修改？"),
                                                  QStringLiteral("保存失败！\n该记录已存在，不能重复输入！")}));
        QCOMPARE(w->items->state(), DataSet::State::Insert);
        QCOMPARE(w->code->text(), QStringLiteral("A3"));
    }

    void closingClosesASharedDataSet()
    {
        // Closes the default window, so only the windows built below use the shared data set.
        w->close();
        ChildWindowHost::settle();
        DataSet shared(db);
        shared.setSql("select * from PatternItem");
        {
            auto *window = new ItemsWindow(&shared, nullptr);
            ChildWindows::add(window);
            // Opening the window opened the shared data set.
            QVERIFY(shared.isActive());
            window->close();
            ChildWindowHost::settle();
            QVERIFY(!shared.isActive());
        }
        {
            auto *window = new ItemsWindow(&shared, nullptr);
            // With this off, closing leaves the shared data set open.
            window->setClosesSharedDataSet(false);
            ChildWindows::add(window);
            window->close();
            ChildWindowHost::settle();
            QVERIFY(shared.isActive());
        }
        // A picker leaves it open: its caller reads the chosen row afterwards.
        shared.close();
        auto picker = CreatePicker<ItemsWindow>(m_host->window(), &shared, nullptr);
        // Runs inside the picker's exec: it moves to A2 and presses OK.
        QTimer::singleShot(0, picker.get(), [&] {
            shared.locate("Code", "A2");
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        QVERIFY(shared.isActive());
        QCOMPARE(shared.value("Code").toString(), QStringLiteral("A2"));
    }

    void closingLeavesADataSetThatAnotherWindowUses()
    {
        DataSet shared(db);
        shared.setSql("select * from PatternItem");
        auto *first = new ItemsWindow(&shared, nullptr);
        ChildWindows::add(first);
        auto *second = new ItemsWindow(&shared, nullptr);
        ChildWindows::add(second);
        QVERIFY(shared.isActive());
        first->close();
        ChildWindowHost::settle();
        // The first close leaves the data set open because the second window still shows it.
        QVERIFY(shared.isActive());
        QVERIFY(!second->grid->model()->index(0, 0).data().toString().isEmpty());
        second->close();
        ChildWindowHost::settle();
        QVERIFY(!shared.isActive());
    }

    // A detail edited in the same window: posted, cancelled and asked about with the main rows.
    void detailDataSetGoesWithTheMainOne()
    {
        DataSet detail(db);
        detail.setSql("select * from PatternItem where ItemId = :id");
        // The detail follows the master's current row, with :id taken from ItemId.
        detail.setMaster(w->items, {{"id", "ItemId"}});
        w->addDetailDataSet(&detail);
        detail.open();
        QVERIFY(detail.locate("Code", "A1"));

        detail.edit();
        detail.setValue("Name", QStringLiteral("甲一"));
        // A detail edit counts as editing: Save is enabled and navigation disabled.
        QVERIFY(enabled(Command::Save));
        QVERIFY(!enabled(Command::Next));
        // Save posts the detail as well.
        click(Command::Save);
        QCOMPARE(detail.state(), DataSet::State::Browse);
        QCOMPARE(rows(QStringLiteral("Name = '甲一'")), 1);

        detail.edit();
        detail.setValue("Name", QStringLiteral("甲二"));
        click(Command::Cancel);
        QCOMPARE(detail.state(), DataSet::State::Browse);
        QCOMPARE(detail.value("Name").toString(), QStringLiteral("甲一"));

        detail.edit();
        detail.setValue("Name", QStringLiteral("甲三"));
        m_prompts->answers.enqueue(Answer::Cancel);
        // The close question covers the detail edit too; Cancel keeps it.
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
        QCOMPARE(detail.value("Name").toString(), QStringLiteral("甲三"));
        detail.cancel();
        // Unlinked before the local detail goes out of scope while the window is still alive.
        detail.setMaster(nullptr, {});
    }

    void searchSaysTheSearchWindowIsNotInstalled()
    {
        // With no opener set, the window only reports that search is missing.
        click(Command::Search);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("综合查询窗口尚未安装。")});

        QString caption;
        DataSet *searched = nullptr;
        // Once an opener is set, it gets the window, its caption and the main data set.
        SearchWindow::setOpener([&](QWidget *caller, const QString &callerCaption, DataSet &dataSet) {
            QCOMPARE(caller, w.data());
            caption = callerCaption;
            searched = &dataSet;
        });
        click(Command::Search);
        QCOMPARE(caption, QStringLiteral("物料"));
        QCOMPARE(searched, w->items);
    }

    void printAndPreviewPrintTheGrid()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("grid.pdf");
        // Printing goes to this PDF file rather than to a printer.
        PrintService::instance().setPdfOutput(pdf);
        QSignalSpy printed(&PrintService::instance(), &PrintService::printed);
        click(Command::Print);
        QCOMPARE(printed.size(), 1);
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Removed between the two commands, so the size check proves Preview wrote the file again.
        QFile::remove(pdf);
        click(Command::Preview);
        QCOMPARE(printed.size(), 2);
        QVERIFY(QFileInfo(pdf).size() > 0);
        PrintService::instance().setPdfOutput({});
    }

    void transactionalCommandIsAllOrNothing()
    {
        QTest::mouseClick(w->toolButton("ToolButtonBatch"), Qt::LeftButton);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("批量增加失败！")});
        QCOMPARE(rows(), 3);
        QCOMPARE(rows("Code in ('B1', 'B2')"), 0);
        // No transaction is left open after the rollback.
        QVERIFY(!db->inTransaction());
    }

    void transactionHelper()
    {
        // Success: committed.
        QVERIFY(RunTransactional(QStringLiteral("确认失败！"), [&] {
            QVERIFY(db->inTransaction());
            addItem("T1", "one");
            addItem("T2", "two");
        }));
        QVERIFY(!db->inTransaction());
        QCOMPARE(rows("Code like 'T%'"), 2);

        // A silent abort fails the command too.
        QVERIFY(!RunTransactional(QStringLiteral("确认失败！"), [&] {
            addItem("T3", "three");
            // abort throws nothing the caller sees, yet the helper still rolls back, returns false
            // and shows the message.
            DataSet::abort();
        }));
        QCOMPARE(rows("Code = 'T3'"), 0);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("确认失败！")});

        // Inside a transaction that is already open: that one stays open on success ...
        {
            TransactionScope caller(*db);
            addItem("T4", "four");
            // Inside an open transaction the helper does not commit; the caller's scope does.
            QVERIFY(RunTransactional(QStringLiteral("确认失败！"), [&] { addItem("T5", "five"); }));
            QVERIFY(db->inTransaction());
            caller.commit();
        }
        QCOMPARE(rows("Code in ('T4', 'T5')"), 2);

        // ... and a failure fails it, but leaves ending it to the caller: nothing of the
        // command stays, and the message waits until the caller has rolled back.
        {
            TransactionScope caller(*db);
            addItem("T6", "six");
            QVERIFY(!RunTransactional(QStringLiteral("确认失败！"), [&] {
                addItem("T7", "seven");
                // T1 exists from the first block, so this insert fails.
                addItem("T1", "taken");
            }));
            QVERIFY(db->inTransaction());
            QVERIFY(db->transactionFailed());
            // The message is held back while the caller's transaction is open.
            QCOMPARE(m_prompts->texts().size(), 1);
            // Committing a failed transaction throws; leaving the scope then rolls everything
            // back.
            QVERIFY_THROWS_EXCEPTION(DbError, caller.commit());
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(rows("Code in ('T6', 'T7')"), 0);
        // Two messages in all: the abort case's and this one, shown after the rollback.
        QCOMPARE(m_prompts->texts().size(), 2);
    }
};

FREIGHT_TEST_MAIN(MaintenanceWindowTest)
#include "test_maintenance_window.moc"
