/*
 * Qt Test suite for DatabaseBackup and the freight-backup command-line tool, run against one
 * TestDatabase of the kind TEST_DB names. The Sys_Logs row count is the measure throughout: rows
 * added after a backup disappear when it is restored, and stay when a restore is refused. Helpers
 * forge files (copies of foreign databases, copies wrapped with a fitting manifest), run the tool
 * as a separate process without a display, and hold a lock from a second connection. Other helpers
 * inspect files without opening them. All test functions share one database and the temporary
 * folders, so each measures counts relative to what it finds.
 */
#include "backup_restore.h"
#include "schema.h"
#include "test_database.h"
#include "work_folder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>
#include <optional>
#include <sys/stat.h>

namespace {
// The super user's password given to openProgramDatabase, and needed again by backup and restore.
const QString Password = QStringLiteral("pw");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which any content comparison then sees as a
    // mismatch.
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
    // Kind, size and SHA-256 are computed from the copy itself, so the wrapping is consistent and
    // a refusal must come from what the copy contains.
    const QJsonObject manifest{{"kind", kind},
                               {"size", copy.size()},
                               {"sha256", QString::fromLatin1(QCryptographicHash::hash(copy, QCryptographicHash::Sha256).toHex())}};
    // Layout: the format line, the manifest as compact JSON on one line, a newline, then the raw
    // copy.
    return "MUYAN-FREIGHT-BACKUP 1\n" + QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n' + copy;
}

int mode(const QString &path)
{
    struct stat st = {};
    // Only the permission bits, for example 0600 for a file only its owner may read and write; -1
    // when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The file as the disk knows it, read without opening it: opening and closing a database file
// the process uses would drop SQLite's locks on it.
QList<qint64> fileState(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Inode, size and modification time to the nanosecond; a file replaced by a rename gets a new
    // inode, and a write changes size or time.
    return {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// The .part files in the tool's work folder; tests expect this list to be empty after each
// finished run.
QStringList leftovers() { return QDir(WorkFolder::location()).entryList({"*.part"}, QDir::Files); }

// Processes whose command line mentions the text (a tool working on a file of ours).
QStringList processesMentioning(const QString &text)
{
    QStringList out;
    // Each numeric entry of /proc is a process whose cmdline holds NUL-separated arguments, turned
    // into spaces so a path can be searched; other entries and ended processes read as empty and
    // never match.
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray line = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ');
        if (line.contains(text.toUtf8()))
            out << pid + u' ' + QString::fromUtf8(line);
    }
    return out;
}
} // namespace

class BackupRestoreTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    QTemporaryDir m_dir;
    QTemporaryDir m_cache; // the tool's work folder goes here

    bool sqlite() const { return m_test.settings().kind == SqlDialect::Kind::SQLite; }
    QString kindName() const { return sqlite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }
    // Each addLog() adds exactly one row, so this count shows which state the database is in.
    int logRows() { return m_test.db().scalar("select count(*) from Sys_Logs").toInt(); }
    void addLog() { m_test.db().execute("insert into Sys_Logs (OperatorID) values (1)"); }
    // A new DatabaseBackup on every call, always built from the current settings of the test
    // database.
    DatabaseBackup backup() const { return DatabaseBackup(m_test.settings()); }

    QString freshBackup(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        backup().backup(file, Password);
        return file;
    }

    // Another database that is not this program's: a table of the same name as one of
    // ours, and a table called sys_edition. Returns its copy as the server's own tool makes it.
    QByteArray foreignCopy(bool marked = false)
    {
        // A second, separate database on the same kind of store, removed when this function
        // returns, after its copy has been read.
        TestDatabase foreign;
        QString error;
        // Without the foreign database none of the refusal rows would mean anything, so the whole
        // run stops.
        if (!foreign.open(&error))
            qFatal("%s", qPrintable(error));
        foreign.db().execute("create table sys_edition (Edition varchar(64))");
        foreign.db().execute("create table Sys_Logs (Other varchar(10))");
        foreign.db().execute("insert into Sys_Logs (Other) values ('foreign')");
        if (marked)
            Schema::mark(foreign.db());
        const ConnectionSettings &s = foreign.settings();
        if (sqlite()) {
            // The connection is closed before the file's bytes are read as the copy.
            foreign.db().close();
            return readAll(s.file);
        }
        const QString file = m_dir.filePath("foreign.dump");
        QProcess dump;
        // The custom format of pg_dump, with a connection string naming the foreign database on
        // the test server.
        dump.start("pg_dump", {"--format=custom", "--file", file,
                               QStringLiteral("--dbname=host=%1 port=%2 user=%3 dbname=%4").arg(s.host).arg(s.port).arg(s.user, s.database)});
        if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
            qFatal("pg_dump: %s", dump.readAllStandardError().constData());
        return readAll(file);
    }

    void checkRefused(const QString &file, const QString &messagePart, const QString &password = Password)
    {
        // Taken after the caller's own addLog(), so an unchanged count proves the refused restore
        // changed nothing.
        const int before = logRows();
        try {
            backup().restore(file, password);
            QFAIL("the restore went ahead");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
        }
        QCOMPARE(logRows(), before);
        // The operator table still holds one row, as the database was set up with.
        QCOMPARE(m_test.db().scalar("select count(*) from Sys_Operators").toInt(), 1);
    }

    // The tool as cron runs it: no display, the settings file of the test database, the
    // password on standard input.
    QProcessEnvironment toolEnvironment()
    {
        const QString ini = m_dir.filePath("freight.ini");
        // Written once and reused by every later tool run of this test object.
        if (!QFile::exists(ini)) {
            const ConnectionSettings &s = m_test.settings();
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("Database/Kind", sqlite() ? "sqlite" : "postgresql");
            settings.setValue("Database/File", s.file);
            settings.setValue("Database/Host", s.host);
            settings.setValue("Database/Port", s.port);
            settings.setValue("Database/Name", s.database);
            settings.setValue("Database/User", s.user);
            settings.setValue("Database/Password", s.password);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With every display variable removed, the tool starts as it would under cron, and any
        // need for a display makes it fail here.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("FREIGHT_SETTINGS", ini);
        // The same cache folder initTestCase gives this process, so the tool and leftovers() see
        // one work folder.
        env.insert("XDG_CACHE_HOME", m_cache.path());
        return env;
    }

    void startTool(QProcess &tool, const QStringList &arguments, const QStringList &wrapper = {})
    {
        tool.setProcessEnvironment(toolEnvironment());
        if (wrapper.isEmpty())
            tool.start(QStringLiteral(FREIGHT_BACKUP), arguments);
        else
            tool.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(FREIGHT_BACKUP)} + arguments);
        QVERIFY(tool.waitForStarted());
        // The password and a newline, then end of input, so a tool reading more than one line
        // finds nothing else.
        tool.write(Password.toUtf8() + '\n');
        tool.closeWriteChannel();
    }

    struct Run
    {
        // Exit codes are never negative, so -1 marks only a crash or a hang.
        int status = -1;
        QString errors;
    };
    Run runTool(const QStringList &arguments, const QStringList &wrapper = {})
    {
        QProcess tool;
        startTool(tool, arguments, wrapper);
        // A crash or a hang of two minutes comes back as status -1 with the tool's errors, so a
        // status check fails and shows the reason.
        if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
            return {-1, QStringLiteral("crashed or hung: ") + QString::fromUtf8(tool.readAllStandardError())};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
    }

    // Another workstation in the middle of a change of Sys_Logs; held while the object lives.
    struct HeldLock
    {
        Database other;
        // Declared after other, so it is destroyed first and the transaction ends while its
        // connection is still open.
        std::optional<TransactionScope> transaction;
        explicit HeldLock(const ConnectionSettings &s)
        {
            other.open(s);
            transaction.emplace(other);
            // The insert inside the open transaction leaves this connection holding a write lock
            // that a restore must wait behind.
            other.execute("insert into Sys_Logs (OperatorID) values (1)");
        }
    };

    bool restoreWaitsForTheLock(qint64 toolPid)
    {
        // Polls every 50 ms for up to 300 rounds, about 15 seconds.
        for (int i = 0; i < 300; ++i, QTest::qWait(50)) {
            // On SQLite the waiting shows as a .part copy in the work folder; after it appears,
            // the comma expression waits 500 ms more and then returns true.
            if (sqlite() && !leftovers().isEmpty())
                return QTest::qWait(500), true;
            // On PostgreSQL the waiting shows as a session named freight-backup-<pid> in
            // pg_stat_activity whose wait_event_type is Lock.
            if (!sqlite() && m_test.db()
                                     .scalar("select count(*) from pg_stat_activity where application_name = :app and wait_event_type = 'Lock'",
                                             {{"app", QStringLiteral("freight-backup-%1").arg(toolPid)}})
                                     .toInt() > 0)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // false: the connection is not made the program's shared one.
        QVERIFY2(m_test.openProgramDatabase(&error, Password, false), qPrintable(error));
        // The test process gets the same cache folder as the tool runs it starts, so leftovers()
        // sees the tool's .part files.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }

    // Receipt scans too, byte for byte.
    void restoreBringsBackTheBackedUpData()
    {
        addLog();
        // 70000 bytes of i*7 mod 256; since 7 and 256 share no factor, all 256 byte values occur,
        // NUL among them; byte 37 is 259 mod 256 = 3.
        QByteArray scan(70000, '\0');
        for (int i = 0; i < scan.size(); ++i)
            scan[i] = char(i * 7 % 256);
        m_test.db().execute("insert into Work_ReceiptScan (SubmitBillID, FileName, Kind, FileSize, Content, AttachedAt) "
                            "values (1, 'scan.png', 'image/png', :size, :content, :at)",
                            {{"size", scan.size()}, {"content", scan}, {"at", m_test.db().serverNow()}});
        const QString file = freshBackup("one.bak");
        QVERIFY(readAll(file).startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
        addLog();
        addLog();
        m_test.db().execute("update Sys_Company set Name = 'changed'");
        m_test.db().execute("delete from Work_ReceiptScan");
        // One row was backed up; the two added after the backup must vanish on restore.
        QCOMPARE(logRows(), 3);
        // The password with spaces around it must still be accepted.
        backup().restore(file, QStringLiteral(" pw "));
        QCOMPARE(logRows(), 1);
        QCOMPARE(m_test.db().scalar("select Content from Work_ReceiptScan where SubmitBillID = 1").toByteArray(), scan);
        QCOMPARE(m_test.db().scalar("select OperatorName from Sys_Operators where OperatorID = 1").toString(),
                 QStringLiteral("ADMIN"));
        // No .part file may remain in the folder of the backup file.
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
        // With the mark cleared, the database looks unmarked; its backup must still restore and
        // come back marked.
        m_test.db().execute(sqlite() ? "pragma application_id = 0" : "comment on table sys_edition is null");
        QVERIFY(mark() != marked);
        const QString file = freshBackup("unmarked.bak");
        addLog();
        // The count before the addLog() just above, which is what the backup holds.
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
        // Room for the damage, for example 0 + 3000 + 200 bytes for the changed byte, or 4096 - 1
        // + 200 for a page short.
        QVERIFY(content.size() > cut + flipped + 200);
        content.chop(cut);
        if (flipped >= 0)
            content[content.size() - flipped] = char(content[content.size() - flipped] ^ 0x55);
        writeAll(file, content);
        // The row added after the backup must survive each refusal; checkRefused counts it.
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
        QTest::newRow("another program's database with our mark") << "foreign marked";
        QTest::newRow("no database in our wrapping") << "garbage wrapped";
    }
    void filesThisProgramDidNotWriteAreRefused()
    {
        QFETCH(QString, what);
        QByteArray content;
        // The "empty" row matches no branch, so the file is written with no content.
        if (what == u"text")
            content = "not a backup at all";
        else if (what == u"format line")
            content = "MUYAN-FREIGHT-BACKUP 1\n";
        else if (what == u"foreign")
            content = foreignCopy();
        else if (what == u"foreign wrapped")
            content = wrapped(foreignCopy(), kindName());
        else if (what == u"foreign marked")
            content = wrapped(foreignCopy(true), kindName());
        else if (what == u"garbage wrapped")
            content = wrapped(QByteArray(5000, 'x'), kindName());
        const QString file = m_dir.filePath("bad.bak");
        writeAll(file, content);
        addLog();
        checkRefused(file, QStringLiteral("不是本系统的数据备份文件"));
        // Every log row still has OperatorID 1: the foreign Sys_Logs, which has no such column,
        // did not take the place of ours.
        QCOMPARE(m_test.db().scalar("select count(*) from Sys_Logs where OperatorID = 1").toInt(), logRows());
    }

    // Our own database with something of another program in it: its backup is refused
    // however well it is marked, and the live data stays.
    void backupsHoldingMoreThanOurTablesAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("reason");
        const bool lite = TestDatabase::kindFromEnvironment() == SqlDialect::Kind::SQLite;
        QTest::newRow("a table of another program") << "create table Other_Things (X int)" << "drop table Other_Things"
                                                    << "其中的表“other_things”不是本系统的表";
        if (!lite)
            QTest::newRow("a schema of another program") << "create schema other_schema" << "drop schema other_schema"
                                                         << "SCHEMA - other_schema";
        QTest::newRow("a column of another program") << "alter table Sys_Logs add Other int"
                                                     << "alter table Sys_Logs drop column Other"
                                                     << "列“other”不是本系统的列";
        if (lite) {
            QTest::newRow("a trigger") << "create trigger Other_Trigger after insert on Sys_Logs begin delete from Sys_Logs; end"
                                       << "drop trigger Other_Trigger" << "trigger Other_Trigger";
        } else {
            // The text of the mark, as pg_dump prints it, inside a function body.
            QTest::newRow("a function mentioning the mark")
                << "create function other_function() returns int language sql as $$ select 1 /*\n"
                   "COMMENT ON TABLE public.sys_edition IS 'MUYAN-FREIGHT';\n*/ $$"
                << "drop function other_function()" << "FUNCTION";
        }
    }
    void backupsHoldingMoreThanOurTablesAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, undo);
        QFETCH(QString, reason);
        m_test.db().execute(change);
        // Called after each schema change, here and after the undo, so the connection does not
        // keep working from what it knew of the tables before.
        m_test.db().forgetTableInfo();
        const QString file = m_dir.filePath("altered.bak");
        QFile::remove(file);
        QString failed;
        try {
            backup().backup(file, Password);
        } catch (const DbError &e) {
            failed = e.message();
        }
        // The change is undone before any check, so later rows and tests find the schema as before
        // even when a check fails.
        m_test.db().execute(undo);
        m_test.db().forgetTableInfo();
        // The backup itself must succeed; only the restore refuses what it holds.
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        addLog();
        const int before = logRows();
        try {
            backup().restore(file, Password);
            QFAIL("the restore went ahead");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("不是本系统的数据备份文件")), qPrintable(e.message()));
            // Matched ignoring case, so a name such as Other_Trigger or other_things is found
            // however the message writes it.
            QVERIFY2(e.message().contains(reason, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QCOMPARE(logRows(), before);
        // The refusal must also leave no .part copy in the work folder.
        QVERIFY(leftovers().isEmpty());
    }

    // What an administrator may change of the server's public schema is no reason to refuse.
    void aChangedPublicSchemaIsNoObstacle()
    {
        if (sqlite())
            QSKIP("schemas are PostgreSQL's");
        // The doubled quote is SQL escaping; the stored comment reads: the office's data.
        m_test.db().execute("comment on schema public is 'the office''s data'");
        const QString file = freshBackup("public-schema.bak");
        m_test.db().execute("comment on schema public is null");
        addLog();
        const int backedUp = logRows() - 1;
        backup().restore(file, Password);
        QCOMPARE(logRows(), backedUp);
        QCOMPARE(m_test.db().scalar("select obj_description('public'::regnamespace, 'pg_namespace')").toString(),
                 QStringLiteral("the office's data"));
    }

    // In a language the machine lacks, the server tools' message comes without complaints about it.
    void theServerToolsSpeakForThemselves()
    {
        if (sqlite())
            QSKIP("the server tools are PostgreSQL's");
        const QString file = m_dir.filePath("garbage.bak");
        writeAll(file, wrapped(QByteArray(5000, 'x'), kindName()));
        const QByteArray locale = qgetenv("LC_ALL");
        // A Chinese locale for the server tools; the expected text ends with the start of
        // pg_restore's own message.
        qputenv("LC_ALL", "zh_CN.UTF-8");
        checkRefused(file, QStringLiteral("不是本系统的数据备份文件，不能恢复（pg_restore: "));
        // LC_ALL is put back so later tests run in the original locale.
        qputenv("LC_ALL", locale);
    }

    void aBackupOfTheOtherKindIsRefused()
    {
        const QString file = m_dir.filePath("other-kind.bak");
        const QString other = sqlite() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        // Any content will do: the manifest's kind alone must cause the refusal.
        writeAll(file, wrapped("whatever", other));
        checkRefused(file, QStringLiteral("是 %1 数据库的备份，不能恢复到 %2 数据库").arg(other, kindName()));
        QVERIFY_THROWS_EXCEPTION(DbError, backup().restore(m_dir.filePath("missing.bak"), Password));
    }

    void restoringNeedsTheSuperUsersPassword()
    {
        const QString file = freshBackup("password.bak");
        addLog();
        // Both a wrong password and an empty one are refused while the database has a super user.
        checkRefused(file, QStringLiteral("超级用户 ADMIN 的密码错误"), QStringLiteral("wrong"));
        checkRefused(file, QStringLiteral("超级用户 ADMIN 的密码错误"), QString());

        // An empty database has nothing to protect: a backup restores into it without one.
        TestDatabase empty;
        QString error;
        QVERIFY2(empty.open(&error), qPrintable(error));
        // The new database has no tables yet, so an empty password is accepted; afterwards it
        // holds the backed-up super user.
        DatabaseBackup(empty.settings()).restore(file, QString());
        QCOMPARE(empty.db().scalar("select OperatorName from Sys_Operators").toString(), QStringLiteral("ADMIN"));
    }

    void backingUpAServerNeedsTheSuperUsersPassword()
    {
        // Only a server database asks for the password to back up; the SQLite backup takes none.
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
        // The refused backup writes no file at all.
        QVERIFY(!QFile::exists(file));
    }

    // A backup that fails (here: a database that is not there) keeps a file of that name.
    void aFailedBackupLeavesAnExistingFileAlone()
    {
        const QString file = m_dir.filePath("precious.bak");
        writeAll(file, "the backup of last week");
        ConnectionSettings nowhere = m_test.settings();
        nowhere.file = m_dir.filePath("no-such-folder/none.db");
        // Both settings point nowhere, so the test fails the backup for either kind: the SQLite
        // file's folder does not exist, and no such database is on the server.
        nowhere.database = QStringLiteral("no_such_database");
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseBackup(nowhere).backup(file, Password));
        QCOMPARE(readAll(file), QByteArray("the backup of last week"));
        QVERIFY(QDir(m_dir.path()).entryList({"*.part"}, QDir::Files).isEmpty());
    }

    // The live database and its companions, by whatever name or link they are reached, never
    // take a backup; the database goes on working.
    void aBackupNeverReplacesTheLiveDatabase_data()
    {
        QTest::addColumn<QString>("target"); // in the database's folder, or a link in the test folder to it
        QTest::addColumn<bool>("link");
        QTest::newRow("the database") << "test.db" << false;
        QTest::newRow("its write-ahead log") << "test.db-wal" << false;
        QTest::newRow("its shared memory") << "test.db-shm" << false;
        QTest::newRow("its journal, not there now") << "test.db-journal" << false;
        QTest::newRow("a link to the database") << "test.db" << true;
        QTest::newRow("a link to its write-ahead log") << "test.db-wal" << true;
        QTest::newRow("a link to where its journal would be") << "test.db-journal" << true;
    }
    void aBackupNeverReplacesTheLiveDatabase()
    {
        if (!sqlite())
            QSKIP("a PostgreSQL database is no file of the workstation");
        QFETCH(QString, target);
        QFETCH(bool, link);
        const QFileInfo live(m_test.settings().file);
        // The file names in the data rows assume the live file is test.db, the name
        // TestDatabase::open gives it.
        QCOMPARE(live.fileName(), QStringLiteral("test.db"));
        QString file = live.dir().filePath(target);
        if (link) {
            const QString linked = m_dir.filePath("link-to-" + target);
            QFile::remove(linked);
            // A symbolic link, so the target is reached by a second path; for the journal the link
            // points to a file that does not exist.
            QVERIFY(QFile::link(file, linked));
            file = linked;
        }
        addLog();
        const int before = logRows();
        const QList<qint64> state = fileState(live.filePath());
        // Even AnyFile, which replaces files that are not backups, must refuse the live database
        // and its companions.
        for (const auto replace : {DatabaseBackup::Replace::OnlyOurBackups, DatabaseBackup::Replace::AnyFile}) {
            try {
                backup().backup(file, Password, replace);
                QFAIL("backed up onto the live database");
            } catch (const DbError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("是正在使用的数据库文件")), qPrintable(e.message()));
            }
        }
        // Same inode, size and time: neither replace mode touched the live file.
        QCOMPARE(fileState(live.filePath()), state);
        // The refused backups must not have created a journal, either directly or through the
        // link.
        QVERIFY(!QFile::exists(live.dir().filePath("test.db-journal")));
        addLog();
        // The new log row still goes in, so the connection kept working.
        QCOMPARE(logRows(), before + 1);
    }

    // Only a backup of ours is replaced without asking; the backup is the owner's only, also
    // when the file it replaces was open to others.
    void anotherFileIsReplacedOnlyWhenAskedTo()
    {
        const QString file = m_dir.filePath("notes.txt");
        writeAll(file, "the office's notes");
        // True for an existing file that is not a backup; false once our backup has replaced it,
        // and false for a path with no file.
        QVERIFY(DatabaseBackup::isOtherFile(file));
        try {
            backup().backup(file, Password);
            QFAIL("replaced a file that is no backup");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("不是本系统的数据备份文件，备份不会替换它")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(file), QByteArray("the office's notes"));
        backup().backup(file, Password, DatabaseBackup::Replace::AnyFile);
        QVERIFY(readAll(file).startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
        QVERIFY(!DatabaseBackup::isOtherFile(file));
        QVERIFY(!DatabaseBackup::isOtherFile(m_dir.filePath("not-there.bak")));

        // The old file is 0644, and umask 022 would let new files be read by group and others; the
        // replaced backup and the fresh one must still end as 0600, and the work folder as 0700.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const mode_t before = ::umask(022);
        backup().backup(file, Password);
        const QString fresh = freshBackup("fresh.bak");
        ::umask(before);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(fresh), 0600);
        QCOMPARE(mode(WorkFolder::location()), 0700);
        QVERIFY(leftovers().isEmpty());
    }

    // As cron runs it: no display at all, and the same refusals as in the window.
    void theCommandLineNeedsNoDisplay()
    {
        addLog();
        // Includes the row just added, since the backup is made after it.
        const int backedUp = logRows();
        const QString file = m_dir.filePath("nightly.bak");
        QFile::remove(file);
        Run run = runTool({"--backup", file});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        QVERIFY(readAll(file).startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
        addLog();
        run = runTool({"--restore", file});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        QCOMPARE(logRows(), backedUp);

        const QString notes = m_dir.filePath("notes-cli.txt");
        writeAll(notes, "notes");
        run = runTool({"--backup", notes});
        // Status 1 is a refusal or failure; the usage errors below give 2.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("备份不会替换它")), qPrintable(run.errors));
        QCOMPARE(readAll(notes), QByteArray("notes"));
        run = runTool({"--backup", notes, "--force"});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // Usage errors: --backup without a file, and --force with --restore.
        for (const QStringList &wrong : {QStringList{"--backup"}, QStringList{"--restore", file, "--force"}}) {
            run = runTool(wrong);
            QCOMPARE(run.status, 2);
            QVERIFY2(run.errors.contains(QStringLiteral("用法：freight-backup")), qPrintable(run.errors));
        }
        // The --force run replaced the notes; the usage errors did not touch them.
        QVERIFY(readAll(notes).startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
        if (sqlite()) {
            // --force does not reach the live database file: status 1, and the data stays as it
            // was.
            run = runTool({"--backup", m_test.settings().file, "--force"});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.errors.contains(QStringLiteral("是正在使用的数据库文件")), qPrintable(run.errors));
            QCOMPARE(logRows(), backedUp);
        }
    }

    // kill -9 of the tool while its restore waits behind another workstation's lock: nothing of
    // it goes on (no pg_restore, no server session), the data stay, and the next run removes
    // the copy it left.
    void aKilledRestoreLeavesNothingGoingAndIsClearedUp()
    {
        const QString file = freshBackup("killed.bak");
        addLog();
        const int before = logRows();
        {
            // The block ends the lock before the wait below, so a restore that survived the kill
            // would have the chance to go ahead.
            HeldLock lock(m_test.settings());
            QProcess tool;
            startTool(tool, {"--restore", file});
            QVERIFY2(restoreWaitsForTheLock(tool.processId()), "the restore did not reach the lock");
            const QString app = QStringLiteral("freight-backup-%1").arg(tool.processId());
            // Exactly one .part copy exists while the tool waits.
            QCOMPARE(leftovers().size(), 1);
            tool.kill();
            QVERIFY(tool.waitForFinished(10000));
            // No process, pg_restore or another, may have the cache folder on its command line
            // once the tool is dead.
            QTRY_VERIFY_WITH_TIMEOUT(processesMentioning(m_cache.path()).isEmpty(), 5000);
            // No server session with the killed tool's application name may stay open.
            if (!sqlite())
                QTRY_COMPARE_WITH_TIMEOUT(m_test.db().scalar("select count(*) from pg_stat_activity where application_name = :app",
                                                             {{"app", app}}).toInt(),
                                          0, 5000);
            // The copy stays after the kill; removing it is up to the next run.
            QCOMPARE(leftovers().size(), 1);
        }
        QTest::qWait(1000); // what a surviving restore would do once the lock is gone
        QCOMPARE(logRows(), before);
        // An ordinary backup run must remove the copy the killed run left.
        const Run next = runTool({"--backup", m_dir.filePath("after-kill.bak")});
        QVERIFY2(next.status == 0, qPrintable(next.errors));
        QVERIFY(leftovers().isEmpty());
    }

    // Copies earlier versions of the tool left beside a backup file or in the temporary folder
    // go at the next run; other files of similar names stay.
    void whatEarlierVersionsLeftIsRemoved()
    {
        const QString temp = m_dir.filePath("tmp");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        // TMPDIR points to a test folder for this one backup and is put back afterwards.
        qputenv("TMPDIR", temp.toUtf8());
        // To be removed: a restore copy with its -shm and -wal companions, and a .part beside
        // weekly.bak; to be kept: names of another form, and a .part belonging to monthly.bak,
        // which this run does not write.
        const QStringList gone = {QDir(temp).filePath("freight-restore-Ab12Cd"), QDir(temp).filePath("freight-restore-Ab12Cd-shm"),
                                  QDir(temp).filePath("freight-restore-Ab12Cd-wal"), m_dir.filePath("weekly.bak.Xy12Zq.part")};
        const QStringList kept = {QDir(temp).filePath("freight-restore-notes.txt"), m_dir.filePath("weekly.bak.notes"),
                                  m_dir.filePath("monthly.bak.Xy12Zq.part")};
        for (const QString &file : gone + kept)
            writeAll(file, "left");
        freshBackup("weekly.bak");
        qputenv("TMPDIR", tmpdir);
        for (const QString &file : gone)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        for (const QString &file : kept)
            QVERIFY2(QFile::exists(file), qPrintable(file));
    }

    // A full disk says so and names the folder, whether it is the chosen one or the tool's
    // own; nothing is left on it.
    void aFullDiskIsNamed_data()
    {
        QTest::addColumn<bool>("workFolderFull");
        QTest::newRow("the chosen folder") << false;
        QTest::newRow("the tool's own folder") << true;
    }
    void aFullDiskIsNamed()
    {
        QFETCH(bool, workFolderFull);
        const QString small = m_dir.filePath("small-disk");
        QVERIFY(QDir().mkpath(small));
        // unshare -rm gives the command its own user and mount namespaces, so an 8 KiB tmpfs can
        // be mounted without root; this probe mount ends with its namespace.
        if (QProcess::execute("unshare", {"-rm", "sh", "-c", QStringLiteral("mount -t tmpfs -o size=8k tmpfs '%1'").arg(small)}) != 0)
            QSKIP("no small disk can be mounted here");
        const QString target = workFolderFull ? m_dir.filePath("full.bak") : QDir(small).filePath("full.bak");
        // The folder the message must name: the chosen small folder, or the work folder
        // freight-backup inside the small cache.
        const QString full = workFolderFull ? QDir(small).filePath("freight-backup") : small;
        // The mount is repeated in the namespace the tool runs in; for the work-folder row,
        // XDG_CACHE_HOME also points at the small disk, and "$0" "$@" then runs the tool with its
        // arguments.
        const QString mountThenRun = QStringLiteral("mount -t tmpfs -o size=8k tmpfs '%1' && %2\"$0\" \"$@\"")
                                         .arg(small, workFolderFull ? QStringLiteral("XDG_CACHE_HOME='%1' ").arg(small) : QString());
        const Run run = runTool({"--backup", target}, {"unshare", "-rm", "sh", "-c", mountThenRun});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("磁盘空间不足：文件夹“%1”").arg(full)), qPrintable(run.errors));
        // Nothing of the backup is left at the target.
        QVERIFY(!QFile::exists(target));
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
        // The options string holds two settings; backup and restore with it must both succeed.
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
        // The open transaction with its insert keeps Sys_Logs locked while the restore tries.
        std::optional<TransactionScope> otherTransaction(std::in_place, other);
        other.execute("insert into Sys_Logs (OperatorID) values (1)");
        ConnectionSettings impatient = m_test.settings();
        // 500 ms of waiting for the lock; the restore must give up well within the 10 seconds
        // allowed below.
        impatient.lockWaitMs = 500;
        QElapsedTimer timer;
        timer.start();
        try {
            DatabaseBackup(impatient).restore(file, Password);
            QFAIL("the restore went ahead");
        } catch (const DbError &e) {
            // Busy, not a refusal of the file: the file itself was fine.
            QCOMPARE(e.kind(), DbError::Kind::Busy);
            QVERIFY2(e.message().contains(QStringLiteral("另一个工作站正在使用数据库")), qPrintable(e.message()));
        }
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // Ends the other transaction; its insert must not remain, and the restore can then go
        // ahead.
        otherTransaction.reset();
        QCOMPARE(logRows(), before);
        DatabaseBackup(impatient).restore(file, Password);
        // before - 1, since the backup was taken before the addLog() above.
        QCOMPARE(logRows(), before - 1);
    }
};

// Registers the suite under test_backup_restore, the stem of this file's name.
FREIGHT_TEST_MAIN(BackupRestoreTest)
#include "test_backup_restore.moc"
