// The broker's transport: one TCP connection to the server's listener, one framed request
// and one framed reply at a time, every failure turned into an EBrokerError.
#pragma once

#include "broker/brokertypes.h"

#include <QByteArray>
#include <QString>

#include <chrono>

class TParams;

// The value of a socket handle that is no socket.
constexpr int kNoSocket = -1;

class TZRQWinsock
{
public:
    TZRQWinsock() = default;
    TZRQWinsock(const TZRQWinsock &) = delete;
    TZRQWinsock &operator=(const TZRQWinsock &) = delete;

    // Connects and sends the connect message; the socket, or kNoSocket when the listener
    // reported the connection lost. IsConnected only when the listener accepted.
    int NetworkConnect(bool debugMode, const QString &server, int timeLimit, int port);
    // Sends the disconnect message and closes, when connected; broker errors are swallowed.
    void NetworkDisconnect(int socket);
    // One call: the reply data, and both segments of the reply.
    QString tCall(int socket, const QString &procedure, int timeLimit, TParams &params,
                  const QString &rpcVersion, QString &securitySegment, QString &applicationSegment);
    // The same call, the reply data as the bytes received.
    QByteArray tCallBytes(int socket, const QString &procedure, int timeLimit, TParams &params,
                          const QString &rpcVersion, QString &securitySegment,
                          QString &applicationSegment);
    // Raises the broker error of an action; code 0 means "the socket call that just failed".
    [[noreturn]] void NetError(const QString &action, int code);

    int CountWidth = 3;
    bool IsConnected = false;
    int SocketError = 0;
    QString SecuritySegment;
    QString ApplicationSegment;
    int IPprotocol = 0;
    // The connect message's texts of the last connection.
    QString LocalAddress;
    QString RemoteAddress;
    QString ClientName;

    bool flushNeeded() const { return m_flushNeeded; }
    // Replaces the calls' time limit (seconds) by a shorter one, for tests; 0 restores it.
    void setTimeLimitOverride(std::chrono::milliseconds limit) { m_override = limit; }

private:
    QByteArray netCall(int socket, const QByteArray &message, std::chrono::milliseconds limit);
    void drain(int socket, std::chrono::milliseconds limit);
    void discardWaiting(int socket);
    void sendAll(int socket, const QByteArray &message);
    std::chrono::milliseconds limitOf(int seconds) const;
    // Waits until socket is readable or the deadline passes; false on time-out.
    bool waitReadable(int socket, std::chrono::steady_clock::time_point deadline);

    bool m_flushNeeded = false;
    // A call that timed out had received a block ending with EOT: nothing late is to come.
    bool m_answered = false;
    std::chrono::milliseconds m_override {0};
};
