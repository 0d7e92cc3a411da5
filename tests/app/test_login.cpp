/*
 * Tests the login window TFmXtdl against a test program database. Its hidden ADMIN operator has
 * the password Adm1n, and initTestCase adds Zhang and 李四. Each test starts with fresh
 * ScriptedPrompts, an empty session and no rows in Sys_LoginFailures. It types a name and
 * password, presses OK or Enter, then checks the prompt, the session's operator and login time,
 * and the window's result. Wrong passwords are recorded per operator, and enough recent ones make
 * loginDelaySeconds delay the next attempt with the window locked. A right password deletes that
 * operator's failures.
 */
#include "login_window.h"
#include "password_hash.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include "test_main.h"

#include <QtTest>

// Operators: ADMIN (Adm1n), Zhang (Secret), 李四 (no password).
class LoginTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    ScriptedPrompts *m_prompts = nullptr;

    // An empty password is stored as an empty string; any other goes through PasswordHash::make,
    // so rows added here hold a hash rather than the text.
    void addOperator(const QString &name, const QString &password)
    {
        m_test.db().execute("insert into Sys_Operators (OperatorName, Password) values (:n, :p)",
                            {{"n", name}, {"p", password.isEmpty() ? QStringLiteral("") : PasswordHash::make(password)}});
    }

    int operatorId(const QString &name)
    {
        return m_test.db().scalar("select OperatorID from Sys_Operators where OperatorName = :n", {{"n", name}}).toInt();
    }

    // Sets both texts directly, without key events.
    static void typeLogin(TFmXtdl &window, const QString &name, const QString &password)
    {
        window.userNameBox()->setEditText(name);
        window.passwordBox()->setText(password);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Adm1n given here is ADMIN's password in the login rows.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("Adm1n")), qPrintable(error));
        addOperator("Zhang", "Secret");
        addOperator(QStringLiteral("李四"), QString());
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Reset so that CurrentOperatorID starts at 0, the value the tests read as not logged in.
        session() = {};
        // Clears failures so that earlier tests' wrong passwords add no wait.
        m_test.db().execute("delete from Sys_LoginFailures");
    }

    void listLeavesOutEveryAdminSpelling()
    {
        TFmXtdl window;
        QStringList names;
        for (int i = 0; i < window.userNameBox()->count(); ++i)
            names << window.userNameBox()->itemText(i);
        // No spelling of ADMIN appears in the list; Zhang, listed first, is shown as the
        // suggestion.
        QCOMPARE(names, (QStringList{"Zhang", QStringLiteral("李四")}));
        QCOMPARE(window.userNameBox()->currentText(), QStringLiteral("Zhang"));
    }

    void login_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");   // empty: logged in
        QTest::addColumn<QString>("storedName"); // the session's name after a login
        // The password box keeps its text after a success or an empty name, and is cleared after a
        // wrong password or an unknown name.
        QTest::addColumn<QString>("passwordLeft");

        QTest::newRow("operator") << "Zhang" << "Secret" << "" << "Zhang" << "Secret";
        // Names match without regard to case, and the session stores the spelling kept in the
        // table.
        QTest::newRow("name in other case") << "zHANG" << "Secret" << "" << "Zhang" << "Secret";
        QTest::newRow("hidden ADMIN typed in lower case") << "admin" << "Adm1n" << "" << "ADMIN" << "Adm1n";
        QTest::newRow("empty stored password, empty box") << QStringLiteral("李四") << "" << "" << QStringLiteral("李四") << "";
        QTest::newRow("password in other case") << "Zhang" << "secret" << QStringLiteral("密码错误！") << "" << "";
        // Blanks around a password are not part of it, when it is set as when it is checked.
        QTest::newRow("password with blanks around it") << "Zhang" << " Secret " << "" << "Zhang" << " Secret ";
        QTest::newRow("password with a blank inside") << "Zhang" << "Sec ret" << QStringLiteral("密码错误！") << "" << "";
        QTest::newRow("empty box for a password") << "Zhang" << "" << QStringLiteral("密码错误！") << "" << "";
        // A single blank counts as an empty password, because blanks around a password are
        // dropped.
        QTest::newRow("blank for an empty stored password") << QStringLiteral("李四") << " " << "" << QStringLiteral("李四") << " ";
        QTest::newRow("a password for an empty stored one") << QStringLiteral("李四") << "x" << QStringLiteral("密码错误！") << "" << "";
        QTest::newRow("unknown name") << QStringLiteral("王五") << "Secret" << QStringLiteral("无此用户名！") << "" << "";
        QTest::newRow("empty name") << "" << "Secret" << QStringLiteral("对不起，请输入用户名！") << "" << "Secret";
    }

    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, storedName);
        QFETCH(QString, passwordLeft);

        TFmXtdl window;
        window.show();
        typeLogin(window, name, password);
        // One second of slack on each side lets LoginTime be compared with the server clock.
        const QDateTime before = m_test.db().serverNow().addSecs(-1);
        QTest::mouseClick(window.okButton(), Qt::LeftButton);

        // In every case the name box keeps exactly what was typed.
        QCOMPARE(window.userNameBox()->currentText(), name);
        QCOMPARE(window.passwordBox()->text(), passwordLeft);
        if (!message.isEmpty()) {
            QCOMPARE(m_prompts->texts(), QStringList{message});
            // Each refusal is shown under the caption 提示 and leaves the window open and the
            // session empty.
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
            QVERIFY(window.isVisible());
            QCOMPARE(session().CurrentOperatorID, 0);
            return;
        }
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(session().CurrentOperatorName, storedName);
        QCOMPARE(session().CurrentOperatorID, operatorId(storedName));
        QVERIFY(session().LoginTime >= before && session().LoginTime <= m_test.db().serverNow().addSecs(1));
    }

    // An older database may hold two spellings of a name: the one typed exactly is the one
    // whose password is checked.
    void theRowTypedExactlyIsChecked()
    {
        Database &db = m_test.db();
        // Drops the unique index on the lowered name so a second spelling can be stored. The scope
        // guard deletes that row and recreates the index even when a check fails early.
        db.execute("drop index UQ_OperatorName");
        addOperator("aDmIn", "Other1");
        const auto restore = qScopeGuard([&db] {
            db.execute("delete from Sys_Operators where OperatorName = 'aDmIn'");
            db.execute("create unique index UQ_OperatorName on Sys_Operators (lower(OperatorName))");
        });
        // Each spelling logs in with its own password, and the session takes that row's name and
        // ID.
        const QList<QPair<QString, QString>> logins = {{"aDmIn", "Other1"}, {"ADMIN", "Adm1n"}};
        for (const auto &[name, password] : logins) {
            session() = {};
            TFmXtdl window;
            window.show();
            typeLogin(window, name, password);
            QTest::mouseClick(window.okButton(), Qt::LeftButton);
            QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(name + ": " + m_prompts->texts().join(' ')));
            QCOMPARE(session().CurrentOperatorName, name);
            QCOMPARE(session().CurrentOperatorID, operatorId(name));
        }
    }

    void delayGrowsWithRecentFailures_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        // Up to 4 failures there is no wait. From 5 it starts at 2 seconds and doubles per failure
        // (6 gives 4, 7 gives 8, 8 gives 16); 9 would give 32, so the wait stops at 30 from there
        // on, even at 500.
        for (const auto &[failures, seconds] : QList<QPair<int, int>>{{0, 0}, {4, 0}, {5, 2}, {6, 4}, {7, 8}, {8, 16}, {9, 30}, {500, 30}})
            QTest::addRow("%d failures", failures) << failures << seconds;
    }
    void delayGrowsWithRecentFailures()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(loginDelaySeconds(failures), seconds);
    }

    // Five wrong passwords are recorded and cost nothing; the sixth attempt waits under the
    // wait cursor with the window locked, and a right password still opens afterwards.
    void repeatedWrongPasswordsSlowTheNameDown()
    {
        const int zhang = operatorId("Zhang");
        const QDateTime before = m_test.db().serverNow().addSecs(-1);
        TFmXtdl window;
        window.show();
        // Each of the five wrong tries must return within 1.5 s, so no delay applies yet.
        for (int i = 0; i < 5; ++i) {
            typeLogin(window, "zhang", "Wrong");
            QElapsedTimer attempt;
            attempt.start();
            QTest::mouseClick(window.okButton(), Qt::LeftButton);
            QVERIFY(attempt.elapsed() < 1500);
        }
        QCOMPARE(m_prompts->texts(), QStringList(5, QStringLiteral("密码错误！")));
        // Each failure row holds this machine's host name and a server time inside the test's
        // window.
        const auto failures = m_test.db().rows("select FailTime, Workstation from Sys_LoginFailures where OperatorID = :id",
                                               {{"id", zhang}});
        QCOMPARE(failures.size(), 5);
        const QDateTime after = m_test.db().serverNow().addSecs(1);
        for (const SqlRecord &f : failures) {
            QCOMPARE(f.value("Workstation").toString(), QSysInfo::machineHostName());
            const QDateTime at = f.value("FailTime").toDateTime();
            QVERIFY2(at >= before && at <= after, qPrintable(at.toString(Qt::ISODate)));
        }

        m_prompts->clear();
        typeLogin(window, "Zhang", "Secret");
        QElapsedTimer attempt;
        attempt.start();
        // With five failures recorded, this attempt waits 2 seconds. Meanwhile OK and the password
        // box are disabled, the wait cursor is set, and the session is still empty. QTRY then
        // polls until the login completes.
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(!window.okButton()->isEnabled());
        QVERIFY(!window.passwordBox()->isEnabled());
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        QCOMPARE(session().CurrentOperatorID, 0);
        QTRY_COMPARE_WITH_TIMEOUT(session().CurrentOperatorID, zhang, 10000);
        // 1900 ms leaves a little timing slack on the 2-second wait.
        QVERIFY2(attempt.elapsed() >= 1900, qPrintable(QString::number(attempt.elapsed())));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // The wait cursor is removed once the login finishes.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // A right password ends the name's series: the next login does not wait. Other names'
    // series go on.
    void aSuccessEndsTheSeries()
    {
        Database &db = m_test.db();
        const QDateTime now = db.serverNow();
        // Five failures a minute old for each of two operators, recorded from another workstation.
        for (const QString &name : {QStringLiteral("Zhang"), QStringLiteral("李四")})
            for (int i = 0; i < 5; ++i)
                db.execute("insert into Sys_LoginFailures (OperatorID, FailTime, Workstation) values (:id, :t, 'other')",
                           {{"id", operatorId(name)}, {"t", now.addSecs(-60)}});
        TFmXtdl window;
        window.show();
        typeLogin(window, "Zhang", "Secret");
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        // Zhang's five recent failures delay this login, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(session().CurrentOperatorName, QStringLiteral("Zhang"), 10000);
        const auto failuresOf = [&](const QString &name) {
            return db.scalar("select count(*) from Sys_LoginFailures where OperatorID = :id", {{"id", operatorId(name)}}).toInt();
        };
        // The success deleted only Zhang's rows.
        QCOMPARE(failuresOf("Zhang"), 0);
        QCOMPARE(failuresOf(QStringLiteral("李四")), 5);

        session() = {};
        TFmXtdl next;
        next.show();
        typeLogin(next, "Zhang", "Secret");
        // No polling here: with Zhang's failures gone, the login completes within the click.
        QTest::mouseClick(next.okButton(), Qt::LeftButton);
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Zhang"));
        QCOMPARE(next.result(), int(QDialog::Accepted));
    }

    // Failures of the name from any workstation count; old ones and other names' do not.
    void onlyRecentFailuresOfTheNameCount()
    {
        Database &db = m_test.db();
        const QDateTime now = db.serverNow();
        // Zhang's failures are an hour old, while 李四's are a minute old.
        for (int i = 0; i < 5; ++i) {
            db.execute("insert into Sys_LoginFailures (OperatorID, FailTime, Workstation) values (:id, :t, 'other')",
                       {{"id", operatorId("Zhang")}, {"t", now.addSecs(-3600)}});
            db.execute("insert into Sys_LoginFailures (OperatorID, FailTime, Workstation) values (:id, :t, 'other')",
                       {{"id", operatorId(QStringLiteral("李四"))}, {"t", now.addSecs(-60)}});
        }
        TFmXtdl window;
        window.show();
        typeLogin(window, "Zhang", "Secret");
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        // Hour-old failures do not count, so Zhang logs in at once.
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Zhang"));

        session() = {};
        TFmXtdl second;
        second.show();
        typeLogin(second, QStringLiteral("李四"), "");
        QTest::mouseClick(second.okButton(), Qt::LeftButton);
        // 李四's recent failures from another workstation still impose the wait.
        QVERIFY(!second.okButton()->isEnabled());
        QCOMPARE(session().CurrentOperatorID, 0);
        QTRY_COMPARE_WITH_TIMEOUT(session().CurrentOperatorName, QStringLiteral("李四"), 10000);
        QVERIFY(!QApplication::overrideCursor());
    }

    void enterPressesOk_data()
    {
        QTest::addColumn<bool>("fromPasswordBox");
        QTest::newRow("in the user-name box") << false;
        QTest::newRow("in the password box") << true;
    }

    void enterPressesOk()
    {
        QFETCH(bool, fromPasswordBox);
        TFmXtdl window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        typeLogin(window, "Zhang", "Secret");
        // The name combo is editable, so Enter is sent to its line edit.
        QWidget *box = fromPasswordBox ? static_cast<QWidget *>(window.passwordBox()) : window.userNameBox()->lineEdit();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Zhang"));
        // Enter in the editable combo must not add the typed name as a new item: the count stays
        // 2.
        QCOMPARE(window.userNameBox()->count(), 2);
    }

    // Enter in the password box logs in whatever had the focus before.
    void enterInThePasswordBoxLogsIn_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("tabbed to 取消") << "cancel";
        QTest::newRow("tabbed to 确定") << "ok";
        QTest::newRow("after a wrong password") << "wrong";
        QTest::newRow("list opened") << "list";
    }

    void enterInThePasswordBoxLogsIn()
    {
        QFETCH(QString, before);
        TFmXtdl window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        typeLogin(window, "Zhang", "Secret");
        // Each case first moves the focus elsewhere: tabbing up to four times onto a button, a
        // refused password, or the name list opened and closed with Escape.
        if (before == "cancel" || before == "ok") {
            QPushButton *target = before == "cancel" ? window.cancelButton() : window.okButton();
            window.passwordBox()->setFocus();
            for (int i = 0; i < 4 && !target->hasFocus(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(target->hasFocus());
        } else if (before == "wrong") {
            window.passwordBox()->setText("nope");
            QTest::mouseClick(window.okButton(), Qt::LeftButton);
            QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("密码错误！")});
            m_prompts->clear();
        } else {
            window.userNameBox()->showPopup();
            QTest::keyClick(window.userNameBox()->view(), Qt::Key_Escape);
        }
        // A click refocuses the password box, and Enter there must log in whatever held the focus
        // before.
        QTest::mouseClick(window.passwordBox(), Qt::LeftButton);
        QVERIFY(window.passwordBox()->hasFocus());
        window.passwordBox()->clear();
        QTest::keyClicks(window.passwordBox(), "Secret");
        QTest::keyClick(window.passwordBox(), Qt::Key_Return);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Zhang"));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // The first name shown is only a suggestion: a name typed at once replaces it.
    void typingReplacesTheNameShown()
    {
        TFmXtdl window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The window opens with a suggested name and with the focus in the name box.
        QVERIFY(!window.userNameBox()->currentText().isEmpty());
        QVERIFY(window.userNameBox()->lineEdit()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "Li");
        QCOMPARE(window.userNameBox()->currentText(), QStringLiteral("Li"));
    }

    void windowIsFixedWithoutCloseBox()
    {
        TFmXtdl window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("系统登录"));
        // Fixed size, no close button or system menu, and a masked password. Cancel rejects the
        // dialog without any prompt.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QVERIFY(window.passwordBox()->echoMode() == QLineEdit::Password);
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(m_prompts->shown.isEmpty());
    }
};

FREIGHT_TEST_MAIN(LoginTest)
#include "test_login.moc"
