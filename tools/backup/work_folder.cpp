/*
 * Gives the backup tool a per-user folder in the cache location, created through
 * PrivateFiles::makeFolder, and a lock file inside it. The constructor tries a non-blocking
 * exclusive flock. Success means no other run holds its shared lock, so the run clears leftovers
 * and then keeps a shared lock until the destructor closes the descriptor. newFile hands out
 * auto-removed temporary files in the folder. removeEarlierLeftoversBeside deletes stale copies
 * next to a target, but only for a run that found itself alone.
 */
#include "work_folder.h"

#include "db_error.h"
#include "private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// A copy SQLite opened may have left its companions too.
const QStringList LeftoverPatterns = {QStringLiteral("*.part"), QStringLiteral("*.part-wal"), QStringLiteral("*.part-shm"),
                                      QStringLiteral("*.part-journal")};

// Only files whose name matches and that belong to the current user are removed, so other users'
// files in a shared temporary folder stay.
void removeMatching(const QString &folder, const QRegularExpression &name)
{
    QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (name.match(file.fileName()).hasMatch() && file.ownerId() == ::getuid())
            dir.remove(file.fileName());
}
} // namespace

QString WorkFolder::location()
{
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    return cache.filePath(QStringLiteral("freight-backup"));
}

WorkFolder::WorkFolder() : m_path(location())
{
    if (!PrivateFiles::makeFolder(m_path))
        throw DbError(QStringLiteral("无法建立临时文件夹“%1”。").arg(m_path));
    // O_CLOEXEC keeps programs this process starts from inheriting the descriptor, which would
    // hold the flock after this run ends.
    m_lock = ::open(QFile::encodeName(QDir(m_path).filePath(QStringLiteral("in-use.lock"))).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0)
        throw DbError(QStringLiteral("无法使用临时文件夹“%1”。").arg(m_path));
    // The locks of killed runs went with them: an exclusive lock means no run is at work.
    m_alone = ::flock(m_lock, LOCK_EX | LOCK_NB) == 0;
    if (m_alone)
        removeLeftovers();
    ::flock(m_lock, LOCK_SH);
}

WorkFolder::~WorkFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

std::unique_ptr<QTemporaryFile> WorkFolder::newFile(const QString &purpose) const
{
    // QTemporaryFile fills XXXXXX with random characters. The .part ending makes a copy left by a
    // killed run match LeftoverPatterns.
    auto file = std::make_unique<QTemporaryFile>(QDir(m_path).filePath(purpose + QStringLiteral("-XXXXXX.part")));
    if (!file->open())
        throw DbError(QStringLiteral("无法建立临时文件：%1").arg(file->errorString()));
    // Closing keeps the file on disk for callers that open it by name; QTemporaryFile's default
    // autoRemove deletes it when the object is destroyed.
    file->close();
    return file;
}

void WorkFolder::removeLeftovers() const
{
    QDir folder(m_path);
    for (const QString &name : folder.entryList(LeftoverPatterns, QDir::Files | QDir::Hidden))
        folder.remove(name);
    removeMatching(QDir::tempPath(), QRegularExpression(QStringLiteral("^freight-restore-[A-Za-z0-9]{6}(-wal|-shm|-journal)?$")));
}

void WorkFolder::removeEarlierLeftoversBeside(const QString &file) const
{
    // A run that is not alone skips the cleanup, so another run's copy in progress beside the same
    // file is never deleted.
    if (!m_alone)
        return;
    const QFileInfo target(file);
    // The name is escaped so its dots are literal; for target a.bak the pattern matches
    // a.bak.Ab12Cd.part and not a.bak.part.
    const QString copyName = QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}\\.part$");
    removeMatching(target.absolutePath(), QRegularExpression(u'^' + copyName));
}
