/*
 * POSIX helpers that create folders and files open to their owner only, and report existing ones
 * whose mode lets others in. They call mkdir, open and stat directly on the path's encoded name.
 */
#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

bool makeFolder(const QString &path)
{
    // Cleaned and absolute, so the recursion through path() climbs to the root, where the parent
    // equals the path and recursion stops.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makeFolder(parent))
        return false;
    // EEXIST counts as success, for instance when the folder appeared between the check and mkdir;
    // the process umask still applies to 0700.
    return ::mkdir(QFile::encodeName(absolute).constData(), 0700) == 0 || errno == EEXIST;
}

void createFile(const QString &path)
{
    // O_EXCL fails on an existing file, so its contents and mode are never touched; any error is
    // ignored and the descriptor is closed at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QString widerThanOwner(const QString &path)
{
    struct stat st = {};
    // A path that cannot be stat'ed, or whose group and other bits are all clear, gives an empty
    // string.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & 077) == 0)
        return {};
    const bool folder = S_ISDIR(st.st_mode);
    // Example: a file with mode 0644 is reported as "644", with chmod 600 suggested.
    return QStringLiteral("%1“%2”其他用户也可以读取（权限 %3），请改为只有本人可以读写：chmod %4 '%2'")
        .arg(folder ? QStringLiteral("文件夹") : QStringLiteral("文件"), QDir::toNativeSeparators(path),
             QString::number(st.st_mode & 0777, 8), folder ? QStringLiteral("700") : QStringLiteral("600"));
}

} // namespace PrivateFiles
