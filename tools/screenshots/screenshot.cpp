// Renders windows of the program for the documentation over a throwaway database with two
// operators: the login window into <folder>/login.png and the main window after the login
// of "张三" into <folder>/main-window.png.
#include "application.h"
#include "login_window.h"
#include "main_window.h"
#include "password_hash.h"
#include "schema.h"
#include "session.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
void addOperators(Database &db)
{
    for (const QString &name : {QStringLiteral("张三"), QStringLiteral("李四")})
        db.execute(QStringLiteral("insert into Sys_Operators (OperatorName, Password) values (:n, :p)"),
                   {{"n", name}, {"p", PasswordHash::make(QStringLiteral("demo"))}});
}

bool save(QWidget &window, const QString &folder, const QString &name)
{
    window.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name);
    if (window.grab().save(file))
        return true;
    QTextStream(stderr) << "cannot write " << file << '\n';
    return false;
}

bool shootLogin(const QString &folder)
{
    TFmXtdl login;
    login.passwordBox()->setText(QStringLiteral("demo"));
    return save(login, folder, QStringLiteral("login.png"));
}

bool shootMainWindow(Database &db, const QString &folder)
{
    session().CurrentOperatorID = 2;
    session().CurrentOperatorName = QStringLiteral("张三");
    session().LoginTime = db.serverNow();
    TFmMain main;
    return save(main, folder, QStringLiteral("main-window.png"));
}
} // namespace

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: freight-screenshot <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir scratch;
    Database db;
    ConnectionSettings settings;
    settings.file = scratch.filePath(QStringLiteral("demo.db"));
    db.open(settings);
    Schema::create(db, {QStringLiteral("demo")});
    addOperators(db);
    Database::setShared(&db);
    return shootLogin(folder) && shootMainWindow(db, folder) ? 0 : 1;
}
