// The connection object between the client and the server: the server address, the
// parameters of the next remote procedure call and the results of the last one. It connects
// and signs on when asked, keeps the connection alive, opens application contexts and turns
// transport failures into broker errors by its error policy.
#pragma once

#include "broker/brokertypes.h"
#include "broker/params.h"
#include "broker/wsock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class SignonSession;

namespace cvn {
class BrokerSignonSession;
class SshTunnel;
} // namespace cvn

enum TShowErrorMsgs { semRaise, semQuiet };
enum TSecure { secureNone, secureAttachmate, securePlink };

// The host used when neither the registry nor the command line names a server: the value
// "DefaultServerName" under "Software\Tessel\Broker" (per machine), else "localhost".
QString DefaultServerName();

// The tunnel options of a command line (arguments compared upper-cased; user and password
// keep their case).
struct TunnelOptions
{
    TSecure secure = secureNone;
    QString sshPort;
    QString sshUser;
    QString sshPassword;
    bool hide = false;
};
TunnelOptions ReadTunnelOptions(const QStringList &arguments);

class TZEDOvorod : public QObject
{
    Q_OBJECT

public:
    explicit TZEDOvorod(QObject *parent = nullptr);
    ~TZEDOvorod() override;

    bool ClearParameters() const { return m_clearParameters; }
    // True clears the parameters at once, and after every call.
    void setClearParameters(bool value);
    bool ClearResults() const { return m_clearResults; }
    // True clears the results at once, and before every Call.
    void setClearResults(bool value);
    bool Connected() const { return m_connected; }
    // True connects and signs on; false disconnects.
    void setConnected(bool value);
    bool DebugMode = false;
    int ListenerPort() const { return m_listenerPort; }
    void setListenerPort(int port) { m_listenerPort = port; }
    QStringList Results;
    QString RemoteProcedure;
    QString RpcVersion() const { return m_rpcVersion; }
    // An empty version raises broker error 20006.
    void setRpcVersion(const QString &version);
    QString Server() const { return m_server; }
    // A different server while connected disconnects first.
    void setServer(const QString &server);
    bool KernelLogIn = true;
    TShowErrorMsgs ShowErrorMsgs = semRaise;
    TTesselLogin LogIn;
    std::function<void(TZEDOvorod &)> OnRPCCall;
    TSecure UseSecureConnection = secureNone;
    bool SSHHide = false;

    // access code + ";" + verify code for a silent sign-on. A secret: the owner sets it only
    // for as long as it is needed; the broker wipes it when destroyed.
    QString AccessVerifyCodes;
    TParams Param;
    int Socket() const { return m_socket; }
    int RPCTimeLimit() const { return m_timeLimit; }
    // Stored as max(seconds, 30).
    void setRPCTimeLimit(int seconds);
    QString CurrentContext;
    TTesselUser User;
    std::function<void(TZEDOvorod &)> OnRPCBFailure;
    QString RPCBError;
    std::function<void(TZEDOvorod &, const QString &)> OnPulseError;
    QString BrokerVersion = QStringLiteral("ZRQ*1.1*65");
    QString SecurityPhrase;
    QString OnCallResultStr;
    // Single-sign-on and shared-user-context values: no token service or context manager is
    // present here, so they stay empty unless the owner sets them.
    QString CCOWLogonIDName;
    QString CCOWLogonIDValue;
    QString CCOWLogonName;
    QString CCOWLogonNameValue;
    QString CCOWLogonVpid;
    QString CCOWLogonVpidValue;
    QString SSOiToken;
    QString SSOiSECID;
    QString SSOiADUPN;
    QString SSOiLogonName;
    QString SSHport;
    QString SSHUser;
    // Never used: a tunnel password is not put on a command line (see docs/broker.md).
    QString SSHpw;
    int IPsecSecurity = 0;
    int IPprotocol = 0;
    int Tag = 0;

    // Runs RemoteProcedure with Param; the results into Results.
    void Call();
    // Runs; the reply's lines into lines.
    void lstCall(QStringList &lines);
    // Runs; the whole reply as one text.
    QString strCall();
    QString pchCall();
    // Opens a server application context; false when refused.
    bool CreateContext(const QString &name);

    // The keep-alive's interval in milliseconds and whether it runs.
    int pulseInterval() const { return m_pulse.interval(); }
    bool pulseActive() const { return m_pulse.isActive(); }
    // Sends the keep-alive now (what the pulse timer does).
    void pulse();

    // Whether the secure tunnel of this connection runs.
    bool tunnelRunning() const;

    TZRQWinsock &transport() { return *m_transport; }
    // What the sign-on windows use of this connection.
    SignonSession &signonSession();

private:
    friend class cvn::BrokerSignonSession;
    friend bool SignOn(TZEDOvorod &broker);

    // A second broker object on the socket and transport of another.
    TZEDOvorod(TZEDOvorod &shared, QObject *parent);

    void connectNow();
    void disconnectNow();
    // The call with the error policy (applyPolicy) or raising whatever the policy; the
    // reply's bytes.
    QByteArray runCall(bool applyPolicy);
    // A call of the sign-on: literal parameters, results returned as lines; raises.
    QStringList signonCall(const QString &procedure, const QStringList &literals);
    // After a sign-on: the user record, the IP protocol and the keep-alive interval.
    void afterSignon();
    void setCaptionSuffix(bool on);
    void endTunnel();

    bool m_clearParameters = true;
    bool m_clearResults = true;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_registered = false;
    bool m_ownsSocket = false;
    int m_listenerPort = 9200;
    QString m_rpcVersion = QStringLiteral("0");
    QString m_server;
    QString m_lastServer;
    int m_lastPort = 0;
    int m_timeLimit = 30;
    int m_socket = kNoSocket;
    QTimer m_pulse;
    std::unique_ptr<TZRQWinsock> m_ownTransport;
    TZRQWinsock *m_transport;
    std::unique_ptr<cvn::SshTunnel> m_tunnel;
    std::unique_ptr<cvn::BrokerSignonSession> m_session;
};
