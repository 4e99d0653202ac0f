// The command line of tessel-server: init, serve, user, division, audit.
#pragma once

namespace cvn::srv {

// Runs the command; returns the process exit status (0 ok, 1 failure, 2 misuse).
int runCommandLine(int argc, char **argv);

} // namespace cvn::srv
