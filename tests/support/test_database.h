#pragma once

#include "database.h"

#include <QTemporaryDir>
#include <memory>

// A new, empty database of the kind that TEST_DB names ("sqlite" or "postgresql"),
// removed again when the object goes. PostgreSQL is reached through TEST_PG_HOST,
// TEST_PG_PORT and TEST_PG_USER; a missing or unreachable server is an error, never a skip.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    // Creates the database and connects; false with a reason on failure.
    bool open(QString *error);
    // Creates the database with the program's tables and standard rows, the super user
    // having the password given, and (makeShared) makes it the program's one connection.
    bool openProgramDatabase(QString *error, const QString &superUserPassword, bool makeShared = true);
    Database &db() { return *m_db; }
    // Settings of the same database, for a second connection (another workstation).
    const ConnectionSettings &settings() const { return m_settings; }
    static SqlDialect::Kind kindFromEnvironment();

private:
    ConnectionSettings adminSettings() const;

    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_db;
    bool m_created = false;
};
