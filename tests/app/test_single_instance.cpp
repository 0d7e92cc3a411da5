#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

// One copy per user and database. The real program runs as user "a" on a new database,
// waiting at its set-up question; another copy (the program's start-up with scripted
// prompts, which cancel the set-up) is refused only when the same user starts it on the
// same database. Users differ by their home and runtime folders; the machine's temporary
// folder is shared.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString runtimeFolder(const QString &user) const { return path(user + QStringLiteral("/runtime")); }

    QProcessEnvironment environment(const QString &user, const QString &settingsFile) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", m_dir.path());
        env.insert("HOME", path(user));
        env.insert("XDG_RUNTIME_DIR", runtimeFolder(user));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FREIGHT_SETTINGS", settingsFile);
        return env;
    }

    // Settings naming a SQLite file; the same file however it is written.
    QString settingsFor(const QString &name, const QString &database) const
    {
        const QString file = path(name + QStringLiteral(".ini"));
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Database/Kind", "sqlite");
        settings.setValue("Database/File", database);
        return file;
    }

    bool startFirstCopy(QProcess &first)
    {
        first.setProcessEnvironment(environment("a", settingsFor("first", path("shared.db"))));
        first.start(FREIGHT_PROGRAM, {});
        if (!first.waitForStarted())
            return false;
        // Its lock is taken before it connects and asks.
        return QTest::qWaitFor([this] { return QFile::exists(path("shared.db")); }, 60000);
    }

    // The prompts the other copy showed.
    QString runOtherCopy(const QString &user, const QString &settingsFile)
    {
        QProcess probe;
        probe.setProcessEnvironment(environment(user, settingsFile));
        probe.start(INSTANCE_PROBE, {});
        if (!probe.waitForFinished(60000))
            return QStringLiteral("probe did not end");
        return QString::fromUtf8(probe.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *user : {"a", "b"}) {
            QVERIFY(QDir().mkpath(runtimeFolder(user)));
            QVERIFY(QFile::setPermissions(runtimeFolder(user), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner));
        }
    }

    // Each test's first copy makes its database anew and leaves no lock file behind.
    void cleanup()
    {
        for (const QString &file : QDir(m_dir.path()).entryList({"shared.db*"}, QDir::Files))
            QFile::remove(path(file));
        for (const QString &file : QDir(runtimeFolder("a")).entryList({"*.lock"}, QDir::Files))
            QFile::remove(QDir(runtimeFolder("a")).filePath(file));
    }

    void oneCopyPerUserAndDatabase_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same user, same database") << "a" << "shared.db" << true;
        QTest::newRow("same user, same database named otherwise") << "a" << "b/../shared.db" << true;
        QTest::newRow("same user, another database") << "a" << "other.db" << false;
        QTest::newRow("another user, same database") << "b" << "shared.db" << false;
    }
    void oneCopyPerUserAndDatabase()
    {
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(bool, refused);
        QProcess first;
        QVERIFY(startFirstCopy(first));

        const QString prompts = runOtherCopy(user, settingsFor("second", path(database)));
        if (refused)
            QCOMPARE(prompts, QStringLiteral("information|提示|沐岩汽车货运管理系统已运行！\n"));
        else
            QVERIFY2(prompts.startsWith(QStringLiteral("input|设置超级用户密码|")), qPrintable(prompts));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        QVERIFY(first.waitForFinished());
    }

    // A copy that died leaves no lock: the next start gets past the guard to the set-up.
    void aDeadCopyLeavesNoLock()
    {
        QProcess first;
        QVERIFY(startFirstCopy(first));
        first.kill();
        QVERIFY(first.waitForFinished());
        const QString prompts = runOtherCopy("a", settingsFor("second", path("shared.db")));
        QVERIFY2(prompts.startsWith(QStringLiteral("input|设置超级用户密码|")), qPrintable(prompts));
    }
};

FREIGHT_TEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
