#include "schema_upgrade.h"

#include "upgrade_backup.h"

#include <QThread>
#include <optional>

namespace {

const QString TooNew = QStringLiteral("数据库版本比本程序新，请升级程序。");

bool versionTableExists(Database &db)
{
    // Not from the connection's memory: a rolled-back step may have made the table and lost it.
    db.forgetTableInfo();
    return db.tableExists(QStringLiteral("Sys_SchemaVersion"));
}

void recordVersion(Database &db, int version)
{
    if (db.execute(QStringLiteral("update Sys_SchemaVersion set Version = :v"), {{QStringLiteral("v"), version}}) == 0)
        db.execute(QStringLiteral("insert into Sys_SchemaVersion (Version) values (:v)"), {{QStringLiteral("v"), version}});
}

// One workstation upgrades a server's database at a time: a lock of the session, which
// the server drops with the connection if the program dies.
class UpgradeLock
{
public:
    UpgradeLock(Database &db, const std::function<void()> &waiting) : m_db(db)
    {
        if (db.kind() != SqlDialect::Kind::PostgreSQL)
            return;
        while (!db.scalar(QStringLiteral("select pg_try_advisory_lock(%1)").arg(Key)).toBool()) {
            if (waiting)
                waiting();
            QThread::msleep(200);
        }
        m_held = true;
    }
    ~UpgradeLock()
    {
        if (!m_held)
            return;
        try {
            m_db.scalar(QStringLiteral("select pg_advisory_unlock(%1)").arg(Key));
        } catch (const DbError &) {
            // A lost connection has lost the lock with it.
        }
    }
    UpgradeLock(const UpgradeLock &) = delete;
    UpgradeLock &operator=(const UpgradeLock &) = delete;

private:
    static constexpr qint64 Key = 0x4652475455504752; // "FRGTUPGR"
    Database &m_db;
    bool m_held = false;
};

void runStep(Database &db, const SchemaUpgrade::Step &step, QStringList &notes)
{
    TransactionScope scope(db);
    // Another copy of the program on the same SQLite file may have been first.
    const int at = SchemaUpgrade::version(db);
    if (at >= step.version) {
        scope.commit();
        return;
    }
    if (at != step.version - 1)
        throw DbError(QStringLiteral("数据库版本 %1 无法升级到 %2。").arg(at).arg(step.version));
    QStringList stepNotes;
    step.run(db, stepNotes);
    recordVersion(db, step.version);
    scope.commit();
    notes << stepNotes;
}

DbError stepFailed(const SchemaUpgrade::Step &step, const DbError &e)
{
    const QString why = e.kind() == DbError::Kind::Busy
                            ? QStringLiteral("另一个工作站正在使用数据库，请关闭其它工作站上的本系统后再启动。")
                            : e.message();
    return DbError(QStringLiteral("数据库升级到第 %1 版（%2）没有完成，仍是第 %3 版，这一步没有改动任何数据。\n%4")
                       .arg(step.version)
                       .arg(step.what)
                       .arg(step.version - 1)
                       .arg(why),
                   e.kind());
}

// The copy before the steps; empty when the user chose to go on without one.
std::optional<QString> backUp(Database &db, int version, const SchemaUpgrade::Hooks &hooks)
{
    if (db.kind() == SqlDialect::Kind::SQLite)
        return UpgradeBackup::copySqlite(db, version);
    QString failure;
    const QString dump = UpgradeBackup::dumpPostgres(db, version, hooks.dumpFolder, hooks.pgDumpProgram, &failure);
    if (!dump.isEmpty())
        return dump;
    if (hooks.upgradeWithoutBackup && hooks.upgradeWithoutBackup(failure))
        return QString();
    return std::nullopt;
}

} // namespace

namespace SchemaUpgrade {

int version(Database &db)
{
    if (!versionTableExists(db))
        return 0;
    return db.scalar(QStringLiteral("select max(Version) from Sys_SchemaVersion")).toInt();
}

void recordCurrentVersion(Database &db) { recordVersion(db, CurrentVersion); }

Result bringUpToDate(Database &db, const Hooks &hooks)
{
    Result result;
    result.from = version(db);
    if (result.from > CurrentVersion)
        throw DbError(TooNew);
    if (result.from == CurrentVersion)
        return result;
    const UpgradeLock lock(db, hooks.waiting);
    result.from = version(db);
    if (result.from > CurrentVersion)
        throw DbError(TooNew);
    if (result.from == CurrentVersion)
        return result; // another workstation has upgraded it meanwhile
    const std::optional<QString> backup = backUp(db, result.from, hooks);
    if (!backup) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    result.backup = *backup;
    if (hooks.upgrading)
        hooks.upgrading();
    for (const Step &step : steps()) {
        if (step.version <= result.from)
            continue;
        try {
            runStep(db, step, result.notes);
        } catch (const DbError &e) {
            throw stepFailed(step, e);
        }
    }
    db.forgetTableInfo();
    result.outcome = Outcome::Upgraded;
    return result;
}

} // namespace SchemaUpgrade
