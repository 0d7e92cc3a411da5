#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

// The real program holds the machine; a second copy (the program's start-up with scripted
// prompts) must refuse without touching its database.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment(const QString &settingsFile) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", m_dir.path());
        env.insert("HOME", m_dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FREIGHT_SETTINGS", settingsFile);
        return env;
    }

    void writeSettings(const QString &file, const QString &database, const QString &setupPassword = {}) const
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Database/Kind", "sqlite");
        settings.setValue("Database/File", database);
        if (!setupPassword.isEmpty())
            settings.setValue("Setup/SuperUserPassword", setupPassword);
    }

    // The prompts the second copy showed.
    QString runSecondCopy()
    {
        QProcess probe;
        probe.setProcessEnvironment(environment(path("second.ini")));
        probe.start(INSTANCE_PROBE, {});
        if (!probe.waitForFinished(60000))
            return QStringLiteral("probe did not end");
        return QString::fromUtf8(probe.readAllStandardOutput());
    }

private slots:
    void secondCopyRefusesAndLeavesTheFirstAlone()
    {
        QVERIFY(m_dir.isValid());
        writeSettings(path("first.ini"), path("first.db"), "Pw1");
        writeSettings(path("second.ini"), path("second.db"));

        QProcess first;
        first.setProcessEnvironment(environment(path("first.ini")));
        first.start(FREIGHT_PROGRAM, {});
        QVERIFY(first.waitForStarted());
        // The set-up key goes once the database exists: the first copy waits at the login.
        QTRY_VERIFY_WITH_TIMEOUT(!QSettings(path("first.ini"), QSettings::IniFormat).contains("Setup/SuperUserPassword"),
                                 60000);

        QCOMPARE(runSecondCopy(), QStringLiteral("information|提示|沐岩汽车货运管理系统已运行！\n"));
        QVERIFY(!QFile::exists(path("second.db")));
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that died leaves no lock: the next start gets past the guard to the
        // set-up of its new database (answered with Cancel).
        first.kill();
        QVERIFY(first.waitForFinished());
        const QString prompts = runSecondCopy();
        QVERIFY2(prompts.startsWith(QStringLiteral("input|设置超级用户密码|")), qPrintable(prompts));
        QVERIFY(!prompts.contains(QStringLiteral("已运行")));
    }
};

FREIGHT_TEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
