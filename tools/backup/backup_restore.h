#pragma once

#include "database.h"

// Copies the database to a file and back. SQLite: an online copy through the backup
// interface, consistent while other copies of the program keep working; PostgreSQL:
// pg_dump's custom format and pg_restore in one transaction. A restore first checks the
// file and then replaces the data in one step, so a failure leaves the database as it was.
class DatabaseBackup
{
public:
    explicit DatabaseBackup(const ConnectionSettings &settings) : m_settings(settings) {}

    // Throw DbError with a message for the user on failure.
    void backup(const QString &file) const;
    void restore(const QString &file) const;

private:
    void backupSqlite(const QString &file) const;
    void restoreSqlite(const QString &file) const;
    void runPostgresTool(const QString &tool, const QStringList &arguments) const;

    ConnectionSettings m_settings;
};
