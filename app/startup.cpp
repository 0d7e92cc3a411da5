#include "startup.h"

#include "application.h"
#include "communion.h"
#include "connection.h"
#include "database_setup.h"
#include "login_window.h"
#include "main_window.h"
#include "prompt_service.h"
#include "single_instance.h"
#include "workstation_session.h"

#include <QSettings>

namespace {
// False when the operator cancelled the set-up of a new database.
bool connectDatabase(TFmConnection &connection)
{
    QSettings settings(TFmConnection::settingsFile(), QSettings::IniFormat);
    const ConnectionSettings chosen = TFmConnection::readSettings(settings);
    connection.connect(chosen);
    if (!prepareDatabase(connection.database(), settings))
        return false;
    for (const QString &warning : TFmConnection::filesOpenToOthers(settings, chosen))
        PromptService::instance().warning(nullptr, warning);
    return true;
}

bool login()
{
    TFmXtdl window;
    return window.exec() == QDialog::Accepted;
}

int runSession()
{
    TFmConnection connection;
    if (!connectDatabase(connection) || !login())
        return 0;
    WorkstationSession::of(connection.database());
    TFmMain mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
} // namespace

int runFreight()
{
    const SingleInstanceGuard guard(ApplicationTitle);
    if (!guard.isFirst()) {
        ShowInfo(ApplicationTitle + QStringLiteral("已运行！"));
        return 0;
    }
    try {
        return runSession();
    } catch (const DbError &e) {
        PromptService::instance().error(nullptr, e.message());
        return 1;
    }
}
