/*
 * Runs SchemaUpgrade::bringUpToDate at start with hooks that choose the backup folder, ask before
 * upgrading without a backup, and keep the interface responsive while another workstation
 * upgrades. When an upgrade was made, the user is shown a report. The Waiting object lives for the
 * whole call, so a wait cursor it showed is restored whether upgradeDatabase returns or throws.
 */
#include "database_upgrade.h"

#include "prompt_service.h"
#include "schema_upgrade.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
QString report(const SchemaUpgrade::Result &result)
{
    // The old version comes from the result, while the new version is always CurrentVersion. The
    // backup line and then the upgrade's own notes follow, one per line.
    QStringList lines{QStringLiteral("数据库已从第 %1 版升级到第 %2 版。").arg(result.from).arg(SchemaUpgrade::CurrentVersion)};
    lines << (result.backup.isEmpty() ? QStringLiteral("升级前没有备份。")
                                      : QStringLiteral("升级前的备份：%1").arg(QDir::toNativeSeparators(result.backup)));
    return (lines + result.notes).join(u'\n');
}

// The wait cursor while another workstation upgrades, for as long as this object lives.
class Waiting
{
public:
    void tick()
    {
        // The override cursor is set only once, and only in a widget application, while
        // processEvents runs on every tick.
        if (!m_shown && qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
        QCoreApplication::processEvents();
    }
    ~Waiting()
    {
        // The cursor is restored only if tick set it, which keeps QApplication's override-cursor
        // stack balanced.
        if (m_shown && qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_shown = false;
};
} // namespace

bool upgradeDatabase(Database &db)
{
    Waiting waiting;
    SchemaUpgrade::Hooks hooks;
    // Backups made before an upgrade go to upgrade-backups under the user's data folder.
    hooks.dumpFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("upgrade-backups"));
    hooks.upgradeWithoutBackup = [](const QString &reason) {
        return PromptService::instance().question(
                   nullptr, QStringLiteral("数据库需要升级，但升级前无法备份：%1。\n不备份就升级数据库吗？"
                                           "（选“否”则退出程序，可先备份数据库再启动。）")
                                .arg(reason)) == PromptService::Answer::Yes;
    };
    hooks.waiting = [&waiting] { waiting.tick(); };
    const SchemaUpgrade::Result result = SchemaUpgrade::bringUpToDate(db, hooks);
    // Cancelled means the user refused to upgrade without a backup, so false is returned. Any
    // outcome other than Upgraded returns true without a message.
    if (result.outcome == SchemaUpgrade::Outcome::Cancelled)
        return false;
    if (result.outcome == SchemaUpgrade::Outcome::Upgraded)
        showInfo(report(result));
    return true;
}
