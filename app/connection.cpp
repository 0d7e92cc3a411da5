/*
 * Reads the [Database] group of the settings into ConnectionSettings and opens the program's
 * single Database with it. That database then serves as the shared connection until the
 * TFmConnection that owns it is destroyed. readSettings falls back to a SQLite file in the user's
 * data folder. filesOpenToOthers lists the files whose permissions reach beyond their owner.
 * Database::shared() is set only after connect's open returns.
 */
#include "connection.h"

#include "private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

namespace {
SqlDialect::Kind kindFromText(const QString &text)
{
    // An absent or empty Kind means SQLite, and the match ignores case. Any other text throws a
    // connection DbError that quotes it, e.g. Kind=mysql.
    if (text.isEmpty() || text.compare(u"sqlite", Qt::CaseInsensitive) == 0)
        return SqlDialect::Kind::SQLite;
    if (text.compare(u"postgresql", Qt::CaseInsensitive) == 0)
        return SqlDialect::Kind::PostgreSQL;
    throw DbError(QStringLiteral("设置文件中的数据库类型“%1”无效，应为 sqlite 或 postgresql。").arg(text),
                  DbError::Kind::Connection);
}

QString defaultDatabaseFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The data folder may not exist yet, so it is created before the file path is returned.
    PrivateFiles::makeFolder(folder);
    return QDir(folder).filePath(QStringLiteral("freight.db"));
}
} // namespace

TFmConnection::TFmConnection(QObject *parent) : QObject(parent), m_database(std::make_unique<Database>()) {}

TFmConnection::~TFmConnection()
{
    // The shared pointer is cleared only if it still points at this object's database. This way no
    // shared pointer is left dangling once m_database is freed, and a database shared by someone
    // else is left untouched.
    if (Database::shared() == m_database.get())
        Database::setShared(nullptr);
}

QString TFmConnection::settingsFile()
{
    const QString chosen = qEnvironmentVariable("FREIGHT_SETTINGS");
    if (!chosen.isEmpty())
        return chosen;
    // Without FREIGHT_SETTINGS, the path is where QSettings keeps the user-scoped INI file for the
    // application's organisation and name; that file need not exist.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

ConnectionSettings TFmConnection::readSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("Database"));
    ConnectionSettings s;
    s.kind = kindFromText(settings.value(QStringLiteral("Kind")).toString());
    s.file = settings.value(QStringLiteral("File")).toString();
    if (s.kind == SqlDialect::Kind::SQLite && s.file.isEmpty())
        s.file = defaultDatabaseFile();
    s.host = settings.value(QStringLiteral("Host")).toString();
    // Port defaults to 5432 when the key is missing; a value that is not a number becomes 0
    // through toInt.
    s.port = settings.value(QStringLiteral("Port"), 5432).toInt();
    s.database = settings.value(QStringLiteral("Name")).toString();
    s.user = settings.value(QStringLiteral("User")).toString();
    s.password = settings.value(QStringLiteral("Password")).toString();
    s.options = settings.value(QStringLiteral("Options")).toString();
    settings.endGroup();
    return s;
}

QStringList TFmConnection::filesOpenToOthers(const QSettings &settings, const ConnectionSettings &chosen)
{
    QStringList out;
    // The settings file is checked only when it stores a password; the database file is checked
    // only for SQLite.
    if (settings.contains(QStringLiteral("Database/Password")))
        out << PrivateFiles::widerThanOwner(settings.fileName());
    if (chosen.kind == SqlDialect::Kind::SQLite)
        out << PrivateFiles::widerThanOwner(chosen.file);
    // Null strings are removed, so only real file names remain in the list.
    out.removeAll(QString());
    return out;
}

QString TFmConnection::applicationName(const QString &operatorName)
{
    // For example, workstation "ws1" with operator "op1" gives "freight/ws1/op1", and with no
    // operator "freight/ws1".
    QString name = QStringLiteral("freight/") + QSysInfo::machineHostName();
    if (!operatorName.isEmpty())
        name += u'/' + operatorName;
    return name;
}

void TFmConnection::connect(ConnectionSettings settings)
{
    // connect always sends the name without an operator part.
    settings.applicationName = applicationName();
    m_database->open(settings);
    // This line runs only after open has returned, so an open that throws leaves the previous
    // shared database in place.
    Database::setShared(m_database.get());
}
