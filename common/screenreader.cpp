/*
 * Finds out whether a screen reader runs, first from the desktop's accessibility flag on the
 * session bus, then from the list of running processes. The answer is found once and kept in
 * g_answer. startScreenReaderCheck can begin the work early on another thread, and
 * ScreenReaderActive collects its result through g_pending. Probes can replace the sources of
 * data, and setting them discards the kept answer. The globals are used without a lock, so the
 * entry points belong on one thread.
 */
#include "common/screenreader.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <optional>
#include <unistd.h>

namespace cvn {

namespace {

ScreenReaderProbes g_probes;
// Has no value until the first answer; a false is kept just like a true.
std::optional<bool> g_answer;
// The answer being found on another thread, from startScreenReaderCheck.
std::future<bool> g_pending;

// The link's target, or empty.
QByteArray readLink(const QByteArray &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    // readlink cuts a long target without an error, so a full buffer counts as a failure and not
    // as a path.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return QByteArray();
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

// The first line of a small file, or empty.
QByteArray readFirstLine(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return QByteArray();
    QByteArray line(buffer, static_cast<qsizetype>(n));
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    return line;
}

bool allDigits(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// The program named by the SCREADER switch, or empty.
QString switchProgram(const QStringList &arguments)
{
    // Index 0 is the program itself. "-SCREADER:reader", "/screader reader" as one argument and
    // "-SCREADERreader" all give "reader"; a bare "-SCREADER" gives empty text and ends the
    // search.
    static const QLatin1String kSwitch("SCREADER");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg.size() <= kSwitch.size() || (arg.front() != u'-' && arg.front() != u'/')
            || !QStringView(arg).mid(1).startsWith(kSwitch, Qt::CaseInsensitive))
            continue;
        QStringView rest = QStringView(arg).mid(1 + kSwitch.size());
        if (rest.startsWith(u':'))
            rest = rest.mid(1);
        return rest.trimmed().toString();
    }
    return QString();
}

// Tries the name, then the file name at the end of the path, and the whole path only with
// withPath. The kernel cuts the names in "comm" to 15 characters, so a longer one can match only
// through the path.
bool equalsAny(const ProcessEntry &p, const QString &wanted, bool withPath)
{
    const auto same = [&](const QString &s) {
        return !s.isEmpty() && s.compare(wanted, Qt::CaseInsensitive) == 0;
    };
    if (same(p.name))
        return true;
    if (p.path.isEmpty())
        return false;
    return same(p.path.mid(p.path.lastIndexOf(u'/') + 1)) || (withPath && same(p.path));
}

// The desktop's flag costs one call; the process list grows with the machine.
bool screenReaderAnswer(const ScreenReaderProbes &probes, const QStringList &arguments)
{
    if (probes.desktopFlag ? probes.desktopFlag() : desktopScreenReaderFlag())
        return true;
    // Paths cost one more system call per process, so they are read only when the switch names a
    // program.
    const ProcessDetail detail =
        screenReaderRuleNeedsPaths(arguments) ? ProcessDetail::NamesAndPaths : ProcessDetail::Names;
    const QList<ProcessEntry> processes =
        probes.processes ? probes.processes(detail) : runningProcesses(detail);
    return screenReaderProcessRunning(processes, arguments);
}

} // namespace

QList<ProcessEntry> runningProcesses(ProcessDetail detail, const QString &procRoot)
{
    // Plain system calls: this runs at every start, over every process of the machine.
    QList<ProcessEntry> processes;
    const QByteArray root = QFile::encodeName(procRoot) + '/';
    DIR *dir = ::opendir(root.constData());
    if (!dir)
        return processes;
    while (const dirent *entry = ::readdir(dir)) {
        if (!allDigits(entry->d_name))
            continue;
        const QByteArray base = root + entry->d_name;
        ProcessEntry p;
        p.name = QString::fromUtf8(readFirstLine(base + "/comm")).trimmed();
        if (detail == ProcessDetail::NamesAndPaths) {
            p.path = QFile::decodeName(readLink(base + "/exe"));
            // The kernel adds these 10 characters when the executable was removed or replaced
            // while running; with them the path would match no program.
            if (p.path.endsWith(QStringLiteral(" (deleted)")))
                p.path.chop(10);
        }
        // A process may end between the listing and the reads. Both fields are then empty and it
        // is left out.
        if (!p.name.isEmpty() || !p.path.isEmpty())
            processes.append(p);
    }
    ::closedir(dir);
    return processes;
}

bool screenReaderRuleNeedsPaths(const QStringList &arguments)
{
    return !switchProgram(arguments).isEmpty();
}

bool screenReaderProcessRunning(const QList<ProcessEntry> &processes, const QStringList &arguments)
{
    static const QString kJaws = QStringLiteral("jfw.exe");
    static const QString kOrca = QStringLiteral("orca");
    // The two built-in names count whatever the switch says; the switch adds a program and does
    // not replace them.
    for (const ProcessEntry &p : processes) {
        if (equalsAny(p, kJaws, false) || equalsAny(p, kOrca, false))
            return true;
    }
    const QString program = switchProgram(arguments);
    if (program.isEmpty())
        return false;
    for (const ProcessEntry &p : processes) {
        if (equalsAny(p, program, true))
            return true;
    }
    return false;
}

bool desktopScreenReaderFlag(const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    // A desktop without the accessibility bus has no screen reader: do not start one.
    call.setAutoStartService(false);
    // Blocks the calling thread for at most timeoutMs. An error or a timeout gives false, after
    // which screenReaderAnswer still looks at the processes.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get returns its value wrapped in a D-Bus variant. A value that is not a bool counts as
    // false.
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool desktopScreenReaderFlag()
{
    return desktopScreenReaderFlag(QDBusConnection::sessionBus(), 300);
}

void setScreenReaderProbes(ScreenReaderProbes probes)
{
    // A check under way still uses the probes it was started with.
    if (g_pending.valid())
        g_pending.wait();
    // Drops the finished check with its result, so the next question is answered with the new
    // probes.
    g_pending = {};
    g_probes = std::move(probes);
    g_answer.reset();
}

void startScreenReaderCheck()
{
    if (g_answer || g_pending.valid())
        return;
    // Arguments and probes are copied on the calling thread, so the worker reads neither g_probes
    // nor the application's argument list.
    QStringList arguments =
        g_probes.arguments ? g_probes.arguments() : QCoreApplication::arguments();
    g_pending =
        std::async(std::launch::async, [probes = g_probes, arguments = std::move(arguments)]() {
            return screenReaderAnswer(probes, arguments);
        });
    // The application may end before anyone asks: the check is over before its objects go.
    qAddPostRoutine([]() {
        // Once ScreenReaderActive has taken the result, the future is no longer valid and there is
        // nothing to wait for.
        if (g_pending.valid())
            g_pending.wait();
    });
}

} // namespace cvn

bool ScreenReaderActive()
{
    if (!cvn::g_answer) {
        if (cvn::g_pending.valid()) {
            // Waits if the check is still running. get() can be called only once per future, so
            // the result moves into g_answer.
            cvn::g_answer = cvn::g_pending.get();
        } else {
            const auto &probes = cvn::g_probes;
            // With no check started, the work is done here and holds up the first caller.
            cvn::g_answer = cvn::screenReaderAnswer(
                probes, probes.arguments ? probes.arguments() : QCoreApplication::arguments());
        }
    }
    return *cvn::g_answer;
}
