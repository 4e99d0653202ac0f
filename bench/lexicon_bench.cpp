// A lexicon search of a two-word term ("QXWLEX GETI10DX" with "ATRIAL FIB") against
// "QXWU HASKEY" on the same signed-on connection of a tessel-server process on a demo
// database: both are one round trip through the same decoding and dispatch, so the ratio
// is the cost of the search itself. The two are measured in alternating rounds, so that
// both see the machine in the same state; the ratio is given as min/median/max.
#include "bench_support.h"
#include "server/core/scramble.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray ss(const QByteArray &t)
{
    return char(t.size()) + t;
}

QByteArray ls(const QByteArray &t)
{
    return QByteArray::number(t.size()).rightJustified(3, '0') + t;
}

QByteArray literal(const QByteArray &v)
{
    return '0' + ls(v) + 'f';
}

QByteArray call(const QByteArray &name, const QByteArray &params)
{
    return "[ZRQ]11302" + ss("1.108") + ss(name) + '5' + params + '\x04';
}

const QByteArray kConnect = "[ZRQ]10304" + ss("TCPConnect") + "50" + ls("127.0.0.1") + "f0"
    + ls("0") + "f0" + ls("bench") + "f\x04";

QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 7, 15).toLatin1();
}

bool roundTrip(int fd, const QByteArray &request, QByteArray *reply = nullptr)
{
    if (::send(fd, request.constData(), static_cast<size_t>(request.size()), 0) != request.size())
        return false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (reply)
            reply->append(buf, n);
        if (buf[n - 1] == '\x04')
            return true;
    }
}

class Server
{
public:
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));
        const QString db = m_dir.filePath(QStringLiteral("bench.db"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(TESSEL_SERVER_EXE),
                   {QStringLiteral("init"), QStringLiteral("--database"), db,
                    QStringLiteral("--demo-data"), QStringLiteral(TESSEL_DEMO_DATA)});
        if (!init.waitForFinished(30000) || init.exitCode() != 0)
            return false;
        m_server.setProcessEnvironment(env);
        m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
        m_server.start(QStringLiteral(TESSEL_SERVER_EXE),
                       {QStringLiteral("serve"), QStringLiteral("--database"), db,
                        QStringLiteral("--port"), QStringLiteral("0")});
        if (!m_server.waitForStarted())
            return false;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(5000)) { }
        const QByteArray line = m_server.readLine().trimmed();
        m_port = static_cast<quint16>(line.mid(line.lastIndexOf(' ') + 1).toUInt());
        return m_port != 0;
    }
    ~Server()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

int signedOnClient(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!roundTrip(fd, kConnect)
        || !roundTrip(fd, call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))))
        || !roundTrip(
            fd, call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

double microsPerCall(int fd, const QByteArray &request, int calls)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        if (!roundTrip(fd, request))
            return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
               .count()
        / calls;
}

void BM_SearchAgainstHasKey(benchmark::State &state)
{
    Server server;
    if (!server.start()) {
        state.SkipWithError("tessel-server did not start");
        return;
    }
    const int fd = signedOnClient(server.port());
    if (fd < 0) {
        state.SkipWithError("sign-on failed");
        return;
    }
    const QByteArray search = call("QXWLEX GETI10DX", literal("ATRIAL FIB") + literal("3261222"));
    const QByteArray freq = call("QXWLEX GETFREQ", literal("ATRIAL FIB"));
    const QByteArray haskey = call("QXWU HASKEY", literal("PROVIDER"));
    QByteArray reply;
    if (!roundTrip(fd, search, &reply) || !reply.contains("I48")) {
        state.SkipWithError("the search found nothing");
        ::close(fd);
        return;
    }
    constexpr int kRounds = 15;
    constexpr int kCalls = 200;
    for (auto _ : state) {
        std::vector<double> searchRatios;
        std::vector<double> freqRatios;
        double searchSum = 0;
        double keySum = 0;
        for (int r = 0; r < kRounds; ++r) {
            const double k = microsPerCall(fd, haskey, kCalls);
            const double s = microsPerCall(fd, search, kCalls);
            const double f = microsPerCall(fd, freq, kCalls);
            if (k <= 0 || s <= 0 || f <= 0) {
                state.SkipWithError("a call failed");
                ::close(fd);
                return;
            }
            searchRatios.push_back(s / k);
            freqRatios.push_back(f / k);
            searchSum += s;
            keySum += k;
        }
        const cvn::bench::Spread sr = cvn::bench::spread(searchRatios);
        const cvn::bench::Spread fr = cvn::bench::spread(freqRatios);
        state.counters["search_ratio_median"] = sr.median;
        state.counters["freq_ratio_median"] = fr.median;
        std::printf("QXWLEX GETI10DX \"ATRIAL FIB\" / QXWU HASKEY: min %.2f median %.2f max %.2f "
                    "(%.1f us against %.1f us a call)\n",
                    sr.min, sr.median, sr.max, searchSum / kRounds, keySum / kRounds);
        std::printf("QXWLEX GETFREQ \"ATRIAL FIB\" / QXWU HASKEY: min %.2f median %.2f max %.2f\n",
                    fr.min, fr.median, fr.max);
    }
    ::close(fd);
}

} // namespace

BENCHMARK(BM_SearchAgainstHasKey)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
