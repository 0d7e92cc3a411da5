// The backup and restore program. Without arguments or with "/b" it opens its window;
// "--backup FILE" and "--restore FILE" do the work without a window and without a display
// (a nightly backup runs from cron), exit status 0 on success, reading the super user's
// password, where the work needs it, from the first line of standard input. A backup replaces
// a file that is not one of the program's backups only with "--force". Other arguments are
// answered with how to start it: on standard error alone when they start with "--" (the command
// line, perhaps without a display), else in a window too, since it may have been started
// without a terminal.
#include "application.h"
#include "backup_window.h"
#include "connection.h"
#include "prompt_service.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {
const QString Usage = QStringLiteral("用法：freight-backup [/b] | --backup 文件 [--force] | --restore 文件");

struct Command
{
    QString mode; // --backup or --restore
    QString file;
    bool force = false;
};

QStringList arguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

std::optional<Command> unattendedCommand(QStringList args)
{
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 2 || (args[0] != u"--backup" && args[0] != u"--restore") || (force && args[0] != u"--backup"))
        return std::nullopt;
    return Command{args[0], args[1], force};
}

std::optional<ConnectionSettings> readSettings(bool window)
{
    try {
        QSettings file(TFmConnection::settingsFile(), QSettings::IniFormat);
        return TFmConnection::readSettings(file);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        if (window)
            PromptService::instance().error(nullptr, e.message());
        return std::nullopt;
    }
}

int runUnattended(const Command &command)
{
    const std::optional<ConnectionSettings> settings = readSettings(false);
    if (!settings)
        return 1;
    const DatabaseBackup backup(*settings);
    try {
        const auto password = [] { return QTextStream(stdin).readLine(); };
        if (command.mode == u"--backup")
            backup.backup(command.file, backup.backupNeedsPassword() ? password() : QString(),
                          command.force ? DatabaseBackup::Replace::AnyFile : DatabaseBackup::Replace::OnlyOurBackups);
        else
            backup.restore(command.file, password());
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

int runWindow(FreightApplication &app)
{
    const QStringList args = app.arguments();
    const std::optional<ConnectionSettings> settings = readSettings(args.size() <= 2);
    if (!settings)
        return 1;
    if (args.size() > 2 || (args.size() == 2 && args[1] != u"/b")) {
        std::fprintf(stderr, "%s\n", qPrintable(Usage));
        PromptService::instance().information(nullptr, Usage);
        return 2;
    }
    BackupWindow window(*settings);
    window.show();
    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    const QStringList args = arguments(argc, argv);
    if (!args.isEmpty() && args.first().startsWith(u"--")) {
        QCoreApplication app(argc, argv);
        setProgramNames();
        if (const std::optional<Command> command = unattendedCommand(args))
            return runUnattended(*command);
        std::fprintf(stderr, "%s\n", qPrintable(Usage));
        return 2;
    }
    FreightApplication app(argc, argv);
    return runWindow(app);
}
