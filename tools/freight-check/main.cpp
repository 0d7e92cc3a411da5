// Checks the books of a database and prints every discrepancy; exit status 0 only when
// everything holds to the cent, 1 when something does not, 2 when the database cannot be
// checked. Without arguments it checks the program's database (its settings file);
//   freight-check --sqlite FILE
//   freight-check --postgresql postgresql://USER@HOST:PORT/NAME   (password: PGPASSWORD)
// check another; --version prints the version. Nothing is written: the connection is opened read-only.
#include "application.h"
#include "books_check.h"
#include "connection.h"
#include "db_error.h"
#include "schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <cstdio>

namespace {

void print(FILE *to, const QString &line) { std::fprintf(to, "%s\n", line.toUtf8().constData()); }

std::optional<ConnectionSettings> settingsFrom(const QStringList &args)
{
    if (args.size() == 1) {
        QSettings file(TFmConnection::settingsFile(), QSettings::IniFormat);
        return TFmConnection::readSettings(file);
    }
    if (args.size() != 3)
        return std::nullopt;
    ConnectionSettings s;
    if (args[1] == u"--sqlite") {
        s.kind = SqlDialect::Kind::SQLite;
        s.file = args[2];
        return s;
    }
    const QUrl url(args[2]);
    if (args[1] != u"--postgresql" || !url.isValid() || (url.scheme() != u"postgresql" && url.scheme() != u"postgres"))
        return std::nullopt;
    s.kind = SqlDialect::Kind::PostgreSQL;
    s.host = url.host();
    s.port = url.port(5432);
    s.database = url.path().mid(1);
    s.user = url.userName();
    s.password = qEnvironmentVariable("PGPASSWORD");
    return s;
}

const QString Usage = QStringLiteral(
    "用法：freight-check [--sqlite 文件 | --postgresql postgresql://用户@主机:端口/数据库 | --version]\n"
    "只读检查数据库的帐目。不带参数时检查本程序设置文件所指的数据库；PostgreSQL 的密码取自环境变量 PGPASSWORD。\n"
    "退出码：0 帐目相符，1 发现不符，2 无法检查。");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setProgramNames();
    if (app.arguments().size() == 2 && (app.arguments()[1] == u"--help" || app.arguments()[1] == u"-h")) {
        print(stdout, Usage);
        return 0;
    }
    if (app.arguments().size() == 2 && app.arguments()[1] == u"--version") {
        print(stdout, QStringLiteral("freight-check " FREIGHT_EDITION));
        return 0;
    }
    std::optional<ConnectionSettings> settings;
    try {
        settings = settingsFrom(app.arguments());
    } catch (const DbError &e) {
        print(stderr, e.message());
        return 2;
    }
    if (!settings) {
        print(stderr, Usage);
        return 2;
    }
    settings->readOnly = true;
    if (settings->kind == SqlDialect::Kind::SQLite && !QFileInfo(settings->file).isFile()) {
        print(stderr, QStringLiteral("数据库文件不存在：%1").arg(settings->file));
        return 2;
    }
    try {
        Database db;
        db.open(*settings);
        const QList<BooksDiscrepancy> found = checkAllBooks(db);
        for (const BooksDiscrepancy &d : found)
            print(stdout, describe(d));
        print(found.isEmpty() ? stdout : stderr, found.isEmpty() ? QStringLiteral("帐目相符。")
                                                                 : QStringLiteral("发现%1处不符。").arg(found.size()));
        return found.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        print(stderr, QStringLiteral("无法检查数据库：%1").arg(e.message()));
        return 2;
    }
}
