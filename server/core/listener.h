// The network side: one event loop accepts connections and reads and writes every
// socket; procedures that need the database run on a small pool of worker threads, one
// request per connection at a time, so a slow sign-on never stalls other clients.
#pragma once

#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/store.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace cvn::srv {

class Listener;

class Connection : public QObject
{
    Q_OBJECT
public:
    Connection(Listener &listener, QTcpSocket *socket, qint64 id);
    ~Connection() override;

private:
    void onReadyRead();
    void processBuffer();
    void resume();
    bool repliesBacklogged() const;
    void dispatch(const Request &request);
    void finishCall(const QString &name, const QString &paramsText, const Outcome &outcome,
                    qint64 micros);
    void send(const QByteArray &bytes);
    void closeAfterWrite(const QString &why, bool drain = false);
    void restartIdleTimer();
    void onIdle();
    void onDisconnected();

    Listener &m_listener;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    std::shared_ptr<Session> m_session;
    QTimer m_idle;
    bool m_busy = false;
    bool m_closing = false;
    qint64 m_calls = 0;
    // The session's user as of the last finished call: the session itself belongs to the
    // worker while a call runs, so the event loop reads this copy for its log lines.
    qint64 m_lastDuz = 0;
    qint64 m_openedMs = 0;
};

class Listener : public QObject
{
    Q_OBJECT
public:
    Listener(const ProcedureRegistry &registry, ServerConfig config, DatabasePool &pool,
             int workers, QObject *parent = nullptr);
    ~Listener() override;

    bool listen(const QHostAddress &address, quint16 port, QString &error);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }

    const ProcedureRegistry &registry() const { return m_registry; }
    const ServerConfig &config() const { return m_config; }
    DatabasePool &pool() { return m_pool; }
    QThreadPool &workers() { return m_workers; }

private:
    void onNewConnection();
    void onAcceptError(QAbstractSocket::SocketError error);

    const ProcedureRegistry &m_registry;
    ServerConfig m_config;
    DatabasePool &m_pool;
    QThreadPool m_workers;
    QTcpServer m_server;
    qint64 m_nextId = 1;
    bool m_acceptFailing = false;
};

// Parameters as they may appear in the log line of a call; secret ones never do.
QString describeParams(const Procedure *procedure, const Request &request);

} // namespace cvn::srv
