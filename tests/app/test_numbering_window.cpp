/*
 * Drives the numbering window as a user would, against a test copy of the program database. Each
 * test starts from the same Work_SubmitBill row, with prefix TY and length 8. The tests type into
 * the grid's cell editor and click toolbar buttons, then check three things: the shared query's
 * state, the row stored in Sys_TableDefines, and the codes GetNewBillNo hands out. Scripted
 * prompts record every message shown and answer questions from a queue. cleanup fails a test if
 * any error prompt appeared.
 */
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "numbering_window.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "system_data_module.h"
#include "test_database.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>
#include "child_window_host.h"

#include "test_main.h"
#include "user_input.h"

#include <QtTest>

// "系统表单定义": the number series edited in the grid, and the system data module.
namespace {
using UserInput::typeText;
} // namespace

class NumberingWindowTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;

    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    // A QPointer becomes null once the window is destroyed, which is how the closing test tells
    // whether the window really closed.
    QPointer<TFmXtbddy> w;

    // This is the module's shared query, the same one the window edits, so locating or cancelling
    // here acts on what the grid shows.
    DataSet *series() { return DMXtgl().ADOQrTableDefines(); }
    DataGrid *grid() { return w->grid(); }

    QModelIndex cell(const QString &tableName, const QString &field)
    {
        // locate also moves the query's current record, so calling cell changes which row is
        // current; an unknown table name gives an invalid index.
        if (!series()->locate("TableName", tableName))
            return {};
        // The grid row is taken from the query's position, which assumes grid rows follow the
        // query's record order.
        return grid()->model()->index(int(series()->position()), grid()->columnIndex(field));
    }

    // Types into the grid cell as a user does: open the cell editor, type, press Return.
    void typeIntoCell(const QModelIndex &index, const QString &text)
    {
        grid()->setCurrentIndex(index);
        grid()->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(grid()->indexWidget(index));
        QVERIFY(editor);
        // Selecting all and pressing Backspace clears the old value first, so the typed text
        // replaces it; typing "" leaves the cell empty.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell editor writes its text once the key has been handled.
        QCoreApplication::processEvents();
    }

    QVariant stored(const QString &column, const QString &tableName)
    {
        // Reads the stored row with its own SQL, bypassing the query, so it shows only what a save
        // actually wrote.
        return db->scalar("select " + column + " from Sys_TableDefines where TableName = :t", {{"t", tableName}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        // One host holds every child window for the whole suite; init opens a fresh numbering
        // window inside it.
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 600));
    }

    void init()
    {
        // Prompts are installed fresh for each test, so shown and answers start empty.
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        // Resetting to TY and 8 before each test lets later tests rely on those values, for
        // example as the expected result when an edit is cancelled or refused.
        db->execute("update Sys_TableDefines set Prefix = 'TY', NoLength = 8 where TableName = 'Work_SubmitBill'");
        w = OpenChildWindow<TFmXtbddy>();
        QVERIFY(w);
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        // Settling lets queued close events run, so the list is empty only if every window has
        // actually gone away.
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
    }

    void moduleIsOnePerConnection()
    {
        // The module is a single instance per connection: repeated calls return the same object,
        // and its parent is the database.
        QCOMPARE(&DMXtgl(), &DMXtgl());
        QCOMPARE(DMXtgl().parent(), db);
        QCOMPARE(DMXtgl().ADOQrTableDefines()->sql(), QStringLiteral("select * from Sys_TableDefines "));
        const QString code = DMXtgl().GetNewBillNo("Work_ConsignBill", "BillCode");
        // Shows the series works for a table other than the one the tests edit.
        QVERIFY2(code.startsWith("FH"), qPrintable(code));
    }

    void windowShowsTheSeries()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("系统表单定义"));
        QVERIFY(series()->isActive());
        // Three series rows exist in the test database; the grid shows four columns and only save,
        // cancel and refresh on the toolbar.
        QCOMPARE(series()->recordCount(), 3);
        QStringList titles;
        for (int c : grid()->visibleColumns())
            titles << grid()->titleText(c);
        QCOMPARE(titles, (QStringList{"表名", "描述", "前缀", "编号长度"}));
        QStringList buttons;
        for (QAction *a : w->toolBar()->actions())
            if (!a->isSeparator())
                buttons << a->text();
        QCOMPARE(buttons, (QStringList{"保存", "取消", "刷新"}));
        QVERIFY(!w->action(Command::Add));
        QVERIFY(!w->action(Command::Delete));
        QVERIFY(!w->findChild<QToolButton *>("ToolButton10"));
        QVERIFY(!w->findChild<QToolButton *>("ToolButton2"));
        // Only prefix and length are typed.
        const auto editable = [&](const QString &field) {
            return bool(grid()->model()->flags(cell("Work_SubmitBill", field)) & Qt::ItemIsEditable);
        };
        QVERIFY(!editable("TableName"));
        QVERIFY(!editable("Description"));
        QVERIFY(editable("Prefix"));
        QVERIFY(editable("NoLength"));
    }

    void editingAPrefixSavesIt()
    {
        QVERIFY(!w->action(Command::Save)->isEnabled());
        typeIntoCell(cell("Work_SubmitBill", "Prefix"), "WB");
        QCOMPARE(series()->state(), DataSet::State::Edit);
        QVERIFY(w->action(Command::Save)->isEnabled());
        QVERIFY(w->action(Command::Cancel)->isEnabled());
        // Refresh is disabled while an edit is pending, so unsaved typing cannot be thrown away by
        // rereading.
        QVERIFY(!w->toolButton("ToolButtonRefresh")->isEnabled());
        typeIntoCell(cell("Work_SubmitBill", "NoLength"), "5");
        QTest::mouseClick(w->toolButton(Command::Save), Qt::LeftButton);
        QCOMPARE(series()->state(), DataSet::State::Browse);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(stored("Prefix", "Work_SubmitBill").toString(), QStringLiteral("WB"));
        QCOMPARE(stored("NoLength", "Work_SubmitBill").toInt(), 5);
        const QString code = DMXtgl().GetNewBillNo("Work_SubmitBill", "BillCode");
        // With prefix WB and length 5, a new code is WB followed by exactly five digits, e.g.
        // WB00001.
        QVERIFY2(QRegularExpression("^WB\\d{5}$").match(code).hasMatch(), qPrintable(code));
    }

    void emptyPrefixIsAllowedToo()
    {
        typeIntoCell(cell("Work_SubmitBill", "Prefix"), "");
        QCOMPARE(series()->state(), DataSet::State::Edit);
        QTest::mouseClick(w->toolButton(Command::Save), Qt::LeftButton);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(stored("Prefix", "Work_SubmitBill").toString(), QString());
    }

    void cancelDropsTheEdit()
    {
        typeIntoCell(cell("Work_SubmitBill", "Prefix"), "XX");
        QTest::mouseClick(w->toolButton(Command::Cancel), Qt::LeftButton);
        QCOMPARE(series()->state(), DataSet::State::Browse);
        QCOMPARE(series()->value("Prefix").toString(), QStringLiteral("TY"));
        QCOMPARE(stored("Prefix", "Work_SubmitBill").toString(), QStringLiteral("TY"));
    }

    void saveWritesOnlyWhatWasTyped()
    {
        // Codes drawn while the window is open are not undone by a save.
        typeIntoCell(cell("Work_SubmitBill", "Prefix"), "TX");
        // NextNo is read after the edit starts. Drawing a code advances it, say from 7 to 8, and
        // the save must keep 8 rather than write back the 7 held in the edited row.
        const int next = stored("NextNo", "Work_SubmitBill").toInt();
        DMXtgl().GetNewBillNo("Work_SubmitBill", "BillCode");
        QTest::mouseClick(w->toolButton(Command::Save), Qt::LeftButton);
        QCOMPARE(stored("NextNo", "Work_SubmitBill").toInt(), next + 1);
        QCOMPARE(stored("Prefix", "Work_SubmitBill").toString(), QStringLiteral("TX"));
    }

    void refreshRereadsTheSeries()
    {
        db->execute("update Sys_TableDefines set Prefix = 'RR' where TableName = 'Work_ConsignBill'");
        QVERIFY(series()->locate("TableName", "Work_ConsignBill"));
        // The direct update is not yet visible in the query; only refresh brings it in.
        QVERIFY(series()->value("Prefix").toString() != "RR");
        QTest::mouseClick(w->toolButton("ToolButtonRefresh"), Qt::LeftButton);
        QVERIFY(series()->locate("TableName", "Work_ConsignBill"));
        QCOMPARE(series()->value("Prefix").toString(), QStringLiteral("RR"));
    }

    // The length must make a code the columns can hold; what is not a whole number is refused
    // in Chinese, and the stored length stays.
    void lengthRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("length"); // stored afterwards
        // A stored length of 8 means the value was refused, since init set 8. The two accepted
        // rows store 1 and 20 instead, and " 20 " shows that surrounding spaces are tolerated.
        QTest::newRow("zero") << "0" << 8;
        QTest::newRow("negative") << "-3" << 8;
        QTest::newRow("too long") << "21" << 8;
        QTest::newRow("letters") << "abc" << 8;
        QTest::newRow("fraction") << "2.5" << 8;
        QTest::newRow("empty") << "" << 8;
        QTest::newRow("shortest") << "1" << 1;
        QTest::newRow("longest") << " 20 " << 20;
    }

    void lengthRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(int, length);
        typeIntoCell(cell("Work_SubmitBill", "NoLength"), typed);
        // The Chinese refusal is expected only for rows that keep 8; the accepted lengths must
        // raise no prompt at all.
        const QStringList refused = length == 8 ? QStringList{QStringLiteral("编号长度必须是1到20之间的整数！")}
                                                : QStringList();
        QCOMPARE(m_prompts->texts(), refused);
        m_prompts->clear();
        QTest::mouseClick(w->toolButton(Command::Save), Qt::LeftButton);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(stored("NoLength", "Work_SubmitBill").toInt(), length);
        // The code is the two-letter prefix TY plus the length in digits, e.g. length 1 gives a
        // code of 3 characters.
        QCOMPARE(DMXtgl().GetNewBillNo("Work_SubmitBill", "BillCode").size(), 2 + length);
    }

    // Closing asks as every maintenance window does, also when the program closes.
    void closingWithAPendingEditAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("prefix"); // stored afterwards
        QTest::newRow("yes") << int(PromptService::Answer::Yes) << true << "CL";
        QTest::newRow("no") << int(PromptService::Answer::No) << true << "TY";
        QTest::newRow("cancel") << int(PromptService::Answer::Cancel) << false << "TY";
    }

    void closingWithAPendingEditAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, prefix);
        typeIntoCell(cell("Work_SubmitBill", "Prefix"), "CL");
        QCOMPARE(series()->state(), DataSet::State::Edit);
        // The answer must be queued before close, because the save question is asked while the
        // close is handled.
        m_prompts->answers.enqueue(PromptService::Answer(answer));
        w->close();
        ChildWindowHost::settle();
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
        // Yes saves CL and closes, No discards the edit and closes, and Cancel keeps the window
        // open with nothing stored.
        QCOMPARE(w.isNull(), closes);
        QCOMPARE(stored("Prefix", "Work_SubmitBill").toString(), prefix);
        // The shared query is closed with the window.
        QCOMPARE(series()->isActive(), !closes);
        if (!closes)
            series()->cancel();
    }
};

FREIGHT_TEST_MAIN(NumberingWindowTest)
#include "test_numbering_window.moc"
