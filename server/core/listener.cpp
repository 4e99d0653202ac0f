#include "server/core/listener.h"

#include "server/core/log.h"
#include "server/signon/secrets.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <sys/socket.h>

namespace cvn::srv {

namespace {

QString peerText(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    if (mapped)
        address = v4;
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + address.toString() + u']'
        : address.toString();
    return host + u':' + QString::number(socket->peerPort());
}

QString outcomeText(const Outcome &outcome)
{
    if (!outcome.ok)
        return u"error \"" + logSafe(outcome.error, 160) + u'"';
    return u"ok " + QString::number(outcome.lines.size())
        + (outcome.lines.size() == 1 ? u" line" : u" lines");
}

// A peer that sends requests but never reads the replies must not make the server hold
// its replies (or its requests) without bound: past these limits the connection stops
// reading, so that TCP itself holds the peer back.
constexpr qint64 kMaxPendingReplyBytes = qint64 {1} * 1024 * 1024;
constexpr qint64 kSocketReadBufferBytes = qint64 {256} * 1024;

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

Connection::Connection(Listener &listener, QTcpSocket *socket, qint64 id)
    : QObject(&listener)
    , m_listener(listener)
    , m_socket(socket)
    , m_session(std::make_shared<Session>())
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(kSocketReadBufferBytes);
    m_session->connectionId = id;
    m_session->peer = peerText(socket);
    m_openedMs = QDateTime::currentMSecsSinceEpoch();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &Connection::onIdle);
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::onDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::resume);
    logLine(u"conn " + QString::number(id) + u" open from " + m_session->peer);
    restartIdleTimer();
    // Bytes that came with the connection itself.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Connection::onReadyRead, Qt::QueuedConnection);
}

Connection::~Connection() = default;

void Connection::onReadyRead()
{
    if (m_closing) {
        m_socket->readAll(); // draining until the peer has seen our last reply
        return;
    }
    if (m_busy || repliesBacklogged())
        return; // left in the socket until resume()
    const bool wasEmpty = m_buffer.isEmpty();
    const QByteArray chunk = m_socket->readAll();
    m_buffer.append(chunk);
    // A request ends with EOT, so only a chunk that holds one can complete it; decoding
    // again on every chunk would make a large request cost quadratic time.
    const bool mayComplete = wasEmpty || chunk.contains(kEot) || m_buffer.size() > kMaxRequestBytes;
    // Requests carry codes: a copy is wiped before it is freed (the buffer once decoded).
    if (!chunk.isSharedWith(m_buffer))
        wipeShared(chunk);
    if (!mayComplete)
        return;
    processBuffer();
}

bool Connection::repliesBacklogged() const
{
    return m_socket->bytesToWrite() > kMaxPendingReplyBytes;
}

void Connection::resume()
{
    if (m_busy || m_closing || repliesBacklogged())
        return;
    processBuffer();
    // What the socket kept back while this connection was not reading.
    if (!m_busy && !m_closing && !repliesBacklogged() && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void Connection::processBuffer()
{
    while (!m_busy && !m_closing && !repliesBacklogged() && !m_buffer.isEmpty()) {
        const DecodeResult r = decodeRequest(m_buffer);
        if (r.status == DecodeResult::Status::Incomplete) {
            if (m_buffer.size() > kMaxRequestBytes) {
                send(encodeError(QStringLiteral("Request refused: it is larger than 16 MiB.")));
                closeAfterWrite(QStringLiteral("request over 16 MiB"), true);
            }
            return;
        }
        if (r.status == DecodeResult::Status::Malformed) {
            send(encodeError(u"Malformed request: " + r.error + u'.'));
            closeAfterWrite(u"malformed request (" + logSafe(r.error) + u')', true);
            return;
        }
        wipeFront(m_buffer, r.consumed);
        m_buffer.remove(0, r.consumed);
        dispatch(r.request);
    }
}

void Connection::dispatch(const Request &request)
{
    Session &session = *m_session;
    const QString id = QString::number(session.connectionId);
    if (request.kind == Request::Kind::Connect) {
        session.connected = true;
        QString client;
        if (request.params.size() > 2)
            client = request.params.at(2).value;
        logLine(u"conn " + id + u" connect, client \"" + logSafe(client) + u'"');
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
    const QString paramsText = describeParams(procedure, request);
    const QString why = refusal(procedure, request.name, session);
    if (!why.isEmpty()) {
        finishCall(request.name, paramsText, Outcome::fail(why), 0);
        return;
    }
    if (!procedure->usesStore) {
        QElapsedTimer timer;
        timer.start();
        CallEnv env {session, request, nullptr, m_listener.config()};
        const Outcome outcome = callProcedure(procedure, env);
        finishCall(request.name, paramsText, outcome, timer.nsecsElapsed() / 1000);
        return;
    }

    m_busy = true;
    // The worker holds its own references; the connection is kept alive (see
    // onDisconnected) until finishCall has run on this thread.
    std::shared_ptr<Session> shared = m_session;
    DatabasePool &pool = m_listener.pool();
    const ServerConfig &config = m_listener.config();
    m_listener.workers().start([this, shared, request, procedure, paramsText, &pool, &config] {
        QElapsedTimer timer;
        timer.start();
        Outcome outcome;
        {
            const auto lease = pool.acquire();
            Store store(lease->db());
            CallEnv env {*shared, request, &store, config};
            outcome = callProcedure(procedure, env);
        }
        const qint64 micros = timer.nsecsElapsed() / 1000;
        QMetaObject::invokeMethod(
            this,
            [this, name = request.name, paramsText, outcome, micros] {
                m_busy = false;
                finishCall(name, paramsText, outcome, micros);
                if (m_closing) {
                    deleteLater();
                    return;
                }
                resume();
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
    logLine(u"conn " + QString::number(s.connectionId) + u" user " + QString::number(s.duz)
            + u" call \"" + logSafe(name) + u"\" "
            + QString::number(double(micros) / 1000.0, 'f', 2) + u" ms " + outcomeText(outcome)
            + paramsText);
    if (m_closing)
        return;
    send(outcome.ok ? encodeResult(outcome.lines) : encodeError(outcome.error));
    restartIdleTimer();
}

void Connection::send(const QByteArray &bytes)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

void Connection::closeAfterWrite(const QString &why, bool drain)
{
    if (m_closing)
        return;
    m_closing = true;
    m_idle.stop();
    m_buffer.clear();
    const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - m_openedMs) / 1000;
    logLine(u"conn " + QString::number(m_session->connectionId) + u" closed (" + why + u") after "
            + QString::number(m_calls) + u" calls, " + QString::number(seconds) + u" s, user "
            + QString::number(m_lastDuz));
    if (drain && m_socket->state() == QAbstractSocket::ConnectedState) {
        // The peer may still be sending. Closing now would answer its bytes with a reset,
        // which can destroy our error reply before it is read; so the reply is written,
        // the sending side shut, and what still arrives is read and dropped for a moment.
        const auto shutWhenWritten = [this] {
            if (m_socket->bytesToWrite() == 0)
                ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
        };
        connect(m_socket, &QTcpSocket::bytesWritten, this, shutWhenWritten);
        m_socket->flush();
        shutWhenWritten();
        QTimer::singleShot(std::chrono::seconds(2), this, [this] {
            m_socket->abort();
            if (!m_busy)
                deleteLater();
        });
        return;
    }
    m_socket->disconnectFromHost(); // writes what is pending first
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        if (!m_busy)
            deleteLater();
        return;
    }
    // A peer that never reads would keep the socket closing, and the connection, forever.
    QTimer::singleShot(std::chrono::seconds(2), this, [this] {
        m_socket->abort();
        if (!m_busy)
            deleteLater();
    });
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
        // The worker owns the session while the call runs: wait another interval as it is.
        m_idle.start();
        return;
    }
    closeAfterWrite(QStringLiteral("idle time-out"));
}

void Connection::onDisconnected()
{
    if (!m_closing)
        closeAfterWrite(m_buffer.isEmpty() ? QStringLiteral("peer closed")
                                           : QStringLiteral("peer closed inside a request"));
    if (!m_busy)
        deleteLater();
}

Listener::Listener(const ProcedureRegistry &registry, ServerConfig config, DatabasePool &pool,
                   int workers, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_config(std::move(config))
    , m_pool(pool)
{
    m_workers.setMaxThreadCount(workers);
    connect(&m_server, &QTcpServer::newConnection, this, &Listener::onNewConnection);
    connect(&m_server, &QTcpServer::acceptError, this, &Listener::onAcceptError);
}

Listener::~Listener()
{
    m_server.close();
    m_workers.waitForDone();
}

bool Listener::listen(const QHostAddress &address, quint16 port, QString &error)
{
    if (!m_server.listen(address, port)) {
        error = m_server.errorString();
        return false;
    }
    return true;
}

void Listener::onNewConnection()
{
    m_acceptFailing = false;
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new Connection(*this, socket, m_nextId++);
}

void Listener::onAcceptError(QAbstractSocket::SocketError)
{
    // The server pauses accepting on an error such as running out of file descriptors,
    // and would never accept again on its own: one burst of connections would lock out
    // every later client. Accepting resumes shortly, once connections may have closed.
    if (!m_acceptFailing)
        logLine(u"accept failed (" + m_server.errorString() + u"); retrying");
    m_acceptFailing = true;
    QTimer::singleShot(std::chrono::milliseconds(200), this,
                       [this] { m_server.resumeAccepting(); });
}

} // namespace cvn::srv
