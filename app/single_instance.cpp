#include "single_instance.h"

#include <QDir>

SingleInstanceGuard::SingleInstanceGuard(const QString &name)
    : m_lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")))
{
    // The lock lasts as long as its owner lives, however long that is.
    m_lock.setStaleLockTime(0);
    m_first = m_lock.tryLock(0);
}
