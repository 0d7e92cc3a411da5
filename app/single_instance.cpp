#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The same file however it is named: links and relative paths resolved, also before the
// file exists.
QString sqliteFileKey(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

QString databaseKey(const ConnectionSettings &s)
{
    if (s.kind == SqlDialect::Kind::SQLite)
        return QStringLiteral("sqlite\n") + sqliteFileKey(s.file);
    return QStringLiteral("postgresql\n%1\n%2\n%3").arg(s.host.toLower()).arg(s.port).arg(s.database);
}
} // namespace

QString SingleInstanceGuard::lockFile(const ConnectionSettings &database)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(databaseKey(database).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QStringLiteral("freight-%1.lock").arg(QString::fromLatin1(hash.left(16))));
}

SingleInstanceGuard::SingleInstanceGuard(const ConnectionSettings &database) : m_lock(lockFile(database))
{
    // The lock lasts as long as its owner lives, however long that is.
    m_lock.setStaleLockTime(0);
    m_first = m_lock.tryLock(0);
}
