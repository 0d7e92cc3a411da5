/*
 * Exercises BackupWindow's backup and restore dialogs against the program database, which is
 * opened once for the whole class. Before each test, ScriptedPrompts supplies the queued file
 * names, yes/no answers and typed inputs, and records every prompt the window shows. Each test
 * queues its answers and calls backupToChosenFile or restoreFromChosenFile. It then checks the
 * recorded prompts in order, by kind and text, and the files left in the temporary folder. On
 * PostgreSQL a backup that runs also consumes one typed password, so the expected prompt counts
 * depend on the database kind.
 */
#include "backup_window.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "test_database.h"

#include <QDate>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

// The window of the backup program as a clerk uses it: the dialogs start in the documents
// folder, the backup is proposed under a dated name, and a name typed without ".bak"
// gets it, so that the restore dialog lists the file.
class BackupWindowTest : public QObject
{
    Q_OBJECT
private:
    // m_test holds the database every test shares; m_dir receives the backups and also holds the
    // cache folder.
    TestDatabase m_test;
    QTemporaryDir m_dir;
    // init replaces this before each test function runs.
    ScriptedPrompts *m_prompts = nullptr;

    // The folder where both file dialogs are expected to start, looked up on each call.
    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

private slots:
    void initTestCase()
    {
        QString error;
        // The password given here is the one later typed at the password prompt when the database
        // is a server.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
        // Points the cache location into the temporary folder, so anything the window caches lands
        // there rather than in the user's cache.
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void backupProposesADatedFileAndAddsTheExtension()
    {
        BackupWindow window(m_test.settings());
        // The typed name has no extension; the final check expects the file to appear with ".bak"
        // added.
        m_prompts->fileNames.enqueue(m_dir.filePath(QStringLiteral("周五备份")));
        // A backup of a server runs with its credentials: the super user confirms it.
        const bool asksPassword = m_test.db().kind() == SqlDialect::Kind::PostgreSQL;
        if (asksPassword)
            m_prompts->inputs.enqueue(QStringLiteral("pw"));
        window.backupToChosenFile();

        // The save dialog comes first and the success message last; on PostgreSQL the password
        // input sits between them, making three.
        QCOMPARE(m_prompts->shown.size(), asksPassword ? 3 : 2);
        // The proposal is a fixed prefix, then today's date in yyyy-MM-dd form, then ".bak",
        // inside the documents folder.
        const QString proposed = QStringLiteral("货运数据-%1.bak").arg(QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("save"));
        QCOMPARE(m_prompts->shown[0].text, QDir(documents()).filePath(proposed));
        QCOMPARE(m_prompts->lastText(), QStringLiteral("数据备份成功！"));
        // Exactly one *.bak file must exist, so the extension was added once and nothing else was
        // written.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.bak")}), QStringList{QStringLiteral("周五备份.bak")});
    }

    void restoreStartsInTheDocumentsFolder()
    {
        BackupWindow window(m_test.settings());
        // Answering No at the question that follows the open dialog ends the restore, so only two
        // prompts are recorded.
        m_prompts->fileNames.enqueue(m_dir.filePath(QStringLiteral("周五备份.bak")));
        m_prompts->answers.enqueue(PromptService::Answer::No);
        window.restoreFromChosenFile();
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("open"));
        // Unlike the save dialog, the open dialog is given the folder alone, with no proposed file
        // name.
        QCOMPARE(m_prompts->shown[0].text, documents());
        QCOMPARE(m_prompts->shown[1].kind, QStringLiteral("question"));
    }

    // The window asks before a backup replaces a file that is not one, and refuses the live
    // database outright.
    void aFileThatIsNoBackupIsReplacedOnlyAfterAQuestion()
    {
        // On a server the live database is not a file in reach, so the last part of this test runs
        // only on SQLite.
        const bool server = m_test.db().kind() == SqlDialect::Kind::PostgreSQL;
        const QString notes = m_dir.filePath(QStringLiteral("notes.bak"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        BackupWindow window(m_test.settings());
        // The same file is offered twice. No must leave its text intact after two prompts; Yes
        // must replace it with a backup.
        for (const auto answer : {PromptService::Answer::No, PromptService::Answer::Yes}) {
            // Clearing shown each round makes the index and size checks refer to this round only.
            m_prompts->shown.clear();
            m_prompts->fileNames.enqueue(notes);
            m_prompts->answers.enqueue(answer);
            // The password is asked only when the backup actually goes ahead.
            if (server && answer == PromptService::Answer::Yes)
                m_prompts->inputs.enqueue(QStringLiteral("pw"));
            window.backupToChosenFile();
            QCOMPARE(m_prompts->shown[1].kind, QStringLiteral("question"));
            QVERIFY(m_prompts->shown[1].text.contains(QStringLiteral("不是本系统的数据备份文件，是否用备份替换它")));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            file.close();
            if (answer == PromptService::Answer::No) {
                QCOMPARE(m_prompts->shown.size(), 2);
                QCOMPARE(content, QByteArray("notes"));
            } else {
                QCOMPARE(m_prompts->lastText(), QStringLiteral("数据备份成功！"));
                // A written backup begins with this header line, which the notes text lacks.
                QVERIFY(content.startsWith("MUYAN-FREIGHT-BACKUP 1\n"));
            }
        }
        if (server)
            return;
        m_prompts->shown.clear();
        // The live database file itself is chosen as the target; a warning must follow the save
        // dialog, and the operator table must still hold its one row.
        m_prompts->fileNames.enqueue(m_test.settings().file);
        window.backupToChosenFile();
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->shown[1].kind, QStringLiteral("warning"));
        QVERIFY2(m_prompts->lastText().contains(QStringLiteral("是正在使用的数据库文件")), qPrintable(m_prompts->lastText()));
        QCOMPARE(m_test.db().scalar("select count(*) from Sys_Operators").toInt(), 1);
    }
};

FREIGHT_TEST_MAIN(BackupWindowTest)
#include "test_backup_window.moc"
