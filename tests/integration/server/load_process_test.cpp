// tessel-server under hostile load, over loopback and bounded in count and time: a storm
// of wrong sign-ons, memory held by unfinished and large requests, too many connections, a
// peer that half-closes its socket. Storm clients are threads with plain sockets.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "sign_on.h"
#include "tessel_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace rawclient;

namespace {

QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 7, 15).toLatin1();
}

// A blocking socket with a receive limit, for storm threads and half-closing.
class Plain
{
public:
    explicit Plain(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Plain()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;

    bool ok() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL)
            == bytes.size();
    }
    void shutWrite() { ::shutdown(m_fd, SHUT_WR); }

    // Reads until `replies` EOT bytes came after their headers, the peer closed, or the
    // time ran out; returns what came.
    QByteArray read(int replies, int timeoutMs, bool *closed = nullptr)
    {
        QElapsedTimer t;
        t.start();
        while (count() < replies && t.elapsed() < timeoutMs) {
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed()))) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            m_in.append(buf, n);
        }
        return m_in;
    }
    void clear() { m_in.clear(); }

private:
    int count() const { return static_cast<int>(m_in.count('\x04')); }
    int m_fd = -1;
    QByteArray m_in;
};

class LoadProcess : public ::testing::Test
{
protected:
    // The demo users' codes are hashed at the minimum cost; a test that sets the cost
    // before it starts the server names the cost of the server's own dummy hash, which
    // every unknown access code is checked against.
    void SetUp() override { server.init(); }

    void signOn(Client &c)
    {
        rawclient::signOn(c, server.port(), scrambled("DEMO1;DEMO1!"), scrambled(kClinicContext));
    }

    qint64 residentBytes() const
    {
        QFile status(u"/proc/" + QString::number(server.process().processId()) + u"/status");
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

    cvn::test::TesselServerProcess server;
};

// Connections sending wrong codes (unknown access codes, which cost two checks against
// the dummy hash) as fast as they are answered, until stop is set.
class SignOnStorm
{
public:
    SignOnStorm(quint16 port, int connections)
    {
        for (int i = 0; i < connections; ++i) {
            m_threads.emplace_back([this, port, i] {
                int attempt = 0;
                bool first = true;
                while (!m_stop.load()) {
                    Plain p(port);
                    if (!p.ok() || !p.send(connectBytes()) || p.read(1, 5000).count('\x04') < 1)
                        return;
                    if (first)
                        ++m_connected;
                    first = false;
                    while (!m_stop.load()) {
                        p.clear();
                        const QByteArray codes =
                            "STORM" + QByteArray::number(i) + '-' + QByteArray::number(++attempt);
                        bool closed = false;
                        if (!p.send(
                                callBytes("PBS AV CODE", literal(scrambled(codes + ";WRONG1!")))))
                            break;
                        const QByteArray got = p.read(1, 1000, &closed);
                        if (closed)
                            break;
                        if (got.isEmpty())
                            continue;
                        ++m_answers;
                        // The connection's own attempts run out after a few: a new one.
                        if (got.contains("Too many invalid sign-on attempts"))
                            break;
                    }
                }
            });
        }
    }
    ~SignOnStorm() { stop(); }
    void stop()
    {
        m_stop = true;
        for (std::thread &t : m_threads) {
            if (t.joinable())
                t.join();
        }
    }
    int connected() const { return m_connected.load(); }
    int answers() const { return m_answers.load(); }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_connected {0};
    std::atomic<int> m_answers {0};
    std::vector<std::thread> m_threads;
};

// Milliseconds of one "QXKT1 ACDATA" call.
double timedCall(Client &c)
{
    QElapsedTimer t;
    t.start();
    const Reply r = c.call("QXKT1 ACDATA", literal("1001") + literal("3261222"));
    EXPECT_TRUE(r.complete && !r.isError()) << r.text().toStdString();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

TEST_F(LoadProcess, AStormOfWrongSignOnsLeavesSignedOnUsersTheirPace)
{
    // The dummy hash at the real cost: every wrong sign-on takes two real checks.
    server.setHashCost(QStringLiteral("interactive"));
    server.start();
    Client user;
    signOn(user);
    std::vector<double> calm;
    for (int i = 0; i < 30; ++i)
        calm.push_back(timedCall(user));
    std::sort(calm.begin(), calm.end());

    SignOnStorm storm(server.port(), 100);
    QThread::msleep(500);
    std::vector<double> stormy;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 4000) {
        stormy.push_back(timedCall(user));
        QThread::msleep(20);
    }
    const int answers = storm.answers();
    storm.stop();
    std::sort(stormy.begin(), stormy.end());
    const double median = stormy[stormy.size() / 2];
    const double worst = stormy.back();
    // Bounds with a wide margin for a small, shared machine: the calls took seconds when
    // the hashes ran on the serving threads.
    EXPECT_LT(median, std::max(50.0, 10 * calm[calm.size() / 2]))
        << "calm median " << calm[calm.size() / 2] << " ms";
    EXPECT_LT(worst, 1000.0);
    EXPECT_GE(storm.connected(), 90);
    EXPECT_GT(answers, 20) << "the storm did not reach the server";
    std::printf("signed-on calls: calm median %.2f ms; in the storm median %.2f ms, worst "
                "%.2f ms over %zu calls; %d storm answers\n",
                calm[calm.size() / 2], median, worst, stormy.size(), answers);
}

TEST_F(LoadProcess, StopsPromptlyWithSignOnsWaiting)
{
    server.setHashCost(QStringLiteral("interactive"));
    server.start();
    SignOnStorm storm(server.port(), 100);
    QThread::msleep(1500);
    QElapsedTimer t;
    t.start();
    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(10000));
    const qint64 took = t.elapsed();
    storm.stop();
    EXPECT_LT(took, 3500) << "the queue of sign-ons was worked through";
    EXPECT_EQ(server.process().exitCode(), 0);
    EXPECT_TRUE(server.stop().contains("stopped"));
}

TEST_F(LoadProcess, RepeatedFailuresBackOffPerConnection)
{
    server.start();
    Client c;
    ASSERT_TRUE(c.open(server.port()));
    ASSERT_TRUE(c.connectMessage());
    // Each failure on the connection doubles the wait before its next attempt is checked.
    std::vector<qint64> took;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const Reply r = c.call("PBS AV CODE", literal(scrambled("NOSUCH1;NOSUCH1!")));
        took.push_back(t.elapsed());
        ASSERT_TRUE(r.complete);
    }
    EXPECT_LT(took[0], 200);
    EXPECT_GE(took[1], 240);
    EXPECT_GE(took[2], 490);
}

TEST_F(LoadProcess, RepeatedFailuresFromOneAddressBackOffEveryConnectionFromIt)
{
    server.start();
    // Ten failures from an address are free; then each new connection from it waits too.
    const auto attempt = [this](Client &c) {
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(c.call("PBS AV CODE", literal(scrambled("NOSUCH1;NOSUCH1!"))).complete);
        return t.elapsed();
    };
    // The free ones are judged by their median: one check held up by a loaded machine (a
    // sanitizer build beside other builds) is no back-off, while a wait from the second
    // failure on would lift the median over the first wait's 250 ms.
    std::vector<qint64> free;
    for (int i = 0; i < 11; ++i) {
        Client c;
        ASSERT_TRUE(c.open(server.port()));
        ASSERT_TRUE(c.connectMessage());
        free.push_back(attempt(c));
    }
    std::sort(free.begin(), free.end());
    EXPECT_LT(free[free.size() / 2], 200) << "median of the eleven free failures";
    Client fresh;
    ASSERT_TRUE(fresh.open(server.port()));
    ASSERT_TRUE(fresh.connectMessage());
    EXPECT_GE(attempt(fresh), 240);
}

TEST_F(LoadProcess, AHalfClosedPeerGetsItsReplies)
{
    server.start();
    // Nothing but the broker's own procedures, a database one and a hashing one, each
    // followed by the end of the client's sending.
    const QByteArray tail[] = {
        callBytes("ZRQ IM HERE"),
        callBytes("PBS SIGNON SETUP", literal(scrambled("1")) + literal("1")),
        callBytes("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!")))};
    for (const QByteArray &last : tail) {
        Plain p(server.port());
        ASSERT_TRUE(p.ok());
        ASSERT_TRUE(p.send(connectBytes() + last));
        p.shutWrite();
        bool closed = false;
        const QByteArray got = p.read(2, 5000, &closed);
        EXPECT_EQ(got.count('\x04'), 2) << got.toStdString();
        EXPECT_TRUE(got.startsWith(QByteArray("\0\0accept\x04", 9)));
        EXPECT_FALSE(got.contains('\x18')) << got.toStdString();
        p.read(3, 3000, &closed);
        EXPECT_TRUE(closed) << "the server keeps a connection whose peer is done";
    }
}

TEST_F(LoadProcess, ConnectionsBeyondTheBoundAreRefusedAtOnce)
{
    server.start({QStringLiteral("--max-connections"), QStringLiteral("5")});
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<Client>());
        ASSERT_TRUE(held.back()->open(server.port()));
        ASSERT_TRUE(held.back()->connectMessage());
    }
    Plain extra(server.port());
    ASSERT_TRUE(extra.ok());
    QElapsedTimer t;
    t.start();
    bool closed = false;
    const QByteArray got = extra.read(1, 3000, &closed);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(got.contains("too many connections")) << got.toStdString();
    held.pop_back();
    QThread::msleep(200);
    Client again;
    ASSERT_TRUE(again.open(server.port()));
    EXPECT_TRUE(again.connectMessage());
}

TEST_F(LoadProcess, UnfinishedRequestsOfAllConnectionsAreBounded)
{
    server.start({QStringLiteral("--request-memory"), QStringLiteral("8")});
    // Signed-on connections each holding 1.5 MiB of a request that never ends (about
    // 3.2 MiB decoded): the third passes the bound of 8 MiB together and is refused; the
    // others are served on.
    const QByteArray entry = ls("1") + ls(QByteArray(999, 'x')) + 't';
    QByteArray part = "[ZRQ]11302" + ss("0") + ss("ZRQ IM HERE") + "52";
    while (part.size() < 1536 * 1024)
        part += entry;
    std::vector<std::unique_ptr<Client>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(std::make_unique<Client>());
        signOn(*holders.back());
        holders.back()->send(part);
    }
    QThread::msleep(300);
    Client third;
    signOn(third);
    third.send(part);
    const Reply r = third.read(5000);
    ASSERT_TRUE(r.complete);
    EXPECT_TRUE(r.text().contains("too many unfinished requests")) << r.text().toStdString();
    // The first two finish their requests and are answered.
    for (auto &h : holders) {
        h->send(entry.left(entry.size() - 1) + "f\x04");
        EXPECT_EQ(h->read(5000).data, "1");
    }
    // Small requests are always taken: a new client signs on while the others hold theirs.
    Client small;
    signOn(small);
}

TEST_F(LoadProcess, ShortListEntriesCountAtTheMemoryTheyTakeDecoded)
{
    server.start({QStringLiteral("--request-memory"), QStringLiteral("8")});
    Client c;
    signOn(c);
    [[maybe_unused]] const qint64 before = residentBytes();
    // 1.5 MiB on the wire of entries of 8 bytes each: far more than 8 MiB decoded.
    QByteArray request = "[ZRQ]11302" + ss("0") + ss("ZRQ IM HERE") + "52";
    const QByteArray entry = ls("1") + ls("") + 't';
    while (request.size() < 1536 * 1024)
        request += entry;
    c.socket().write(request);
    const Reply r = c.read(10000);
    ASSERT_TRUE(r.complete);
    EXPECT_TRUE(r.text().contains("too many unfinished requests")) << r.text().toStdString();
    [[maybe_unused]] const qint64 after = residentBytes();
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(after - before, qint64 {32} * 1024 * 1024)
        << "resident " << before / 1024 << " KiB before, " << after / 1024 << " KiB after";
#endif
}

TEST_F(LoadProcess, ALargeRequestIsQuickAndItsMemoryIsGivenBack)
{
    server.start();
    Client big;
    signOn(big);
    Client other;
    signOn(other);
    [[maybe_unused]] const qint64 before = residentBytes();
    // About 15 MiB of list entries whose values hold EOT bytes, so that most segments the
    // server receives hold one.
    const QByteArray value = QByteArray(100, 'v') + '\x04' + QByteArray(99, 'w');
    QByteArray request = "[ZRQ]11302" + ss("0") + ss("ZRQ IM HERE") + "52";
    for (int i = 1; request.size() < 15 * 1024 * 1024; ++i)
        request += ls(QByteArray::number(i)) + ls(value) + 't';
    request.back() = 'f';
    request += '\x04';
    std::atomic<bool> done {false};
    double worst = 0;
    std::thread watcher([&] {
        // The other client's calls while the large request is read.
        while (!done.load()) {
            QElapsedTimer t;
            t.start();
            Plain p(server.port());
            p.send(connectBytes() + callBytes("ZRQ IM HERE"));
            p.read(2, 5000);
            worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
            QThread::msleep(20);
        }
    });
    QElapsedTimer t;
    t.start();
    big.socket().write(request);
    const Reply r = big.read(20000);
    const qint64 took = t.elapsed();
    done = true;
    watcher.join();
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.data, "1");
    // Decoding again from the first byte for every segment took many seconds.
    EXPECT_LT(took, 5000);
    EXPECT_LT(worst, 1000.0);
    EXPECT_EQ(other.call("ZRQ IM HERE").data, "1");
    QThread::msleep(300);
    [[maybe_unused]] const qint64 after = residentBytes();
#if !defined(__SANITIZE_ADDRESS__) // its allocator keeps freed memory in quarantine
    EXPECT_LT(after - before, qint64 {24} * 1024 * 1024)
        << "resident " << before / 1024 << " KiB before, " << after / 1024 << " KiB after";
#endif
    std::printf("15 MiB request answered in %lld ms; other calls at worst %.1f ms; resident "
                "%lld KiB before, %lld KiB after\n",
                static_cast<long long>(took), worst, static_cast<long long>(before / 1024),
                static_cast<long long>(after / 1024));
}
