/*
 * Checks how a running screen reader is found: from the names and paths of processes, from a
 * program switch, and from the desktop's flag on D-Bus. The matching rule runs on made-up process
 * lists, and the listing itself on the real system and on a folder shaped like /proc. The kept
 * answer is tested by installing probes, three functions that supply processes, arguments and
 * flag; they are shared by the whole program, so the tests replace them before finishing. The
 * D-Bus tests start a bus daemon of their own, which keeps the machine's desktop session out of
 * the result.
 */
#include "common/screenreader.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using cvn::ProcessEntry;

// An empty path stands for a process whose path was not read or is not known.
QList<ProcessEntry> entries(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<ProcessEntry> out;
    for (const auto &[name, path] : list)
        out.append({QString::fromUtf8(name), QString::fromUtf8(path)});
    return out;
}

TEST(ScreenReaderTest, ProcessRule)
{
    // Known readers are matched by their whole name, so "orca-helper" and "jfw" do not count,
    // while a path ending in the name does. Orca is a Python script: its path shows the
    // interpreter and only the name gives it away. The switch works with a dash or a slash, with
    // or without the colon, in any case and with blanks around the program. With no program after
    // it, it must not match a process whose name is empty.
    const struct
    {
        const char *name;
        QList<ProcessEntry> processes;
        const char *switchArgument; // after the program name; nullptr: none
        bool expected;
    } cases[] = {
        {"nothing", {}, nullptr, false},
        {"ordinary", entries({{"bash", "/usr/bin/bash"}, {"corvane", "/opt/corvane"}}), nullptr,
         false},
        {"jaws", entries({{"bash", ""}, {"jfw.exe", ""}}), nullptr, true},
        {"jaws-any-case", entries({{"JFW.EXE", ""}}), nullptr, true},
        {"jaws-by-path", entries({{"", "/opt/jaws/jfw.exe"}}), nullptr, true},
        {"orca", entries({{"orca", "/usr/bin/python3.11"}}), nullptr, true},
        {"orca-like", entries({{"orca-helper", ""}, {"jfw", ""}}), nullptr, false},
        {"switch-colon", entries({{"nvda.exe", ""}}), "-SCREADER:nvda.exe", true},
        {"switch-slash-direct", entries({{"NVDA.exe", ""}}), "/screadernvda.exe", true},
        {"switch-trimmed", entries({{"nvda.exe", ""}}), "-SCREADER: nvda.exe ", true},
        {"switch-full-path", entries({{"speak", "/usr/bin/speak"}}), "-SCREADER:/usr/bin/speak",
         true},
        {"switch-no-such-process", entries({{"bash", ""}}), "-SCREADER:nvda.exe", false},
        {"process-without-switch", entries({{"nvda.exe", ""}}), nullptr, false},
        {"switch-without-dash", entries({{"nvda.exe", ""}}), "SCREADER:nvda.exe", false},
        {"switch-without-program", entries({{"", ""}, {"bash", ""}}), "-SCREADER", false},
    };
    for (const auto &c : cases) {
        QStringList arguments {QStringLiteral("corvane")};
        if (c.switchArgument)
            arguments.append(QString::fromUtf8(c.switchArgument));
        EXPECT_EQ(cvn::screenReaderProcessRunning(c.processes, arguments), c.expected) << c.name;
    }
    // The program's own name is not a switch.
    EXPECT_FALSE(cvn::screenReaderProcessRunning(entries({{"nvda.exe", ""}}),
                                                 {QStringLiteral("-SCREADER:nvda.exe")}));
}

// The desktop's flag is asked first; the processes only when it says no, with their paths
// only for the switch's program; and the first answer is kept.
TEST(ScreenReaderTest, AsksTheCheapSourcesFirstAndKeepsTheAnswer)
{
    using cvn::ProcessDetail;
    const struct
    {
        const char *name;
        bool flag;
        const char *switchArgument;
        // The detail passed in each call of the process probe, in order; empty means that the
        // processes were never listed.
        std::vector<ProcessDetail> asked;
        bool expected;
    } cases[] = {
        {"flag", true, nullptr, {}, true},
        {"flag-with-switch", true, "-SCREADER:nvda.exe", {}, true},
        {"names", false, nullptr, {ProcessDetail::Names}, true},
        {"paths-for-the-switch",
         false,
         "-SCREADER:/opt/nvda",
         {ProcessDetail::NamesAndPaths},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProcessDetail> asked;
        bool flag = c.flag;
        // Installing probes also drops the answer kept from the case before; without that, later
        // cases would never reach their own probes.
        cvn::setScreenReaderProbes({[&](ProcessDetail detail) {
                                        asked.push_back(detail);
                                        // Orca is found by name alone, so the case whose switch
                                        // names a program that is not in the list is true as well.
                                        return entries({{"bash", ""}, {"orca", ""}});
                                    },
                                    [&]() {
                                        QStringList arguments {QStringLiteral("corvane")};
                                        if (c.switchArgument)
                                            arguments.append(QLatin1String(c.switchArgument));
                                        return arguments;
                                    },
                                    [&]() { return flag; }});
        EXPECT_EQ(ScreenReaderActive(), c.expected);
        // In the flag cases this turns true into false. A second look would then go on to the
        // processes and fill the list, so its staying empty shows that the first answer was kept.
        flag = !flag;
        EXPECT_EQ(ScreenReaderActive(), c.expected);
        EXPECT_EQ(asked, c.asked);
    }

    cvn::setScreenReaderProbes({[](ProcessDetail) { return QList<ProcessEntry> {}; },
                                []() { return QStringList(); }, []() { return false; }});
    EXPECT_FALSE(ScreenReaderActive());
    cvn::setScreenReaderProbes({});
}

// Started early, the check runs on another thread while the caller goes on; the answer is
// the one the probes give, found once; new probes wait for a check under way and ask again.
TEST(ScreenReaderTest, AnEarlyCheckRunsAsideAndIsWaitedFor)
{
    using cvn::ProcessDetail;
    // Holds the process probe back until the test has seen both starts return.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked {0};
    // Needs no lock: it is read only after ScreenReaderActive() has waited for the check that
    // writes it.
    std::thread::id askedOn;
    cvn::setScreenReaderProbes({[&](ProcessDetail) {
                                    askedOn = std::this_thread::get_id();
                                    ++asked;
                                    // Bounded: run on the caller's thread it would wait here.
                                    released.wait_for(std::chrono::seconds(5));
                                    return entries({{"orca", ""}});
                                },
                                []() { return QStringList {QStringLiteral("corvane")}; },
                                []() { return false; }});
    // Run on the caller's thread, the probe would sit out its 5 seconds here and record the
    // caller's id, which the comparison of ids below would catch.
    cvn::startScreenReaderCheck();
    cvn::startScreenReaderCheck(); // one check at a time
    // The starts came back while the probes wait for this.
    release.set_value();
    // Waits for the check under way. The probe has to be released before this call, or it would
    // last until the probe's time limit.
    EXPECT_TRUE(ScreenReaderActive());
    EXPECT_TRUE(ScreenReaderActive());
    // Two starts and two questions led to a single listing of the processes.
    EXPECT_EQ(asked, 1);
    EXPECT_NE(askedOn, std::this_thread::get_id());

    // Once answered, a start does not ask again; new probes do.
    cvn::startScreenReaderCheck();
    EXPECT_TRUE(ScreenReaderActive());
    EXPECT_EQ(asked, 1);
    // The old probes refer to locals of this test, so they have to be replaced before it ends. As
    // the replacement waits for a running check, none can still be using those locals afterwards.
    cvn::setScreenReaderProbes({[](ProcessDetail) { return QList<ProcessEntry> {}; },
                                []() { return QStringList(); }, []() { return false; }});
    cvn::startScreenReaderCheck();
    EXPECT_FALSE(ScreenReaderActive());
    cvn::setScreenReaderProbes({});
}

TEST(ScreenReaderTest, ProcessListHoldsThisProcess)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QList<ProcessEntry> processes = cvn::runningProcesses();
    const auto it = std::find_if(processes.begin(), processes.end(),
                                 [&](const ProcessEntry &p) { return p.path == self; });
    // The entry is dereferenced next, so the test has to stop here if it was not found.
    ASSERT_NE(it, processes.end());
    // The kernel keeps the first 15 characters of the name.
    EXPECT_FALSE(it->name.isEmpty());
    // The name may be cut, so it is compared as a prefix: a file name of 20 characters shows up as
    // its first 15. An empty name would pass too, which is why it is ruled out just before.
    EXPECT_TRUE(QFileInfo(self).fileName().startsWith(it->name)) << qPrintable(it->name);
}

// A folder laid out as /proc: names are read from "comm", paths from the "exe" link, and
// only when asked for.
TEST(ScreenReaderTest, ProcessListFromAProcFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Builds one process folder; nullptr leaves that file out. A failed ASSERT leaves only this
    // lambda, not the test, and requires it to return void.
    const auto process = [&](const char *pid, const char *comm, const char *exe) {
        const QString dir = root.filePath(QLatin1String(pid));
        ASSERT_TRUE(QDir().mkpath(dir));
        if (comm) {
            QFile file(dir + QStringLiteral("/comm"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(comm);
        }
        if (exe) {
            // The target need not exist: a symbolic link just stores the path, and that is what
            // gets read.
            ASSERT_TRUE(QFile::link(QLatin1String(exe), dir + QStringLiteral("/exe")));
        }
    };
    // The kernel ends "comm" with a line feed, which must not become part of the name.
    process("1", "systemd\n", "/usr/lib/systemd/systemd");
    process("42", "jfw.exe\n", nullptr);
    // Linux adds " (deleted)" to the link when the program's file has been removed while it runs;
    // the expected path is without it. Having no name, this process is listed only when paths are
    // asked for.
    process("77", nullptr, "/opt/speak/speak (deleted)");
    // Only folders whose names are all digits are processes, so neither this one nor "12ab" may
    // appear.
    process("self", "not-a-process\n", "/usr/bin/false");
    process("12ab", "not-a-process\n", nullptr);
    process("90", nullptr, nullptr); // gone meanwhile

    const auto listed = [&](cvn::ProcessDetail detail, const QString &at) {
        QStringList out;
        for (const ProcessEntry &p : cvn::runningProcesses(detail, at))
            out.append(p.name + u'|' + p.path);
        // A folder's entries come in no fixed order. Sorted, the entry without a name comes last,
        // because "|" follows the letters.
        out.sort();
        return out;
    };
    EXPECT_EQ(listed(cvn::ProcessDetail::Names, root.path()),
              (QStringList {QStringLiteral("jfw.exe|"), QStringLiteral("systemd|")}));
    EXPECT_EQ(listed(cvn::ProcessDetail::NamesAndPaths, root.path()),
              (QStringList {QStringLiteral("jfw.exe|"),
                            QStringLiteral("systemd|/usr/lib/systemd/systemd"),
                            QStringLiteral("|/opt/speak/speak")}));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(
        listed(cvn::ProcessDetail::Names, root.filePath(QStringLiteral("missing"))).isEmpty());
}

// The desktop's accessibility status object.
class A11yStatus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool ScreenReaderEnabled READ screenReaderEnabled)
public:
    explicit A11yStatus(bool enabled)
        : m_enabled(enabled)
    { }
    // Qt calls this when a client reads the exported property. The value is set once in the
    // constructor, so it can be read from another thread without a lock.
    bool screenReaderEnabled() const { return m_enabled; }

private:
    bool m_enabled;
};

// A private session bus for the test, ended with it.
class PrivateBus : public ::testing::Test
{
protected:
    // When this skips or fails, the test body is not run but TearDown() still is.
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // With --nofork the daemon stays the direct child of m_daemon, so killing that ends it.
        // Its address is printed to descriptor 1, standard output, where it is read below.
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(3000));
        ASSERT_TRUE(m_daemon.waitForReadyRead(3000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override
    {
        // Qt keeps a named connection open until it is told to drop it, even after the returned
        // objects are gone. They are closed while the daemon still runs.
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        // After a skip the daemon was never started and there is nothing to kill.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    QDBusConnection connectTo(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    // Offers the status object under the accessibility bus's name.
    static void provide(QDBusConnection bus, QObject *status)
    {
        ASSERT_TRUE(bus.isConnected());
        // The object is registered before the name, so a client that finds the name also finds the
        // object behind it.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/a11y/bus"), status,
                                       QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.a11y.Bus")));
    }

    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

TEST_F(PrivateBus, DesktopFlagIsReadFromTheAccessibilityBus)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // The status object answers from a thread of its own while this one waits.
        QThread thread;
        A11yStatus status(enabled);
        // Incoming calls run on the thread the object belongs to. Left on this thread, it could
        // not answer while the test waits for the reply.
        status.moveToThread(&thread);
        thread.start();
        // Connection names are shared by the whole program, and connecting under one in use
        // returns the old connection, so the two rounds need different names.
        const QString suffix = enabled ? QStringLiteral("on") : QStringLiteral("off");
        QDBusConnection provider = connectTo(QStringLiteral("provider-") + suffix);
        provide(provider, &status);
        QDBusConnection client = connectTo(QStringLiteral("client-") + suffix);
        EXPECT_EQ(cvn::desktopScreenReaderFlag(client, 3000), enabled);
        // The next round claims the same service name on another connection, which fails as long
        // as this one owns it.
        provider.unregisterService(QStringLiteral("org.a11y.Bus"));
        provider.unregisterObject(QStringLiteral("/org/a11y/bus"));
        // A QThread destroyed while still running aborts the program, so its end is awaited before
        // the round is over.
        thread.quit();
        thread.wait();
    }
}

TEST_F(PrivateBus, NoServiceNoAnswerOrNoBusGiveFalseWithoutHanging)
{
    QDBusConnection client = connectTo(QStringLiteral("client"));
    EXPECT_FALSE(cvn::desktopScreenReaderFlag(client, 3000)); // nobody owns the name

    // This status object lives on this thread, which is blocked in the call: no answer.
    A11yStatus status(true);
    provide(connectTo(QStringLiteral("provider")), &status);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(cvn::desktopScreenReaderFlag(client, 200));
    // A loose bound for slow machines, yet far below the usual D-Bus limit of about 25 seconds, so
    // it shows that the 200 ms were respected.
    EXPECT_LT(clock.elapsed(), 2000);

    // No connection was ever made under this name, so the object is not connected and false is the
    // answer without a call.
    EXPECT_FALSE(cvn::desktopScreenReaderFlag(QDBusConnection(QStringLiteral("never-made")), 200));
}

} // namespace

#include "screenreader_test.moc"
