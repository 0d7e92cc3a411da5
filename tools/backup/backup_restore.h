#pragma once

#include "database.h"

class WorkFolder;

// Copies the database to a backup file and back. SQLite: an online copy through the backup
// interface, consistent while other copies of the program keep working; PostgreSQL:
// pg_dump's custom format and pg_restore in one transaction.
//
// A backup file is a line naming the program's backup format, a manifest line (the kind of
// database, the size and SHA-256 of the copy) and the copy itself. It is readable by its owner
// only and takes its name only once complete; it never replaces the live database or one of its
// companion files, and replaces another file that is not a backup of the program only when
// told to. A restore verifies the manifest and that the copy's tables are the program's before
// it touches the live database, then replaces the data in one step, so a failure leaves the
// database as it was. Restoring, and backing up a server with the server's own credentials,
// need the super user's password. Temporary copies live in the tool's WorkFolder.
class DatabaseBackup
{
public:
    enum class Replace { OnlyOurBackups, AnyFile };

    explicit DatabaseBackup(const ConnectionSettings &settings) : m_settings(settings) {}

    // PostgreSQL: the dump is made with the server's credentials and holds every operator's data.
    bool backupNeedsPassword() const { return m_settings.kind == SqlDialect::Kind::PostgreSQL; }
    // Throws DbError when the file may not take a backup at all: it is the live database.
    void checkTarget(const QString &file) const;
    // Whether the file exists and is not one of the program's backups.
    static bool isOtherFile(const QString &file);

    // Throw DbError with a message for the user on failure.
    void backup(const QString &file, const QString &superUserPassword = {}, Replace replace = Replace::OnlyOurBackups) const;
    void restore(const QString &file, const QString &superUserPassword) const;

private:
    void checkSuperUser(Database &db, const QString &password, bool emptyDatabaseAllowed) const;
    void copySqliteTo(const QString &copy) const;
    void restoreSqlite(const QString &file, const QString &copy) const;
    void restorePostgres(Database &db, const QString &file, const QString &copy, const WorkFolder &work) const;
    void runPostgresTool(const QString &tool, QStringList arguments, Database *server, QByteArray *output = nullptr) const;

    ConnectionSettings m_settings;
};
