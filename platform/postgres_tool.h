#pragma once

#include "database.h"

// How a PostgreSQL client program (pg_dump, pg_restore) reaches the server the program uses:
// the same host, port, database, user and connection options (sslmode and the rest) as a
// libpq connection string; the password apart, for the child's environment (PGPASSWORD),
// never for its command line.
struct PostgresToolConnection
{
    QString conninfo;
    QString password;
};

PostgresToolConnection postgresToolConnection(const ConnectionSettings &settings);
