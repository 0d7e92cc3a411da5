/*
 * Runs the freight-check executable, whose path is compiled in as FREIGHT_CHECK, as a child
 * process against the test database (an SQLite file or a PostgreSQL server) and checks its exit
 * status and output. initTestCase inserts one finance item row without any date column, and the
 * tests expect exit status 1 with that row's ID in the output. One test also opens a read-only
 * Database directly to confirm that writes throw DbError. On SQLite, the tests compare hashes of
 * the file and its -wal log before and after a check, and run the check on a read-only bind mount.
 * The last test finds the database with no arguments, via temporary XDG folders.
 */
#include "application.h"
#include "connection.h"
#include "test_database.h"

#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// freight-check as a program: where it finds the database when given none, that it leaves
// the database as it was, and its usage.
class FreightCheckTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    // Points at m_test's connection from initTestCase on; two tests close and reopen it through
    // this pointer.
    Database *db = nullptr;
    // ItemsID of the row inserted in initTestCase; 0 before that.
    qint64 m_undated = 0;

    // Outcome of one child run; status stays -1 when the process timed out or did not exit
    // normally.
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    bool sqlite() const { return m_test.settings().kind == SqlDialect::Kind::SQLite; }

    // LC_ALL is forced to C.UTF-8 so the output is UTF-8, which fromUtf8 decodes, and the Chinese
    // usage text compares. A run still going after 60 s returns the default Run, with status -1
    // and empty text.
    static Run run(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral(FREIGHT_CHECK), arguments);
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QStringList databaseArguments() const
    {
        const ConnectionSettings &s = m_test.settings();
        if (sqlite())
            return {QStringLiteral("--sqlite"), s.file};
        return {QStringLiteral("--postgresql"),
                QStringLiteral("postgresql://%1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(s.database)};
    }

    // What freight-check says of the books: the row it must find.
    QString undatedRow() const { return QStringLiteral("收支流水 ID %1").arg(m_undated); }

    // The database file and its write-ahead log, byte for byte.
    QByteArray fileHashes() const
    {
        // Each path is hashed before its content, and a file that cannot be opened adds only its
        // path. So a log that appears with content, or disappears after having some, changes the
        // result.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &file : {m_test.settings().file, m_test.settings().file + QStringLiteral("-wal")}) {
            QFile f(file);
            hash.addData(file.toUtf8());
            if (f.open(QIODevice::ReadOnly))
                hash.addData(f.readAll());
        }
        return hash.result();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        db = &m_test.db();
        // This row is what every check must report. insertReturningId returns its ItemsID for
        // undatedRow.
        m_undated = db->insertReturningId("insert into Finace_ChargeOwnItems (OwnID, OwnName, IO, IOType, FinanceIn) "
                                          "values (1, '总公司', '收', '其他收入', 0)",
                                          {}, "ItemsID");
        // The child processes inherit this through systemEnvironment in run, so the server
        // password reaches freight-check.
        if (!sqlite())
            qputenv("PGPASSWORD", m_test.settings().password.toUtf8());
    }

    void helpPrintsTheUsage()
    {
        // Usage is expected on stdout with status 0 for --help, but on stderr only, with status 2,
        // for an unknown option.
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("用法：freight-check")), qPrintable(help.out));
        QCOMPARE(help.err, QString());
        const Run wrong = run({QStringLiteral("--bogus")});
        QCOMPARE(wrong.status, 2);
        QCOMPARE(wrong.out, QString());
        QVERIFY(wrong.err.startsWith(QStringLiteral("用法：freight-check")));
    }

    // The connection freight-check makes refuses every write.
    void aReadOnlyConnectionRefusesWrites()
    {
        // A copy of the settings is changed, so m_test's own connection stays writable.
        ConnectionSettings s = m_test.settings();
        s.readOnly = true;
        Database reader;
        reader.open(s);
        // The read-only connection still sees the single row inserted in initTestCase.
        QCOMPARE(reader.scalar("select count(*) from Finace_ChargeOwnItems").toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, reader.execute("update Finace_ChargeOwnItems set FinanceIn = 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, reader.execute("create table Scratch (a integer)"));
        // Read through the writable connection, FinanceIn is still 0, so the refused update
        // changed nothing.
        QCOMPARE(db->scalar("select FinanceIn from Finace_ChargeOwnItems").toDouble(), 0.0);
    }

    // The file is not changed by a check, whether the program still has it open (its log
    // holding what it wrote) or not.
    void theFileIsLeftAsItWas()
    {
        if (!sqlite())
            QSKIP("a server's files are its own");
        // The true round runs while db still holds the file; the false round closes it, and the
        // end of the test reopens it for later tests.
        for (bool programOpen : {true, false}) {
            if (!programOpen)
                db->close();
            const QByteArray before = fileHashes();
            const Run check = run(databaseArguments());
            // Status 1 goes with the row being reported.
            QCOMPARE(check.status, 1);
            QVERIFY2(check.out.contains(undatedRow()), qPrintable(check.out));
            QVERIFY2(fileHashes() == before, programOpen ? "with the program's connection open" : "with the file closed");
        }
        db->open(m_test.settings());
    }

    // A copy of the program's file, closed as the program leaves it, on a mount nobody can
    // write to (made in a mount namespace of its own, where the system allows one).
    void aReadOnlyMount()
    {
        if (!sqlite())
            QSKIP("a server's files are its own");
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("freight.db"));
        // VACUUM INTO writes a fresh copy of the live database to a path bound as a parameter.
        db->execute("vacuum into :file", {{"file", copy}});
        ConnectionSettings s = m_test.settings();
        s.file = copy;
        // The temporary Database is destroyed at the end of the statement. The next check then
        // requires the folder to hold the copy alone.
        Database(nullptr).open(s); // the program's journal mode, and no log left beside it
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("freight.db")});
        QProcess p;
        // unshare -m starts sh in a new mount namespace. There sh bind-mounts the folder ($0) onto
        // itself read-only, exits with 99 if that fails, and otherwise execs freight-check ($1) on
        // the copy ($2).
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind -o ro \"$0\" \"$0\" || exit 99; exec \"$1\" --sqlite \"$2\""), folder.path(),
                 QStringLiteral(FREIGHT_CHECK), copy});
        // A timeout, exit code 99, or stderr beginning with unshare's own message means no
        // namespace was available, so the test is skipped rather than failed.
        if (!p.waitForFinished(60000) || p.exitCode() == 99 || p.readAllStandardError().startsWith("unshare"))
            QSKIP("no mount namespace to be had here");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(out.contains(undatedRow()), qPrintable(out));
    }

    // Without arguments: the database the program's settings file names, or without one
    // the program's own file in its data folder.
    void withoutArgumentsTheProgramsDatabase()
    {
        // The XDG folders are pointed into a temporary home, so the settings file and the data
        // folder are looked up there. FREIGHT_SETTINGS is removed, so an inherited value plays no
        // part.
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qunsetenv("FREIGHT_SETTINGS");
        setProgramNames();
        const QString settingsFile = TFmConnection::settingsFile();
        QVERIFY(settingsFile.startsWith(home.path()));
        // With no settings file, readSettings on an empty QSettings yields the program's default
        // file under the data folder, and the live database is copied there.
        if (sqlite()) {
            QSettings none(settingsFile, QSettings::IniFormat);
            const QString programFile = TFmConnection::readSettings(none).file;
            QVERIFY(programFile.startsWith(home.path()));
            QVERIFY(!QFileInfo::exists(settingsFile));
            db->execute("vacuum into :file", {{"file", programFile}});
        } else {
            // For a server, a Database group naming the test server is written where the program
            // reads its settings.
            const ConnectionSettings &s = m_test.settings();
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("Database"));
            settings.setValue(QStringLiteral("Kind"), QStringLiteral("postgresql"));
            settings.setValue(QStringLiteral("Host"), s.host);
            settings.setValue(QStringLiteral("Port"), s.port);
            settings.setValue(QStringLiteral("Name"), s.database);
            settings.setValue(QStringLiteral("User"), s.user);
            settings.setValue(QStringLiteral("Password"), s.password);
            settings.endGroup();
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        // Empty arguments make freight-check find the database on its own.
        const Run check = run({});
        // The child has already inherited these variables; unsetting them here keeps later code on
        // the normal paths.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(check.status, 1);
        // stderr is appended to the failure message to show why the lookup failed.
        QVERIFY2(check.out.contains(undatedRow()), qPrintable(check.out + check.err));
    }
};

FREIGHT_TEST_MAIN(FreightCheckTest)
#include "test_freight_check.moc"
