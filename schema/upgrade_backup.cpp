/*
 * Makes the backup taken before a schema upgrade. copySqlite writes a vacuumed SQLite copy beside
 * the database file, then reopens it read-only to confirm its integrity and version. dumpPostgres
 * runs the given dump program into a folder and checks the file it wrote. Both reserve the target
 * through newPrivateFile first and delete it when the copy does not succeed.
 */
#include "upgrade_backup.h"

#include "postgres_tool.h"
#include "schema_upgrade.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// A new empty file no one else may read, which the copy then fills.
QString newPrivateFile(const QString &folder, const QString &stem, const QString &suffix)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Tries the bare timestamped name first, then the suffixes -2 up to -99, so two backups within
    // the same second still get distinct names.
    for (int n = 1; n < 100; ++n) {
        const QString path =
            QDir(folder).filePath(stem + time + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix);
        QFile file(path);
        // NewOnly makes the open fail when the name is taken, so no existing file is overwritten;
        // the new file grants read and write to its owner only.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        // A failed open on a name that does not exist is not a clash, so it is reported at once
        // instead of trying further numbers.
        if (!file.exists())
            throw DbError(QStringLiteral("无法建立备份文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    throw DbError(QStringLiteral("无法在“%1”中建立备份文件。").arg(QDir::toNativeSeparators(folder)));
}

void checkSqliteCopy(const QString &path, int version)
{
    ConnectionSettings settings;
    settings.kind = SqlDialect::Kind::SQLite;
    settings.file = path;
    settings.readOnly = true;
    Database copy;
    copy.open(settings);
    const QString integrity = copy.scalar(QStringLiteral("pragma integrity_check")).toString();
    if (integrity != u"ok")
        throw DbError(QStringLiteral("备份的完整性检查未通过：%1").arg(integrity));
    if (SchemaUpgrade::version(copy) != version)
        throw DbError(QStringLiteral("备份中的数据库版本与原数据库不符。"));
}

} // namespace

namespace UpgradeBackup {

QString copySqlite(Database &db, int version)
{
    const QFileInfo database(db.settings().file);
    const QString path = newPrivateFile(database.absolutePath(),
                                        database.completeBaseName() + QStringLiteral("-version%1-").arg(version),
                                        u'.' + database.suffix());
    try {
        // vacuum into writes the whole database into the empty file just reserved; the path is
        // bound as a parameter, not spliced into the text.
        db.execute(QStringLiteral("vacuum into :file"), {{QStringLiteral("file"), path}});
        checkSqliteCopy(path, version);
    } catch (const DbError &e) {
        // Nothing unchecked stays beside the database; the original error text is kept in the new
        // message.
        QFile::remove(path);
        throw DbError(QStringLiteral("升级数据库前无法在其旁边建立备份“%1”，数据库没有改动。\n%2")
                          .arg(QDir::toNativeSeparators(path), e.message()));
    }
    return path;
}

QString dumpPostgres(Database &db, int version, const QString &folder, const QString &program, QString *failure)
{
    QDir().mkpath(folder);
    const QString path =
        newPrivateFile(folder, db.settings().database + QStringLiteral("-version%1-").arg(version), QStringLiteral(".dump"));
    const PostgresToolConnection connection = postgresToolConnection(db.settings());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the child only through PGPASSWORD in its environment, and only when one
    // is set.
    if (!connection.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), connection.password);
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setStandardOutputFile(QProcess::nullDevice());
    dump.start(program, {QStringLiteral("--format=custom"), QStringLiteral("--file"), path, QStringLiteral("--dbname"),
                         connection.conninfo + QStringLiteral(" application_name=freight-upgrade-backup")});
    if (!dump.waitForStarted()) {
        *failure = QStringLiteral("找不到 %1（PostgreSQL 的客户端程序）").arg(program);
    } else {
        dump.waitForFinished(-1);
        QFile written(path);
        const bool complete = dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0 &&
                              written.open(QIODevice::ReadOnly) && written.read(5) == "PGDMP";
        if (complete)
            return path;
        *failure = QStringLiteral("%1 没有完成：%2").arg(program, QString::fromLocal8Bit(dump.readAllStandardError()).trimmed());
    }
    // Reached both when the program could not start and when it failed; the caller gets an empty
    // path.
    QFile::remove(path);
    return {};
}

} // namespace UpgradeBackup
