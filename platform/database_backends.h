#pragma once

#include "database.h"

struct sqlite3;
struct pg_conn;

// The statement layer below Database: one implementation per server, working on the
// native handle of the Qt driver's connection so that parameters, result rows and
// error details (constraint names) come straight from the server library.
class Database::Backend
{
public:
    virtual ~Backend() = default;
    virtual qint64 execute(const QString &sql, const SqlParams &params) = 0;
    virtual qint64 insertReturningId(const QString &sql, const SqlParams &params, const QString &identity) = 0;
    // A result for reading at once (small results, statements with RETURNING).
    virtual std::unique_ptr<ResultCursor> query(const QString &sql, const SqlParams &params) = 0;
    // A result read lazily while other statements run on the connection.
    virtual std::unique_ptr<ResultCursor> openCursor(const QString &sql, const SqlParams &params)
    {
        return query(sql, params);
    }
    // Whether a write must wait until the lazy readers are read to their end: SQLite
    // commits an implicit transaction only when the last pending statement is done.
    virtual bool writesDrainReaders() const { return false; }
    // Whether a statement of this connection is still being read: a SQLite connection reads
    // one snapshot until its last statement is done, so a new list then needs another.
    virtual bool readingPending() const { return false; }
    // Called before a statement that writes.
    virtual void beforeWrite() {}
    // Makes the connection again when the server or the network dropped it: true when it
    // did, false when it was not lost; throws DbError (connection) when it cannot.
    virtual bool reconnectIfLost() { return false; }
    // Something that asks the server to stop the statement running on this connection;
    // callable from any thread while the connection stays open.
    virtual std::function<void()> interrupter() = 0;
};

std::unique_ptr<Database::Backend> makeSqliteBackend(sqlite3 *handle, int lockWaitMs);
std::unique_ptr<Database::Backend> makePostgresBackend(pg_conn *handle);

// Lower-cased parameter names, for lookups that ignore case. Throws DbError (invalid
// value) for a text with a NUL character, which one server cannot store.
QHash<QString, QVariant> normalisedParams(const SqlParams &params);
