// tessel-server under load. The server runs as its own process on a temporary demo
// database; the clients are threads with plain blocking sockets that write the request
// bytes by hand. The baseline is an echo server in this process that reads the same
// request and answers with a reply of the same size, so the ratio shows what the
// server's decoding, dispatch and logging cost on top of the bare round trip.
//
// The clinic call ("QXKT1 ACDATA", which reads the store on a worker) is measured from 1,
// 4, 16 and 64 signed-on clients; each round runs the echo baseline and the server one
// after the other with the same clients and message sizes, so that both see the machine in
// the same state, and the ratio is given as min/median/max over the rounds.
#include "server/core/database.h"
#include "tessel_wire.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace cvn::bench;

// One pass of hammer makes 16 * 250 = 4000 calls; measure relies on the same product for its rate.
constexpr int kClients = 16;
constexpr int kCallsPerClient = 250;
constexpr int kIdleConnections = 400;

const QByteArray kImHere = "[ZRQ]11302" + ss("1.106") + ss("ZRQ IM HERE") + "54f\x04";
// The explicit length is needed because the reply starts with NUL, where a plain C string would
// end at once. The literal is split so that "\0" followed by "1" is not read as the single octal
// escape "\01". The four bytes are NUL, NUL, '1' and EOT.
const QByteArray kImHereReply("\0\0"
                              "1\x04",
                              4);

const QByteArray kAcdata = call("QXKT1 ACDATA", literal("1001") + literal("3261222"));

// 16 clients, each kCallsPerClient calls; false when any call failed.
bool hammer(quint16 port, bool handshake)
{
    std::atomic<bool> ok {true};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        // Capturing by reference holds because the threads are joined before this function
        // returns. Each thread opens its own connection, so connecting is part of the measured
        // time, spread over 250 calls.
        threads.emplace_back([&] {
            const int fd = connectTo(port);
            if (fd < 0 || (handshake && !roundTrip(fd, kConnect))) {
                ok = false;
                return;
            }
            // A client sends its next call after the previous reply has come, so at most 16 calls
            // are under way at a time.
            for (int i = 0; i < kCallsPerClient; ++i) {
                if (!roundTrip(fd, kImHere)) {
                    ok = false;
                    break;
                }
            }
            ::close(fd);
        });
    }
    for (std::thread &t : threads)
        t.join();
    return ok;
}

// One thread, one epoll loop: reads until a request's EOT, answers with a reply of the
// size the server gives.
class EchoServer
{
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
    // back. The thread starts last because loop uses the listening socket and the pipe. The socket
    // already listens by then, so clients may connect as soon as the constructor returns.
    explicit EchoServer(QByteArray reply = kImHereReply)
        : m_reply(std::move(reply))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 128);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::pipe(m_stop);
        m_thread = std::thread([this] { loop(); });
    }
    // The byte in the pipe wakes epoll_wait, which otherwise waits without a timeout. The join has
    // to come before the closes, so that the loop is not left working on closed descriptors.
    ~EchoServer()
    {
        ::write(m_stop[1], "x", 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    quint16 port() const { return m_port; }

private:
    // Epoll is level-triggered here: a socket with bytes left over, or a listener with more
    // connections waiting, is reported again in the next round. One recv or accept per event is
    // therefore enough, and a blocking call is made after its descriptor was reported ready.
    void loop()
    {
        const int ep = ::epoll_create1(0);
        epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.fd = m_listen;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, m_listen, &ev);
        ev.data.fd = m_stop[0];
        ::epoll_ctl(ep, EPOLL_CTL_ADD, m_stop[0], &ev);
        epoll_event events[64];
        for (;;) {
            const int n = ::epoll_wait(ep, events, 64, -1);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_stop[0]) {
                    ::close(ep);
                    return;
                }
                if (fd == m_listen) {
                    const int c = ::accept(m_listen, nullptr, nullptr);
                    // Sends the small replies at once instead of holding them back to merge them;
                    // connectTo sets the same option on the client side.
                    const int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev {};
                    cev.events = EPOLLIN;
                    cev.data.fd = c;
                    ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    continue;
                }
                char buf[4096];
                const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
                // An end or error of the connection drops the client. Otherwise the last byte read
                // decides: a part of a request without EOT at its end gets no answer until the
                // rest arrives. This works because a client waits for its reply before it sends
                // again, so two requests do not run together.
                if (got <= 0) {
                    ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                    ::close(fd);
                } else if (buf[got - 1] == '\x04') {
                    ::send(fd, m_reply.constData(), static_cast<size_t>(m_reply.size()), 0);
                }
            }
        }
    }

    QByteArray m_reply;
    int m_listen = -1;
    // The loop watches [0], the read end; the destructor writes to [1].
    int m_stop[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
};

// The real server on a temporary demo database, with about 284 KB of indications before
// October 2015 for the large replies.
bool addLargeIndications(const QString &db)
{
    cvn::srv::Database d;
    QString error;
    if (!d.open(db, false, error))
        return false;
    // The recursive query counts i from 1 to 4000 and makes one row for each, with i in both text
    // and code, so that no two rows are equal: row 7 has the code X7. The texts are about 67
    // characters long.
    d.execScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                 "WHERE i < 4000) INSERT INTO indications(text, code, code_system) "
                 "SELECT 'GENERATED INDICATION ' || i || ' OF THE LARGE REPLY "
                 "BENCHMARK, LONG ENOUGH', 'X' || i, 'ICD-9-CM' FROM n");
    return true;
}

// The process starts on the first call and is shared by the benchmarks that follow; the static
// ends it when the program exits. A failed start leaves the port at 0, which is what callers test
// before they measure.
TesselProcess &server()
{
    static TesselProcess s;
    // SERVER_BENCH_LOG_CALLS=1 measures with the per-call log line written.
    static const bool started = s.start(
        QStringLiteral(TESSEL_SERVER_EXE), QStringLiteral(TESSEL_DEMO_DATA), addLargeIndications,
        qEnvironmentVariableIntValue("SERVER_BENCH_LOG_CALLS") == 1
            ? QStringList {QStringLiteral("--log-level"), QStringLiteral("calls")}
            : QStringList {});
    if (!started)
        std::fprintf(stderr, "server_bench: tessel-server did not start\n");
    return s;
}

// The benchmarks leave their results here for main to print after the run. Zero means that there
// is no result, for instance because a filter left the benchmark out.
double g_echoRate = 0;
double g_serverRate = 0;
double g_bytesPerIdle = 0;

// Runs hammer once per iteration and stores the overall rate in rate. The library may call a
// benchmark several times while it looks for enough iterations; each successful call overwrites
// the rate, so the last one stands. A failure returns early and leaves it unchanged.
void measure(benchmark::State &state, quint16 port, bool handshake, double &rate)
{
    if (port == 0) {
        state.SkipWithError("server not running");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!hammer(port, handshake)) {
            state.SkipWithError("a call failed");
            return;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Three iterations, for example, stand for 3 * 16 * 250 = 12000 calls.
    const double calls = double(state.iterations()) * kClients * kCallsPerClient;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    rate = seconds > 0 ? calls / seconds : 0;
}

void BM_EchoBaseline(benchmark::State &state)
{
    // Static, so that repeated calls of this function by the library reuse one server and one
    // thread.
    static EchoServer echo;
    measure(state, echo.port(), false, g_echoRate);
}

void BM_TesselImHere(benchmark::State &state)
{
    // The handshake is needed once per connection before the calls; the echo server does without
    // it.
    measure(state, server().port(), true, g_serverRate);
}

// Opens connections that finish the handshake and then stay silent, and divides the growth of the
// server's resident memory by their number. When one cannot be opened, the division uses those
// opened so far.
void BM_IdleConnectionMemory(benchmark::State &state)
{
    TesselProcess &s = server();
    if (s.port() == 0) {
        state.SkipWithError("server not running");
        return;
    }
    for (auto _ : state) {
        const qint64 before = s.residentBytes();
        std::vector<int> fds;
        for (int i = 0; i < kIdleConnections; ++i) {
            const int fd = connectTo(s.port());
            if (fd < 0 || !roundTrip(fd, kConnect))
                break;
            fds.push_back(fd);
        }
        // Has to be read while the connections are still open. A growth of 8,192,000 bytes over
        // 400 connections would give 20,480 bytes each, printed as 20.0 KiB.
        const qint64 after = s.residentBytes();
        for (int fd : fds)
            ::close(fd);
        g_bytesPerIdle = fds.empty() ? 0 : double(after - before) / double(fds.size());
        state.counters["bytes_per_idle_connection"] = g_bytesPerIdle;
    }
}

// Clients that have signed on and opened the clinic's context (for the echo server they
// only connect), then make their calls all at once; calls per second over all of them.
double clinicRate(quint16 port, int clients, int callsPerClient, bool tessel, bool &ok)
{
    std::vector<int> fds;
    for (int c = 0; c < clients; ++c) {
        const int fd = connectTo(port);
        if (fd < 0) {
            ok = false;
            break;
        }
        fds.push_back(fd);
        if (tessel) {
            QByteArray av;
            // The && chain stops at the first failed step, and an earlier client's failure skips
            // the steps of later ones. A sign-on reply that begins with NUL, NUL and '0' counts as
            // refused although the round trip itself worked.
            ok = ok && roundTrip(fd, kConnect)
                && roundTrip(fd, call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))), &av)
                && !av.startsWith(QByteArray("\0\0"
                                             "0",
                                             3))
                && roundTrip(fd,
                             call("ZRQ CREATE CONTEXT",
                                  literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))));
        }
    }
    // The two atomics form a starting gate: each thread reports in ready and then spins until go
    // is set. Creating the threads, like connecting and signing on, thus falls outside the
    // measured time.
    std::atomic<int> ready {0};
    std::atomic<bool> go {false};
    std::atomic<bool> allOk {ok};
    std::vector<std::thread> threads;
    for (int fd : fds) {
        // The descriptor is captured by value because the loop variable changes with each pass.
        threads.emplace_back([&, fd] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < callsPerClient; ++i) {
                if (!roundTrip(fd, kAcdata)) {
                    allOk = false;
                    break;
                }
            }
        });
    }
    // Waits for the number of open connections, not for clients: after a failed connect there are
    // fewer threads, and waiting for clients would never end.
    while (ready.load() < static_cast<int>(fds.size()))
        std::this_thread::yield();
    const auto begin = std::chrono::steady_clock::now();
    go = true;
    for (std::thread &t : threads)
        t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (int fd : fds)
        ::close(fd);
    ok = allOk;
    // Counts the planned calls, so the rate holds only while ok is true; the caller drops the
    // round otherwise.
    return seconds > 0 ? double(clients) * callsPerClient / seconds : 0;
}

struct RatioLine
{
    int clients = 0;
    double min = 0, median = 0, max = 0, tesselRate = 0;
};
std::vector<RatioLine> g_clinicRatios;

void BM_ClinicCallRatio(benchmark::State &state)
{
    TesselProcess &s = server();
    if (s.port() == 0) {
        state.SkipWithError("server not running");
        return;
    }
    // The echo server answers with a reply as long as the server's.
    QByteArray reply;
    {
        bool ok = true;
        const int fd = connectTo(s.port());
        ok = fd >= 0 && roundTrip(fd, kConnect)
            && roundTrip(fd, call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))))
            && roundTrip(
                 fd, call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))))
            && roundTrip(fd, kAcdata, &reply);
        if (fd >= 0)
            ::close(fd);
        // roundTrip reports only that a reply ended with EOT, so a reply under 100 bytes is taken
        // as a sign that the clinic data did not come.
        if (!ok || reply.size() < 100) {
            state.SkipWithError("the clinic call failed");
            return;
        }
    }
    // The captured reply still ends with EOT, which roundTrip needs to recognise the end of the
    // echo's answer.
    EchoServer echo(reply);
    constexpr int kRounds = 7;
    for (auto _ : state) {
        g_clinicRatios.clear();
        for (const int clients : {1, 4, 16, 64}) {
            // Keeps the total near 4000 calls, with at least 80 per client: 1, 4, 16 and 64
            // clients make 4000, 1000, 250 and 80 calls each. For 64 the quotient would be 62, so
            // the minimum applies and the total is 5120.
            const int calls = std::max(4000 / clients, 80);
            std::vector<double> ratios;
            double tesselSum = 0;
            for (int round = 0; round < kRounds; ++round) {
                bool ok = true;
                const double e = clinicRate(echo.port(), clients, calls, false, ok);
                const double t = clinicRate(s.port(), clients, calls, true, ok);
                if (!ok || e <= 0) {
                    state.SkipWithError("a call failed");
                    return;
                }
                // Server rate over echo rate: 0.5 means that the server handles half as many calls
                // per second as the bare round trip allows.
                ratios.push_back(t / e);
                tesselSum += t;
            }
            // Sorted, the seven ratios have their extremes at both ends and the median at index 3.
            // An even kRounds would pick the upper of the two middle values.
            std::sort(ratios.begin(), ratios.end());
            g_clinicRatios.push_back({clients, ratios.front(), ratios[ratios.size() / 2],
                                      ratios.back(), tesselSum / kRounds});
            state.counters["ratio_median_" + std::to_string(clients)] = ratios[ratios.size() / 2];
        }
    }
}

// One client's "QXKT1 ACDATA" round trips while 4 others fetch a list of about 284 KB over
// and over, against the same client's calls alone; and the server's memory afterwards.
double g_largeLatencyRatio = 0;
double g_largeReplyBytes = 0;
qint64 g_rssBeforeLarge = 0;
qint64 g_rssAfterLarge = 0;

bool signOnFd(int fd)
{
    QByteArray av;
    return roundTrip(fd, kConnect)
        && roundTrip(fd, call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))), &av)
        && roundTrip(
               fd, call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))));
}

// Gives -1 when a call fails, which the caller catches with its test for values <= 0.
double meanCallMicros(int fd, int calls)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        if (!roundTrip(fd, kAcdata))
            return -1;
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
               .count()
        / calls;
}

void BM_LargeReplies(benchmark::State &state)
{
    TesselProcess &s = server();
    if (s.port() == 0) {
        state.SkipWithError("server not running");
        return;
    }
    const QByteArray indics = call("QXKTSET INDICS", literal("3150101"));
    for (auto _ : state) {
        const int fd = connectTo(s.port());
        if (fd < 0 || !signOnFd(fd)) {
            state.SkipWithError("sign-on failed");
            return;
        }
        // Taken after this client has signed on and before the load, so its own connection is
        // already included.
        g_rssBeforeLarge = s.residentBytes();
        const double alone = meanCallMicros(fd, 2000);
        std::atomic<bool> stop {false};
        std::atomic<bool> ok {true};
        std::vector<std::thread> fetchers;
        for (int i = 0; i < 4; ++i) {
            fetchers.emplace_back([&] {
                const int f = connectTo(s.port());
                if (f < 0 || !signOnFd(f)) {
                    ok = false;
                    return;
                }
                while (!stop.load()) {
                    // A new array for each fetch, because roundTrip appends to what it is given; a
                    // reused one would grow and report the sum of the replies.
                    QByteArray reply;
                    if (!roundTrip(f, indics, &reply)) {
                        ok = false;
                        break;
                    }
                    g_largeReplyBytes = double(reply.size());
                }
                ::close(f);
            });
        }
        // Gives the fetchers time to connect, sign on and begin fetching before the loaded latency
        // is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double loaded = meanCallMicros(fd, 2000);
        stop = true;
        for (std::thread &t : fetchers)
            t.join();
        ::close(fd);
        // By now the fetchers have been joined and the connections closed; the pause lets the
        // server deal with that before its memory is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        g_rssAfterLarge = s.residentBytes();
        if (!ok || alone <= 0 || loaded <= 0) {
            state.SkipWithError("a call failed");
            return;
        }
        // A mean of 150 us alone and 300 us under load would give 2.0.
        g_largeLatencyRatio = loaded / alone;
        state.counters["latency_ratio"] = g_largeLatencyRatio;
    }
}

} // namespace

// Real time is used because the work is done in other threads and, for tessel-server, in another
// process, which the CPU time of the calling thread does not show.
BENCHMARK(BM_EchoBaseline)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesselImHere)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
// One iteration is enough, as this benchmark opens its 400 connections within it. It is registered
// before BM_LargeReplies, which puts the heavier load on the same server process.
BENCHMARK(BM_IdleConnectionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClinicCallRatio)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeReplies)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Needs both rates, so running just one of the two benchmarks prints no ratio.
    if (g_echoRate > 0 && g_serverRate > 0)
        std::printf("tessel-server / echo calls per second: %.0f / %.0f = %.2f (goal >= 0.5)\n",
                    g_serverRate, g_echoRate, g_serverRate / g_echoRate);
    if (g_bytesPerIdle > 0)
        std::printf("tessel-server memory per idle connection: %.1f KiB (%d connections)\n",
                    g_bytesPerIdle / 1024.0, kIdleConnections);
    if (g_largeLatencyRatio > 0)
        std::printf("\"QXKT1 ACDATA\" latency while 4 clients fetch %.0f KB lists / alone: %.2f; "
                    "server memory %.1f MiB before, %.1f MiB after\n",
                    g_largeReplyBytes / 1000.0, g_largeLatencyRatio,
                    double(g_rssBeforeLarge) / 1048576.0, double(g_rssAfterLarge) / 1048576.0);
    // Prints nothing when the clinic benchmark did not run. If it stopped at a larger client
    // count, the lines of the smaller counts are still here.
    for (const RatioLine &r : g_clinicRatios)
        std::printf("\"QXKT1 ACDATA\" / echo, %2d clients: min %.2f median %.2f max %.2f "
                    "(%.0f calls/s)%s\n",
                    r.clients, r.min, r.median, r.max, r.tesselRate,
                    r.clients == 16 ? " (goal >= 0.5)" : "");
    return 0;
}
