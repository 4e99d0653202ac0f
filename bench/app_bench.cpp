// Corvane's start: the time from starting the process to its main window's first paint
// against a local tessel-server on a fresh demo database (the connection, sign-on, context
// and every start-up procedure included), in two comparisons:
//  - demo patient 1001 (ten years: 500 visits, 1,000 INRs) against a bare Qt program of the
//    same window size, in time to first paint and in peak resident memory (VmHWM, read when
//    the program says "painted", before it closes itself);
//  - 1001 against new patient 1003 (a scripted run answers "Add patient…?" with yes), in
//    time to first paint: what the record's size costs.
// The programs run offscreen and say "main window shown" and "main window painted" on
// standard output; a comparison in which a program does not say "painted" is measured to
// "shown" on both sides.
//
// Each comparison runs in pairs, alternating which goes first, so that a machine that slows
// down or warms up meanwhile weighs on both sides alike; each pair gives one ratio, and the
// run ends with the smallest, the median and the largest of them.
//
//     app_bench [--processes=N] [--pairs=N] [benchmark options]
//
// --processes=N first starts N sleeping child processes (at most 5000, ended with the run),
// for the start on a busy machine such as a terminal server. --pairs=N runs N pairs per
// comparison (10 unless given): more give steadier figures on a machine others share.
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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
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

// How long a scripted run keeps its window after showing it: long enough for the first
// paint and for its peak memory to be read while the process is still there, short enough
// not to slow the run down.
constexpr int kLingerMs = 400;

// Seconds from start to the program's lines (negative for a line it never wrote), and the
// process's peak resident memory when it said "painted" (negative when it could not be read).
struct Marks
{
    double shown = -1;
    double painted = -1;
    double peakKb = -1;
};

// The "VmHWM" line of /proc/<pid>/status: the peak resident set so far, in kB.
double peakResidentKb(qint64 pid)
{
    if (pid <= 0)
        return -1;
    std::FILE *status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return -1;
    double kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtod(line + 6, nullptr);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

Marks runToFirstPaint(const QString &program, const QStringList &arguments, bool withCodes)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_AUTOCLOSE_MS"), QString::number(kLingerMs));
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
            if (line.contains("main window painted")) {
                marks.painted = now;
                marks.peakKb = peakResidentKb(p.processId());
            } else if (line.contains("main window shown") && marks.shown < 0) {
                marks.shown = now;
            }
        }
    }
    p.waitForFinished(15000);
    return marks;
}

using Run = std::function<Marks()>;

// Two programs started one after the other, alternating which goes first.
struct Pair
{
    Marks measured;
    Marks baseline;
};

// The pairs of each comparison, printed by main() once every benchmark has run.
std::map<std::string, std::vector<Pair>> &pairs()
{
    static std::map<std::string, std::vector<Pair>> all;
    return all;
}

void runPairs(benchmark::State &state, const std::string &name, const Run &measured,
              const Run &baseline)
{
    int64_t n = 0;
    for (auto _ : state) {
        Pair pair;
        if (n++ % 2 == 0) {
            pair.baseline = baseline();
            pair.measured = measured();
        } else {
            pair.measured = measured();
            pair.baseline = baseline();
        }
        const bool painted = pair.baseline.painted >= 0 && pair.measured.painted >= 0;
        const double program = painted ? pair.measured.painted : pair.measured.shown;
        state.SetIterationTime(program < 0 ? 0 : program);
        if (program < 0 || pair.baseline.shown < 0) {
            state.SkipWithError("a program did not show its window");
            break;
        }
        pairs()[name].push_back(pair);
    }
}

QStringList corvaneArguments(const char *patient)
{
    return {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=") + server().port,
            QStringLiteral("D=") + QLatin1String(patient)};
}

Run corvaneWith(const char *patient)
{
    return [patient]() {
        return runToFirstPaint(QStringLiteral(CORVANE_EXE), corvaneArguments(patient), true);
    };
}

Marks bareWindow()
{
    return runToFirstPaint(QStringLiteral(BARE_WINDOW_EXE), {}, false);
}

// 1001 has ten years of history (500 visits, 1,000 INRs), the heaviest record of the demo.
constexpr char kTenYearPatient[] = "1001";
// 1003 is new to the clinic: the program asks to add the patient and a scripted run says yes.
constexpr char kNewPatient[] = "1003";

constexpr char kVersusBare[] = "corvane 1001 / bare window";
constexpr char kVersusNew[] = "corvane 1001 / corvane 1003 (new patient)";

void BM_StartToFirstPaintInPairs(benchmark::State &state)
{
    runPairs(state, kVersusBare, corvaneWith(kTenYearPatient), bareWindow);
}

void BM_TenYearVersusNewPatientInPairs(benchmark::State &state)
{
    runPairs(state, kVersusNew, corvaneWith(kTenYearPatient), corvaneWith(kNewPatient));
}

// Registered by main() with the number of pairs asked for.
void registerPairs(int pairs)
{
    for (const auto &[name, run] :
         {std::pair {"BM_StartToFirstPaintInPairs", &BM_StartToFirstPaintInPairs},
          std::pair {"BM_TenYearVersusNewPatientInPairs", &BM_TenYearVersusNewPatientInPairs}})
        benchmark::RegisterBenchmark(name, run)->UseManualTime()->Iterations(pairs)->Unit(
            benchmark::kMillisecond);
}

// The spread of the pairs' times and ratios, measured to the first paint when every program
// of the comparison said so and to the window shown otherwise; with the peak memory ratio
// when one is asked for and every process's peak could be read.
void printPairs(const std::string &name, double timeGoal, double memoryGoal)
{
    const auto found = pairs().find(name);
    if (found == pairs().end() || found->second.empty())
        return;
    const std::vector<Pair> &all = found->second;
    bool allPainted = true;
    bool allPeaks = true;
    for (const Pair &pair : all) {
        allPainted = allPainted && pair.baseline.painted >= 0 && pair.measured.painted >= 0;
        allPeaks = allPeaks && pair.baseline.peakKb > 0 && pair.measured.peakKb > 0;
    }
    std::vector<double> ratios, measured, baseline, memRatios, measuredMb, baselineMb;
    for (const Pair &pair : all) {
        const double m = allPainted ? pair.measured.painted : pair.measured.shown;
        const double b = allPainted ? pair.baseline.painted : pair.baseline.shown;
        measured.push_back(m * 1000);
        baseline.push_back(b * 1000);
        ratios.push_back(m / b);
        if (allPeaks) {
            measuredMb.push_back(pair.measured.peakKb / 1024);
            baselineMb.push_back(pair.baseline.peakKb / 1024);
            memRatios.push_back(pair.measured.peakKb / pair.baseline.peakKb);
        }
    }
    const std::string::size_type slash = name.find(" / ");
    const std::string first = name.substr(0, slash);
    const std::string second = name.substr(slash + 3);
    std::printf("\n%s: measured to %s; %zu pairs\n", name.c_str(),
                allPainted ? "first paint" : "window shown (a program did not say \"painted\")",
                all.size());
    cvn::bench::printSpread((first + " ms").c_str(), measured);
    cvn::bench::printSpread((second + " ms").c_str(), baseline);
    // From "shown" to "painted": the first paint's own share of each side's time.
    if (allPainted) {
        std::vector<double> measuredPaint, baselinePaint;
        for (const Pair &pair : all) {
            if (pair.measured.shown >= 0 && pair.baseline.shown >= 0) {
                measuredPaint.push_back((pair.measured.painted - pair.measured.shown) * 1000);
                baselinePaint.push_back((pair.baseline.painted - pair.baseline.shown) * 1000);
            }
        }
        if (measuredPaint.size() == all.size()) {
            cvn::bench::printSpread((first + " shown to painted ms").c_str(), measuredPaint);
            cvn::bench::printSpread((second + " shown to painted ms").c_str(), baselinePaint);
        }
    }
    cvn::bench::printSpread(("ratio start " + name).c_str(), ratios, timeGoal);
    if (memoryGoal <= 0)
        return;
    if (!allPeaks) {
        std::printf("peak memory: not read for every process\n");
        return;
    }
    cvn::bench::printSpread((first + " peak MB").c_str(), measuredMb);
    cvn::bench::printSpread((second + " peak MB").c_str(), baselineMb);
    cvn::bench::printSpread(("ratio peak memory " + name).c_str(), memRatios, memoryGoal);
}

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

// Takes --<name>=N out of the arguments; fallback when absent.
int takeCount(int &argc, char **argv, const char *option, int fallback)
{
    const size_t length = std::strlen(option);
    int count = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, length) == 0)
            count = std::atoi(argv[i] + length);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // Before Qt starts anything: the children should be bare sleeping copies.
    const SleepingProcesses busy(std::clamp(takeCount(argc, argv, "--processes=", 0), 0, 5000));
    const int pairCount = std::clamp(takeCount(argc, argv, "--pairs=", 10), 1, 1000);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    server(); // started before the first pair, not inside it
    registerPairs(pairCount);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%zu sleeping processes\n", busy.count());
    printPairs(kVersusBare, 2.0, 2.0);
    printPairs(kVersusNew, 1.2, 0);
    return 0;
}
