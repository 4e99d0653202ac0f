#include "broker/wsock.h"

#include "broker/busycursor.h"
#include "broker/params.h"
#include "broker/wire.h"
#include "broker/wiretext.h"
#include "broker/wsockerror.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The request in progress: one outstanding request at a time. The program has one thread;
// kept per thread so that tests and load tools may run clients side by side.
struct TimeoutBook
{
    milliseconds limit {0};
    Clock::time_point sentAt;
    // The last sign of life of the server: the request sent, or the last bytes of its reply.
    // The limit counts the silence since then, so that a long reply that keeps coming ends.
    Clock::time_point heardAt;
    bool outstanding = false;
};

TimeoutBook &book()
{
    thread_local TimeoutBook b;
    return b;
}

// The Winsock number of the socket call that failed last (0: it reported no error).
thread_local int t_lastError = 0;

void noteErrno()
{
    t_lastError = cvn::winsockCodeOfErrno(errno);
}

constexpr qsizetype kBlock = 32767;
constexpr milliseconds kConnectLimit {5000};
constexpr int kConnectMessageLimit = 30;
// A server that does not answer the disconnect message must not hold the program's exit.
constexpr milliseconds kDisconnectLimit {5000};

struct AddrInfoFree
{
    void operator()(addrinfo *ai) const { freeaddrinfo(ai); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

void lingerZero(int socket)
{
    linger l {};
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// Closes the socket unless released: the connect sequence may fail at any step.
class SocketGuard
{
public:
    explicit SocketGuard(int s)
        : m_socket(s)
    { }
    ~SocketGuard()
    {
        if (m_socket != kNoSocket)
            ::close(m_socket);
    }
    SocketGuard(const SocketGuard &) = delete;
    SocketGuard &operator=(const SocketGuard &) = delete;
    int get() const { return m_socket; }
    void reset(int s)
    {
        if (m_socket != kNoSocket)
            ::close(m_socket);
        m_socket = s;
    }
    int release()
    {
        const int s = m_socket;
        m_socket = kNoSocket;
        return s;
    }

private:
    int m_socket;
};

// Connects a blocking socket within the limit; false with t_lastError set on failure.
bool connectWithin(int s, const sockaddr *address, socklen_t length, milliseconds limit)
{
    const int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    bool ok = false;
    if (::connect(s, address, length) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p {s, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(limit.count()));
        if (n == 0) {
            t_lastError = 10060;
        } else if (n < 0) {
            noteErrno();
        } else {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) {
                ok = true;
            } else {
                errno = err;
                noteErrno();
            }
        }
    } else {
        noteErrno();
    }
    fcntl(s, F_SETFL, flags);
    return ok;
}

// Waits until the socket takes more bytes or the deadline passes; false on time-out.
bool waitWritable(int socket, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {socket, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left.count(), 1 << 30)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // let send report the failure
    }
}

} // namespace

milliseconds TZRQWinsock::limitOf(int seconds) const
{
    if (m_override.count() > 0)
        return m_override;
    return milliseconds(qint64(seconds) * 1000);
}

void TZRQWinsock::NetError(const QString &action, int code)
{
    cvn::resetBusyCursor();
    if (code == 0) {
        const bool late = book().outstanding && book().limit.count() > 0
            && Clock::now() - book().heardAt >= book().limit;
        code = late ? 10060 : t_lastError;
        if (code == 10004 || code == 10060)
            m_flushNeeded = !m_answered;
    }
    m_answered = false;
    book().outstanding = false;
    SocketError = code;
    throw cvn::makeBrokerError(action, code);
}

bool TZRQWinsock::waitReadable(int socket, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {socket, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left.count(), 1 << 30)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // let recv report the failure
    }
}

void TZRQWinsock::sendAll(int socket, const QByteArray &message)
{
    // A server that stops reading must not hold the call past its time limit either.
    const auto deadline =
        book().limit.count() > 0 ? book().sentAt + book().limit : Clock::time_point::max();
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            ::send(socket, message.constData() + sent,
                   static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (waitWritable(socket, deadline))
                    continue;
                // Half a request is on the wire: whatever is sent next would run into it,
                // so the connection is ended rather than left to mislead the server.
                if (sent > 0)
                    ::shutdown(socket, SHUT_RDWR);
                t_lastError = 10060;
            } else {
                noteErrno();
            }
            NetError(QStringLiteral("send"), 0);
        }
        sent += n;
    }
}

void TZRQWinsock::discardWaiting(int socket)
{
    // The server sends only in answer to a request, so bytes waiting before one is sent are
    // the rest of an earlier reply (a block of it happened to end on a byte 4 of its data).
    // Taken for the next reply they would spoil it.
    char block[kBlock];
    for (;;) {
        const ssize_t n = ::recv(socket, block, sizeof block, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        return; // nothing more now, or the connection ended: the call will say so
    }
}

void TZRQWinsock::drain(int socket, milliseconds limit)
{
    // The rest of a reply that came too late: read up to a block that ends with EOT (an EOT
    // inside a block is data), for as long as it keeps coming, so that a server that never
    // finishes it does not block this call for ever; no more than the largest reply is read.
    char block[kBlock];
    qsizetype drained = 0;
    while (drained <= cvn::wire::kMaxReplyBytes) {
        if (!waitReadable(socket, Clock::now() + limit))
            break;
        const ssize_t n = ::recv(socket, block, sizeof block, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || block[n - 1] == cvn::wire::EOT)
            break;
        drained += n;
    }
    m_flushNeeded = false;
}

QByteArray TZRQWinsock::netCall(int socket, const QByteArray &message, milliseconds limit)
{
    if (m_flushNeeded)
        drain(socket, limit);
    discardWaiting(socket);

    QByteArray security;
    QByteArray application;
    QByteArray data;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        book().limit = limit;
        book().sentAt = Clock::now();
        book().heardAt = book().sentAt;
        book().outstanding = true;
        sendAll(socket, message);
        book().heardAt = Clock::now();

        // A server that falls silent for the whole limit gives WSAETIMEDOUT instead of a
        // receive that never ends; a reply that keeps coming is read to its end.
        cvn::wire::ReplyReader reader;
        char block[kBlock];
        bool retried = false;
        while (!reader.complete()) {
            const auto deadline =
                limit.count() > 0 ? book().heardAt + limit : Clock::time_point::max();
            if (!waitReadable(socket, deadline)) {
                t_lastError = 10060;
                // Blocks that ended with EOT yet made no reply: the rest of an earlier reply
                // ran into this one. The server has answered, so there is nothing to drain.
                m_answered = reader.endsWithEot();
                NetError(QStringLiteral("recv"), 0);
            }
            // A failure of the first receive (the segments) is retried once after a short
            // pause. The first block goes through a buffer on the stack, so that a small reply
            // costs no large allocation; the blocks after it are received straight into the
            // reply.
            const bool inSegments = reader.received() == 0;
            const ssize_t n = inSegments ? ::recv(socket, block, sizeof block, 0)
                                         : ::recv(socket, reader.room(kBlock), kBlock, 0);
            if (n < 0) {
                reader.commit(0);
                if (errno == EINTR)
                    continue;
                if (inSegments && !retried) {
                    retried = true;
                    std::this_thread::sleep_for(milliseconds(100));
                    continue;
                }
                noteErrno();
                NetError(QStringLiteral("recv"), 0);
            }
            if (n == 0) {
                t_lastError = 0;
                NetError(QStringLiteral("connection lost"), 0);
            }
            book().heardAt = Clock::now();
            if ((inSegments ? reader.feed(block, n) : reader.commit(n)) && n == kBlock) {
                // A full block that ends with EOT may have more behind it, already here and
                // sent with it: then that EOT was data. (What comes later cannot be told from
                // a new reply; the next call discards it before sending.)
                const ssize_t more = ::recv(socket, reader.room(kBlock), kBlock, MSG_DONTWAIT);
                reader.commit(more > 0 ? more : 0);
            }
            if (!reader.complete() && reader.received() > cvn::wire::kMaxReplyBytes) {
                m_flushNeeded = true;
                NetError(QStringLiteral("recv"), 20001);
            }
        }
        book().outstanding = false;
        security = reader.security();
        application = reader.application();
        data = reader.takeData();
        if (application != "U411")
            break;
        if (attempt == 4) {
            SecuritySegment = cvn::wireText(security);
            ApplicationSegment = cvn::wireText(application);
            NetError(QStringLiteral("Repeated Incomplete Reads on the server"), 20008);
        }
    }
    SecuritySegment = cvn::wireText(security);
    ApplicationSegment = cvn::wireText(application);
    if (!data.isEmpty() && data.at(0) == cvn::wire::CAN)
        NetError(cvn::wireText(data.constData() + 1, data.size() - 1), 20002);
    return data;
}

int TZRQWinsock::NetworkConnect(bool debugMode, const QString &server, int timeLimit, int port)
{
    Q_UNUSED(debugMode);
    m_flushNeeded = false;
    IsConnected = false;
    book().limit = limitOf(timeLimit);
    // A port outside 1-65535 would be cut to 16 bits and reach some other listener.
    if (port < 1 || port > 65535)
        NetError(QStringLiteral("WSAConnectByName"), 10022);
    cvn::BusyCursor busy;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *found = nullptr;
    const QByteArray host = server.toUtf8();
    const int gai = getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (gai != 0)
        NetError(QStringLiteral("getaddrinfo (Server)"), cvn::winsockCodeOfAddrInfo(gai));
    const AddrInfoPtr addresses(found);

    // One IPv6 socket reaches IPv4 servers too, through IPv4-mapped addresses. A host whose
    // kernel has no IPv6 gets an IPv4 socket instead. A failed attempt leaves a socket that
    // cannot be trusted for the next address, so each attempt gets a fresh one.
    bool v6 = true;
    auto openSocket = [&]() {
        int fd = v6 ? ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP) : -1;
        if (v6 && fd < 0 && errno == EAFNOSUPPORT)
            v6 = false;
        if (!v6)
            fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (fd < 0) {
            noteErrno();
            NetError(QStringLiteral("socket"), 0);
        }
        if (v6) {
            int off = 0;
            if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) {
                noteErrno();
                ::close(fd);
                NetError(QStringLiteral("setsocketopt (Local)"), 0);
            }
        }
        return fd;
    };
    SocketGuard guard(openSocket());

    bool connected = false;
    bool tried = false;
    t_lastError = 11001;
    const auto deadline = Clock::now() + kConnectLimit;
    for (const addrinfo *ai = addresses.get(); ai && !connected; ai = ai->ai_next) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            t_lastError = 10060;
            break;
        }
        sockaddr_storage to {};
        socklen_t toLength = 0;
        if (ai->ai_family == AF_INET6 && v6) {
            std::memcpy(&to, ai->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6 *>(&to)->sin6_port = htons(static_cast<uint16_t>(port));
            toLength = sizeof(sockaddr_in6);
        } else if (ai->ai_family == AF_INET) {
            sockaddr_in v4 {};
            std::memcpy(&v4, ai->ai_addr, sizeof v4);
            if (v6) {
                auto *mapped = reinterpret_cast<sockaddr_in6 *>(&to);
                mapped->sin6_family = AF_INET6;
                mapped->sin6_port = htons(static_cast<uint16_t>(port));
                auto *b = reinterpret_cast<unsigned char *>(&mapped->sin6_addr);
                b[10] = 0xFF;
                b[11] = 0xFF;
                std::memcpy(b + 12, &v4.sin_addr, 4);
                toLength = sizeof(sockaddr_in6);
            } else {
                v4.sin_port = htons(static_cast<uint16_t>(port));
                std::memcpy(&to, &v4, sizeof v4);
                toLength = sizeof v4;
            }
        } else {
            continue;
        }
        if (tried) {
            const int lastError = t_lastError;
            guard.reset(openSocket());
            t_lastError = lastError;
        }
        tried = true;
        connected =
            connectWithin(guard.get(), reinterpret_cast<const sockaddr *>(&to), toLength, left);
    }
    if (!connected)
        NetError(QStringLiteral("WSAConnectByName"), 0);
    const int s = guard.get();
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_storage local {};
    sockaddr_storage remote {};
    socklen_t length = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr *>(&local), &length);
    length = sizeof remote;
    getpeername(s, reinterpret_cast<sockaddr *>(&remote), &length);
    LocalAddress = cvn::wire::addressText(reinterpret_cast<const sockaddr *>(&local));
    RemoteAddress = cvn::wire::addressText(reinterpret_cast<const sockaddr *>(&remote));
    IPprotocol = RemoteAddress.contains(u':') ? 6 : 4;

    hints = addrinfo {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    found = nullptr;
    const QByteArray localText = LocalAddress.toLatin1();
    const int gaiClient = getaddrinfo(localText.constData(), nullptr, &hints, &found);
    if (gaiClient != 0)
        NetError(QStringLiteral("getaddrinfo (Client)"), cvn::winsockCodeOfAddrInfo(gaiClient));
    const AddrInfoPtr clientInfo(found);
    ClientName = clientInfo && clientInfo->ai_canonname
        ? QString::fromUtf8(clientInfo->ai_canonname)
        : LocalAddress;
    if (ClientName.contains(u':')) {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        ClientName = QString::fromUtf8(name);
    }

    const QByteArray reply =
        netCall(s, cvn::wire::buildConnectMessage(LocalAddress, ClientName, CountWidth),
                limitOf(kConnectMessageLimit));
    if (reply == "accept") {
        IsConnected = true;
        return guard.release();
    }
    if (reply == "(connection lost)") {
        lingerZero(s);
        return kNoSocket;
    }
    NetError(QStringLiteral("NetCall"), 20002);
}

void TZRQWinsock::NetworkDisconnect(int socket)
{
    if (!IsConnected)
        return;
    cvn::BusyCursor busy;
    if (socket != kNoSocket && m_flushNeeded) {
        // After a time-out the server is busy or gone: waiting for the rest of the late reply
        // and then for the answer to "#BYE#" would only hold the program. The message is
        // offered without waiting and the connection closed.
        const QByteArray bye = cvn::wire::buildDisconnectMessage(CountWidth);
        const ssize_t sent = ::send(socket, bye.constData(), static_cast<std::size_t>(bye.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        Q_UNUSED(sent);
        m_flushNeeded = false;
    } else if (socket != kNoSocket) {
        try {
            netCall(socket, cvn::wire::buildDisconnectMessage(CountWidth),
                    std::min(limitOf(30), kDisconnectLimit));
        } catch (const EBrokerError &) {
            // The connection ends anyway.
        }
    }
    if (socket != kNoSocket) {
        lingerZero(socket);
        ::close(socket);
    }
    IsConnected = false;
}

QString TZRQWinsock::tCall(int socket, const QString &procedure, int timeLimit, TParams &params,
                           const QString &rpcVersion, QString &securitySegment,
                           QString &applicationSegment)
{
    return cvn::wireText(tCallBytes(socket, procedure, timeLimit, params, rpcVersion,
                                    securitySegment, applicationSegment));
}

QByteArray TZRQWinsock::tCallBytes(int socket, const QString &procedure, int timeLimit,
                                   TParams &params, const QString &rpcVersion,
                                   QString &securitySegment, QString &applicationSegment)
{
    const milliseconds limit = limitOf(timeLimit);
    book().limit = limit;
    cvn::BusyCursor busy(procedure != QLatin1String("ZRQ IM HERE"));
    const QByteArray message =
        cvn::wire::buildCallMessage(procedure, params, rpcVersion, CountWidth);
    QByteArray data = netCall(socket, message, limit);
    securitySegment = SecuritySegment;
    applicationSegment = ApplicationSegment;
    return data;
}
