/*
 * Writes the session's single Sys_Logs row, taking the logout time from the server's clock.
 */
#include "session_log.h"

#include "communion.h"
#include "session.h"

void writeSessionLogRow()
{
    const SessionState &s = session();
    Database::shared()->execute(
        QStringLiteral("insert into Sys_Logs (OperatorID, LoginTime, LogoutTime) values (:id, :login, :logout)"),
        {{"id", s.CurrentOperatorID}, {"login", s.LoginTime}, {"logout", ServerNow()}});
}
