// Whether a screen reader runs, asked once per run: the desktop's own accessibility flag
// (org.a11y.Status.ScreenReaderEnabled on the session bus), or a running process that is a
// known screen reader: "jfw.exe", Orca ("orca"), or the program named by the command-line
// switch SCREADER ("-SCREADER:nvda.exe", "/screadernvda.exe").
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The desktop's flag is asked first; the processes are listed only when it says no, and
// their paths only when the command line's switch needs them. The first answer is kept for
// the rest of the run.
bool ScreenReaderActive();

namespace cvn {

struct ProcessEntry
{
    QString name; // the executable's file name as the system knows the process
    QString path; // full path of its executable; empty when it cannot be read
};

// How much of each process to read: the names are cheap (one small file each); the
// executable's path costs a link lookup per process, so it is read only when asked for.
enum class ProcessDetail { Names, NamesAndPaths };

// The processes of the machine, from procRoot (a folder laid out as /proc).
QList<ProcessEntry> runningProcesses(ProcessDetail detail = ProcessDetail::NamesAndPaths,
                                     const QString &procRoot = QStringLiteral("/proc"));

// Whether the process rule needs the executables' paths for this command line: only the
// program named by the SCREADER switch may be matched by its path.
bool screenReaderRuleNeedsPaths(const QStringList &arguments);

// The process rule over a process list and the program's command line (its first
// element, the program itself, is not looked at).
bool screenReaderProcessRunning(const QList<ProcessEntry> &processes, const QStringList &arguments);

// The desktop's flag over the given bus; false when there is no bus, no accessibility
// service or no answer within timeoutMs.
bool desktopScreenReaderFlag(const QDBusConnection &bus, int timeoutMs);
bool desktopScreenReaderFlag();

struct ScreenReaderProbes
{
    std::function<QList<ProcessEntry>(ProcessDetail)> processes;
    std::function<QStringList()> arguments;
    std::function<bool()> desktopFlag;
};

// Replaces where ScreenReaderActive looks (an empty function: the real source) and
// forgets the kept answer, so that the next call asks again.
void setScreenReaderProbes(ScreenReaderProbes probes);

// Starts finding the answer on another thread, so that the program's start goes on
// meanwhile (listing a busy machine's processes takes a while); ScreenReaderActive then
// waits for it. Nothing is started when the answer is known or already being found.
void startScreenReaderCheck();

} // namespace cvn
