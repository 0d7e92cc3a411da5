#include "application.h"
#include "startup.h"

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    return runFreight();
}
