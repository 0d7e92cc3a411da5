#pragma once

#include <QStringList>

struct ConnectionSettings;

// A workstation process running a randomised business day on a shared database. Its
// arguments: kind file host port database user seed steps. It prints "ready" once
// connected and waits for a line before it starts, so that several start together; at the
// end it prints "commands refused lostRaces retries failures seconds", then each fault on
// a line of its own. Returns the process's exit status.
int runDayWorkstation(const QStringList &arguments);

// The arguments of such a process for a database.
QStringList dayWorkstationArguments(const ConnectionSettings &s, quint32 seed, int steps);
