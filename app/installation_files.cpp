/*
 * Finds the files shared by the programs and checks them. The installed share folder next to bin
 * is preferred, with the program's own folder as a fallback. installedFile checks a single file
 * and shows an error box when it is missing; missingInstallationFiles checks a fixed list.
 */
#include "installation_files.h"

#include "communion.h"
#include "prompt_service.h"

#include <QDir>
#include <QFileInfo>

QString sharedFilesFolder()
{
    // FREIGHT_PACKAGE is joined to the literal at compile time. For a program in /usr/bin this
    // gives /usr/bin/../share/<package>, which cleanPath reduces to /usr/share/<package>.
    const QString installed = QDir(programFolder()).filePath(QStringLiteral("../share/" FREIGHT_PACKAGE));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return programFolder();
}

QString installedFile(QWidget *window, const QString &relativePath)
{
    const QString path = QDir(sharedFilesFolder()).filePath(relativePath);
    // Only a regular file counts; a folder at that path is reported as missing.
    if (QFileInfo(path).isFile())
        return path;
    PromptService::instance().error(window, QStringLiteral("找不到文件“%1”，程序安装不完整。").arg(path));
    return {};
}

QStringList missingInstallationFiles()
{
    static const QStringList required = {
        QStringLiteral("Icon/coolbarGroup.BMP"),   QStringLiteral("Picture/center.bmp"),
        QStringLiteral("Picture/loginbackground.bmp"), QStringLiteral("help/myhy.html"),
        QStringLiteral("report/submitbill.ept"),   QStringLiteral("report/submitbill_t.ept"),
        QStringLiteral("report/consignbill.ept")};
    const QDir folder(sharedFilesFolder());
    QStringList missing;
    // The missing files are listed in the order of required, as relative paths.
    for (const QString &file : required)
        if (!QFileInfo(folder.filePath(file)).isFile())
            missing << file;
    return missing;
}
