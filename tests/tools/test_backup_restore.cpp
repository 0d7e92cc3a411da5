#include "backup_restore.h"
#include "schema.h"
#include "test_database.h"

#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

class BackupRestoreTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    QTemporaryDir m_dir;

    int logRows() { return m_test.db().scalar("select count(*) from Sys_Logs").toInt(); }
    void addLog() { m_test.db().execute("insert into Sys_Logs (OperatorID) values (1)"); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        Schema::create(m_test.db(), {QStringLiteral("pw")});
    }

    void restoreBringsBackTheBackedUpData()
    {
        addLog();
        const QString file = m_dir.filePath("one.bak");
        DatabaseBackup backup(m_test.settings());
        backup.backup(file);
        QVERIFY(QFileInfo(file).size() > 0);
        addLog();
        addLog();
        m_test.db().execute("update Sys_Company set Name = 'changed'");
        QCOMPARE(logRows(), 3);
        backup.restore(file);
        QCOMPARE(logRows(), 1);
        QCOMPARE(m_test.db().scalar("select OperatorName from Sys_Operators where OperatorID = 1").toString(),
                 QStringLiteral("ADMIN"));
    }

    void badFilesAreRefusedAndChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a backup at all");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0');
    }
    void badFilesAreRefusedAndChangeNothing()
    {
        QFETCH(QByteArray, content);
        const QString file = m_dir.filePath("bad.bak");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const int before = logRows();
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseBackup(m_test.settings()).restore(file));
        QCOMPARE(logRows(), before);
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseBackup(m_test.settings()).restore(m_dir.filePath("missing.bak")));
    }
};

FREIGHT_TEST_MAIN(BackupRestoreTest)
#include "test_backup_restore.moc"
