/*
 * Makes a throwaway database for a test. With SQLite it is a file in a temporary folder. When
 * TEST_DB asks for PostgreSQL, a new database is created through an administrative connection to
 * the server's postgres database. open() fills m_settings and connects, and openProgramDatabase()
 * adds the program's schema on top of that. The destructor closes the own connection and then
 * drops only a PostgreSQL database this object created.
 */
#include "test_database.h"

#include "schema.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace {
// Shared by every TestDatabase in the process, so two objects alive at once get different database
// names.
QAtomicInt g_counter;
}

TestDatabase::TestDatabase() = default;

TestDatabase::~TestDatabase()
{
    // The own connection goes first; FORCE on the drop also ends any other sessions still
    // connected to it.
    m_db.reset();
    if (!m_created || m_settings.kind != SqlDialect::Kind::PostgreSQL)
        return;
    try {
        Database admin;
        admin.open(adminSettings());
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
    } catch (const DbError &) {
        // The throwaway server is removed at the end of the run anyway.
    }
}

SqlDialect::Kind TestDatabase::kindFromEnvironment()
{
    return qEnvironmentVariable("TEST_DB") == u"postgresql" ? SqlDialect::Kind::PostgreSQL
                                                             : SqlDialect::Kind::SQLite;
}

ConnectionSettings TestDatabase::adminSettings() const
{
    ConnectionSettings s;
    s.kind = SqlDialect::Kind::PostgreSQL;
    s.host = qEnvironmentVariable("TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("TEST_PG_PORT");
    s.user = qEnvironmentVariable("TEST_PG_USER", QStringLiteral("postgres"));
    s.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    s.database = QStringLiteral("postgres");
    return s;
}

bool TestDatabase::open(QString *error)
{
    try {
        if (kindFromEnvironment() == SqlDialect::Kind::SQLite) {
            m_settings.kind = SqlDialect::Kind::SQLite;
            m_settings.file = m_dir.filePath(QStringLiteral("test.db"));
        } else {
            m_settings = adminSettings();
            // A PostgreSQL run without host and port fails here with a message instead of being
            // skipped.
            if (m_settings.host.isEmpty() || m_settings.port == 0)
                throw DbError(QStringLiteral("TEST_PG_HOST and TEST_PG_PORT are not set: no PostgreSQL server to test on"));
            // For example, process 4312's third object gets t_4312_2; the pid keeps test processes
            // running side by side apart.
            m_settings.database = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
            Database admin;
            admin.open(adminSettings());
            admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(m_settings.database));
            m_created = true;
        }
        m_db = std::make_unique<Database>();
        m_db->open(m_settings);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool TestDatabase::openProgramDatabase(QString *error, const QString &superUserPassword, bool makeShared)
{
    if (!open(error))
        return false;
    Schema::create(*m_db, {superUserPassword});
    if (makeShared)
        Database::setShared(m_db.get());
    return true;
}
