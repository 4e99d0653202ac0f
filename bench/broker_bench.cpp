// How much the broker adds to the wire: one small call through TZEDOvorod against a raw TCP
// round trip of the same request bytes to the same server, and decoding a large reply into
// Results against splitting its bytes with a plain loop. The benchmarks run in interleaved
// rounds; the minimum, median and maximum of each ratio are printed at the end. No timing is
// a pass/fail gate.
#include "bench_support.h"
#include "broker/broker.h"
#include "broker/registry.h"
#include "broker/wire.h"
#include "broker/wiretext.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using cvn::bench::record;

// Frames the data as the benchmarks expect it: two zero bytes in front and '\4' at the end.
// reply("1") gives four bytes: 0, 0, '1', 4. The split benchmarks rely on this layout when they
// start at offset 2 and stop one byte short of the end.
QByteArray reply(const QByteArray &data)
{
    // The explicit length keeps both zero bytes; without it the literal would be read as an empty
    // C string.
    QByteArray out("\0\0", 2);
    out.append(data);
    out.append('\4');
    return out;
}

// Answers every request at once: the connect message with "accept", "PBS DIVISION GET" with
// "0", everything else with "1".
class LoopbackServer
{
public:
    LoopbackServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        // sin_port stays 0 from the braces, so the system picks a free port when the socket is
        // bound.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listener, 8);
        // Reads back the port the system chose, which clients get through port().
        socklen_t length = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
        // Started last, because run() polls m_listener at once. The socket is already listening,
        // so a client may connect as soon as the constructor returns.
        m_thread = std::thread([this] { run(); });
    }
    // The order matters: the flag ends the loops, the join waits for run() and through it for the
    // workers, and the listener is closed once nothing polls it any more.
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    // Accepts connections until m_stop is set, with one thread for each. The 20 ms poll stands in
    // for a blocking accept, which would not notice the flag while no client came.
    void run()
    {
        std::vector<std::thread> workers;
        while (!m_stop) {
            pollfd p {m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            int one = 1;
            // Turns off Nagle's algorithm, so that a small reply is not held back and counted as
            // call time.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            workers.emplace_back([this, fd] { serve(fd); });
        }
        // The workers use this object's m_stop, so they have to end before run() returns and the
        // destructor goes on.
        for (std::thread &t : workers)
            t.join();
    }
    // Serves one connection until the peer closes it, a read fails or the server stops. Bytes
    // gather in buffer because TCP keeps no message boundaries: a request may arrive in pieces, or
    // several in one read.
    void serve(int fd)
    {
        std::string buffer;
        char block[65536];
        while (!m_stop) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(fd, block, sizeof block, 0);
            if (n <= 0)
                break;
            buffer.append(block, static_cast<std::size_t>(n));
            std::size_t eot;
            // Cuts off one request per pass and leaves an unfinished rest for the next read. The
            // search starts at index 10, so a '\4' among the first ten bytes does not end a
            // request.
            while ((eot = buffer.find('\4', 10)) != std::string::npos) {
                const std::string request = buffer.substr(0, eot + 1);
                buffer.erase(0, eot + 1);
                QByteArray answer;
                if (request.compare(0, 7, "[ZRQ]10") == 0) {
                    answer = reply(request.find("#BYE#") != std::string::npos ? "#BYE#" : "accept");
                } else {
                    // The byte at index 10 is a length v; after those v bytes comes the length l
                    // of the name, then the name. With v = 1 and "QXWU HASKEY", l = 11 is at index
                    // 12 and the name starts at 13. The casts keep lengths above 127 from turning
                    // negative where char is signed.
                    const auto v = static_cast<unsigned char>(request[10]);
                    const auto l = static_cast<unsigned char>(request[11 + v]);
                    const std::string name = request.substr(12 + v, l);
                    answer = reply(name == "PBS DIVISION GET" ? "0" : "1");
                }
                ::send(fd, answer.constData(), static_cast<std::size_t>(answer.size()),
                       MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor writes it while the accept thread and the workers read it.
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

// One server for both call benchmarks and all rounds, started on first use and stopped at program
// exit. Both benchmarks ask for the port before their clock starts, so the start is not timed.
LoopbackServer &server()
{
    static LoopbackServer s;
    return s;
}

// Times calls over one open connection; connecting and disconnecting stay outside the clock. The
// library may run this function several times with growing iteration counts, and each run
// overwrites "call.broker", so the last one counts.
void BM_BrokerCall(benchmark::State &state)
{
    // Declared before broker and therefore destroyed after it: the folder, which QTemporaryDir
    // removes, outlasts the broker that may use it.
    QTemporaryDir settings;
    cvn::setRegistryLocation(settings.path());
    TZEDOvorod broker;
    broker.setServer(QStringLiteral("127.0.0.1"));
    broker.setListenerPort(server().port());
    broker.AccessVerifyCodes = QStringLiteral("BENCH;BENCH");
    broker.setConnected(true);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The procedure and parameter are set anew in each iteration, so the measured time
        // includes filling in the call as well as sending it.
        broker.RemoteProcedure = QStringLiteral("QXWU HASKEY");
        broker.Param[0].PType = TParamType::literal;
        broker.Param[0].Value = QStringLiteral("PBPROGMODE");
        broker.Call();
        benchmark::DoNotOptimize(broker.Results);
    }
    record("call.broker", std::chrono::steady_clock::now() - start, state.iterations());
    broker.setConnected(false);
    cvn::setRegistryLocation(QString());
}

// The baseline: the same call as bare send and recv on one socket. It skips the connect message,
// which this server does not insist on.
void BM_RawTcpCall(benchmark::State &state)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(server().port()));
    ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    TParams params;
    params[0].PType = TParamType::literal;
    params[0].Value = QStringLiteral("PBPROGMODE");
    // Built once, before the clock starts. The cost of building a message therefore falls on the
    // broker's side of the ratio alone.
    const QByteArray message =
        cvn::wire::buildCallMessage(QStringLiteral("QXWU HASKEY"), params, QStringLiteral("0"));
    char block[32767];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ::send(s, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL);
        // Reads until a block ends in '\4'. Looking at the last byte is enough because one request
        // is under way at a time, so nothing can follow the end of its reply.
        for (;;) {
            const ssize_t n = ::recv(s, block, sizeof block, 0);
            if (n <= 0 || block[n - 1] == '\4')
                break;
        }
    }
    record("call.raw", std::chrono::steady_clock::now() - start, state.iterations());
    ::close(s);
}

// 10,000 lines of 76 characters plus CR LF, 780,000 bytes, and 3 bytes of framing from reply():
// 780,003 in all. The last line ends in CR LF too.
QByteArray bigReply()
{
    QByteArray data;
    for (int i = 0; i < 10000; ++i) {
        data += QByteArray::number(3000000 + i)
            + "^3201015.1430^2.5^INR WITHIN GOAL^CONTINUE SAME DOSE^RETURN 4 WEEKS^X\r\n";
    }
    return reply(data);
}

void BM_DecodeIntoResults(benchmark::State &state)
{
    const QByteArray bytes = bigReply();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // As the transport receives it: blocks straight into the reader, then the lines.
        cvn::wire::ReplyReader reader;
        // Cuts the reply into blocks of at most 32767 bytes: 780,003 bytes make 23 full blocks and
        // a last one of 26,362. Each is copied into the space room() gives, then commit() is told
        // how many bytes are valid.
        for (qsizetype at = 0; at < bytes.size(); at += 32767) {
            const qsizetype n = std::min<qsizetype>(32767, bytes.size() - at);
            std::memcpy(reader.room(32767), bytes.constData() + at, static_cast<std::size_t>(n));
            reader.commit(n);
        }
        QStringList results = cvn::wire::replyLines(reader.takeData());
        benchmark::DoNotOptimize(results);
    }
    record("decode.broker", std::chrono::steady_clock::now() - start, state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_PlainSplit(benchmark::State &state)
{
    const QByteArray bytes = bigReply();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::string> lines;
        // Starts behind the two zero bytes; end below leaves out the closing '\4'.
        std::size_t from = 2;
        const std::size_t end = static_cast<std::size_t>(bytes.size()) - 1;
        for (std::size_t i = from; i < end; ++i) {
            if (bytes[static_cast<qsizetype>(i)] == '\r') {
                lines.emplace_back(bytes.constData() + from, i - from);
                // Steps onto the '\n', and the loop's own ++i then passes it. For the first line,
                // '\r' is at 78, i becomes 79 and the next line starts at 80.
                i += 1;
                from = i + 1;
            }
        }
        // Keeps a last line that has no line end. With bigReply() from equals end here, so no
        // empty line is added.
        if (from < end)
            lines.emplace_back(bytes.constData() + from, end - from);
        benchmark::DoNotOptimize(lines);
    }
    record("decode.plain", std::chrono::steady_clock::now() - start, state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The same split with memchr for the line ends, as the decoder finds them: a second, harder
// baseline, so that the first ratio is not read as more than it is.
void BM_MemchrSplit(benchmark::State &state)
{
    const QByteArray bytes = bigReply();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::string> lines;
        const char *from = bytes.constData() + 2;
        const char *const end = bytes.constData() + bytes.size() - 1;
        while (from < end) {
            const auto *cr = static_cast<const char *>(
                std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
            // Without a further '\r' the rest is one line, and the step of 2 below then ends the
            // loop. Otherwise that step passes the CR LF.
            const char *stop = cr ? cr : end;
            lines.emplace_back(from, static_cast<std::size_t>(stop - from));
            from = stop + 2;
        }
        benchmark::DoNotOptimize(lines);
    }
    record("decode.memchr", std::chrono::steady_clock::now() - start, state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_BrokerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawTcpCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeIntoResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrSplit)->Unit(benchmark::kMillisecond);

// The ratios of one round of all the benchmarks, collected over the rounds.
struct RatioSeries
{
    // measured and baseline must be spelled exactly as the names given to record(), or the series
    // stays empty and prints nothing. A goal of 0 leaves the goal out of the printed line.
    const char *what;
    const char *measured;
    const char *baseline;
    double goal;
    std::vector<double> values;

    // To be called after each round and before the next one clears the means. A benchmark left out
    // by a filter adds no value, so the count printed may be smaller than the number of rounds.
    void take()
    {
        const auto &means = cvn::bench::nsPerIteration();
        const auto m = means.find(measured);
        const auto b = means.find(baseline);
        if (m != means.end() && b != means.end() && b->second > 0)
            values.push_back(m->second / b->second);
    }
    void print()
    {
        if (values.empty())
            return;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        // For an even count the mean of the two middle values: with 8 rounds, those at index 3 and
        // 4.
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        std::printf("ratio %s: min %.2f / median %.2f / max %.2f over %zu rounds", what,
                    values.front(), median, values.back(), n);
        if (goal > 0)
            std::printf(" (goal <= %.1f)", goal);
        std::printf("\n");
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Rounds of every benchmark one after the other, so that a change in the machine's load
    // falls on both sides of a ratio alike; CORVANE_BENCH_ROUNDS chooses how many.
    const int rounds = std::max(1,
                                qEnvironmentVariableIntValue("CORVANE_BENCH_ROUNDS") > 0
                                    ? qEnvironmentVariableIntValue("CORVANE_BENCH_ROUNDS")
                                    : 8);
    RatioSeries series[] = {
        {"broker call / raw TCP round trip", "call.broker", "call.raw", 1.3, {}},
        {"decode into Results / plain split", "decode.broker", "decode.plain", 2.0, {}},
        {"decode into Results / memchr split (no goal)", "decode.broker", "decode.memchr", 0, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        // Without this, a benchmark that recorded nothing in this round would lend take() its mean
        // from an earlier one.
        cvn::bench::nsPerIteration().clear();
        // A reporter of each round's own: the library's default one does not survive a
        // second run.
        benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (RatioSeries &r : series)
            r.take();
    }
    benchmark::Shutdown();
    for (RatioSeries &r : series)
        r.print();
    return 0;
}
