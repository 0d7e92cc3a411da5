/*
 * Entry point: it answers a command-line request and exits, or else builds the application,
 * registers the windows and runs the program.
 */
#include "application.h"
#include "command_line.h"
#include "startup.h"
#include "window_table.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = runCommandLineRequest(argc, argv))
        return *status;
    FreightApplication app(argc, argv);
    registerWindows();
    return runFreight();
}
