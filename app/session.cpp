/*
 * Holds the one session state of the program and decides whether the logged-in operator may run a
 * command.
 */
#include "session.h"

#include "database.h"

SessionState &session()
{
    // Created on the first call, and the same object is returned to every caller.
    static SessionState state;
    return state;
}

bool OperatorMayRun(const QString &actionName)
{
    const int id = session().CurrentOperatorID;
    // The super user is checked before the database, so his answer needs no connection.
    if (id == SuperUserId)
        return true;
    Database *db = Database::shared();
    if (!db || id == 0)
        return false;
    const QVariant enabled = db->scalar(
        QStringLiteral("select IsEnable from Sys_OperatorPurview where OperatorId = :id and InnerName = :name"),
        {{QStringLiteral("id"), id}, {QStringLiteral("name"), actionName}});
    // A missing row or a NULL value means not allowed.
    return enabled.isValid() && !enabled.isNull() && enabled.toInt() != 0;
}
