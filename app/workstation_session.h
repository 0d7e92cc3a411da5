#pragma once

#include <QObject>
#include <memory>

class Database;
class QLockFile;

// This program as the other workstations see it: a row of Sys_Sessions and a lock held for
// as long as its connection lives. On PostgreSQL the lock is a session-level advisory lock,
// which the server drops when the connection ends however the program ended. On SQLite,
// whose workstations share one machine, it is a lock file beside the database file, which
// the next program recognises as stale once the process that made it is gone.
//
// Rows a workstation marks with its session (waybills on a shipment it has not saved) are
// released by another only when the session is no longer alive:
//   if (!WorkstationSession::isAlive(db, loaderSession)) ...release its rows...
class WorkstationSession : public QObject
{
    Q_OBJECT
public:
    // The session of the connection: registered on first use (at login, with the operator
    // logged in), ended with the connection.
    static WorkstationSession &of(Database &db);
    ~WorkstationSession() override;

    int id() const { return m_id; }
    // Whether the program that registered the session still holds its connection; false
    // for a session that was never registered.
    static bool isAlive(Database &db, int sessionId);

private:
    WorkstationSession(Database &db, int id);
    void hold(Database &db);
    static QString lockFilePath(Database &db, int sessionId);

    int m_id;
    std::unique_ptr<QLockFile> m_lockFile;
};
