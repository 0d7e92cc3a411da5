/*
 * Tests the change-password dialog TFmXgmm: its layout, and how it checks the old password, the
 * new one and the confirmation for the session's operator. An accepted change must store an
 * Argon2id hash that the login dialog then accepts. The two extra operators are inserted once in
 * initTestCase. init resets their passwords, the login failures and the session, so each data row
 * starts from the same state. Every message the dialog shows goes through ScriptedPrompts and is
 * compared by text.
 */
#include "login_window.h"
#include "password_hash.h"
#include "password_window.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "test_main.h"

#include <QtTest>

// Operators: ADMIN (Adm1n), Zhang (Secret), 李四 (no password).
class PasswordWindowTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    // Not owned; reinstalled by init before each test.
    ScriptedPrompts *m_prompts = nullptr;

    Database &db() { return m_test.db(); }

    void setPassword(const QString &name, const QString &password)
    {
        // An empty password is stored as an empty string, not as a hash; this is how 李四 has no
        // password.
        db().execute("update Sys_Operators set Password = :p where OperatorName = :n",
                     {{"n", name}, {"p", password.isEmpty() ? QStringLiteral("") : PasswordHash::make(password)}});
    }

    int operatorId(const QString &name)
    {
        return db().scalar("select OperatorID from Sys_Operators where OperatorName = :n", {{"n", name}}).toInt();
    }

    QString storedPassword(const QString &name)
    {
        return db().scalar("select Password from Sys_Operators where OperatorName = :n", {{"n", name}}).toString();
    }

    bool logsIn(const QString &name, const QString &password)
    {
        TFmXtdl login;
        login.show();
        login.userNameBox()->setEditText(name);
        login.passwordBox()->setText(password);
        QTest::mouseClick(login.okButton(), Qt::LeftButton);
        return login.result() == QDialog::Accepted;
    }

private slots:
    // Zhang and 李四 are inserted only here and persist across tests; init only resets their
    // passwords.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("Adm1n")), qPrintable(error));
        for (const QString &name : {QStringLiteral("Zhang"), QStringLiteral("李四")})
            db().execute("insert into Sys_Operators (OperatorName) values (:n)", {{"n", name}});
    }

    void init()
    {
        // A fresh instance per test, so shown is empty at the start of each.
        m_prompts = ScriptedPrompts::install();
        setPassword("Zhang", "Secret");
        setPassword(QStringLiteral("李四"), QString());
        // Clears failures recorded by earlier logsIn calls so they cannot affect later logins.
        db().execute("delete from Sys_LoginFailures");
        session() = {};
    }

    // Each of the three boxes must be masked and have a buddy label; the labels are collected in
    // box order. Escape must reject the dialog without showing a message.
    void layout()
    {
        TFmXgmm dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改密码"));
        QStringList labels;
        for (QLineEdit *box : {dialog.oldPasswordBox(), dialog.newPasswordBox(), dialog.confirmBox()}) {
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            for (const QLabel *label : dialog.findChildren<QLabel *>())
                if (label->buddy() == box)
                    labels << label->text();
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("原密码(&O):"), QStringLiteral("新密码(N):"),
                                      QStringLiteral("密码确认(&C):")}));
        QStringList texts;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("密码前后的空格不计入密码")), qPrintable(texts.join(u'|')));
        QVERIFY(dialog.okButton()->isDefault());
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // From these rows: blanks around a password are ignored for the old, the new and the
    // confirmation, while blanks inside and letter case count. An empty old box matches only an
    // empty stored password, and a new password that is empty after trimming is refused before it
    // is compared with the confirmation.
    void change_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString wrongOld = QStringLiteral("对不起,原密码错误！");
        const QString mismatch = QStringLiteral("对不起,密码输入错误！");
        const QString done = QStringLiteral("密码修改成功！");
        const QString li = QStringLiteral("李四");
        QTest::newRow("wrong old password") << "Zhang" << "Wrong" << "n3w" << "n3w" << wrongOld;
        QTest::newRow("old password in other case") << "Zhang" << "secret" << "n3w" << "n3w" << wrongOld;
        QTest::newRow("old password with blanks around it") << "Zhang" << " Secret " << "n3w" << "n3w" << done;
        QTest::newRow("old password with a blank inside") << "Zhang" << "Sec ret" << "n3w" << "n3w" << wrongOld;
        QTest::newRow("blank for an empty password") << li << " " << "n3w" << "n3w" << done;
        QTest::newRow("empty box for a password") << "Zhang" << "" << "n3w" << "n3w" << wrongOld;
        QTest::newRow("confirmation differs") << "Zhang" << "Secret" << "n3w" << "n3x" << mismatch;
        QTest::newRow("confirmation in other case") << "Zhang" << "Secret" << "n3w" << "N3W" << mismatch;
        QTest::newRow("changed") << "Zhang" << "Secret" << "n3w" << "n3w" << done;
        QTest::newRow("confirmation differs only by blanks") << "Zhang" << "Secret" << " n3w" << "n3w " << done;
        QTest::newRow("new password with a leading blank") << "Zhang" << "Secret" << " abc" << "abc" << done;
        QTest::newRow("blank inside only one of them") << "Zhang" << "Secret" << "a bc" << "abc" << mismatch;
        QTest::newRow("from an empty password") << li << "" << "pa55 word" << "pa55 word" << done;
        const QString empty = QStringLiteral("对不起,新密码不能为空！");
        QTest::newRow("no new password") << "Zhang" << "Secret" << "" << "" << empty;
        QTest::newRow("blanks for a new password") << "Zhang" << "Secret" << "  " << " " << empty;
        QTest::newRow("no new password, only a confirmation") << "Zhang" << "Secret" << "" << "n3w" << empty;
    }

    // Exactly one 提示 message is expected. On refusal the dialog stays open with all three boxes
    // cleared and the stored value unchanged. On success it is accepted and hidden, the new
    // password logs in as typed, as confirmed and trimmed, the old one no longer does, and ADMIN
    // is unaffected.
    void change()
    {
        QFETCH(QString, operatorName);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        session().CurrentOperatorID = operatorId(operatorName);
        const QString before = storedPassword(operatorName);

        TFmXgmm dialog(nullptr);
        dialog.show();
        QTest::keyClicks(dialog.oldPasswordBox(), oldPassword);
        QTest::keyClicks(dialog.newPasswordBox(), newPassword);
        QTest::keyClicks(dialog.confirmBox(), confirmation);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);

        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
        const QString stored = storedPassword(operatorName);
        if (message != QStringLiteral("密码修改成功！")) {
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.oldPasswordBox()->text().isEmpty());
            QVERIFY(dialog.newPasswordBox()->text().isEmpty());
            QVERIFY(dialog.confirmBox()->text().isEmpty());
            QCOMPARE(stored, before);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(stored.startsWith("$argon2id$"));
        // The hash must not contain the trimmed plain text.
        QVERIFY(!stored.contains(newPassword.trimmed()));
        QVERIFY(PasswordHash::verify(stored, newPassword));
        QVERIFY(logsIn(operatorName, newPassword));
        QVERIFY(logsIn(operatorName, confirmation));
        QVERIFY(logsIn(operatorName, newPassword.trimmed()));
        QVERIFY(!logsIn(operatorName, oldPassword));
        QVERIFY(logsIn("ADMIN", "Adm1n"));
    }

    // After a wrong old password clears the boxes, the old one typed again and Enter change
    // nothing: the super user keeps his password.
    void theOldPasswordAloneAfterARefusalStoresNothing()
    {
        // The refusal clears all three boxes, so typing only the old password and pressing Enter
        // submits an empty new password, and the empty-password message is expected.
        session().CurrentOperatorID = operatorId("ADMIN");
        const QString before = storedPassword("ADMIN");
        TFmXgmm dialog(nullptr);
        dialog.show();
        QTest::keyClicks(dialog.oldPasswordBox(), "Wrong");
        QTest::keyClicks(dialog.newPasswordBox(), "n3w");
        QTest::keyClicks(dialog.confirmBox(), "n3w");
        // Return in a box triggers the default OK button.
        QTest::keyClick(dialog.confirmBox(), Qt::Key_Return);
        QTest::keyClicks(dialog.oldPasswordBox(), "Adm1n");
        QTest::keyClick(dialog.oldPasswordBox(), Qt::Key_Return);
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("对不起,原密码错误！"), QStringLiteral("对不起,新密码不能为空！")}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(storedPassword("ADMIN"), before);
        QVERIFY(!logsIn("ADMIN", ""));
        QVERIFY(logsIn("ADMIN", "Adm1n"));
    }
};

FREIGHT_TEST_MAIN(PasswordWindowTest)
#include "test_password_window.moc"
