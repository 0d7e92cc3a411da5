// The backup and restore program. "/b" opens its window; "--backup FILE" and
// "--restore FILE" do the work without a window (exit status 0 on success), reading the
// super user's password, where the work needs it, from the first line of standard input.
#include "application.h"
#include "backup_window.h"
#include "connection.h"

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
        return 1;
    }
    if (args.size() == 3 && (args[1] == u"--backup" || args[1] == u"--restore"))
        return runUnattended(DatabaseBackup(settings), args[1], args[2]);
    if (args.size() != 2 || args[1] != u"/b") {
        std::fprintf(stderr, "usage: freight-backup /b | --backup FILE | --restore FILE\n");
        return 2;
    }
    BackupWindow window(settings);
    window.show();
    return app.exec();
}
