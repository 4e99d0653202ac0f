// The network side. The main thread accepts connections and hands each to one of a few
// serving threads, each with its own event loop and its own database connection, which
// reads the connection's requests, runs them and writes the replies: an ordinary call
// never changes threads. Procedures that check code hashes (sign-on, verify-code change)
// are slow and memory-hungry, so they run on a separate, bounded hashing queue with
// back-off after failures, and a storm of wrong sign-ons never takes a serving thread.
#pragma once

#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/store.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace cvn::srv {

class Listener;
class Reactor;

// Limits of the server; the defaults are the ones `serve` uses.
struct ListenerOptions
{
    int workers = 4; // serving threads
    int hashers = 2; // threads of the hashing queue
    int maxConnections = 4096; // lowered to what the descriptor limit allows
    int listenBacklog = 1024;
    // Memory of the unfinished requests of all connections together (decoded parts and
    // bytes not decoded yet); a request of at most kSmallRequestBytes on the wire is always
    // taken, so that sign-ons and ordinary calls never fail for want of it.
    qsizetype maxUnfinishedBytes = qsizetype {64} * 1024 * 1024;
    // A connection nobody has signed on to needs only small requests.
    qsizetype maxSignOnRequestBytes = qsizetype {64} * 1024;
    // Hashing calls admitted (waiting out a back-off, queued or running), in all and from
    // one address; past these the call is refused at once.
    int hashQueueLimit = 64;
    int hashQueuePerAddress = 16;
    // Back-off before a hashing call: per connection after each failure there, per address
    // after more than addressFreeFailures failures in the last minute; doubling from
    // backoffStartMs to backoffMaxMs.
    int backoffStartMs = 250;
    int backoffMaxMs = 8000;
    int addressFreeFailures = 10;

    static constexpr qsizetype kSmallRequestBytes = 16 * 1024;
    // Database connections the pool needs: one per serving thread and per hasher.
    int databaseConnections() const { return workers + hashers; }
};

// One accepted socket, served by its reactor's thread. Reads and writes the descriptor
// itself (a socket the peer half-closes after its request still gets the reply).
class Connection : public QObject
{
    Q_OBJECT
public:
    Connection(Reactor &reactor, int fd, qint64 id);
    ~Connection() override;

private:
    void onReadable();
    void onWritable();
    void processRequests();
    void dispatch(Request request);
    void startHashing(const Request &request, const Procedure *procedure,
                      const QString &paramsText);
    void runHashing(const Request &request, const Procedure *procedure, const QString &paramsText);
    void finishCall(const QString &name, const QString &paramsText, const Outcome &outcome,
                    qint64 micros);
    void send(const QByteArray &bytes);
    bool repliesBacklogged() const;
    void updateReading();
    void account();
    void refuse(const QString &text, const QString &why);
    void closeAfterWrite(const QString &why);
    void finishClose();
    void closeDescriptor();
    void restartIdleTimer();
    void onIdle();
    void releaseMemory();

    Reactor &m_reactor;
    Listener &m_listener;
    int m_fd;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    RequestDecoder m_decoder;
    qsizetype m_counted = 0; // this connection's share of the listener's unfinished memory
    QByteArray m_out; // reply bytes the socket has not taken yet, from m_outPos
    qsizetype m_outPos = 0;
    std::shared_ptr<Session> m_session;
    QString m_address; // the peer's address without the port, for the back-off
    QTimer m_idle;
    bool m_busy = false; // a hashing call is waiting or running: it owns the session
    bool m_hashAdmitted = false;
    bool m_closing = false;
    bool m_peerShut = false; // the peer sends no more (it may still read)
    bool m_largeWork = false; // a large request or reply: give memory back afterwards
    int m_hashFailures = 0;
    qint64 m_calls = 0;
    // The session's user as of the last finished call: the session itself belongs to the
    // hasher while a hashing call runs, so the log reads this copy.
    qint64 m_lastDuz = 0;
    qint64 m_openedMs = 0;
};

class Listener : public QObject
{
    Q_OBJECT
public:
    Listener(const ProcedureRegistry &registry, ServerConfig config, DatabasePool &pool,
             ListenerOptions options, QObject *parent = nullptr);
    ~Listener() override;

    bool listen(const QHostAddress &address, quint16 port, QString &error);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }

    const ProcedureRegistry &registry() const { return m_registry; }
    const ServerConfig &config() const { return m_config; }
    const ListenerOptions &options() const { return m_options; }
    DatabasePool &pool() { return m_pool; }
    QThreadPool &hashers() { return m_hashers; }
    bool stopping() const { return m_stopping.load(); }

    // Called from serving threads.
    qint64 addUnfinished(qsizetype delta) { return m_unfinished += delta; }
    // Admits a hashing call from the address, with the back-off it must wait first; false
    // when the queue (or the address's share of it) is full.
    bool admitHashing(const QString &address, int &delayMs);
    void hashingDone(const QString &address, bool failed);
    void connectionClosed() { --m_connections; }
    int connections() const { return m_connections.load(); }

private:
    class Server : public QTcpServer
    {
    public:
        std::function<void(qintptr)> onIncoming;

    protected:
        void incomingConnection(qintptr fd) override { onIncoming(fd); }
    };

    void onIncoming(qintptr fd);
    void onAcceptError(QAbstractSocket::SocketError error);

    struct AddressState
    {
        int pending = 0;
        int failures = 0;
        qint64 lastFailureMs = 0;
    };

    const ProcedureRegistry &m_registry;
    ServerConfig m_config;
    DatabasePool &m_pool;
    ListenerOptions m_options;
    QThreadPool m_hashers;
    std::vector<QThread *> m_threads;
    std::vector<Reactor *> m_reactors;
    Server m_server;
    qint64 m_nextId = 1;
    size_t m_nextReactor = 0;
    int m_spareFd = -1; // given up to accept and refuse a client when descriptors run out
    bool m_acceptFailing = false;
    std::atomic<bool> m_stopping {false};
    std::atomic<int> m_connections {0};
    std::atomic<qint64> m_unfinished {0};
    QMutex m_hashMutex;
    int m_hashPending = 0;
    QHash<QString, AddressState> m_addresses;
};

// One serving thread's context: its database connection and its connections.
class Reactor : public QObject
{
    Q_OBJECT
public:
    Reactor(Listener &listener, std::unique_ptr<DatabasePool::Lease> lease)
        : m_listener(listener)
        , m_lease(std::move(lease))
    { }
    Listener &listener() { return m_listener; }
    Database &db() { return m_lease->db(); }
    void closeAll();

private:
    Listener &m_listener;
    std::unique_ptr<DatabasePool::Lease> m_lease;
};

// Parameters as they may appear in the log line of a call; secret ones never do.
QString describeParams(const Procedure *procedure, const Request &request);

} // namespace cvn::srv
