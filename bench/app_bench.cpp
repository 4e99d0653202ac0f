// Corvane's start: the time from starting the process to its main window's first paint for
// demo patient 1001 against a local tessel-server on a fresh demo database (the connection,
// sign-on, context and every start-up procedure included), against the time a bare Qt
// program of the same window size needs to first paint its window. Both run offscreen and
// say "main window shown" and "main window painted" on standard output; a program that
// does not say "painted" is measured to "shown", and so is its baseline then.
//
// The two run in pairs, alternating which goes first, so that a machine that slows down or
// warms up meanwhile weighs on both sides alike; each pair gives one ratio, and the run ends
// with the smallest, the median and the largest of them.
//
//     app_bench [--processes=N] [benchmark options]
//
// --processes=N first starts N sleeping child processes (at most 5000, ended with the run),
// for the start on a busy machine such as a terminal server.
//
// The server hashes the codes at its cheapest setting, so that the sign-on measures the
// program and not the server's deliberate hashing cost.
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct DemoServer
{
    QTemporaryDir dir;
    QProcess process;
    QString port;

    DemoServer()
    {
        const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
        // The codes' hash cost is the server's deliberate price of a sign-on, not part of
        // the program's start: the demo database uses the cheapest setting.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.setStandardOutputFile(QProcess::nullDevice());
        init.setStandardErrorFile(QProcess::nullDevice());
        init.start(
            QStringLiteral(TESSEL_SERVER_EXE),
            {QStringLiteral("init"), QStringLiteral("--database"), db, QStringLiteral("--demo")});
        init.waitForFinished(30000);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(TESSEL_SERVER_EXE),
                      {QStringLiteral("serve"), QStringLiteral("--database"), db,
                       QStringLiteral("--port"), QStringLiteral("0")});
        process.waitForReadyRead(10000);
        const QString line = QString::fromUtf8(process.readLine());
        port = QRegularExpression(QStringLiteral("port (\\d+)")).match(line).captured(1);
    }
    ~DemoServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

DemoServer &server()
{
    static DemoServer s;
    return s;
}

// Seconds from start to the program's lines; negative for a line it never wrote.
struct Marks
{
    double shown = -1;
    double painted = -1;
};

Marks runToFirstPaint(const QString &program, const QStringList &arguments, bool withCodes)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_AUTOCLOSE_MS"), QStringLiteral("0"));
    if (withCodes)
        env.insert(QStringLiteral("CORVANE_SIGNON_STDIN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    if (withCodes) {
        p.write("DEMO1;DEMO1!\n");
        p.waitForBytesWritten(5000);
        p.closeWriteChannel();
    }
    Marks marks;
    // Until "painted", or until the program ends without saying it.
    while (marks.painted < 0 && p.waitForReadyRead(15000)) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            if (line.contains("main window painted"))
                marks.painted = now;
            else if (line.contains("main window shown") && marks.shown < 0)
                marks.shown = now;
        }
    }
    p.waitForFinished(15000);
    return marks;
}

struct Pair
{
    Marks bare;
    Marks corvane;
};

std::vector<Pair> &pairs()
{
    static std::vector<Pair> all;
    return all;
}

void BM_StartToFirstPaintInPairs(benchmark::State &state)
{
    const QStringList arguments {QStringLiteral("S=127.0.0.1"),
                                 QStringLiteral("P=") + server().port, QStringLiteral("D=1001")};
    const auto bare = []() { return runToFirstPaint(QStringLiteral(BARE_WINDOW_EXE), {}, false); };
    const auto corvane = [&]() {
        return runToFirstPaint(QStringLiteral(CORVANE_EXE), arguments, true);
    };
    int64_t n = 0;
    for (auto _ : state) {
        Pair pair;
        if (n++ % 2 == 0) {
            pair.bare = bare();
            pair.corvane = corvane();
        } else {
            pair.corvane = corvane();
            pair.bare = bare();
        }
        const bool painted = pair.bare.painted >= 0 && pair.corvane.painted >= 0;
        const double program = painted ? pair.corvane.painted : pair.corvane.shown;
        state.SetIterationTime(program < 0 ? 0 : program);
        if (program < 0 || pair.bare.shown < 0) {
            state.SkipWithError("a program did not show its window");
            break;
        }
        pairs().push_back(pair);
    }
}

BENCHMARK(BM_StartToFirstPaintInPairs)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Sleeping children that make the machine look busy; each ends with this process (or after
// ten minutes at the latest) and is ended and reaped by the destructor.
class SleepingProcesses
{
public:
    explicit SleepingProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::alarm(600);
                for (;;)
                    ::pause();
            }
            if (pid < 0) {
                std::fprintf(stderr, "started only %d of %d sleeping processes: %s\n", i, count,
                             std::strerror(errno));
                break;
            }
            m_pids.push_back(pid);
        }
    }
    ~SleepingProcesses()
    {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    SleepingProcesses(const SleepingProcesses &) = delete;
    SleepingProcesses &operator=(const SleepingProcesses &) = delete;
    size_t count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};

// Takes --processes=N out of the arguments; 0 when absent.
int takeProcessCount(int &argc, char **argv)
{
    static const char kOption[] = "--processes=";
    int count = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0)
            count = std::atoi(argv[i] + sizeof kOption - 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return std::clamp(count, 0, 5000);
}

} // namespace

int main(int argc, char **argv)
{
    // Before Qt starts anything: the children should be bare sleeping copies.
    const SleepingProcesses busy(takeProcessCount(argc, argv));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    server(); // started before the first pair, not inside it
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> ratios;
    std::vector<double> program;
    std::vector<double> baseline;
    bool allPainted = true;
    for (const Pair &pair : pairs())
        allPainted = allPainted && pair.bare.painted >= 0 && pair.corvane.painted >= 0;
    for (const Pair &pair : pairs()) {
        const double c = allPainted ? pair.corvane.painted : pair.corvane.shown;
        const double b = allPainted ? pair.bare.painted : pair.bare.shown;
        program.push_back(c * 1000);
        baseline.push_back(b * 1000);
        ratios.push_back(c / b);
    }
    if (ratios.empty())
        return 0;
    std::printf("measured to: %s; %zu pairs; %zu sleeping processes\n",
                allPainted ? "first paint" : "window shown (corvane does not say \"painted\")",
                ratios.size(), busy.count());
    cvn::bench::printSpread("corvane ms", program);
    cvn::bench::printSpread("bare window ms", baseline);
    cvn::bench::printSpread("ratio start corvane / bare window", ratios, 2.0);
    return 0;
}
