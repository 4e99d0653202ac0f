#include "server/core/cli.h"

#include <sqlite3.h>

int main(int argc, char **argv)
{
    // SQLite's memory statistics take one process-wide lock on every allocation, which the
    // serving threads would queue for; the server never reads them.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return cvn::srv::runCommandLine(argc, argv);
}
