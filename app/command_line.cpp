/*
 * Answers the two requests that need no window: a version line, or an installation check that
 * names the shared files folder and any files missing from it.
 */
#include "command_line.h"

#include "installation_files.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

namespace {
void print(FILE *to, const QString &line) { std::fprintf(to, "%s\n", line.toUtf8().constData()); }

int checkInstallation()
{
    const QString folder = QDir::toNativeSeparators(sharedFilesFolder());
    const QStringList missing = missingInstallationFiles();
    if (missing.isEmpty()) {
        print(stdout, QStringLiteral("程序文件齐全：%1").arg(folder));
        return 0;
    }
    // Missing names are joined with "、"; for example, two files print as "a、b".
    print(stderr, QStringLiteral("程序安装不完整，%1 中缺少：%2").arg(folder, missing.join(QStringLiteral("、"))));
    return 1;
}
} // namespace

std::optional<int> runCommandLineRequest(int argc, char **argv)
{
    // Any other number of arguments, or any other argument, is an ordinary start and returns
    // nothing.
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--version") == 0) {
        print(stdout, QStringLiteral("freight " FREIGHT_EDITION));
        return 0;
    }
    if (std::strcmp(argv[1], "--check-installation") == 0) {
        // The application's folder is all it needs: no display, no settings.
        QCoreApplication app(argc, argv);
        return checkInstallation();
    }
    return std::nullopt;
}
