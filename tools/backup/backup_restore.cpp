#include "backup_restore.h"

#include "backup_contents.h"
#include "password_hash.h"
#include "postgres_tool.h"
#include "schema.h"
#include "work_folder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <csignal>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray FormatLine = "MUYAN-FREIGHT-BACKUP 1\n";
constexpr qint64 ChunkSize = 1 << 20;

DbError notOurs(const QString &file, const QString &why = {})
{
    return DbError(QStringLiteral("“%1”不是本系统的数据备份文件，不能恢复%2。")
                       .arg(file, why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
}

DbError diskFull(const QString &folder)
{
    return DbError(QStringLiteral("磁盘空间不足：文件夹“%1”所在的磁盘已满。").arg(QDir::toNativeSeparators(folder)));
}

QString folderOf(const QString &file) { return QFileInfo(file).absolutePath(); }

// A short write may leave no error at all; the disk, with the unfinished file still on it, tells.
bool outOfSpace(const QFileDevice &device, const QString &folder)
{
    if (device.errorString() == qt_error_string(ENOSPC))
        return true;
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < ChunkSize;
}

DbError cannotWrite(const QString &file, const QFileDevice &device)
{
    if (outOfSpace(device, folderOf(file)))
        return diskFull(folderOf(file));
    return DbError(QStringLiteral("无法写入文件“%1”：%2").arg(file, device.errorString()));
}

std::optional<std::pair<dev_t, ino_t>> identity(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

// Where a name leads once its links are followed, also when the file is not there (yet).
QString resolved(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// The same file by its identity on the disk, whatever names and links lead to it.
bool sameFile(const QString &a, const QString &b)
{
    if (const auto id = identity(a))
        return id == identity(b);
    return resolved(a) == resolved(b);
}

DbError databaseInUse()
{
    return DbError(QStringLiteral("另一个工作站正在使用数据库，等待超时。请先关闭其它工作站上的本系统，再试一次。"),
                   DbError::Kind::Busy);
}

QString kindName(SqlDialect::Kind kind)
{
    return kind == SqlDialect::Kind::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

class SqliteFile
{
public:
    SqliteFile(const QString &path, int flags) : m_path(path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("无法打开数据库文件“%1”").arg(path));
        // Short waits inside one step; copyAll bounds the whole wait.
        sqlite3_busy_timeout(m_db, 100);
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *get() const { return m_db; }
    [[noreturn]] void fail(const QString &what) const
    {
        if (sqlite3_errcode(m_db) == SQLITE_FULL)
            throw diskFull(folderOf(m_path));
        throw DbError(what + QStringLiteral("：") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    QString text(const char *sql) const
    {
        sqlite3_stmt *stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }
    void run(const QByteArray &sql) const
    {
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QStringLiteral("无法写入备份"));
    }
    bool holdsOurTables() const
    {
        return text("select count(*) from sqlite_master where type = 'table' and lower(name) = 'sys_edition'") == u"1";
    }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

void copyAll(const SqliteFile &from, const SqliteFile &to, int lockWaitMs)
{
    sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b)
        to.fail(QStringLiteral("复制失败"));
    QElapsedTimer waited;
    waited.start();
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() >= lockWaitMs)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw databaseInUse();
    if (rc != SQLITE_DONE)
        to.fail(QStringLiteral("复制失败"));
}

// Waits for a server tool, and cancels its statement once it has waited longer than
// lockWaitMs for a lock; true when it was cancelled.
bool endedWhileBlocked(QProcess &process, Database &server, const QString &applicationName, int lockWaitMs)
{
    const SqlParams tool{{QStringLiteral("app"), applicationName}};
    QElapsedTimer blocked;
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
        const bool waiting = server.scalar(QStringLiteral("select count(*) from pg_stat_activity "
                                                          "where application_name = :app and wait_event_type = 'Lock'"),
                                           tool).toInt() > 0;
        if (!waiting) {
            blocked.invalidate();
            continue;
        }
        if (!blocked.isValid())
            blocked.start();
        if (blocked.elapsed() >= lockWaitMs) {
            server.execute(QStringLiteral("select pg_cancel_backend(pid) from pg_stat_activity where application_name = :app"),
                           tool);
            return true;
        }
    }
    return false;
}

void copyStream(QIODevice &from, QFileDevice &to, QCryptographicHash *hash = nullptr)
{
    for (;;) {
        const QByteArray chunk = from.read(ChunkSize);
        if (chunk.isEmpty())
            return;
        if (hash)
            hash->addData(chunk);
        if (to.write(chunk) != chunk.size())
            throw cannotWrite(to.fileName(), to);
    }
}

// The backup file: the format line, the manifest and the copy. QSaveFile gives it its name
// only when it is complete, so a failed backup leaves a file of the same name untouched.
void writeBackupFile(const QString &file, const QString &copy, SqlDialect::Kind kind)
{
    QFile payload(copy);
    if (!payload.open(QIODevice::ReadOnly))
        throw cannotWrite(copy, payload);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&payload);
    const QJsonObject manifest{{"kind", kindName(kind)},
                               {"size", payload.size()},
                               {"sha256", QString::fromLatin1(hash.result().toHex())}};
    const QByteArray head = FormatLine + QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n';
    const QStorageInfo storage(folderOf(file));
    if (storage.isValid() && storage.bytesAvailable() < head.size() + payload.size())
        throw diskFull(folderOf(file));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw cannotWrite(file, out);
    // Also when it replaces an older backup that others could read.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw cannotWrite(file, out);
    if (out.write(head) != head.size())
        throw cannotWrite(file, out);
    payload.seek(0);
    copyStream(payload, out);
    if (!out.commit())
        throw cannotWrite(file, out);
}

// The copy inside a backup file, checked against its manifest, in a temporary file.
std::unique_ptr<QTemporaryFile> verifiedCopy(const QString &file, SqlDialect::Kind kind, const WorkFolder &work)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取备份文件“%1”。").arg(file));
    if (in.read(FormatLine.size()) != FormatLine)
        throw notOurs(file);
    const QJsonObject manifest = QJsonDocument::fromJson(in.readLine(4096)).object();
    if (!manifest.contains("sha256"))
        throw notOurs(file);
    if (manifest.value("kind").toString() != kindName(kind))
        throw DbError(QStringLiteral("“%1”是 %2 数据库的备份，不能恢复到 %3 数据库。")
                          .arg(file, manifest.value("kind").toString(), kindName(kind)));
    auto copy = work.newFile(QStringLiteral("restore"));
    if (!copy->open())
        throw DbError(QStringLiteral("无法建立临时文件：%1").arg(copy->errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    copyStream(in, *copy, &hash);
    const bool complete = copy->size() == manifest.value("size").toInteger(-1) &&
                          hash.result().toHex() == manifest.value("sha256").toString().toLatin1();
    copy->close();
    if (!complete)
        throw DbError(QStringLiteral("备份文件“%1”不完整或已损坏（与其中的校验数据不符），不能恢复。").arg(file));
    return copy;
}

} // namespace

void DatabaseBackup::checkTarget(const QString &file) const
{
    if (m_settings.kind != SqlDialect::Kind::SQLite)
        return;
    for (const char *companion : {"", "-wal", "-shm", "-journal"})
        if (sameFile(file, m_settings.file + QLatin1String(companion)))
            throw DbError(QStringLiteral("“%1”是正在使用的数据库文件%2，备份不能写在这里。请另选一个文件。")
                              .arg(file, *companion ? QStringLiteral("（“%1”）").arg(m_settings.file + QLatin1String(companion))
                                                    : QString()));
}

bool DatabaseBackup::isOtherFile(const QString &file)
{
    QFile existing(file);
    if (!QFileInfo::exists(file))
        return false;
    return !existing.open(QIODevice::ReadOnly) || existing.read(FormatLine.size()) != FormatLine;
}

void DatabaseBackup::backup(const QString &file, const QString &superUserPassword, Replace replace) const
{
    checkTarget(file);
    if (replace == Replace::OnlyOurBackups && isOtherFile(file))
        throw DbError(QStringLiteral("“%1”不是本系统的数据备份文件，备份不会替换它。请另选一个文件名。").arg(file));
    const WorkFolder work;
    work.removeEarlierLeftoversBeside(file);
    const std::unique_ptr<QTemporaryFile> copy = work.newFile(QStringLiteral("backup"));
    if (m_settings.kind == SqlDialect::Kind::SQLite) {
        copySqliteTo(copy->fileName());
    } else {
        Database db;
        db.open(m_settings);
        checkSuperUser(db, superUserPassword, false);
        // A database made before the program marked its databases: its dump gets the mark.
        Schema::mark(db);
        runPostgresTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"), copy->fileName()},
                        &db);
    }
    writeBackupFile(file, copy->fileName(), m_settings.kind);
}

void DatabaseBackup::restore(const QString &file, const QString &superUserPassword) const
{
    if (!QFile::exists(file))
        throw DbError(QStringLiteral("备份文件“%1”不存在。").arg(file));
    Database db;
    db.open(m_settings);
    checkSuperUser(db, superUserPassword, true);
    const WorkFolder work;
    const std::unique_ptr<QTemporaryFile> copy = verifiedCopy(file, m_settings.kind, work);
    if (m_settings.kind == SqlDialect::Kind::SQLite) {
        db.close();
        restoreSqlite(file, copy->fileName());
    } else {
        restorePostgres(db, file, copy->fileName(), work);
    }
}

// The live database is either empty (a restore then has nothing to protect) or the
// program's own, whose super user must give his password.
void DatabaseBackup::checkSuperUser(Database &db, const QString &password, bool emptyDatabaseAllowed) const
{
    const QString tables = m_settings.kind == SqlDialect::Kind::SQLite
                               ? QStringLiteral("select count(*) from sqlite_master where type = 'table'")
                               : QStringLiteral("select count(*) from information_schema.tables "
                                                "where table_schema = current_schema()");
    if (emptyDatabaseAllowed && db.scalar(tables).toInt() == 0)
        return;
    if (!db.tableExists(QStringLiteral("sys_edition")))
        throw DbError(QStringLiteral("所连接的数据库不是本系统的数据库。"));
    // The super user is the first operator of every database the program creates.
    const QString stored = db.scalar(QStringLiteral("select Password from Sys_Operators where OperatorID = 1")).toString();
    if (!PasswordHash::matches(stored, password))
        throw DbError(QStringLiteral("超级用户 ADMIN 的密码错误。"));
}

void DatabaseBackup::copySqliteTo(const QString &copy) const
{
    SqliteFile source(m_settings.file, SQLITE_OPEN_READONLY);
    if (!source.holdsOurTables())
        throw DbError(QStringLiteral("数据库文件“%1”中没有本系统的数据。").arg(m_settings.file));
    SqliteFile target(copy, SQLITE_OPEN_READWRITE);
    copyAll(source, target, m_settings.lockWaitMs);
    // Databases made before the program marked its files get the mark in their copies.
    target.run(QByteArrayLiteral("pragma application_id = ") + QByteArray::number(Schema::SqliteApplicationId));
}

void DatabaseBackup::restoreSqlite(const QString &file, const QString &copy) const
{
    SqliteFile source(copy, SQLITE_OPEN_READONLY);
    if (source.text("pragma application_id").toInt() != Schema::SqliteApplicationId)
        throw notOurs(file);
    if (const QString problem = BackupContents::sqliteProblem(source.get()); !problem.isEmpty())
        throw notOurs(file, problem);
    if (source.text("pragma quick_check") != u"ok")
        throw DbError(QStringLiteral("“%1”中的数据库已损坏，不能恢复。").arg(file));
    SqliteFile target(m_settings.file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyAll(source, target, m_settings.lockWaitMs);
}

// The archive's table of contents, then the definitions of its tables alone, decide whether it
// is the program's: text elsewhere in it (a function body) cannot pass for the mark.
void DatabaseBackup::restorePostgres(Database &db, const QString &file, const QString &copy, const WorkFolder &work) const
{
    QByteArray list;
    try {
        runPostgresTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), copy}, nullptr, &list);
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::Other)
            throw;
        throw notOurs(file, e.message());
    }
    QByteArray entries;
    QString problem = BackupContents::postgresListProblem(list, &entries);
    if (problem.isEmpty()) {
        const std::unique_ptr<QTemporaryFile> listFile = work.newFile(QStringLiteral("entries"));
        if (!listFile->open() || listFile->write(entries) != entries.size() || !listFile->flush())
            throw cannotWrite(listFile->fileName(), *listFile);
        QByteArray definitions;
        runPostgresTool(QStringLiteral("pg_restore"),
                        {QStringLiteral("--use-list=") + listFile->fileName(), QStringLiteral("--no-owner"),
                         QStringLiteral("--file=-"), copy},
                        nullptr, &definitions);
        problem = BackupContents::postgresDefinitionsProblem(definitions);
    }
    if (!problem.isEmpty())
        throw notOurs(file, problem);
    runPostgresTool(QStringLiteral("pg_restore"),
                    {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                     QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), copy},
                    &db);
}

namespace {
// The tools' messages in a locale every machine has (Debian's wrapper around them otherwise
// complains about a missing one first), and from the tool's first line of its own on.
QProcessEnvironment toolEnvironment(const PostgresToolConnection &connection, Database *server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    if (!connection.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), connection.password);
    // The tools set lock_timeout to 0 for their sessions. A session whose tool is gone ends at
    // once all the same, also while it waits for a lock (servers from 14 on).
    if (server && server->scalar(QStringLiteral("select current_setting('server_version_num')::int")).toInt() >= 140000)
        env.insert(QStringLiteral("PGOPTIONS"),
                   (env.value(QStringLiteral("PGOPTIONS")) + QStringLiteral(" -c client_connection_check_interval=1000")).trimmed());
    return env;
}

QString toolMessage(const QString &tool, const QByteArray &errors)
{
    const QString text = QString::fromUtf8(errors).trimmed();
    const qsizetype own = text.indexOf(QRegularExpression(QStringLiteral("^%1: ").arg(tool), QRegularExpression::MultilineOption));
    return own > 0 ? text.mid(own) : text;
}
} // namespace

// With a server connection the tool connects as the program does, and is watched from that
// connection: a wait of its session for another workstation's lock that outlasts the program's
// own is ended here. The tool dies with this process, so nothing goes on after a kill.
void DatabaseBackup::runPostgresTool(const QString &tool, QStringList arguments, Database *server, QByteArray *output) const
{
    const PostgresToolConnection connection = postgresToolConnection(m_settings);
    const QString applicationName = QStringLiteral("freight-backup-%1").arg(QCoreApplication::applicationPid());
    if (server)
        arguments.prepend(QStringLiteral("--dbname=%1 application_name=%2").arg(connection.conninfo, applicationName));
    QProcess process;
    process.setProcessEnvironment(toolEnvironment(connection, server));
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("无法启动 %1，请安装 PostgreSQL 客户端程序。").arg(tool), DbError::Kind::Connection);
    const bool gaveUp = server && endedWhileBlocked(process, *server, applicationName, m_settings.lockWaitMs);
    process.waitForFinished(-1);
    if (gaveUp)
        throw databaseInUse();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = toolMessage(tool, process.readAllStandardError());
        if (message.contains(QLatin1String("No space left on device")) && arguments.contains(QStringLiteral("--file")))
            throw diskFull(folderOf(arguments.at(arguments.indexOf(QStringLiteral("--file")) + 1)));
        throw DbError(message);
    }
    if (output)
        *output = process.readAllStandardOutput();
}
