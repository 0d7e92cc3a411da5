/*
 * Drives the program's start-up, through runFreight and prepareDatabase, against fresh test
 * databases. ScriptedPrompts records every message box and answers input prompts from a queue.
 * whenShown timers act on the login, main and company windows as they appear. Every run reads its
 * settings from one file, named by FREIGHT_SETTINGS in initTestCase. init gives each test new
 * prompts, an empty session and no settings file, so tests share no state. Tests then check the
 * exit code, the prompts shown, what the database holds and what is left in the settings file.
 */
#include "application.h"
#include "company_dialog.h"
#include "connection.h"
#include "database_setup.h"
#include "dataset.h"
#include "login_window.h"
#include "main_window.h"
#include "password_hash.h"
#include "schema.h"
#include "schema_upgrade.h"
#include "scripted_prompts.h"
#include "session.h"
#include "startup.h"
#include "test_database.h"
#include "user_input.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

namespace {
// Password for the super user, read on first start; tests expect the key to be gone afterwards,
// whether or not it was used.
const QString SetupKey = QStringLiteral("Setup/SuperUserPassword");
// Marker in a list of typed answers; it is queued as std::nullopt, which stands for a cancelled
// input prompt.
const QString Cancel = QStringLiteral("<cancel>");

// Runs `step` once a visible top-level window of class T is there, unless `scope` goes first.
template <typename T> void whenShown(QObject *scope, std::function<void(T *)> step)
{
    // Parented to scope, so if the window never shows, the timer dies with the test's scope
    // object; it polls every 20 ms.
    auto *timer = new QTimer(scope);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                // The timer is stopped before step runs, so the step cannot fire a second time if
                // it spins a nested event loop such as a modal dialog.
                timer->deleteLater();
                timer->stop();
                step(window);
                return;
            }
        }
    });
    timer->start(20);
}

void writeConnection(QSettings &settings, const ConnectionSettings &c)
{
    // Any kind but SQLite is written as postgresql; SQLite needs only the file, a server gets
    // host, port, name and user, and no password is ever written.
    const bool sqlite = c.kind == SqlDialect::Kind::SQLite;
    settings.setValue("Database/Kind", sqlite ? "sqlite" : "postgresql");
    if (sqlite) {
        settings.setValue("Database/File", c.file);
        return;
    }
    settings.setValue("Database/Host", c.host);
    settings.setValue("Database/Port", c.port);
    settings.setValue("Database/Name", c.database);
    settings.setValue("Database/User", c.user);
}

// Keys for the company dialog, in order: text typed into the focused box, or a key's name.
void press(QWidget *target, const QStringList &keys)
{
    for (const QString &k : keys) {
        // Text goes to whichever widget has focus, so "<tab>" moves later text into the next box;
        // with nothing focused, the target is used.
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        // Only these three names are keys; any other entry, including an empty one, is typed as
        // text.
        if (k == u"<enter>")
            QTest::keyClick(focused, Qt::Key_Return);
        else if (k == u"<esc>")
            QTest::keyClick(focused, Qt::Key_Escape);
        else if (k == u"<tab>")
            QTest::keyClick(focused, Qt::Key_Tab);
        else
            UserInput::typeText(focused, k);
    }
}

bool adminPasswordIs(Database &db, const QString &password)
{
    // Operator 1 is taken as the super user; the stored hash is checked against the plain
    // password.
    return PasswordHash::verify(db.scalar("select Password from Sys_Operators where OperatorID = 1").toString(), password);
}
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private:
    // Holds the settings file and also serves as the runtime and data folder for every run.
    QTemporaryDir m_dir;
    // Set only by the one-minute timer in closeEverythingLater, so a test can tell a forced end
    // from a normal one.
    bool m_stuck = false;
    ScriptedPrompts *m_prompts = nullptr;

    QString settingsPath() const { return m_dir.filePath("freight.ini"); }

    std::unique_ptr<TestDatabase> newDatabase()
    {
        // qFatal stops the whole run, since no test can go on without a database.
        auto test = std::make_unique<TestDatabase>();
        QString error;
        if (!test->open(&error))
            qFatal("%s", qPrintable(error));
        return test;
    }

    // A run that never reaches an expected window ends instead of hanging.
    // A run that does not end by itself is ended after a minute, and the test fails.
    void closeEverythingLater(QObject *scope)
    {
        m_stuck = false;
        // Bound to scope, so the timer is dropped when the test returns and cannot close windows
        // of a later test.
        QTimer::singleShot(60000, scope, [this] {
            m_stuck = true;
            // Closing every window lets runFreight return, and the test then fails on m_stuck.
            QApplication::closeAllWindows();
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The single-instance locks and the copies before upgrades of these runs are their own.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        qputenv("FREIGHT_SETTINGS", settingsPath().toUtf8());
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Cleared so an operator or permission left by one run does not carry into the next.
        session() = {};
        QFile::remove(settingsPath());
    }

    void firstStartTakesThePasswordFromTheSettingsAndForgetsIt()
    {
        QObject scope;
        auto test = newDatabase();
        {
            QSettings settings(settingsPath(), QSettings::IniFormat);
            writeConnection(settings, test->settings());
            settings.setValue(SetupKey, QStringLiteral("首次 Pass1"));
        }
        QStringList status;
        QString sessionName;
        bool permissionsOpen = false;
        // Logs in as admin with the password from the settings; the main-window step then gathers
        // what it needs and closes the window, which ends the program.
        whenShown<TFmXtdl>(&scope, [](TFmXtdl *login) {
            login->userNameBox()->setEditText("admin");
            login->passwordBox()->setText(QStringLiteral("首次 Pass1"));
            login->okButton()->click();
        });
        whenShown<TFmMain>(&scope, [&](TFmMain *main) {
            status = main->statusTexts();
            // The session name is only read on PostgreSQL, where the server reports
            // application_name.
            if (Database::shared()->kind() == SqlDialect::Kind::PostgreSQL)
                sessionName = Database::shared()->scalar("select current_setting('application_name')").toString();
            permissionsOpen = session().OperatorPermissions && session().OperatorPermissions->isActive();
            main->close();
        });
        closeEverythingLater(&scope);

        QCOMPARE(runFreight(), 0);
        QVERIFY2(!m_stuck, "the program did not end when its windows closed");
        // The password came from the settings, so no prompt may have been shown.
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join('\n')));
        QVERIFY(Schema::isInitialised(test->db()));
        QVERIFY(adminPasswordIs(test->db(), QStringLiteral("首次 Pass1")));
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QVERIFY(!settings.contains(SetupKey));
        QVERIFY(settings.contains("Database/Kind"));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw file is searched, not just the key, so no trace of the password may remain
        // anywhere in it.
        QVERIFY(!file.readAll().contains("Pass1"));

        QVERIFY(permissionsOpen);
        // A server's administrator tells the program's sessions apart.
        if (test->db().kind() == SqlDialect::Kind::PostgreSQL)
            QCOMPARE(sessionName, QStringLiteral("freight/%1/ADMIN").arg(QSysInfo::machineHostName()));
        // Entries 0–3 and 5 are checked below; entry 4 is not.
        QCOMPARE(status.size(), 6);
        QCOMPARE(status.mid(0, 3), (QStringList{QStringLiteral("登录人"), "ADMIN", QStringLiteral("登录时间")}));
        // Digits in a fixed order, whatever the machine's language.
        QCOMPARE(status[3], session().LoginTime.toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(status[5], QStringLiteral("版本: " FREIGHT_EDITION));
    }

    void cancelEndsTheProgramWithoutMainWindow()
    {
        QObject scope;
        auto test = newDatabase();
        // An existing schema with password Old1 means the settings password Ignored1 must not
        // replace it.
        Schema::create(test->db(), {QStringLiteral("Old1")});
        {
            QSettings settings(settingsPath(), QSettings::IniFormat);
            writeConnection(settings, test->settings());
            settings.setValue(SetupKey, QStringLiteral("Ignored1"));
        }
        bool mainWindowSeen = false;
        whenShown<TFmXtdl>(&scope, [](TFmXtdl *login) { login->cancelButton()->click(); });
        whenShown<TFmMain>(&scope, [&](TFmMain *main) {
            mainWindowSeen = true;
            main->close();
        });
        closeEverythingLater(&scope);

        // Cancelling the login is a normal end, with exit code 0.
        QCOMPARE(runFreight(), 0);
        QVERIFY2(!m_stuck, "the program did not end when its windows closed");
        QVERIFY(!mainWindowSeen);
        QVERIFY(session().CurrentOperatorName.isEmpty());
        QVERIFY(m_prompts->shown.isEmpty());
        // An existing database keeps its super user; the set-up key goes all the same.
        QVERIFY(adminPasswordIs(test->db(), QStringLiteral("Old1")));
        QVERIFY(!QSettings(settingsPath(), QSettings::IniFormat).contains(SetupKey));
    }

    // A newer database stops the program before the login and stays as it was; an older one
    // is upgraded after a copy, and the user is told where the copy lies.
    void olderDatabasesAreUpgradedNewerOnesRefused()
    {
        QObject scope;
        auto test = newDatabase();
        Database &db = test->db();
        Schema::create(db, {QStringLiteral("Pw1")});
        {
            QSettings settings(settingsPath(), QSettings::IniFormat);
            writeConnection(settings, test->settings());
        }
        // Rewrites every row of Sys_SchemaVersion, which the test treats as one version number.
        const auto setVersion = [&db](int version) {
            db.execute("update Sys_SchemaVersion set Version = :v", {{"v", version}});
        };
        // One above the program's version stands for a database from a newer program.
        setVersion(SchemaUpgrade::CurrentVersion + 1);
        bool loginSeen = false;
        whenShown<TFmXtdl>(&scope, [&](TFmXtdl *login) {
            loginSeen = true;
            login->reject();
        });

        // Refused with exit code 1 before any login window, after exactly one message.
        QCOMPARE(runFreight(), 1);
        QVERIFY(!loginSeen);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("数据库版本比本程序新，请升级程序。")});
        // The refused database keeps its newer version number, so nothing was written to it.
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion + 1);

        // The upgrade half calls prepareDatabase directly, so no login or main window is needed.
        setVersion(SchemaUpgrade::CurrentVersion - 1);
        m_prompts->clear();
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QVERIFY(prepareDatabase(db, settings));
        QCOMPARE(SchemaUpgrade::version(db), SchemaUpgrade::CurrentVersion);
        QCOMPARE(m_prompts->shown.size(), 1);
        // The message has two lines: the versions from and to, then the copy's path after a
        // full-width colon.
        const QStringList told = m_prompts->lastText().split(u'\n');
        QCOMPARE(told.value(0), QStringLiteral("数据库已从第 %1 版升级到第 %2 版。")
                                    .arg(SchemaUpgrade::CurrentVersion - 1)
                                    .arg(SchemaUpgrade::CurrentVersion));
        QVERIFY2(told.value(1).startsWith(QStringLiteral("升级前的备份：")), qPrintable(told.value(1)));
        // The text after the full-width colon must be a path that exists, so the copy was really
        // made.
        QVERIFY(QFile::exists(told.value(1).section(QStringLiteral("："), 1)));
    }

    void anUnwritableSettingsFileIsReported()
    {
        const QString folder = m_dir.filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/freight.ini";
        QSettings(path, QSettings::IniFormat).setValue(SetupKey, QStringLiteral("Unattended1"));
        // Read before the folder goes, so this object still holds the key in memory.
        QSettings settings(path, QSettings::IniFormat);
        QVERIFY(settings.contains(SetupKey));
        // The folder becomes a plain file: the settings cannot be written back, even by root.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto test = newDatabase();

        // Start-up still succeeds and uses the password; only removing the key fails, which gives
        // one warning naming the file and the entry to delete by hand.
        QVERIFY(prepareDatabase(test->db(), settings));
        QVERIFY(adminPasswordIs(test->db(), QStringLiteral("Unattended1")));
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("warning"));
        QVERIFY(m_prompts->lastText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(m_prompts->lastText().contains(QStringLiteral("删除该文件 [Setup] 一节中的 SuperUserPassword")));
    }

    void newDatabaseAsksForThePasswordTwice_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("same twice") << QStringList{"pw1", "pw1"} << true << QStringList();
        QTest::newRow("empty, then different, then same")
            << QStringList{"", "a", "b", "Pw 2", "Pw 2"} << true
            << QStringList{QStringLiteral("超级用户的密码不能为空！"), QStringLiteral("两次输入的密码不一致，请重新输入！")};
        // "   " is refused as empty; "pw1" and " pw1" are then accepted as the same password, with
        // no mismatch message.
        QTest::newRow("only blanks") << QStringList{"   ", "pw1", " pw1"} << true
                                     << QStringList{QStringLiteral("超级用户的密码不能为空！")};
        QTest::newRow("cancel") << QStringList{Cancel} << false << QStringList();
        QTest::newRow("cancel the confirmation") << QStringList{"pw1", Cancel} << false << QStringList();
    }

    void newDatabaseAsksForThePasswordTwice()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, created);
        QFETCH(QStringList, messages);
        // Each entry answers one input prompt in order; e.g. "empty, then different, then same"
        // uses all five: "" refused, "a"/"b" mismatched, then "Pw 2" twice.
        for (const QString &t : typed)
            m_prompts->inputs.enqueue(t == Cancel ? std::nullopt : std::optional<QString>(t));
        auto test = newDatabase();
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QObject scope;
        // The company dialog is answered with a name, so only the password answers decide whether
        // the database is made.
        whenShown<CompanyDialog>(&scope, [](CompanyDialog *dialog) { press(dialog, {"Muyan", "<enter>"}); });

        QCOMPARE(prepareDatabase(test->db(), settings), created);
        // Every queued answer must be used, so no extra or missing password prompt goes unnoticed.
        QVERIFY(m_prompts->inputs.isEmpty());
        QStringList shownMessages;
        for (const auto &s : m_prompts->shown)
            if (s.kind == u"information")
                shownMessages << s.text;
        QCOMPARE(shownMessages, messages);
        // The first prompt is the password question, and it must carry the note about spaces
        // around the password.
        QVERIFY(m_prompts->shown.first().text.contains(QStringLiteral("（密码前后的空格不计入密码）")));
        QCOMPARE(Schema::isInitialised(test->db()), created);
        if (created)
            QVERIFY(adminPasswordIs(test->db(), typed.last()));
    }

    // A settings file holding the server's password, or a database file, that others may
    // read is named with the command that closes it; nothing is changed.
    void filesOthersMayReadAreNamed()
    {
        const QString database = m_dir.filePath("open.db");
        QFile::remove(database);
        ConnectionSettings chosen;
        chosen.file = database;
        Database created;
        created.open(chosen);
        created.execute("create table t (x int)");
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Database/Kind", "sqlite");
        settings.sync();
        QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // Without a stored password, the other-readable settings file is not reported, and at this
        // step no warning comes for the database either.
        QCOMPARE(TFmConnection::filesOpenToOthers(settings, chosen), QStringList());

        // A stored password makes the other-readable settings file reportable; the database is
        // made group-readable as well.
        settings.setValue("Database/Password", "secret");
        settings.sync();
        QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QStringList warnings = TFmConnection::filesOpenToOthers(settings, chosen);
        QCOMPARE(warnings.size(), 2);
        // Settings first, then database; each warning names its file and the permission that would
        // close it.
        QVERIFY2(warnings[0].contains(settingsPath()) && warnings[0].contains("chmod 600"), qPrintable(warnings[0]));
        QVERIFY2(warnings[1].contains(database) && warnings[1].contains(QStringLiteral("权限 640")), qPrintable(warnings[1]));
        // The group bit is still set: the check only reports and never changes permissions.
        QCOMPARE(QFile::permissions(database) & QFile::ReadGroup, QFile::ReadGroup);
    }

    // After the password the company's name is asked, in one dialog driven by keys alone; with
    // the database come the standard rows a first waybill needs.
    void newDatabaseAsksForTheCompany_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("company");
        QTest::addColumn<QStringList>("messages");
        // The one message shown when the company name is empty or blank.
        const QString refused = QStringLiteral("请输入公司名称！");
        QTest::newRow("name only") << QStringList{QStringLiteral("沐岩货运"), "<enter>"}
                                   << QStringList{QStringLiteral("沐岩货运"), "", ""} << QStringList();
        // Tab moves from the name box to the telephone box, then to the address box; spaces around
        // the name are trimmed before saving.
        QTest::newRow("every box, trimmed")
            << QStringList{QStringLiteral(" 沐岩货运 "), "<tab>", "0571-86001234", "<tab>", QStringLiteral("杭州市下城区"), "<enter>"}
            << QStringList{QStringLiteral("沐岩货运"), "0571-86001234", QStringLiteral("杭州市下城区")} << QStringList();
        // Enter on an empty name is refused, and the dialog stays open for the name typed next.
        QTest::newRow("empty name refused") << QStringList{"<enter>", QStringLiteral("沐岩货运"), "<enter>"}
                                            << QStringList{QStringLiteral("沐岩货运"), "", ""} << QStringList{refused};
        QTest::newRow("blank name refused") << QStringList{"   ", "<enter>", "M", "<enter>"}
                                            << QStringList{"M", "", ""} << QStringList{refused};
        // Escape cancels the dialog, so prepareDatabase fails and no schema is made.
        QTest::newRow("escape cancels") << QStringList{QStringLiteral("沐岩货运"), "<esc>"} << QStringList() << QStringList();
    }

    void newDatabaseAsksForTheCompany()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, company);
        QFETCH(QStringList, messages);
        // Two matching passwords get past the password step, so only the dialog decides.
        m_prompts->inputs << QStringLiteral("Pw1") << QStringLiteral("Pw1");
        auto test = newDatabase();
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QObject scope;
        bool nameFocused = false;
        whenShown<CompanyDialog>(&scope, [&](CompanyDialog *dialog) {
            // The name box must already have focus when the dialog appears, since the keys are
            // typed into whatever has focus.
            nameFocused = QApplication::focusWidget() == dialog->nameBox();
            press(dialog, keys);
        });

        // An empty expected company means the dialog was cancelled and the set-up must fail.
        QCOMPARE(prepareDatabase(test->db(), settings), !company.isEmpty());
        QVERIFY(nameFocused);
        QStringList shownMessages;
        for (const auto &s : m_prompts->shown)
            if (s.kind == u"information")
                shownMessages << s.text;
        QCOMPARE(shownMessages, messages);
        QCOMPARE(Schema::isInitialised(test->db()), !company.isEmpty());
        if (company.isEmpty())
            return;
        // Exactly one company row is written, trimmed as typed.
        const QList<SqlRecord> rows = test->db().rows("select Name, Tel, Address from Sys_Company");
        QCOMPARE(rows.size(), 1);
        QCOMPARE((QStringList{rows[0].value("Name").toString(), rows[0].value("Tel").toString(),
                              rows[0].value("Address").toString()}),
                 company);
        QStringList methods;
        for (const SqlRecord &r : test->db().rows("select DrawType from Work_DrawType order by DrawTypeID"))
            methods << r.value("DrawType").toString();
        // The two standard delivery methods are added in DrawTypeID order.
        QCOMPARE(methods, (QStringList{QStringLiteral("送货上门"), QStringLiteral("自提")}));
    }

    void unusableConnectionIsReportedBeforeLogin_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // The message for an unknown kind names that kind; for an unreachable file, no particular
        // text is required, only a single error.
        QTest::newRow("unknown kind") << "oracle" << "" << QStringLiteral("数据库类型“oracle”无效");
        QTest::newRow("unreachable file") << "sqlite" << "/nonexistent/folder/freight.db" << QString();
    }

    void unusableConnectionIsReportedBeforeLogin()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QObject scope;
        {
            QSettings settings(settingsPath(), QSettings::IniFormat);
            settings.setValue("Database/Kind", kind);
            settings.setValue("Database/File", file);
        }
        bool loginSeen = false;
        whenShown<TFmXtdl>(&scope, [&](TFmXtdl *login) {
            loginSeen = true;
            login->reject();
        });

        // An unusable connection ends with exit code 1 and no login window.
        QCOMPARE(runFreight(), 1);
        QVERIFY(!loginSeen);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        QVERIFY(m_prompts->lastText().contains(message));
    }
};

FREIGHT_TEST_MAIN(StartupTest)
#include "test_startup.moc"
