// Renders the login window over a throwaway database with two operators into
// <folder>/login.png.
#include "application.h"
#include "login_window.h"
#include "password_hash.h"
#include "schema.h"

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
} // namespace

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: freight-screenshot <folder>\n";
        return 2;
    }
    QTemporaryDir scratch;
    Database db;
    ConnectionSettings settings;
    settings.file = scratch.filePath(QStringLiteral("demo.db"));
    db.open(settings);
    Schema::create(db, {QStringLiteral("demo")});
    addOperators(db);
    Database::setShared(&db);

    TFmXtdl login;
    login.passwordBox()->setText(QStringLiteral("demo"));
    login.show();
    QApplication::processEvents();
    const QString file = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("login.png"));
    if (!login.grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << '\n';
        return 1;
    }
    return 0;
}
