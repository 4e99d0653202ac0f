// Corvane's start: the time from starting the process to its main window shown for demo
// patient 1001 against a local tessel-server on a fresh demo database (the connection,
// sign-on, context and every start-up procedure included), against the time a bare Qt
// program of the same window size needs to show its window. Both run offscreen and signal
// "shown" on standard output; the ratio is printed at the end. The server hashes the codes
// at its cheapest setting, so that the sign-on measures the program and not the server's
// deliberate hashing cost.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, double> g_meanSeconds;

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

// Seconds from start to the "shown" line; negative when the program never said it.
double timeToShown(const QString &program, const QStringList &arguments, bool withCodes)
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
    double seconds = -1;
    while (p.waitForReadyRead(15000)) {
        if (p.readAll().contains("main window shown")) {
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            break;
        }
    }
    p.waitForFinished(15000);
    return seconds;
}

void record(benchmark::State &state, const std::string &name, double total, int runs)
{
    if (runs > 0)
        g_meanSeconds[name] = total / runs;
    else
        state.SkipWithError("the program did not show its window");
}

void BM_BareWindowShown(benchmark::State &state)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double s = timeToShown(QStringLiteral(BARE_WINDOW_EXE), {}, false);
        state.SetIterationTime(s < 0 ? 0 : s);
        if (s >= 0) {
            total += s;
            ++runs;
        }
    }
    record(state, "bare", total, runs);
}

void BM_CorvaneShown(benchmark::State &state)
{
    const QStringList arguments {QStringLiteral("S=127.0.0.1"),
                                 QStringLiteral("P=") + server().port, QStringLiteral("D=1001")};
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double s = timeToShown(QStringLiteral(CORVANE_EXE), arguments, true);
        state.SetIterationTime(s < 0 ? 0 : s);
        if (s >= 0) {
            total += s;
            ++runs;
        }
    }
    record(state, "corvane", total, runs);
}

BENCHMARK(BM_BareWindowShown)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvaneShown)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_meanSeconds.count("bare") && g_meanSeconds.count("corvane")) {
        std::printf("start to main window shown: corvane %.1f ms, bare window %.1f ms, "
                    "ratio %.2f (goal <= 2)\n",
                    g_meanSeconds["corvane"] * 1000, g_meanSeconds["bare"] * 1000,
                    g_meanSeconds["corvane"] / g_meanSeconds["bare"]);
    }
    return 0;
}
