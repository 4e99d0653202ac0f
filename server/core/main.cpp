#include "server/core/cli.h"

int main(int argc, char **argv)
{
    return cvn::srv::runCommandLine(argc, argv);
}
