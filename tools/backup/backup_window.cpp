/*
 * A dialog that drives DatabaseBackup from two buttons. A backup first asks for a file, proposing
 * a dated name in Documents. checkTarget then refuses the live database, and the user must agree
 * before a file that is not one of the program's backups is replaced. The super user's password is
 * asked only when backupNeedsPassword says so. A restore asks for a file, a confirmation and then
 * always the password. Both show a wait cursor while working and report success, or the DbError
 * message, in a message box.
 */
#include "backup_window.h"

#include "prompt_service.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
const QString kFilter = QStringLiteral("数据库备份 (*.bak);;所有文件 (*)");

// An empty optional means the user cancelled, and every caller then returns without doing
// anything.
std::optional<QString> askSuperUserPassword(QWidget *parent)
{
    return PromptService::instance().inputText(parent, QStringLiteral("数据备份和恢复"),
                                               QStringLiteral("请输入超级用户 ADMIN 的密码："), {}, true);
}

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The current date as yyyy-MM-dd goes into the name, so backups made on different days get
// different names.
QString proposedBackupFile()
{
    return QDir(documentsFolder())
        .filePath(QStringLiteral("货运数据-%1.bak").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}
} // namespace

BackupWindow::BackupWindow(const ConnectionSettings &settings, QWidget *parent) : QDialog(parent), m_backup(settings)
{
    setWindowTitle(QStringLiteral("数据备份和恢复"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("备份：把当前的全部数据保存到一个备份文件（*.bak）。\n"
                                                "恢复：用备份文件中的数据替换当前的全部数据。\n"
                                                "请先关闭其它工作站上的本系统，再进行数据恢复。"),
                                 this));
    auto *backup = new QPushButton(QStringLiteral("备份数据(&B)..."), this);
    auto *restore = new QPushButton(QStringLiteral("恢复数据(&R)..."), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    layout->addWidget(backup);
    layout->addWidget(restore);
    layout->addWidget(close);
    connect(backup, &QPushButton::clicked, this, &BackupWindow::backupToChosenFile);
    connect(restore, &QPushButton::clicked, this, &BackupWindow::restoreFromChosenFile);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void BackupWindow::backupToChosenFile()
{
    PromptService &prompts = PromptService::instance();
    const QString file = prompts.saveFileName(this, QStringLiteral("备份数据"), kFilter, proposedBackupFile());
    if (file.isEmpty())
        return;
    // checkTarget runs before any question, so the live database is refused before the user is
    // asked about replacing it.
    try {
        m_backup.checkTarget(file);
    } catch (const DbError &e) {
        prompts.warning(this, QStringLiteral("数据备份失败：") + e.message());
        return;
    }
    // The replace mode widens to AnyFile only after the user answers Yes for a file that is not
    // one of the program's backups.
    auto replace = DatabaseBackup::Replace::OnlyOurBackups;
    if (DatabaseBackup::isOtherFile(file)) {
        if (prompts.question(this, QStringLiteral("“%1”不是本系统的数据备份文件，是否用备份替换它？").arg(file)) !=
            PromptService::Answer::Yes)
            return;
        replace = DatabaseBackup::Replace::AnyFile;
    }
    std::optional<QString> password;
    // The assignment inside the condition asks only when a password is needed. A cancel returns,
    // and otherwise password stays empty and value_or passes an empty string.
    if (m_backup.backupNeedsPassword() && !(password = askSuperUserPassword(this)))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_backup.backup(file, password.value_or(QString()), replace);
        // The cursor is restored before any message box on both paths, so the box does not appear
        // under the wait cursor.
        QApplication::restoreOverrideCursor();
        prompts.information(this, QStringLiteral("数据备份成功！"));
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        prompts.warning(this, QStringLiteral("数据备份失败：") + e.message());
    }
}

void BackupWindow::restoreFromChosenFile()
{
    PromptService &prompts = PromptService::instance();
    const QString file = prompts.openFileName(this, QStringLiteral("恢复数据"), kFilter, documentsFolder());
    if (file.isEmpty())
        return;
    // The confirmation comes before the password, so answering No never shows the password prompt.
    if (prompts.question(this, QStringLiteral("恢复将用备份文件中的数据替换当前的全部数据，是否继续？")) !=
        PromptService::Answer::Yes)
        return;
    const std::optional<QString> password = askSuperUserPassword(this);
    if (!password)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_backup.restore(file, *password);
        QApplication::restoreOverrideCursor();
        prompts.information(this, QStringLiteral("数据恢复成功！"));
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        prompts.warning(this, QStringLiteral("数据恢复失败，数据库未作改动：") + e.message());
    }
}
