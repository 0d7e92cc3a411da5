/*
 * Checks file permissions under a fixed umask of 022. Folders made by PrivateFiles::makeFolder,
 * and a new SQLite database with its -wal and -shm files, must get owner-only modes.
 * widerThanOwner must return a warning naming an existing path that others can reach, and leave
 * its mode as it was. init sets the umask before each slot and cleanup restores the previous one.
 */
#include "database.h"
#include "private_files.h"

#include <QDir>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>
#include <sys/stat.h>

namespace {
// Returns just the permission bits, e.g. 0600, or -1 when stat fails, so a missing path never
// equals an expected mode.
int mode(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
} // namespace

// What the program creates is its owner's only, whatever the umask allows; what exists wider
// is named, not changed.
class PrivateFilesTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    mode_t m_umask = 0;

private slots:
    // Under 022 new files would default to 0644 and folders to 0755, so owner-only results show
    // the program narrows modes itself.
    void init() { m_umask = ::umask(022); }
    void cleanup() { ::umask(m_umask); }

    void aNewSqliteDatabaseAndItsCompanionsAreTheOwnersOnly()
    {
        const QString folder = m_dir.filePath("data/freight");
        QVERIFY(PrivateFiles::makeFolder(folder));
        // The parent folder created on the way is checked too.
        QCOMPARE(mode(m_dir.filePath("data")), 0700);
        QCOMPARE(mode(folder), 0700);
        // Calling again on an existing folder still succeeds.
        QVERIFY(PrivateFiles::makeFolder(folder));

        ConnectionSettings s;
        s.file = QDir(folder).filePath("freight.db");
        Database db;
        db.open(s);
        db.execute("create table t (x int)");
        db.execute("insert into t values (1)");
        // After these writes all three files must exist, each with mode 0600.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString file = s.file + QLatin1String(suffix);
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(mode(file), 0600);
        }
    }

    // said is only a piece the warning must contain. An empty said means widerThanOwner must
    // return a null string.
    void filesOpenToOthersAreNamed_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("said"); // empty: nothing to say
        QTest::newRow("file for the owner") << false << 0600 << QString();
        QTest::newRow("file others may read") << false << 0644 << QStringLiteral("（权限 644），请改为只有本人可以读写：chmod 600");
        QTest::newRow("file the group may write") << false << 0660 << QStringLiteral("（权限 660）");
        QTest::newRow("folder for the owner") << true << 0700 << QString();
        QTest::newRow("folder others may enter") << true << 0755 << QStringLiteral("chmod 700");
    }
    void filesOpenToOthersAreNamed()
    {
        QFETCH(bool, folder);
        QFETCH(int, mode);
        QFETCH(QString, said);
        // Each row gets its own name, such as 644-file, since all rows share m_dir.
        const QString path = m_dir.filePath(QString::number(mode, 8) + (folder ? "-folder" : "-file"));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        const QString warning = PrivateFiles::widerThanOwner(path);
        if (said.isEmpty()) {
            QCOMPARE(warning, QString());
            return;
        }
        QVERIFY2(warning.contains(path) && warning.contains(said), qPrintable(warning));
        QCOMPARE(::mode(path), mode);
    }
};

FREIGHT_TEST_MAIN(PrivateFilesTest)
#include "test_private_files.moc"
