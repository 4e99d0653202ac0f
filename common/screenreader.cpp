#include "common/screenreader.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <unistd.h>

namespace cvn {

namespace {

ScreenReaderProbes g_probes;
std::optional<bool> g_answer;

QString readLink(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    char buffer[4096];
    const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

// The program named by the SCREADER switch, or empty.
QString switchProgram(const QStringList &arguments)
{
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

bool equalsAny(const ProcessEntry &p, const QString &wanted, bool withPath)
{
    const auto same = [&](const QString &s) {
        return !s.isEmpty() && s.compare(wanted, Qt::CaseInsensitive) == 0;
    };
    return same(p.name) || same(QFileInfo(p.path).fileName()) || (withPath && same(p.path));
}

} // namespace

QList<ProcessEntry> runningProcesses()
{
    QList<ProcessEntry> processes;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        ProcessEntry p;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            p.name = QString::fromUtf8(comm.readAll()).trimmed();
        p.path = readLink(proc.filePath(entry + QStringLiteral("/exe")));
        if (p.path.endsWith(QStringLiteral(" (deleted)")))
            p.path.chop(10);
        if (!p.name.isEmpty() || !p.path.isEmpty())
            processes.append(p);
    }
    return processes;
}

bool screenReaderProcessRunning(const QList<ProcessEntry> &processes, const QStringList &arguments)
{
    static const QString kJaws = QStringLiteral("jfw.exe");
    static const QString kOrca = QStringLiteral("orca");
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
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool desktopScreenReaderFlag()
{
    return desktopScreenReaderFlag(QDBusConnection::sessionBus(), 300);
}

void setScreenReaderProbes(ScreenReaderProbes probes)
{
    g_probes = std::move(probes);
    g_answer.reset();
}

} // namespace cvn

bool ScreenReaderActive()
{
    if (!cvn::g_answer) {
        const auto &probes = cvn::g_probes;
        const QList<cvn::ProcessEntry> processes =
            probes.processes ? probes.processes() : cvn::runningProcesses();
        const QStringList arguments =
            probes.arguments ? probes.arguments() : QCoreApplication::arguments();
        cvn::g_answer = cvn::screenReaderProcessRunning(processes, arguments)
            || (probes.desktopFlag ? probes.desktopFlag() : cvn::desktopScreenReaderFlag());
    }
    return *cvn::g_answer;
}
