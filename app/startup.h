#pragma once

// The program from start to end: one copy per user and database, the connection, a new database's set-up,
// the login, then the main window until it closes. Returns the exit code.
int runFreight();
