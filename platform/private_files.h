#pragma once

#include <QString>

// Files that hold the office's data or a password (the SQLite database and its -wal and -shm
// files, backups, the settings file) are readable by their owner only, as libpq demands of its
// own password file: other accounts on a shared machine must not be able to copy them.
namespace PrivateFiles {
// Makes the folder and any missing parents, each new one open to its owner only (0700).
bool makeFolder(const QString &path);
// Creates the file empty, open to its owner only (0600), unless it exists.
void createFile(const QString &path);
// What to tell the user when others may read the file or enter the folder; empty otherwise.
// An existing file is left as it is: a wider mode may be the administrator's choice.
QString widerThanOwner(const QString &path);
} // namespace PrivateFiles
