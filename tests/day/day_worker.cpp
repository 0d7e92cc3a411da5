// A workstation running a randomised business day; see day_workstation.h.
#include "day_workstation.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runDayWorkstation(app.arguments().mid(1));
}
