/*
 * Tests the about, company-data and system-log windows, and the session's log row, against a
 * freshly opened program database. initTestCase opens that database once, and init gives each test
 * fresh scripted prompts and empty Sys_Company and Sys_Logs tables. Each test drives a window
 * through its buttons, keys or toolbar, then checks the widgets, the rows left in the database,
 * and in most tests that no prompt was shown.
 */
#include "about_window.h"
#include "communion.h"
#include "installation_files.h"
#include "company_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "log_window.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "session_log.h"
#include "test_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include "test_main.h"

#include <QtTest>

// The windows of the system menu over a new database: about, company data, system log.
class AdminWindowsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    ScriptedPrompts *m_prompts = nullptr;

    Database &db() { return m_test.db(); }

    // The logout time is one hour (3600 s) after the login, which is parsed as an ISO date-time.
    void addLog(int operatorId, const QString &login)
    {
        const QDateTime in = QDateTime::fromString(login, Qt::ISODate);
        db().execute("insert into Sys_Logs (OperatorID, LoginTime, LogoutTime) values (:o, :i, :u)",
                     {{"o", operatorId}, {"i", in}, {"u", in.addSecs(3600)}});
    }

    static QStringList column(DataGrid *grid, int column)
    {
        QStringList cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            cells << grid->cellText(row, column);
        return cells;
    }

    // Triggers the first action whose text matches the caption. If none matches, the test fails
    // with that caption as the message.
    static void click(QToolBar *bar, const QString &caption)
    {
        for (QAction *action : bar->actions())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        QFAIL(qPrintable(caption));
    }

    // Returns the four compared fields of the first row, or an empty list when the table has none.
    // This matches the "before" and "after" columns, where an empty list means no row.
    QStringList companyRow()
    {
        const QList<SqlRecord> rows = db().rows("select * from Sys_Company");
        if (rows.isEmpty())
            return {};
        QStringList values;
        for (const char *field : {"Name", "Manager", "Tel", "BankAccount"})
            values << rows[0].value(field).toString();
        return values;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("Adm1n")), qPrintable(error));
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        db().execute("delete from Sys_Company");
        db().execute("delete from Sys_Logs");
    }

    void aboutShowsTheEditionOfTheDatabase()
    {
        db().execute("update sys_edition set Edition = :e", {{"e", QStringLiteral("测试版 9")}});
        TFmGy about(nullptr);
        about.show();
        QVERIFY(about.windowTitle().contains(QStringLiteral("沐岩汽车货运管理系统")));
        QCOMPARE(about.editionLabel()->text(), QStringLiteral("版本:  测试版 9"));
        QCOMPARE(about.pictureLabel()->pixmap().size(),
                 QImage(QDir(sharedFilesFolder()).filePath("Picture/loginbackground.bmp")).size());
        QCOMPARE(about.okButton()->text(), QStringLiteral("确定"));
        about.okButton()->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void companyWindowStoresOrDropsWhatIsTyped_data()
    {
        QTest::addColumn<QStringList>("before"); // Name, Manager, Tel, BankAccount; empty: no row
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("by"); // "button"; "key" in the box typed into; "key" in the Tel box
        QTest::addColumn<QStringList>("after");

        const QStringList stored = {QStringLiteral("沐岩货运"), QStringLiteral("王五"), "010-1", "6222"};
        const QStringList changed = {QStringLiteral("沐岩货运X"), QStringLiteral("王五"), "010-1", "6222"};
        // On an empty table, typing "X" and confirming stores a new row whose name is "X" and
        // whose other three fields are empty.
        QTest::newRow("empty table, 确定") << QStringList() << true << "button" << QStringList{"X", "", "", ""};
        QTest::newRow("empty table, 取消") << QStringList() << false << "button" << QStringList();
        QTest::newRow("row, 确定") << stored << true << "button" << changed;
        QTest::newRow("row, 取消") << stored << false << "button" << stored;
        QTest::newRow("row, Enter") << stored << true << "key" << changed;
        QTest::newRow("row, Esc") << stored << false << "key" << stored;
        QTest::newRow("row, Enter in another box") << stored << true << "key in Tel" << changed;
        QTest::newRow("row, Esc in another box") << stored << false << "key in Tel" << stored;
    }

    void companyWindowStoresOrDropsWhatIsTyped()
    {
        QFETCH(QStringList, before);
        QFETCH(bool, ok);
        QFETCH(QString, by);
        QFETCH(QStringList, after);
        if (!before.isEmpty())
            db().execute("insert into Sys_Company (Name, Manager, Tel, BankAccount) values (:n, :m, :t, :b)",
                         {{"n", before[0]}, {"m", before[1]}, {"t", before[2]}, {"b", before[3]}});
        auto *window = new TFmGsxx;
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TFmGsxx> alive(window);
        window->show();
        QCOMPARE(window->boxes().size(), 10);
        QCOMPARE(window->boxes()[4]->text(), before.value(2)); // Tel

        QLineEdit *name = window->boxes().first();
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed "X" is appended: "沐岩货运"
        // becomes "沐岩货运X".
        name->end(false);
        QTest::keyClicks(name, "X");
        QVERIFY(window->company()->isEditing());
        if (by == "button") {
            (ok ? window->okButton() : window->cancelButton())->click();
        } else {
            QLineEdit *box = by == "key" ? name : window->boxes()[4];
            box->setFocus();
            QTest::keyClick(box, ok ? Qt::Key_Return : Qt::Key_Escape);
        }

        // The window deletes itself on close, and that deletion is deferred, so this waits until
        // the QPointer goes null. Every case, whether confirmed or cancelled, must close the
        // window.
        QTRY_VERIFY(!alive);
        QCOMPARE(companyRow(), after);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void logListsSessionsNewestFirstWithOperatorNames()
    {
        addLog(1, "2024-01-02T08:00:00");
        addLog(99, "2024-01-03T09:30:00");
        addLog(1, "2024-01-04T10:00:00");
        TFmXtrz window;
        window.show();
        DataGrid *grid = window.grid();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->titleText(0), QStringLiteral("流水号"));
        QCOMPARE(grid->titleText(1), QStringLiteral("操作员"));
        // Operator 1 is expected to show as "ADMIN", while id 99, which has no name, shows its
        // bare number.
        QCOMPARE(column(grid, 1), (QStringList{"ADMIN", "99", "ADMIN"}));
        // Rows are ordered by login time, newest first.
        QCOMPARE(column(grid, 2), (QStringList{"2024-01-04 10:00:00", "2024-01-03 09:30:00", "2024-01-02 08:00:00"}));
        QVERIFY(grid->isReadOnly());

        // A row added while the window is open only appears after "刷新", at the top because it is
        // the newest.
        addLog(1, "2024-01-05T10:00:00");
        click(window.toolBar(), QStringLiteral("刷新"));
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->cellText(0, 2), QStringLiteral("2024-01-05 10:00:00"));
    }

    void clearEmptiesTheLogWithoutAsking()
    {
        for (int day = 1; day <= 3; ++day)
            addLog(1, QStringLiteral("2024-02-0%1T08:00:00").arg(day));
        TFmXtrz window;
        window.show();
        // The current row is moved to the last one first, yet "清空" still removes every row in the
        // grid and the table.
        click(window.toolBar(), QStringLiteral("最后"));
        click(window.toolBar(), QStringLiteral("清空"));
        QCOMPARE(window.grid()->rowCount(), 0);
        QCOMPARE(db().scalar("select count(*) from Sys_Logs").toInt(), 0);

        // Clearing an already empty log must also pass without any prompt.
        click(window.toolBar(), QStringLiteral("清空"));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void sessionRowBindsTheSessionsValues()
    {
        session().CurrentOperatorID = 7;
        session().LoginTime = QDateTime(QDate(2024, 3, 1), QTime(7, 0, 5));
        writeSessionLogRow();
        const QList<SqlRecord> rows = db().rows("select * from Sys_Logs");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("OperatorID").toInt(), 7);
        QCOMPARE(rows[0].value("LoginTime").toDateTime(), session().LoginTime);
        // The logout time is only required to be later than the login time, not equal to a fixed
        // value.
        QVERIFY(rows[0].value("LogoutTime").toDateTime() > session().LoginTime);
    }
};

FREIGHT_TEST_MAIN(AdminWindowsTest)
#include "test_admin_windows.moc"
