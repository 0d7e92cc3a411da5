#include "application.h"
#include "startup.h"
#include "window_table.h"

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    registerWindows();
    return runFreight();
}
