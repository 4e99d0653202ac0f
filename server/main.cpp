/*
 * Passes the program's arguments to runCommandLine and exits with its result.
 */
#include "server/cli.h"

int main(int argc, char **argv)
{
    return cvn::srv::runCommandLine(argc, argv);
}
