#pragma once

#include "backup_restore.h"

#include <QDialog>

// The window of the backup and restore program: back up to a chosen file, or restore
// from one after a question, each with a plain message on success or failure.
class BackupWindow : public QDialog
{
    Q_OBJECT
public:
    explicit BackupWindow(const ConnectionSettings &settings, QWidget *parent = nullptr);

    void backupToChosenFile();
    void restoreFromChosenFile();

private:
    DatabaseBackup m_backup;
};
