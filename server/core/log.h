// The server's log: one line per event on standard error, written whole so that lines
// from different threads never interleave.
#pragma once

#include <QString>

namespace cvn::srv {

void logLine(const QString &text);

// Text from the network made safe for one log line: control characters escaped, cut
// to at most max characters.
QString logSafe(const QString &text, int max = 80);

} // namespace cvn::srv
