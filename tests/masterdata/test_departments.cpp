/*
 * Tests the department maintenance window TFmBm the way a clerk uses it. Each test clicks its
 * toolbar commands, types into the grid's cell editor, and checks the Info_Dept rows, the shared
 * data set DMZldj().ADOQrDept() and the prompts recorded by ScriptedPrompts. init installs fresh
 * prompts, reseeds three departments and opens the window in a ChildWindowHost. cleanup cancels
 * pending edits and closes every subwindow. It fails if an error prompt was shown or a queued
 * answer was left unused, so each test must use exactly the answers it queues. The picker tests
 * open the same form through CreatePicker and drive it from QTimer callbacks, because execPicker
 * blocks until it is closed.
 */
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "departments_window.h"
#include "master_data_module.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include "child_window_host.h"

#include "test_main.h"
#include "user_input.h"

#include <QtTest>

// "部门": the worked example of the maintenance window, its duplicate check and picker mode.
namespace {
using UserInput::typeText;
using UserInput::doubleClick;
} // namespace

class DepartmentsTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;
    using Answer = PromptService::Answer;

    TestDatabase m_test;
    Database *db = nullptr;
    // Provides the MDI area the child windows open in; it is created once and kept for the whole
    // class.
    std::unique_ptr<ChildWindowHost> m_host;
    // Installed again in each init; it records every prompt shown and answers questions from its
    // queue.
    ScriptedPrompts *m_prompts = nullptr;
    // A QPointer, so a test can see that closing destroyed the window: it becomes null.
    QPointer<TFmBm> w;

    // The one department data set shared by the module, the child window and any picker; tests
    // read its state and current row directly.
    DataSet *depts() { return DMZldj().ADOQrDept(); }

    void click(Command command)
    {
        // A missing or hidden button fails with the command's caption instead of clicking nothing.
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button && button->isVisible(), qPrintable(TFormMaintenance::captionOf(command)));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Types the name into the grid's cell of the current row, as a user does.
    void typeName(DataGrid *grid, const QString &name)
    {
        // The data set's position is the grid row of the current record, so the record being added
        // or edited is the one whose cell is typed into.
        const QModelIndex index = grid->model()->index(int(depts()->position()), grid->columnIndex("DeptName"));
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
        QVERIFY(editor);
        // Selecting all and pressing Backspace clears the old name, so an edit replaces the text
        // rather than appending to it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        typeText(editor, name);
    }

    int count(const QString &name)
    {
        return db->scalar("select count(*) from Info_Dept where DeptName = :n", {{"n", name}}).toInt();
    }

    void addDept(const QString &name) { db->execute("insert into Info_Dept (DeptName) values (:n)", {{"n", name}}); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 700));
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        // The shared data set may still be open from an earlier test; it is closed before its rows
        // are replaced.
        if (depts()->isActive())
            depts()->close();
        db->execute("delete from Info_Dept");
        addDept(QStringLiteral("办公室"));
        addDept(QStringLiteral("财务部"));
        addDept(QStringLiteral("车队"));
        w = OpenChildWindow<TFmBm>();
        QVERIFY(w);
    }

    void cleanup()
    {
        // Cancelling a pending insert or edit first keeps closing the windows from asking whether
        // to save it.
        if (depts()->isEditing())
            depts()->cancel();
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        // Every answer a test queued must have been taken by a prompt.
        QVERIFY(m_prompts->answers.isEmpty());
    }

    void windowLayout()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("部门"));
        QCOMPARE(w->subWindow()->size(), QSize(360, 400));
        QStringList bar;
        for (QAction *a : w->toolBar()->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(bar, QString("增加 修改 删除 | 保存 取消 | 关闭").split(u' '));
        for (const char *name : {"ToolButton10", "ToolButton1", "ToolButton2", "ToolButton9", "ToolButton12", "ToolButton18"})
            QVERIFY2(w->findChild<QToolButton *>(name), name);
        QCOMPARE(w->grid()->visibleColumns().size(), 1);
        QCOMPARE(w->grid()->titleText(w->grid()->visibleColumns().first()), QStringLiteral("部门"));
        QCOMPARE(w->mainDataSet(), depts());
        QVERIFY(depts()->isActive());
        QCOMPARE(depts()->recordCount(), 3);
        QCOMPARE(depts()->fieldByName("DeptName")->displayLabel(), QStringLiteral("部门"));
    }

    void gridIsTheEditorWhileEditing()
    {
        // The grid is read-only while browsing and becomes the editor only between Add or Edit and
        // Save.
        QVERIFY(w->grid()->isReadOnly());
        click(Command::Add);
        QCOMPARE(depts()->state(), DataSet::State::Insert);
        QVERIFY(!w->grid()->isReadOnly());
        QVERIFY(!w->action(Command::Add)->isEnabled());
        QVERIFY(w->action(Command::Save)->isEnabled());
        typeName(w->grid(), QStringLiteral("仓库"));
        // "保存" writes the text still in the cell editor.
        click(Command::Save);
        QCOMPARE(depts()->state(), DataSet::State::Browse);
        QVERIFY(w->grid()->isReadOnly());
        QCOMPARE(count(QStringLiteral("仓库")), 1);
        QVERIFY(m_prompts->shown.isEmpty());
        // The stored row's generated id is read back into the data set.
        QVERIFY(depts()->value("DeptId").toInt() > 0);
    }

    void duplicateNameIsRefused()
    {
        click(Command::Add);
        typeName(w->grid(), QStringLiteral("财务部"));
        click(Command::Save);
        // A duplicate shows the duplicate message and then the save failure. The record stays in
        // Insert with the typed name, so the clerk can correct it.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("您已输入此部门！"), QStringLiteral("保存失败！")}));
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
        QCOMPARE(depts()->state(), DataSet::State::Insert);
        QCOMPARE(depts()->value("DeptName").toString(), QStringLiteral("财务部"));
        QCOMPARE(count(QStringLiteral("财务部")), 1);

        // Renaming another department to a taken name is refused as well.
        click(Command::Cancel);
        QVERIFY(depts()->locate("DeptName", QStringLiteral("车队")));
        // Clears the prompts of the first attempt so the second duplicate's message is checked on
        // its own.
        m_prompts->clear();
        click(Command::Edit);
        typeName(w->grid(), QStringLiteral("办公室"));
        click(Command::Save);
        QCOMPARE(m_prompts->texts().first(), QStringLiteral("您已输入此部门！"));
        // The refused rename stays in Edit, and the department keeps its old name in the table.
        QCOMPARE(depts()->state(), DataSet::State::Edit);
        QCOMPARE(count(QStringLiteral("车队")), 1);
    }

    void renamingToItsOwnNameIsAllowed()
    {
        // Saving a record under its own name is not a duplicate: the check does not count the
        // record being edited.
        QVERIFY(depts()->locate("DeptName", QStringLiteral("财务部")));
        const int id = depts()->value("DeptId").toInt();
        click(Command::Edit);
        typeName(w->grid(), QStringLiteral("财务部"));
        click(Command::Save);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(depts()->state(), DataSet::State::Browse);
        // The unchanged DeptId shows the row was updated in place.
        QCOMPARE(db->scalar("select DeptId from Info_Dept where DeptName = :n", {{"n", QStringLiteral("财务部")}}).toInt(), id);

        click(Command::Edit);
        typeName(w->grid(), QStringLiteral("财务处"));
        click(Command::Save);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(count(QStringLiteral("财务处")), 1);
        QCOMPARE(count(QStringLiteral("财务部")), 0);
    }

    void checkBindsTheName()
    {
        // Quotes inside the name must go through the check and the insert as data: the first save
        // stores it and the second is refused as a duplicate.
        const QString quoted = QStringLiteral("O'Brien 部'");
        click(Command::Add);
        typeName(w->grid(), quoted);
        click(Command::Save);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(count(quoted), 1);
        click(Command::Add);
        typeName(w->grid(), quoted);
        click(Command::Save);
        QCOMPARE(m_prompts->texts().first(), QStringLiteral("您已输入此部门！"));
        QCOMPARE(count(quoted), 1);
    }

    // The grid has no editors to check: the table's own rules refuse the row.
    void tableRulesRefuseInTheGrid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // A null name is never typed, so the new record keeps whatever Add gave it.
        QTest::newRow("empty") << QString() << QStringLiteral("请输入部门！");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("请输入部门！");
        // 65 characters, one more than the 64 the table allows.
        QTest::newRow("over-long") << QString(65, QChar(0x90e8)) << QStringLiteral("部门最多只能输入64个字符！");
        // Characters outside the Basic Multilingual Plane count once, as the databases count them.
        QTest::newRow("astral over-long") << QString::fromUcs4(std::u32string(65, U'\U00020000').c_str(), 65)
                                          << QStringLiteral("部门最多只能输入64个字符！");
    }

    void tableRulesRefuseInTheGrid()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        click(Command::Add);
        if (!name.isEmpty())
            typeName(w->grid(), name);
        click(Command::Save);
        QCOMPARE(m_prompts->texts(), (QStringList{message, QStringLiteral("保存失败！")}));
        QCOMPARE(depts()->state(), DataSet::State::Insert);
        // Only the three seeded rows remain; the refused row is not stored.
        QCOMPARE(db->scalar("select count(*) from Info_Dept").toInt(), 3);
    }

    // Another workstation may store the same name between the check and the write: the
    // unique index refuses it, and the clerk reads the table's own message, not the server's.
    void serverRefusalSaysTheTablesMessage()
    {
        try {
            // Inserted straight into the table, without the window's check, so only the unique
            // index can refuse it.
            addDept(QStringLiteral("车队"));
            QFAIL("the unique index let a duplicate in");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            // userMessage turns the server's unique violation into the table's own duplicate
            // message.
            QCOMPARE(userMessage(e, db), QStringLiteral("您已输入此部门！"));
        }
    }

    void longestNameIsStored()
    {
        // 64 characters outside the Basic Multilingual Plane take 128 UTF-16 units in the QString,
        // yet they are within the 64-character limit.
        const QString longest = QString::fromUcs4(std::u32string(64, U'\U00020000').c_str(), 64);
        click(Command::Add);
        typeName(w->grid(), longest);
        click(Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(count(longest), 1);
    }

    void moduleRuleWithoutAWindow()
    {
        // With no window open, posting on the module's data set still runs the duplicate rule.
        // post returns false, shows only the duplicate message and keeps the Insert state. The
        // window's save-failure message does not appear.
        w->close();
        ChildWindowHost::settle();
        DataSet *d = depts();
        d->open();
        d->append();
        d->setValue("DeptName", QStringLiteral("车队"));
        QVERIFY(!d->post());
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("您已输入此部门！")});
        QCOMPARE(d->state(), DataSet::State::Insert);
        d->setValue("DeptName", QStringLiteral("车队二"));
        QVERIFY(d->post());
        QCOMPARE(count(QStringLiteral("车队二")), 1);
        // DMZldj returns the same object on every call, parented to the database.
        QCOMPARE(&DMZldj(), &DMZldj());
        QCOMPARE(DMZldj().parent(), db);
    }

    void deleteQuestionAnsweredNoThenYes()
    {
        QVERIFY(depts()->locate("DeptName", QStringLiteral("车队")));
        // Answering No shows exactly one question and keeps the department.
        m_prompts->answers.enqueue(Answer::No);
        click(Command::Delete);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("question"));
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("是否确认要删除此部门？"));
        QCOMPARE(count(QStringLiteral("车队")), 1);

        QVERIFY(depts()->locate("DeptName", QStringLiteral("车队")));
        m_prompts->answers.enqueue(Answer::Yes);
        click(Command::Delete);
        QCOMPARE(count(QStringLiteral("车队")), 0);
        QCOMPARE(depts()->recordCount(), 2);
        // The second question, answered Yes, deletes it; two prompts in all.
        QCOMPARE(m_prompts->shown.size(), 2);
    }

    void editAndDeleteOnAnEmptyListDoNothing()
    {
        db->execute("delete from Info_Dept");
        // Requery so the data set sees the table emptied behind it.
        depts()->requery();
        // With no rows, Edit and Delete show nothing and leave the data set browsing.
        click(Command::Edit);
        click(Command::Delete);
        QCOMPARE(depts()->state(), DataSet::State::Browse);
        QVERIFY(depts()->isEmpty());
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void closeQueryOnAPendingDepartment()
    {
        click(Command::Add);
        typeName(w->grid(), QStringLiteral("保卫科"));
        // Cancel in the close question keeps the window open and the insert pending.
        m_prompts->answers.enqueue(Answer::Cancel);
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w);
        QCOMPARE(depts()->state(), DataSet::State::Insert);

        // Yes saves the pending department and closes the window.
        m_prompts->answers.enqueue(Answer::Yes);
        click(Command::Close);
        ChildWindowHost::settle();
        QVERIFY(w.isNull());
        QCOMPARE(count(QStringLiteral("保卫科")), 1);
        // The shared data set is closed with the window.
        QVERIFY(!depts()->isActive());
    }

    void pickerReturnsTheRowOnOk()
    {
        auto picker = CreatePicker<TFmBm>(w.data());
        // execPicker runs its own modal loop, so the checks and the OK click are queued on a zero
        // timer that fires inside it.
        QTimer::singleShot(0, picker.get(), [&] {
            QVERIFY(picker->pickerPanel()->isVisible());
            QVERIFY(depts()->locate("DeptName", QStringLiteral("财务部")));
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        QCOMPARE(picker->mainDataSet()->value("DeptName").toString(), QStringLiteral("财务部"));
        // Destroying the picker must leave the child window and the shared data set open.
        picker.reset();
        // The child window over the same data set is still there and usable.
        QVERIFY(w);
        QVERIFY(depts()->isActive());
    }

    void pickerReturnsTheRowOnADoubleClick()
    {
        w->close();
        ChildWindowHost::settle();
        // With the child window closed, the picker opens over the host's main window and is the
        // only view of the data set.
        auto picker = CreatePicker<TFmBm>(m_host->window());
        // Rejects a picker that a failing step would leave open.
        QTimer::singleShot(10000, picker.get(), [&] { picker->rejectPicker(); });
        QTimer::singleShot(0, picker.get(), [&] {
            DataGrid *grid = picker->grid();
            QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
            QCoreApplication::processEvents();
            QVERIFY(depts()->locate("DeptName", QStringLiteral("车队")));
            // The row is noted before moving to the first record, so only the double click itself
            // can select the department that is expected back.
            const int row = int(depts()->position());
            depts()->first();
            const QRect rect = grid->visualRect(grid->model()->index(row, grid->columnIndex("DeptName")));
            doubleClick(grid->viewport(), rect.center());
        });
        QVERIFY(picker->execPicker());
        QCOMPARE(depts()->value("DeptName").toString(), QStringLiteral("车队"));
    }

    void pickerCancelReturnsNothing()
    {
        auto picker = CreatePicker<TFmBm>(w.data());
        QTimer::singleShot(0, picker.get(), [&] { QTest::mouseClick(picker->pickerCancelButton(), Qt::LeftButton); });
        // Cancel makes execPicker return false.
        QVERIFY(!picker->execPicker());
    }

    void doubleClickInAChildWindowDoesNothing()
    {
        DataGrid *grid = w->grid();
        const QRect rect = grid->visualRect(grid->model()->index(1, grid->columnIndex("DeptName")));
        // In a child window a double click neither closes the window nor starts editing; only a
        // picker returns a row on it.
        doubleClick(grid->viewport(), rect.center());
        ChildWindowHost::settle();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(depts()->state(), DataSet::State::Browse);
    }
};

FREIGHT_TEST_MAIN(DepartmentsTest)
#include "test_departments.moc"
