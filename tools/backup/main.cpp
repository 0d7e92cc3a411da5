// The backup and restore program. Without arguments or with "/b" it opens its window;
// "--backup FILE" and "--restore FILE" do the work without a window (exit status 0 on
// success), reading the super user's password, where the work needs it, from the first line
// of standard input. Other arguments are answered with how to start it, in a window too,
// since it may have been started without a terminal.
#include "application.h"
#include "backup_window.h"
#include "connection.h"
#include "prompt_service.h"

#include <QSettings>
#include <QTextStream>
#include <cstdio>

namespace {
int runUnattended(const DatabaseBackup &backup, const QString &command, const QString &file)
{
    try {
        const auto password = [] { return QTextStream(stdin).readLine(); };
        if (command == u"--backup")
            backup.backup(file, backup.backupNeedsPassword() ? password() : QString());
        else
            backup.restore(file, password());
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
} // namespace

int main(int argc, char **argv)
{
    FreightApplication app(argc, argv);
    const QStringList args = app.arguments();
    ConnectionSettings settings;
    try {
        QSettings file(TFmConnection::settingsFile(), QSettings::IniFormat);
        settings = TFmConnection::readSettings(file);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        if (args.size() <= 2)
            PromptService::instance().error(nullptr, e.message());
        return 1;
    }
    if (args.size() == 3 && (args[1] == u"--backup" || args[1] == u"--restore"))
        return runUnattended(DatabaseBackup(settings), args[1], args[2]);
    if (args.size() > 2 || (args.size() == 2 && args[1] != u"/b")) {
        const QString usage = QStringLiteral("用法：freight-backup [/b] | --backup 文件 | --restore 文件");
        std::fprintf(stderr, "%s\n", qPrintable(usage));
        PromptService::instance().information(nullptr, usage);
        return 2;
    }
    BackupWindow window(settings);
    window.show();
    return app.exec();
}
