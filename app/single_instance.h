#pragma once

#include "database.h"

#include <QLockFile>
#include <QString>

// Keeps a user from running a second copy of the program on the same database: a lock file
// in the user's runtime folder, named after the database the settings name, held while the
// first copy runs. Another user, or the same user on another database, runs a copy of his
// own. A copy that died leaves no valid lock behind.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const ConnectionSettings &database);
    // True when this is the only running copy on the database.
    bool isFirst() const { return m_first; }
    // The lock file of a database: a hash of the server and database, or of the SQLite file.
    static QString lockFile(const ConnectionSettings &database);

private:
    QLockFile m_lock;
    bool m_first;
};
