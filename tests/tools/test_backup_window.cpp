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
    TestDatabase m_test;
    QTemporaryDir m_dir;
    ScriptedPrompts *m_prompts = nullptr;

    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw"), false), qPrintable(error));
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void backupProposesADatedFileAndAddsTheExtension()
    {
        BackupWindow window(m_test.settings());
        m_prompts->fileNames.enqueue(m_dir.filePath(QStringLiteral("周五备份")));
        // A backup of a server runs with its credentials: the super user confirms it.
        const bool asksPassword = m_test.db().kind() == SqlDialect::Kind::PostgreSQL;
        if (asksPassword)
            m_prompts->inputs.enqueue(QStringLiteral("pw"));
        window.backupToChosenFile();

        QCOMPARE(m_prompts->shown.size(), asksPassword ? 3 : 2);
        const QString proposed = QStringLiteral("货运数据-%1.bak").arg(QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("save"));
        QCOMPARE(m_prompts->shown[0].text, QDir(documents()).filePath(proposed));
        QCOMPARE(m_prompts->lastText(), QStringLiteral("数据备份成功！"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.bak")}), QStringList{QStringLiteral("周五备份.bak")});
    }

    void restoreStartsInTheDocumentsFolder()
    {
        BackupWindow window(m_test.settings());
        m_prompts->fileNames.enqueue(m_dir.filePath(QStringLiteral("周五备份.bak")));
        m_prompts->answers.enqueue(PromptService::Answer::No);
        window.restoreFromChosenFile();
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("open"));
        QCOMPARE(m_prompts->shown[0].text, documents());
        QCOMPARE(m_prompts->shown[1].kind, QStringLiteral("question"));
    }
};

FREIGHT_TEST_MAIN(BackupWindowTest)
#include "test_backup_window.moc"
