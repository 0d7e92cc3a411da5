/*
 * Registers this workstation as a Sys_Sessions row on first use of a connection and holds a lock
 * tied to that session, so other workstations can ask whether a session's program still runs. of()
 * creates at most one WorkstationSession, as a direct child of the Database, which finds it again
 * later and frees it with the connection. hold() takes a PostgreSQL advisory lock or a SQLite lock
 * file and runs again on every reconnect. isAlive() answers by probing that same lock.
 */
#include "workstation_session.h"

#include "database.h"
#include "session.h"

#include <QLockFile>
#include <QSysInfo>

namespace {
// The first key of the advisory locks of sessions, so that they meet no other use of
// advisory locks on the server.
constexpr int AdvisoryClass = 0x46524754;

bool onPostgres(const Database &db) { return db.kind() == SqlDialect::Kind::PostgreSQL; }
} // namespace

WorkstationSession::WorkstationSession(Database &db, int id) : QObject(&db), m_id(id)
{
    setObjectName(QStringLiteral("WorkstationSession"));
}

WorkstationSession::~WorkstationSession() = default;

WorkstationSession &WorkstationSession::of(Database &db)
{
    if (auto *session = db.findChild<WorkstationSession *>(QString(), Qt::FindDirectChildrenOnly))
        return *session;
    const qint64 id = db.insertReturningId(
        QStringLiteral("insert into Sys_Sessions (Workstation, OperatorName, StartTime) values (:w, :o, :t)"),
        {{"w", QSysInfo::machineHostName()}, {"o", session().CurrentOperatorName}, {"t", db.serverNow()}},
        QStringLiteral("SessionID"));
    auto *created = new WorkstationSession(db, int(id));
    created->hold(db);
    // The server dropped the advisory lock with the old connection.
    QObject::connect(&db, &Database::reconnected, created, [created, &db] { created->hold(db); });
    return *created;
}

void WorkstationSession::hold(Database &db)
{
    if (onPostgres(db)) {
        // The two-integer form of the session-level lock, keyed by the class constant and the
        // session id.
        db.scalar(QStringLiteral("select pg_advisory_lock(cast(:k as integer), cast(:id as integer))"),
                  {{"k", AdvisoryClass}, {"id", m_id}});
        return;
    }
    m_lockFile = std::make_unique<QLockFile>(lockFilePath(db, m_id));
    // Zero turns off staleness by age, so a live process's lock file is never broken however old
    // it is; tryLock(0) fails at once instead of waiting.
    m_lockFile->setStaleLockTime(0);
    if (!m_lockFile->tryLock(0))
        throw DbError(QStringLiteral("无法登记本工作站：锁文件 %1 无法建立。").arg(lockFilePath(db, m_id)));
}

QString WorkstationSession::lockFilePath(Database &db, int sessionId)
{
    // SQLite reports the main database's file path, so every program on the same database file
    // derives the same lock-file name for a given session.
    const QString file = db.scalar(QStringLiteral("select file from pragma_database_list where name = 'main'")).toString();
    return file + QStringLiteral(".session-%1.lock").arg(sessionId);
}

bool WorkstationSession::isAlive(Database &db, int sessionId)
{
    if (auto *own = db.findChild<WorkstationSession *>(QString(), Qt::FindDirectChildrenOnly); own && own->id() == sessionId)
        return true;
    // The two-integer pg_advisory_lock shows in pg_locks with its keys in classid and objid and
    // objsubid 2; the database filter keeps locks taken in other databases on the same server from
    // counting.
    if (onPostgres(db))
        return db.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and granted "
                                        "and cast(classid as bigint) = :k and cast(objid as bigint) = :id and objsubid = 2 "
                                        "and database = (select oid from pg_database where datname = current_database())"),
                         {{"k", AdvisoryClass}, {"id", sessionId}})
                   .toInt() > 0;
    // Taking the lock succeeds only when nobody holds it: no file, or one whose process has gone.
    QLockFile probe(lockFilePath(db, sessionId));
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0))
        return true;
    // Released at once, so the probe leaves no lock behind for the next caller to meet.
    probe.unlock();
    return false;
}
