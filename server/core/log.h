// The server's log: one line per event, written whole so that lines from different
// threads never interleave. It goes to standard error, or to a file that is rotated when it
// reaches its size limit, so that a busy server never fills the disk with it.
#pragma once

#include <QString>

namespace cvn::srv {

enum class LogLevel {
    Quiet, // start, stop and the server's own troubles
    Connections, // and connections opening and closing, requests refused (the default)
    Calls, // and one line per call
};

void setLogLevel(LogLevel level);
LogLevel logLevel();
inline bool logs(LogLevel level)
{
    return static_cast<int>(logLevel()) >= static_cast<int>(level);
}
// "quiet", "connections", "calls".
bool parseLogLevel(const QString &name, LogLevel &level);

// Writes the log to path instead of standard error. When the file reaches maxBytes it is
// renamed to path.1 (path.1 to path.2 ..., keeping `keep` old files) and a new one begun.
bool openLogFile(const QString &path, qint64 maxBytes, int keep, QString &error);
// Back to standard error (tests).
void closeLogFile();

void logLine(const QString &text);

// Text from the network made safe for one log line: control characters escaped, cut
// to at most max characters.
QString logSafe(const QString &text, int max = 80);

} // namespace cvn::srv
