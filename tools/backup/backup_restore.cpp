#include "backup_restore.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <sqlite3.h>

namespace {

class SqliteFile
{
public:
    SqliteFile(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("无法打开数据库文件“%1”").arg(path));
        sqlite3_busy_timeout(m_db, 15000);
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *get() const { return m_db; }
    [[noreturn]] void fail(const QString &what) const
    {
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

private:
    sqlite3 *m_db = nullptr;
};

void copyAll(const SqliteFile &from, const SqliteFile &to)
{
    sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b)
        to.fail(QStringLiteral("复制失败"));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(100);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        to.fail(QStringLiteral("复制失败"));
}

} // namespace

void DatabaseBackup::backup(const QString &file) const
{
    if (m_settings.kind == SqlDialect::Kind::SQLite)
        backupSqlite(file);
    else
        runPostgresTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"), file});
}

void DatabaseBackup::restore(const QString &file) const
{
    if (!QFile::exists(file))
        throw DbError(QStringLiteral("备份文件“%1”不存在。").arg(file));
    if (m_settings.kind == SqlDialect::Kind::SQLite) {
        restoreSqlite(file);
        return;
    }
    runPostgresTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    runPostgresTool(QStringLiteral("pg_restore"),
                    {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                     QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                     QStringLiteral("--dbname"), m_settings.database, file});
}

void DatabaseBackup::backupSqlite(const QString &file) const
{
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    {
        SqliteFile source(m_settings.file, SQLITE_OPEN_READONLY);
        SqliteFile target(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyAll(source, target);
    }
    // Only a complete copy takes the chosen name.
    QFile::remove(file);
    if (!QFile::rename(partial, file))
        throw DbError(QStringLiteral("无法写入备份文件“%1”。").arg(file));
}

void DatabaseBackup::restoreSqlite(const QString &file) const
{
    SqliteFile source(file, SQLITE_OPEN_READONLY);
    if (source.text("pragma quick_check") != u"ok")
        throw DbError(QStringLiteral("“%1”不是完好的数据库备份文件。").arg(file));
    if (source.text("select count(*) from sqlite_master where type = 'table' and lower(name) = 'sys_edition'") != u"1")
        throw DbError(QStringLiteral("“%1”不是本系统的数据库备份文件。").arg(file));
    SqliteFile target(m_settings.file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyAll(source, target);
}

void DatabaseBackup::runPostgresTool(const QString &tool, const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), m_settings.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(m_settings.port));
    env.insert(QStringLiteral("PGUSER"), m_settings.user);
    env.insert(QStringLiteral("PGDATABASE"), m_settings.database);
    // The password travels in the environment of the child only, never on its command line.
    if (!m_settings.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), m_settings.password);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("无法启动 %1，请安装 PostgreSQL 客户端程序。").arg(tool));
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DbError(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
}
