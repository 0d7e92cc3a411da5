#pragma once

// The session's row of the system log (Sys_Logs): the operator, the login time and the
// server's time now. An error reaches the caller.
void writeSessionLogRow();
