#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

class DataSet;

// The operator created with the database. He keeps every right whatever his permission rows
// say, so that someone can always administer operators; he cannot be renamed or deleted.
constexpr int SuperUserId = 1;

// The logged-in operator, from a successful login to the end of the program. No password
// is kept: a password change checks the old one against the stored hash.
struct SessionState
{
    int CurrentOperatorID = 0;
    QString CurrentOperatorName;
    QDateTime LoginTime; // server time
    // The operator's Sys_OperatorPurview rows, opened and owned by the main window.
    QPointer<DataSet> OperatorPermissions;
    // Set by the main window's dispatcher before every command.
    bool CurrentActionAllowed = false;
};

SessionState &session();

// Whether the logged-in operator may run the main window's command (by its action name):
// his permission row for it, read now; the super user may run everything.
bool OperatorMayRun(const QString &actionName);
