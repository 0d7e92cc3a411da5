#include "installation_files.h"

#include "communion.h"
#include "prompt_service.h"

#include <QDir>
#include <QFileInfo>

QString installedFile(QWidget *window, const QString &relativePath)
{
    const QString path = QDir(programFolder()).filePath(relativePath);
    if (QFileInfo(path).isFile())
        return path;
    PromptService::instance().error(window, QStringLiteral("找不到文件“%1”，程序安装不完整。").arg(path));
    return {};
}
