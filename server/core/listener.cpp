#include "server/core/listener.h"

#include "server/core/log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace cvn::srv {

namespace {

QString peerText(int fd, QString &address)
{
    sockaddr_storage storage {};
    socklen_t len = sizeof storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &len) != 0)
        return QStringLiteral("unknown");
    QHostAddress host(reinterpret_cast<const sockaddr *>(&storage));
    quint16 port = 0;
    if (storage.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port);
    bool mapped = false;
    const QHostAddress v4(host.toIPv4Address(&mapped));
    if (mapped)
        host = v4;
    address = host.toString();
    const QString shown =
        host.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address + u']' : address;
    return shown + u':' + QString::number(port);
}

QString outcomeText(const Outcome &outcome)
{
    if (!outcome.ok)
        return u"error \"" + logSafe(outcome.error, 160) + u'"';
    return u"ok " + QString::number(outcome.lines.size())
        + (outcome.lines.size() == 1 ? u" line" : u" lines");
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

int backoff(const ListenerOptions &o, int steps)
{
    if (steps <= 0)
        return 0;
    const qint64 ms = qint64 {o.backoffStartMs} << std::min(steps - 1, 20);
    return static_cast<int>(std::min<qint64>(ms, o.backoffMaxMs));
}

// A refusal written straight to a socket that is not served: the client reads it as the
// reply to its connect message instead of waiting for one.
void refuseDescriptor(int fd, const QString &text)
{
    const QByteArray reply = encodeError(text);
    (void)!::send(fd, reply.constData(), static_cast<size_t>(reply.size()),
                  MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// Hashing threads run a little behind the serving threads when the processor is short,
// so that signed-on users keep their pace during a storm of sign-ons.
void lowerHashingPriority()
{
#if defined(__linux__)
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
    }
#endif
}

// After a large request or reply the allocator keeps the freed memory for the process;
// handing it back keeps one large request from leaving the server large.
void trimHeap()
{
#if defined(__GLIBC__)
    static std::atomic<qint64> last {0};
    const qint64 now = nowMs();
    qint64 before = last.load();
    if (now - before >= 200 && last.compare_exchange_strong(before, now))
        ::malloc_trim(0);
#endif
}

// A peer that sends requests but never reads the replies must not make the server hold
// its replies (or its requests) without bound: past this the connection stops reading,
// so that TCP itself holds the peer back.
constexpr qsizetype kMaxPendingReplyBytes = qsizetype {1} * 1024 * 1024;
// Read at most this much per wake-up, so that one busy connection cannot starve the
// others of its thread.
constexpr qsizetype kReadPerWake = qsizetype {256} * 1024;
// A request or reply above this is large: memory is given back after it.
constexpr qsizetype kLargeBytes = qsizetype {256} * 1024;

const QString kSignOnLimit = QStringLiteral(
    "Request refused: it is larger than 64 KiB, the most a connection may send before sign-on.");
const QString kHashingBusy =
    QStringLiteral("The server is busy checking sign-ons; try again in a moment.");

} // namespace

QString describeParams(const Procedure *procedure, const Request &request)
{
    const bool nothing = std::all_of(request.params.cbegin(), request.params.cend(),
                                     [](const Param &p) { return p.kind == ParamKind::Empty; });
    if (nothing)
        return {};
    if (!procedure || procedure->secretParams)
        return QStringLiteral(" params withheld");
    QStringList parts;
    for (const Param &p : request.params) {
        switch (p.kind) {
        case ParamKind::List:
        case ParamKind::Global:
            parts.append(u"list(" + QString::number(p.entries.size()) + u')');
            break;
        case ParamKind::Empty:
            parts.append(QStringLiteral("empty"));
            break;
        default:
            parts.append(u'"' + logSafe(p.value, 40) + u'"');
        }
        if (parts.size() >= 8) {
            parts.append(QStringLiteral("..."));
            break;
        }
    }
    return u" params " + parts.join(u',');
}

Connection::Connection(Reactor &reactor, int fd, qint64 id)
    : QObject(&reactor)
    , m_reactor(reactor)
    , m_listener(reactor.listener())
    , m_fd(fd)
    , m_readable(fd, QSocketNotifier::Read)
    , m_writable(fd, QSocketNotifier::Write)
    , m_session(std::make_shared<Session>())
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_writable.setEnabled(false);
    m_session->connectionId = id;
    m_session->peer = peerText(fd, m_address);
    m_openedMs = nowMs();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &Connection::onIdle);
    connect(&m_readable, &QSocketNotifier::activated, this, &Connection::onReadable);
    connect(&m_writable, &QSocketNotifier::activated, this, &Connection::onWritable);
    if (logs(LogLevel::Connections))
        logLine(u"conn " + QString::number(id) + u" open from " + m_session->peer);
    restartIdleTimer();
}

Connection::~Connection()
{
    if (m_hashAdmitted)
        m_listener.hashingDone(m_address, false);
    m_listener.addUnfinished(-m_counted);
    closeDescriptor();
}

void Connection::onReadable()
{
    if (m_fd < 0)
        return;
    char buf[64 * 1024];
    qsizetype taken = 0;
    while (taken < kReadPerWake) {
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0) {
            taken += n;
            if (!m_closing)
                m_decoder.feed(buf, n); // while closing, what still comes is dropped
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of the peer's sending (it may still read our replies), or a reset.
        m_peerShut = true;
        m_readable.setEnabled(false);
        if (n < 0) {
            m_out.clear();
            m_outPos = 0;
        }
        break;
    }
    // The socket's bytes carry codes: the read buffer is overwritten once the decoder has them.
    if (taken > 0)
        sodium_memzero(buf, sizeof buf);
    if (m_closing) {
        if (m_peerShut)
            finishClose();
        return;
    }
    processRequests();
}

void Connection::account()
{
    const qsizetype now = m_decoder.memoryBytes();
    m_listener.addUnfinished(now - m_counted);
    m_counted = now;
}

void Connection::processRequests()
{
    while (!m_busy && !m_closing && !repliesBacklogged()) {
        const DecodeResult::Status status = m_decoder.advance();
        if (status == DecodeResult::Status::Malformed) {
            refuse(u"Malformed request: " + m_decoder.error() + u'.',
                   u"malformed request (" + logSafe(m_decoder.error()) + u')');
            return;
        }
        if (status == DecodeResult::Status::Incomplete) {
            const qint64 before = m_counted;
            account();
            const qsizetype size = m_decoder.requestBytes();
            const bool signedOn = m_session->signedOn();
            if (signedOn && size > kMaxRequestBytes) {
                refuse(QStringLiteral("Request refused: it is larger than 16 MiB."),
                       QStringLiteral("request over 16 MiB"));
                return;
            }
            if (!signedOn && size > m_listener.options().maxSignOnRequestBytes) {
                refuse(kSignOnLimit, QStringLiteral("request over the sign-on limit"));
                return;
            }
            // The unfinished requests of all connections together: a request that grew
            // past the small size while the total is over the bound is refused.
            const qint64 total = m_listener.addUnfinished(0);
            if (m_counted > before && size > ListenerOptions::kSmallRequestBytes
                && total > m_listener.options().maxUnfinishedBytes) {
                refuse(QStringLiteral("Request refused: the server holds too many unfinished "
                                      "requests; try again later."),
                       QStringLiteral("unfinished requests over the server's bound"));
                return;
            }
            break;
        }
        if (!m_session->signedOn()
            && m_decoder.completedBytes() > m_listener.options().maxSignOnRequestBytes) {
            refuse(kSignOnLimit, QStringLiteral("request over the sign-on limit"));
            return;
        }
        if (m_decoder.completedBytes() > kLargeBytes)
            m_largeWork = true;
        Request request = m_decoder.takeRequest();
        account();
        dispatch(std::move(request));
        if (m_largeWork && !m_busy)
            releaseMemory();
    }
    if (m_closing)
        return;
    if (m_peerShut && !m_busy && m_decoder.advance() == DecodeResult::Status::Incomplete) {
        // The peer sends nothing more and everything it sent is answered (or queued).
        closeAfterWrite(m_decoder.requestBytes() > 0
                            ? QStringLiteral("peer closed inside a request")
                            : QStringLiteral("peer closed"));
        return;
    }
    updateReading();
}

void Connection::updateReading()
{
    m_readable.setEnabled(m_fd >= 0 && !m_peerShut && !m_busy && !repliesBacklogged()
                          && (!m_closing || m_out.isEmpty()));
}

void Connection::dispatch(Request request)
{
    Session &session = *m_session;
    const QString id = QString::number(session.connectionId);
    if (request.kind == Request::Kind::Connect) {
        session.connected = true;
        if (logs(LogLevel::Connections)) {
            QString client;
            if (request.params.size() > 2)
                client = request.params.at(2).value;
            logLine(u"conn " + id + u" connect, client \"" + logSafe(client) + u'"');
        }
        send(encodeResult({QStringLiteral("accept")}));
        restartIdleTimer();
        return;
    }
    if (request.kind == Request::Kind::Disconnect) {
        send(encodeResult({QStringLiteral("#BYE#")}));
        closeAfterWrite(QStringLiteral("disconnect"));
        return;
    }

    const Procedure *procedure = m_listener.registry().find(request.name);
    const QString paramsText =
        logs(LogLevel::Calls) ? describeParams(procedure, request) : QString();
    const QString why = refusal(procedure, request.name, session);
    if (!why.isEmpty()) {
        finishCall(request.name, paramsText, Outcome::fail(why), 0);
        return;
    }
    if (procedure->usesHashing) {
        startHashing(request, procedure, paramsText);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    if (procedure->usesStore && procedure->readsOnly) {
        Database &db = m_reactor.db();
        Store store(db);
        CallEnv env {session, request, &store, m_listener.config()};
        try {
            db.execScript("BEGIN");
            outcome = callProcedure(procedure, env);
            db.execScript("COMMIT");
        } catch (const StoreError &e) {
            qWarning("database error around %s: %s", qPrintable(procedure->name),
                     qPrintable(e.message()));
            try {
                db.execScript("ROLLBACK");
            } catch (const StoreError &) {
                // no transaction was open
            }
            outcome = Outcome::fail(QStringLiteral("The server could not read its database."));
        }
    } else if (procedure->usesStore) {
        Store store(m_reactor.db());
        CallEnv env {session, request, &store, m_listener.config()};
        outcome = callProcedure(procedure, env);
    } else {
        CallEnv env {session, request, nullptr, m_listener.config()};
        outcome = callProcedure(procedure, env);
    }
    finishCall(request.name, paramsText, outcome, timer.nsecsElapsed() / 1000);
}

void Connection::startHashing(const Request &request, const Procedure *procedure,
                              const QString &paramsText)
{
    int delay = 0;
    if (!m_listener.admitHashing(m_address, delay)) {
        if (logs(LogLevel::Connections))
            logLine(u"conn " + QString::number(m_session->connectionId) + u" hashing queue full, \""
                    + logSafe(request.name) + u"\" refused");
        // The refusal is held back a while, so that a client repeating at once does not
        // turn it into a loop that keeps this thread busy; the wait costs only a timer.
        m_busy = true;
        updateReading();
        QTimer::singleShot(std::chrono::milliseconds(m_listener.options().backoffStartMs * 4), this,
                           [this, name = request.name, paramsText] {
                               m_busy = false;
                               finishCall(name, paramsText, Outcome::fail(kHashingBusy), 0);
                               if (m_fd < 0) {
                                   deleteLater();
                                   return;
                               }
                               if (!m_closing)
                                   processRequests();
                           });
        return;
    }
    m_hashAdmitted = true;
    m_busy = true;
    updateReading();
    delay = std::max(delay, backoff(m_listener.options(), m_hashFailures));
    if (delay <= 0) {
        runHashing(request, procedure, paramsText);
        return;
    }
    QTimer::singleShot(
        std::chrono::milliseconds(delay), this,
        [this, request, procedure, paramsText] { runHashing(request, procedure, paramsText); });
}

void Connection::runHashing(const Request &request, const Procedure *procedure,
                            const QString &paramsText)
{
    // The hasher holds its own references; the connection is kept alive (see
    // closeDescriptor) until the answer has come back to this thread. At shutdown the
    // listener drops queued jobs and waits for the running ones before connections go.
    if (m_listener.stopping())
        return; // the connection stays busy until it is deleted with the others
    std::shared_ptr<Session> shared = m_session;
    Listener &listener = m_listener;
    listener.hashers().start([this, shared, request, procedure, paramsText, &listener] {
        lowerHashingPriority();
        QElapsedTimer timer;
        timer.start();
        const int failedBefore = shared->failedSignOns;
        Outcome outcome;
        if (listener.stopping()) {
            outcome = Outcome::fail(QStringLiteral("The server is stopping."));
        } else {
            const auto lease = listener.pool().acquire();
            Store store(lease->db());
            CallEnv env {*shared, request, &store, listener.config()};
            outcome = callProcedure(procedure, env);
        }
        const bool failed = shared->failedSignOns > failedBefore;
        const qint64 micros = timer.nsecsElapsed() / 1000;
        QMetaObject::invokeMethod(
            this,
            [this, name = request.name, paramsText, outcome, micros, failed] {
                m_busy = false;
                m_hashAdmitted = false;
                m_listener.hashingDone(m_address, failed);
                m_hashFailures =
                    failed ? m_hashFailures + 1 : (m_session->signedOn() ? 0 : m_hashFailures);
                finishCall(name, paramsText, outcome, micros);
                if (m_fd < 0) {
                    deleteLater();
                    return;
                }
                if (m_closing) {
                    updateReading();
                    return;
                }
                processRequests();
            },
            Qt::QueuedConnection);
    });
}

void Connection::finishCall(const QString &name, const QString &paramsText, const Outcome &outcome,
                            qint64 micros)
{
    ++m_calls;
    const Session &s = *m_session;
    m_lastDuz = s.duz;
    if (logs(LogLevel::Calls))
        logLine(u"conn " + QString::number(s.connectionId) + u" user " + QString::number(s.duz)
                + u" call \"" + logSafe(name) + u"\" "
                + QString::number(double(micros) / 1000.0, 'f', 2) + u" ms " + outcomeText(outcome)
                + paramsText);
    if (m_closing)
        return;
    const QByteArray reply = outcome.ok ? encodeResult(outcome.lines) : encodeError(outcome.error);
    if (reply.size() > kLargeBytes)
        m_largeWork = true;
    send(reply);
    restartIdleTimer();
}

bool Connection::repliesBacklogged() const
{
    return m_out.size() - m_outPos > kMaxPendingReplyBytes;
}

void Connection::send(const QByteArray &bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return;
    qsizetype sent = 0;
    if (m_out.isEmpty()) {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent,
                                     static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                // The peer is gone: nothing more will reach it.
                m_peerShut = true;
                m_readable.setEnabled(false);
                return;
            }
            break;
        }
        if (sent == bytes.size())
            return;
        m_out = bytes; // shared, not copied
        m_outPos = sent;
    } else {
        if (m_outPos > 0) {
            m_out.remove(0, m_outPos);
            m_outPos = 0;
        }
        m_out.append(bytes);
    }
    m_writable.setEnabled(true);
}

void Connection::onWritable()
{
    while (m_fd >= 0 && m_outPos < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.constData() + m_outPos,
                                 static_cast<size_t>(m_out.size() - m_outPos), MSG_NOSIGNAL);
        if (n > 0) {
            m_outPos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        m_out.clear();
        m_outPos = 0;
        m_peerShut = true;
        break;
    }
    m_out = QByteArray();
    m_outPos = 0;
    m_writable.setEnabled(false);
    if (m_largeWork && !m_busy)
        releaseMemory();
    if (m_closing) {
        finishClose();
        return;
    }
    processRequests();
}

void Connection::releaseMemory()
{
    m_largeWork = false;
    m_decoder.squeeze();
    account();
    trimHeap();
}

void Connection::refuse(const QString &text, const QString &why)
{
    send(encodeError(text));
    closeAfterWrite(why);
}

void Connection::closeAfterWrite(const QString &why)
{
    if (m_closing)
        return;
    m_closing = true;
    m_idle.stop();
    m_decoder = RequestDecoder();
    account();
    if (logs(LogLevel::Connections)) {
        const qint64 seconds = (nowMs() - m_openedMs) / 1000;
        logLine(u"conn " + QString::number(m_session->connectionId) + u" closed (" + why
                + u") after " + QString::number(m_calls) + u" calls, " + QString::number(seconds)
                + u" s, user " + QString::number(m_lastDuz));
    }
    // A peer that never reads (or never closes) would keep the connection forever.
    QTimer::singleShot(std::chrono::seconds(2), this, [this] {
        closeDescriptor();
        if (!m_busy)
            deleteLater();
    });
    if (m_out.isEmpty() || m_peerShut)
        finishClose();
    else
        updateReading();
}

void Connection::finishClose()
{
    if (m_fd < 0)
        return;
    if (!m_peerShut && m_outPos >= m_out.size()) {
        // The peer may still be sending. Closing now would answer its bytes with a reset,
        // which can destroy our last reply before it is read; so the sending side is shut
        // and what still arrives is read and dropped until the peer closes (or the guard
        // timer of closeAfterWrite ends it).
        ::shutdown(m_fd, SHUT_WR);
        m_writable.setEnabled(false);
        m_readable.setEnabled(true);
        return;
    }
    if (m_peerShut && m_outPos < m_out.size() && !m_out.isEmpty())
        return; // the replies are still being written to a peer that half-closed
    closeDescriptor();
    if (!m_busy)
        deleteLater();
}

void Connection::closeDescriptor()
{
    if (m_fd < 0)
        return;
    m_readable.setEnabled(false);
    m_writable.setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    m_out = QByteArray();
    m_outPos = 0;
    m_listener.connectionClosed();
}

void Connection::restartIdleTimer()
{
    int seconds = m_listener.config().brokerTimeoutSeconds;
    // A signed-on user keeps the connection for the user's own time-out, but never less
    // than the broker's: the client's keep-alive follows the broker's time-out.
    if (m_session->signedOn())
        seconds = std::max(seconds, m_session->userTimeoutSeconds);
    m_idle.start(std::chrono::seconds(std::max(seconds, 1)));
}

void Connection::onIdle()
{
    if (m_busy) {
        // The hasher owns the session while the call runs: wait another interval as it is.
        m_idle.start();
        return;
    }
    closeAfterWrite(QStringLiteral("idle time-out"));
}

void Reactor::closeAll()
{
    const QList<Connection *> all = findChildren<Connection *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(all);
}

Listener::Listener(const ProcedureRegistry &registry, ServerConfig config, DatabasePool &pool,
                   ListenerOptions options, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_config(std::move(config))
    , m_pool(pool)
    , m_options(options)
{
    m_options.workers = std::max(m_options.workers, 1);
    m_options.hashers = std::max(m_options.hashers, 1);
    m_hashers.setMaxThreadCount(m_options.hashers);
    for (int i = 0; i < m_options.workers; ++i) {
        auto *reactor = new Reactor(*this, m_pool.acquire());
        auto *thread = new QThread;
        thread->setObjectName(u"serve " + QString::number(i + 1));
        reactor->moveToThread(thread);
        thread->start();
        m_reactors.push_back(reactor);
        m_threads.push_back(thread);
    }
    m_server.onIncoming = [this](qintptr fd) { onIncoming(fd); };
    connect(&m_server, &QTcpServer::acceptError, this, &Listener::onAcceptError);
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

Listener::~Listener()
{
    // Pending sign-ons are dropped, not worked through: only the hashes already running
    // are waited for, each a fraction of a second.
    m_stopping = true;
    m_server.close();
    // Once every serving thread has passed this point it starts no hashing job (see
    // runHashing), so after the wait below no job can reach a connection being deleted.
    for (Reactor *reactor : m_reactors)
        QMetaObject::invokeMethod(
            reactor, [] {}, Qt::BlockingQueuedConnection);
    m_hashers.clear();
    m_hashers.waitForDone();
    for (size_t i = 0; i < m_reactors.size(); ++i) {
        Reactor *reactor = m_reactors[i];
        QMetaObject::invokeMethod(
            reactor, [reactor] { reactor->closeAll(); }, Qt::BlockingQueuedConnection);
        m_threads[i]->quit();
        m_threads[i]->wait();
        delete reactor;
        delete m_threads[i];
    }
    if (m_spareFd >= 0)
        ::close(m_spareFd);
}

bool Listener::listen(const QHostAddress &address, quint16 port, QString &error)
{
    // Every connection takes a descriptor: use what the system allows, and keep the bound
    // on connections below it, with room for the database files and the threads.
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                files = raised;
        }
        const qint64 room =
            static_cast<qint64>(files.rlim_cur) - 32 - 4 * m_options.databaseConnections();
        m_options.maxConnections =
            static_cast<int>(std::clamp<qint64>(room, 1, m_options.maxConnections));
    }
    m_server.setListenBacklogSize(m_options.listenBacklog);
    if (!m_server.listen(address, port)) {
        error = m_server.errorString();
        return false;
    }
    return true;
}

void Listener::onIncoming(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    m_acceptFailing = false;
    if (m_stopping) {
        ::close(fd);
        return;
    }
    if (m_connections.load() >= m_options.maxConnections) {
        if (logs(LogLevel::Connections))
            logLine(QStringLiteral("connection refused: too many connections"));
        refuseDescriptor(fd,
                         QStringLiteral("The server has too many connections; try again "
                                        "later."));
        return;
    }
    ++m_connections;
    Reactor *reactor = m_reactors[m_nextReactor++ % m_reactors.size()];
    const qint64 id = m_nextId++;
    QMetaObject::invokeMethod(
        reactor, [reactor, fd, id] { new Connection(*reactor, fd, id); }, Qt::QueuedConnection);
}

void Listener::onAcceptError(QAbstractSocket::SocketError)
{
    // Out of descriptors (or kernel memory), the clients waiting to be accepted would hang
    // until their own time-out, and the server pauses accepting. The spare descriptor is
    // given up so that each waiting client can be accepted and told; then it is taken
    // again and accepting resumes.
    if (!m_acceptFailing)
        logLine(u"accept failed (" + m_server.errorString() + u"); refusing until it passes");
    m_acceptFailing = true;
    const int listenFd = static_cast<int>(m_server.socketDescriptor());
    for (int i = 0; i < 256 && listenFd >= 0; ++i) {
        if (m_spareFd >= 0) {
            ::close(m_spareFd);
            m_spareFd = -1;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        refuseDescriptor(fd,
                         QStringLiteral("The server has no room for another connection; "
                                        "try again later."));
    }
    if (m_spareFd < 0)
        m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QTimer::singleShot(std::chrono::milliseconds(20), this, [this] {
        if (!m_stopping)
            m_server.resumeAccepting();
    });
}

bool Listener::admitHashing(const QString &address, int &delayMs)
{
    QMutexLocker lock(&m_hashMutex);
    AddressState &state = m_addresses[address];
    const qint64 now = nowMs();
    if (state.failures > 0 && now - state.lastFailureMs > 60 * 1000)
        state.failures = 0;
    if (m_hashPending >= m_options.hashQueueLimit
        || state.pending >= m_options.hashQueuePerAddress) {
        if (state.pending == 0 && state.failures == 0)
            m_addresses.remove(address);
        return false;
    }
    ++m_hashPending;
    ++state.pending;
    delayMs = backoff(m_options, state.failures - m_options.addressFreeFailures);
    return true;
}

void Listener::hashingDone(const QString &address, bool failed)
{
    QMutexLocker lock(&m_hashMutex);
    --m_hashPending;
    auto it = m_addresses.find(address);
    if (it == m_addresses.end())
        return;
    --it->pending;
    if (failed) {
        ++it->failures;
        it->lastFailureMs = nowMs();
    }
    if (it->pending <= 0 && it->failures == 0)
        m_addresses.erase(it);
    // Addresses whose failures have aged are forgotten, so the table stays small.
    if (m_addresses.size() > 4096) {
        const qint64 now = nowMs();
        for (auto a = m_addresses.begin(); a != m_addresses.end();) {
            if (a->pending <= 0 && now - a->lastFailureMs > 60 * 1000)
                a = m_addresses.erase(a);
            else
                ++a;
        }
    }
}

} // namespace cvn::srv
