#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program from running on this machine: a lock file named
// after the program in the temporary folder, held while the first copy runs. A copy that
// died leaves no valid lock behind.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &name);
    // True when this is the only running copy.
    bool isFirst() const { return m_first; }

private:
    QLockFile m_lock;
    bool m_first;
};
