#include "startup.h"

#include "application.h"
#include "communion.h"
#include "connection.h"
#include "database_setup.h"
#include "login_window.h"
#include "main_window.h"
#include "prompt_service.h"
#include "single_instance.h"

#include <QSettings>

namespace {
// False when the operator cancelled the set-up or the database cannot be reached.
bool connectDatabase(TFmConnection &connection)
{
    try {
        QSettings settings(TFmConnection::settingsFile(), QSettings::IniFormat);
        connection.connect(TFmConnection::readSettings(settings));
        return prepareDatabase(connection.database(), settings);
    } catch (const DbError &e) {
        PromptService::instance().error(nullptr, e.message());
        return false;
    }
}

bool login()
{
    TFmXtdl window;
    return window.exec() == QDialog::Accepted;
}
} // namespace

int runFreight()
{
    const SingleInstanceGuard guard(ApplicationTitle);
    if (!guard.isFirst()) {
        ShowInfo(ApplicationTitle + QStringLiteral("已运行！"));
        return 0;
    }
    TFmConnection connection;
    if (!connectDatabase(connection))
        return 1;
    if (!login())
        return 0;
    TFmMain mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
