#include "backup_restore.h"
#include "schema.h"
#include "test_database.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>
#include <optional>

namespace {
const QString Password = QStringLiteral("pw");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

// A backup file around a copy made by someone else, with a manifest that fits it.
QByteArray wrapped(const QByteArray &copy, const QString &kind)
{
    const QJsonObject manifest{{"kind", kind},
                               {"size", copy.size()},
                               {"sha256", QString::fromLatin1(QCryptographicHash::hash(copy, QCryptographicHash::Sha256).toHex())}};
    return "MUYAN-FREIGHT-BACKUP 1\n" + QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n' + copy;
}
} // namespace

class BackupRestoreTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    QTemporaryDir m_dir;

    bool sqlite() const { return m_test.settings().kind == SqlDialect::Kind::SQLite; }
    QString kindName() const { return sqlite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }
    int logRows() { return m_test.db().scalar("select count(*) from Sys_Logs").toInt(); }
    void addLog() { m_test.db().execute("insert into Sys_Logs (OperatorID) values (1)"); }
    DatabaseBackup backup() const { return DatabaseBackup(m_test.settings()); }

    QString freshBackup(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        backup().backup(file, Password);
        return file;
    }

    // Another database that is not this program's: a table of the same name as one of
    // ours, and a table called sys_edition. Returns its copy as the server's own tool makes it.
    QByteArray foreignCopy()
    {
        TestDatabase foreign;
        QString error;
        if (!foreign.open(&error))
            qFatal("%s", qPrintable(error));
        foreign.db().execute("create table sys_edition (Edition varchar(64))");
        foreign.db().execute("create table Sys_Logs (Other varchar(10))");
        foreign.db().execute("insert into Sys_Logs (Other) values ('foreign')");
        const ConnectionSettings &s = foreign.settings();
        if (sqlite()) {
            foreign.db().close();
            return readAll(s.file);
        }
        const QString file = m_dir.filePath("foreign.dump");
        QProcess dump;
        dump.start("pg_dump", {"--format=custom", "--file", file,
                               QStringLiteral("--dbname=host=%1 port=%2 user=%3 dbname=%4").arg(s.host).arg(s.port).arg(s.user, s.database)});
        if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
            qFatal("pg_dump: %s", dump.readAllStandardError().constData());
        return readAll(file);
    }

    void checkRefused(const QString &file, const QString &messagePart, const QString &password = Password)
    {
        const int before = logRows();
        try {
            backup().restore(file, password);
            QFAIL("the restore went ahead");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
        }
        QCOMPARE(logRows(), before);
        QCOMPARE(m_test.db().scalar("select count(*) from Sys_Operators").toInt(), 1);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, Password, false), qPrintable(error));
    }

    void restoreBringsBackTheBackedUpData()
    {
        addLog();
        const QString file = freshBackup("one.bak");
        QVERIFY(readAll(file).startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
        addLog();
        addLog();
        m_test.db().execute("update Sys_Company set Name = 'changed'");
        QCOMPARE(logRows(), 3);
        backup().restore(file, QStringLiteral(" pw "));
        QCOMPARE(logRows(), 1);
        QCOMPARE(m_test.db().scalar("select OperatorName from Sys_Operators where OperatorID = 1").toString(),
                 QStringLiteral("ADMIN"));
        QVERIFY(QDir(m_dir.path()).entryList({"*.part"}, QDir::Files).isEmpty());
    }

    QString mark()
    {
        return sqlite() ? m_test.db().scalar("pragma application_id").toString()
                        : m_test.db().scalar("select obj_description('sys_edition'::regclass, 'pg_class')").toString();
    }

    void aDatabaseMadeBeforeTheMarkIsMarkedInItsBackup()
    {
        const QString marked = mark();
        m_test.db().execute(sqlite() ? "pragma application_id = 0" : "comment on table sys_edition is null");
        QVERIFY(mark() != marked);
        const QString file = freshBackup("unmarked.bak");
        addLog();
        const int backedUp = logRows() - 1;
        backup().restore(file, Password);
        QCOMPARE(logRows(), backedUp);
        QCOMPARE(mark(), marked);
    }

    void damagedBackupsAreRefused_data()
    {
        QTest::addColumn<int>("cut");     // bytes cut off the end
        QTest::addColumn<int>("flipped"); // a byte changed at this distance from the end, or -1
        QTest::newRow("a few bytes short") << 7 << -1;
        QTest::newRow("one byte short") << 1 << -1;
        QTest::newRow("a page short") << 4096 << -1;
        QTest::newRow("a byte changed") << 0 << 3000;
    }
    void damagedBackupsAreRefused()
    {
        QFETCH(int, cut);
        QFETCH(int, flipped);
        const QString file = freshBackup("damaged.bak");
        QByteArray content = readAll(file);
        QVERIFY(content.size() > cut + flipped + 200);
        content.chop(cut);
        if (flipped >= 0)
            content[content.size() - flipped] = char(content[content.size() - flipped] ^ 0x55);
        writeAll(file, content);
        addLog();
        checkRefused(file, QStringLiteral("不完整或已损坏"));
    }

    void filesThisProgramDidNotWriteAreRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("text") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("our format line only") << "format line";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("another program's database in our wrapping") << "foreign wrapped";
    }
    void filesThisProgramDidNotWriteAreRefused()
    {
        QFETCH(QString, what);
        QByteArray content;
        if (what == u"text")
            content = "not a backup at all";
        else if (what == u"format line")
            content = "MUYAN-FREIGHT-BACKUP 1\n";
        else if (what == u"foreign")
            content = foreignCopy();
        else if (what == u"foreign wrapped")
            content = wrapped(foreignCopy(), kindName());
        const QString file = m_dir.filePath("bad.bak");
        writeAll(file, content);
        addLog();
        checkRefused(file, QStringLiteral("不是本系统的数据备份文件"));
        QCOMPARE(m_test.db().scalar("select count(*) from Sys_Logs where OperatorID = 1").toInt(), logRows());
    }

    void aBackupOfTheOtherKindIsRefused()
    {
        const QString file = m_dir.filePath("other-kind.bak");
        const QString other = sqlite() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        writeAll(file, wrapped("whatever", other));
        checkRefused(file, QStringLiteral("是 %1 数据库的备份，不能恢复到 %2 数据库").arg(other, kindName()));
        QVERIFY_THROWS_EXCEPTION(DbError, backup().restore(m_dir.filePath("missing.bak"), Password));
    }

    void restoringNeedsTheSuperUsersPassword()
    {
        const QString file = freshBackup("password.bak");
        addLog();
        checkRefused(file, QStringLiteral("超级用户 ADMIN 的密码错误"), QStringLiteral("wrong"));
        checkRefused(file, QStringLiteral("超级用户 ADMIN 的密码错误"), QString());

        // An empty database has nothing to protect: a backup restores into it without one.
        TestDatabase empty;
        QString error;
        QVERIFY2(empty.open(&error), qPrintable(error));
        DatabaseBackup(empty.settings()).restore(file, QString());
        QCOMPARE(empty.db().scalar("select OperatorName from Sys_Operators").toString(), QStringLiteral("ADMIN"));
    }

    void backingUpAServerNeedsTheSuperUsersPassword()
    {
        QCOMPARE(backup().backupNeedsPassword(), !sqlite());
        const QString file = m_dir.filePath("unasked.bak");
        if (sqlite()) {
            backup().backup(file);
            QVERIFY(QFile::exists(file));
            return;
        }
        try {
            backup().backup(file, QStringLiteral("wrong"));
            QFAIL("backed up without the password");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("超级用户 ADMIN 的密码错误")), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(file));
    }

    // A backup that fails (here: a database that is not there) keeps a file of that name.
    void aFailedBackupLeavesAnExistingFileAlone()
    {
        const QString file = m_dir.filePath("precious.bak");
        writeAll(file, "the backup of last week");
        ConnectionSettings nowhere = m_test.settings();
        nowhere.file = m_dir.filePath("no-such-folder/none.db");
        nowhere.database = QStringLiteral("no_such_database");
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseBackup(nowhere).backup(file, Password));
        QCOMPARE(readAll(file), QByteArray("the backup of last week"));
        QVERIFY(QDir(m_dir.path()).entryList({"*.part"}, QDir::Files).isEmpty());
    }

    void theServerToolsUseTheConnectionOptions()
    {
        if (sqlite())
            QSKIP("connection options are PostgreSQL's");
        // The test server has no TLS: a backup that requires it must fail, not go without it.
        ConnectionSettings tls = m_test.settings();
        tls.options = QStringLiteral("sslmode=require");
        const QString file = m_dir.filePath("tls.bak");
        try {
            DatabaseBackup(tls).backup(file, Password);
            QFAIL("the backup ran without TLS");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains("SSL", Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(file));
        ConnectionSettings plain = m_test.settings();
        plain.options = QStringLiteral("sslmode=disable;application_name=freight_backup");
        DatabaseBackup(plain).backup(file, Password);
        addLog();
        const int backedUp = logRows() - 1;
        DatabaseBackup(plain).restore(file, Password);
        QCOMPARE(logRows(), backedUp);
    }

    void aRestoreGivesUpWhileAnotherWorkstationUsesTheDatabase()
    {
        const QString file = freshBackup("busy.bak");
        addLog();
        const int before = logRows();
        Database other;
        other.open(m_test.settings());
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        other.execute("insert into Sys_Logs (OperatorID) values (1)");
        ConnectionSettings impatient = m_test.settings();
        impatient.lockWaitMs = 500;
        QElapsedTimer timer;
        timer.start();
        try {
            DatabaseBackup(impatient).restore(file, Password);
            QFAIL("the restore went ahead");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Busy);
            QVERIFY2(e.message().contains(QStringLiteral("另一个工作站正在使用数据库")), qPrintable(e.message()));
        }
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        otherTransaction.reset();
        QCOMPARE(logRows(), before);
        DatabaseBackup(impatient).restore(file, Password);
        QCOMPARE(logRows(), before - 1);
    }
};

FREIGHT_TEST_MAIN(BackupRestoreTest)
#include "test_backup_restore.moc"
