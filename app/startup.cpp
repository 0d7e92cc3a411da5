/*
 * Runs the program from start to exit code. runFreight reads the connection settings and refuses a
 * second copy on the same database. runSession then connects, prepares the database, logs in and
 * runs the main window's event loop. A DbError thrown at any of these steps is shown and gives
 * exit code 1.
 */
#include "startup.h"

#include "application.h"
#include "communion.h"
#include "connection.h"
#include "database_setup.h"
#include "login_window.h"
#include "main_window.h"
#include "prompt_service.h"
#include "session.h"
#include "single_instance.h"
#include "workstation_session.h"

#include <QSettings>

namespace {
// False when the operator cancelled the set-up of a new database.
bool connectDatabase(TFmConnection &connection, QSettings &settings, const ConnectionSettings &database)
{
    connection.connect(database);
    // When the set-up of a new database is cancelled, the program ends with code 0 before the
    // login.
    if (!prepareDatabase(connection.database(), settings))
        return false;
    // Each warning is only shown; none of them stops the start.
    for (const QString &warning : TFmConnection::filesOpenToOthers(settings, database))
        PromptService::instance().warning(nullptr, warning);
    return true;
}

bool login()
{
    TFmXtdl window;
    return window.exec() == QDialog::Accepted;
}

int runSession(QSettings &settings, const ConnectionSettings &database)
{
    TFmConnection connection;
    // A cancelled login also ends the program with code 0.
    if (!connectDatabase(connection, settings, database) || !login())
        return 0;
    // Set only after the login, because the name depends on the operator.
    connection.database().setApplicationName(TFmConnection::applicationName(session().CurrentOperatorName));
    WorkstationSession::of(connection.database());
    TFmMain mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
} // namespace

int runFreight()
{
    try {
        QSettings settings(TFmConnection::settingsFile(), QSettings::IniFormat);
        const ConnectionSettings database = TFmConnection::readSettings(settings);
        // The guard lives to the end of the try block, so its lock is held until the main window's
        // loop returns.
        const SingleInstanceGuard guard(database);
        if (!guard.isFirst()) {
            ShowInfo(ApplicationTitle + QStringLiteral("已运行！"));
            return 0;
        }
        return runSession(settings, database);
    } catch (const DbError &e) {
        PromptService::instance().error(nullptr, e.message());
        return 1;
    }
}
