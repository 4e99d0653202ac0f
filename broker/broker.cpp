/*
 * Runs one broker connection through its whole life: settings, connect and sign-on, calls,
 * keep-alive and teardown. The calls here go through runCall, which connects first when needed,
 * holds the keep-alive back while the call runs and then reports a failure by the error policy.
 * connectNow keeps m_connecting set until the sign-on and the first context are done, so calls
 * made meanwhile pass through runCall without connecting again. CreateContext works through a
 * short-lived second object on the same socket, and the registry tells whoever leaves a socket
 * whether others remain on it.
 */
#include "broker/broker.h"

#include "broker/plainerror.h"
#include "broker/registry.h"
#include "broker/scramble.h"
#include "broker/signon.h"
#include "broker/sshtunnel.h"
#include "broker/wire.h"
#include "broker/wiretext.h"
#include "broker/wsockerror.h"
#include "common/msgbox.h"

#include <QCoreApplication>

#include <climits>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Every connected broker object of the process, by socket and by server/port. A socket is
// closed only when no other broker object still uses it.
struct ConnectionRegistry
{
    // Adding and removing each change both maps under one lock, so other threads find a broker in
    // both or in neither.
    std::recursive_mutex mutex;
    std::multimap<int, TZEDOvorod *> bySocket;
    std::multimap<QString, TZEDOvorod *> byServer;
};

ConnectionRegistry &registry()
{
    // Built on first use, which C++ makes safe even when two threads get here at once.
    static ConnectionRegistry r;
    return r;
}

QString serverKey(const TZEDOvorod &b)
{
    return b.Server() + u'/' + QString::number(b.ListenerPort());
}

// By the object, not the key: the server or port may have changed since it was added.
template<typename Map>
void eraseOne(Map &map, TZEDOvorod *broker)
{
    // One match is enough: m_registered lets a broker in once and out once. The return also
    // matters because erase invalidates the iterator.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == broker) {
            map.erase(it);
            return;
        }
    }
}

void addConnection(TZEDOvorod *broker, int socket)
{
    std::lock_guard lock(registry().mutex);
    registry().bySocket.emplace(socket, broker);
    registry().byServer.emplace(serverKey(*broker), broker);
}

void removeConnection(TZEDOvorod *broker)
{
    std::lock_guard lock(registry().mutex);
    eraseOne(registry().bySocket, broker);
    eraseOne(registry().byServer, broker);
}

bool socketUsedByOther(int socket, const TZEDOvorod *broker)
{
    std::lock_guard lock(registry().mutex);
    // Several brokers can share one socket number, so the whole range is searched for an object
    // other than the one asking.
    auto [from, to] = registry().bySocket.equal_range(socket);
    for (auto it = from; it != to; ++it) {
        if (it->second != broker)
            return true;
    }
    return false;
}

constexpr QLatin1String kSecureSuffix(" (SSH Secure connection)");

bool flagOf(const QString &name)
{
    // The default handed over is "1". Text that is not a number converts to 0 and so turns the
    // flag off.
    return ReadRegDataDefault(RegRoot::LocalMachine, kBrokerKey, name, QStringLiteral("1")).toInt()
        != 0;
}

} // namespace

QString DefaultServerName()
{
    const QString configured =
        ReadRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("DefaultServerName"));
    return configured.isEmpty() ? QStringLiteral("localhost") : configured;
}

TunnelOptions ReadTunnelOptions(const QStringList &arguments)
{
    TunnelOptions o;
    for (const QString &argument : arguments) {
        const QString upper = argument.toUpper();
        // The first of the two words wins: "PLINK SSH" gives securePlink. The values below are cut
        // from the argument as typed, after a prefix of 8 or 6 characters, so "sshuser=Ab" yields
        // "Ab".
        if (upper == QLatin1String("SSH") || upper == QLatin1String("PLINK")) {
            if (o.secure == secureNone)
                o.secure = upper == QLatin1String("SSH") ? secureAttachmate : securePlink;
        } else if (upper.startsWith(QLatin1String("SSHPORT="))) {
            o.sshPort = argument.mid(8);
        } else if (upper.startsWith(QLatin1String("SSHUSER="))) {
            o.sshUser = argument.mid(8);
        } else if (upper.startsWith(QLatin1String("SSHPW="))) {
            o.sshPassword = argument.mid(6);
        } else if (upper == QLatin1String("SSHHIDE")) {
            o.hide = true;
        }
    }
    return o;
}

// m_ownTransport is declared before m_transport in the class, so it already exists when its
// pointer is taken. Swapping the two declarations would break this.
TZEDOvorod::TZEDOvorod(QObject *parent)
    : QObject(parent)
    , Param(this)
    , m_ownTransport(std::make_unique<TZRQWinsock>())
    , m_transport(m_ownTransport.get())
{
    m_clearParameters = flagOf(QStringLiteral("ClearParameters"));
    m_clearResults = flagOf(QStringLiteral("ClearResults"));
    m_server = ReadRegDataDefault(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("Server"),
                                  DefaultServerName());
    bool ok = false;
    const int port = ReadRegDataDefault(RegRoot::LocalMachine, kBrokerKey,
                                        QStringLiteral("ListenerPort"), QStringLiteral("9200"))
                         .toInt(&ok);
    // Text that is not a number, zero, negatives and values such as 70000 fall back to 9200.
    m_listenerPort = ok && port > 0 && port < 65536 ? port : 9200;
    // An interval of 81 seconds holds until afterSignon sets one from the server's timeout. The
    // timer itself is started by connectNow.
    m_pulse.setInterval(81000);
    connect(&m_pulse, &QTimer::timeout, this, &TZEDOvorod::pulse);
}

// The copy borrows the transport and socket: m_ownTransport stays empty and m_ownsSocket false, so
// the shared object must outlive it. It starts unconnected and registers itself on its first call.
// The handlers and the RPC version are not taken over.
TZEDOvorod::TZEDOvorod(TZEDOvorod &shared, QObject *parent)
    : QObject(parent)
    , Param(this)
    , m_transport(shared.m_transport)
{
    m_clearParameters = shared.m_clearParameters;
    m_clearResults = shared.m_clearResults;
    m_server = shared.m_server;
    m_listenerPort = shared.m_listenerPort;
    m_timeLimit = shared.m_timeLimit;
    m_socket = shared.m_socket;
    ShowErrorMsgs = shared.ShowErrorMsgs;
    DebugMode = shared.DebugMode;
    Tag = 1234;
    m_pulse.setInterval(81000);
    connect(&m_pulse, &QTimer::timeout, this, &TZEDOvorod::pulse);
}

TZEDOvorod::~TZEDOvorod()
{
    // An exception leaving a destructor would end the program.
    try {
        setConnected(false);
    } catch (...) {
        // Nothing can be reported while the object goes away.
    }
    AccessVerifyCodes.fill(u' ');
    LogIn.forgetCodes();
}

void TZEDOvorod::setClearParameters(bool value)
{
    if (value)
        Param.Clear();
    m_clearParameters = value;
}

void TZEDOvorod::setClearResults(bool value)
{
    if (value)
        Results.clear();
    m_clearResults = value;
}

void TZEDOvorod::setRpcVersion(const QString &version)
{
    if (version.isEmpty())
        throw cvn::makeBrokerError(QStringLiteral("RpcVersion"), 20006);
    m_rpcVersion = version;
}

void TZEDOvorod::setServer(const QString &server)
{
    // Nothing reconnects here; the next call does so through runCall, using the new name.
    if (server != m_server && m_connected)
        setConnected(false);
    m_server = server;
}

void TZEDOvorod::setRPCTimeLimit(int seconds)
{
    m_timeLimit = std::max(seconds, 30);
}

SignonSession &TZEDOvorod::signonSession()
{
    if (!m_session)
        m_session = std::make_unique<cvn::BrokerSignonSession>(*this);
    return *m_session;
}

void TZEDOvorod::setConnected(bool value)
{
    // While m_connecting is set, neither branch runs. Calls made by the sign-on therefore do not
    // start a second connect, and a connection lost during it is cleaned up by the handlers in
    // connectNow.
    if (value && !m_connected && !m_connecting)
        connectNow();
    else if (!value && m_connected)
        disconnectNow();
}

void TZEDOvorod::connectNow()
{
    RPCBError.clear();
    LogIn.ErrorText.clear();
    // Single-sign-on values belong to the server and port last tried, so a change from port 9200
    // to 9201 alone drops them. On the very first connect m_lastServer is empty, and values the
    // owner has set beforehand survive.
    if (!m_lastServer.isEmpty() && (m_lastServer != m_server || m_lastPort != m_listenerPort)) {
        SSOiToken.clear();
        SSOiSECID.clear();
        SSOiADUPN.clear();
        SSOiLogonName.clear();
        IPsecSecurity = 0;
        IPprotocol = 0;
    }
    m_lastServer = m_server;
    m_lastPort = m_listenerPort;
    // Must be set before SignOn and CreateContext, whose calls would otherwise come back here
    // through setConnected.
    m_connecting = true;
    try {
        // True for an object made by the sharing constructor: it has a socket but did not open it,
        // so it only registers and needs no sign-on.
        if (m_socket != kNoSocket && !m_ownsSocket) {
            // A second broker object on a shared socket.
            addConnection(this, m_socket);
            m_registered = true;
            m_pulse.start();
        } else {
            if (DebugMode) {
                ShowMsgBox(
                    QStringLiteral("Control of debugging has been moved from the client to the "
                                   "server. To start a Debug session, do the following:\r\n\r\n")
                        + QStringLiteral(
                            "1. On the server, set initial breakpoints where desired.\r\n2. DO "
                            "DEBUG^ZRQTCPM.\r\n3. Enter a unique Listener port number (i.e., a "
                            "port number not in general use).\r\n")
                        + QStringLiteral("4. Connect the client application using the port "
                                         "number entered in Step #3."),
                    QStringLiteral("Debug"), MB_OK | MB_ICONINFORMATION);
            }
            const TunnelOptions tunnel = ReadTunnelOptions(QCoreApplication::arguments());
            // The command line overrides a property only where it says something; settings made by
            // the owner otherwise stand.
            if (tunnel.secure != secureNone)
                UseSecureConnection = tunnel.secure;
            if (!tunnel.sshPort.isEmpty())
                SSHport = tunnel.sshPort;
            if (!tunnel.sshUser.isEmpty())
                SSHUser = tunnel.sshUser;
            if (tunnel.hide)
                SSHHide = true;
            if (!tunnel.sshPassword.isEmpty() || !SSHpw.isEmpty()) {
                SSHpw.fill(u' ');
                SSHpw.clear();
                ShowMsgBox(QStringLiteral("The SSH password given is not used: a password is never "
                                          "put on a command line. The secure connection signs on "
                                          "with your SSH key or agent."),
                           QStringLiteral("Secure connection"), MB_OK | MB_ICONWARNING);
            }
            QString host = m_server;
            int port = m_listenerPort;
            if (UseSecureConnection != secureNone) {
                if (!m_tunnel)
                    m_tunnel = std::make_unique<cvn::SshTunnel>();
                port = m_tunnel->start(m_server, m_listenerPort, SSHUser, SSHport);
                host = QStringLiteral("127.0.0.1");
            }
            m_socket = m_transport->NetworkConnect(DebugMode, host, m_timeLimit, port);
            if (m_socket == kNoSocket)
                throw cvn::makeBrokerError(QStringLiteral("connection lost"), 0);
            // Set before SignOn, so that the handlers below close the socket when the sign-on
            // fails.
            m_ownsSocket = true;
            SignOn(*this);
            // Has to come before CreateContext: its second object joins this socket and, when it
            // leaves, must find this one still registered instead of taking itself for the last
            // user.
            addConnection(this, m_socket);
            m_registered = true;
            SSOiToken.clear();
            m_pulse.start();
            // A refused context (false) does not stop the connect; an exception does.
            CreateContext(QString());
        }
        m_connected = true;
        m_connecting = false;
        if (m_tunnel && m_tunnel->running())
            setCaptionSuffix(true);
    } catch (const EBrokerError &e) {
        m_pulse.stop();
        if (m_registered) {
            removeConnection(this);
            m_registered = false;
        }
        // A socket this object opened is closed whatever went wrong, not only on a failed
        // sign-on, so that no connection is left behind unused.
        if (m_ownsSocket && !socketUsedByOther(m_socket, this))
            m_transport->NetworkDisconnect(m_socket);
        m_socket = kNoSocket;
        m_ownsSocket = false;
        m_connected = false;
        m_connecting = false;
        endTunnel();
        // Reported after the cleanup, so a handler sees the object disconnected. The sign-on's own
        // text, if there is one, follows on a second line.
        RPCBError = e.Message;
        if (!LogIn.ErrorText.isEmpty())
            RPCBError += u'\n' + LogIn.ErrorText;
        // A handler takes the place of the exception, even under semRaise. In that case and under
        // semQuiet this returns normally, so callers have to look at m_connected, as runCall does.
        if (OnRPCBFailure)
            OnRPCBFailure(*this);
        else if (ShowErrorMsgs == semRaise)
            throw;
    } catch (...) {
        // Other exceptions get the cleanup but bypass the error policy: no handler is told and
        // RPCBError is not set.
        m_pulse.stop();
        if (m_registered) {
            removeConnection(this);
            m_registered = false;
        }
        if (m_ownsSocket)
            m_transport->NetworkDisconnect(m_socket);
        m_socket = kNoSocket;
        m_ownsSocket = false;
        m_connecting = false;
        endTunnel();
        throw;
    }
}

void TZEDOvorod::disconnectNow()
{
    m_connected = false;
    m_pulse.stop();
    if (m_registered) {
        removeConnection(this);
        m_registered = false;
    }
    // While another object uses the socket, this one just leaves it, and tunnel and caption stay.
    // The last one out closes the socket only if it opened it.
    if (!socketUsedByOther(m_socket, this)) {
        if (m_ownsSocket)
            m_transport->NetworkDisconnect(m_socket);
        m_socket = kNoSocket;
        m_ownsSocket = false;
        endTunnel();
        setCaptionSuffix(false);
    }
}

bool TZEDOvorod::tunnelRunning() const
{
    return m_tunnel && m_tunnel->running();
}

void TZEDOvorod::endTunnel()
{
    if (m_tunnel)
        m_tunnel->stop();
}

void TZEDOvorod::setCaptionSuffix(bool on)
{
    QObject *owner = parent();
    // The title is reached through the property system, so no widget class is needed here. A
    // parent that is not a widget is left alone.
    if (!owner || !owner->isWidgetType())
        return;
    QString caption = owner->property("windowTitle").toString();
    // The check keeps a reconnect from adding the suffix twice.
    if (on && !caption.contains(kSecureSuffix))
        caption += kSecureSuffix;
    else if (!on)
        caption.remove(kSecureSuffix);
    owner->setProperty("windowTitle", caption);
}

QByteArray TZEDOvorod::runCall(bool applyPolicy)
{
    RPCBError.clear();
    setConnected(true);
    // During a sign-on m_connected is still false, so m_connecting must also let the call through.
    if (!m_connected && !m_connecting) {
        // The connection failed quietly (or its handler was told): RPCBError says why.
        if (m_clearParameters)
            Param.Clear();
        return {};
    }
    // The keep-alive rests during the call. Starting it again afterwards counts a full interval
    // from the end of this call.
    const bool restartPulse = m_pulse.isActive();
    m_pulse.stop();
    bool pulseAgain = restartPulse;

    QByteArray result;
    std::optional<EBrokerError> failure;
    try {
        // 10057 is Winsock's number for a socket that is not connected.
        if (m_socket == kNoSocket)
            throw cvn::makeBrokerError(QStringLiteral("send"), 10057);
        QString security;
        QString application;
        result = m_transport->tCallBytes(m_socket, RemoteProcedure, m_timeLimit, Param,
                                         m_rpcVersion, security, application);
        // Security text from the server makes the call a failure, and the reply that came with it
        // is dropped.
        if (!security.isEmpty())
            throw EBrokerError(security, 0, QStringLiteral("Error Returned"), QString());
    } catch (const EBrokerError &e) {
        // Kept instead of thrown at once, so that the call handler, the parameter clearing and the
        // timer restart below also happen after a failure.
        failure = e;
        result.clear();
        if (cvn::isConnectionLost(e)) {
            setConnected(false);
            pulseAgain = false;
        }
    } catch (...) {
        if (m_clearParameters)
            Param.Clear();
        if (pulseAgain)
            m_pulse.start();
        throw;
    }
    // Runs before the parameters are cleared, so the handler can still read what was sent. After a
    // failure it gets the text of an empty reply.
    if (OnRPCCall) {
        OnCallResultStr = cvn::wireText(result);
        OnRPCCall(*this);
    }
    if (m_clearParameters)
        Param.Clear();
    // Tested again because the handler may have disconnected; the timer must not run without a
    // connection.
    if (pulseAgain && (m_connected || m_connecting))
        m_pulse.start();

    if (failure) {
        RPCBError = failure->Message;
        if (!LogIn.ErrorText.isEmpty())
            RPCBError += u'\n' + LogIn.ErrorText;
        // Sign-on calls leave here with the exception, whatever handler or policy is set.
        if (!applyPolicy)
            throw *failure;
        if (OnRPCBFailure) {
            OnRPCBFailure(*this);
            if (!CurrentContext.isEmpty())
                CreateContext(CurrentContext);
            return {};
        }
        // Under semQuiet the caller gets an empty reply, and only RPCBError tells it from a call
        // that returned nothing.
        if (ShowErrorMsgs == semRaise)
            throw *failure;
        return {};
    }
    return result;
}

QString TZEDOvorod::pchCall()
{
    return cvn::wireText(runCall(true));
}

QString TZEDOvorod::strCall()
{
    return pchCall();
}

void TZEDOvorod::lstCall(QStringList &lines)
{
    lines = cvn::wire::replyLines(runCall(true));
}

void TZEDOvorod::Call()
{
    if (m_clearResults)
        Results.clear();
    // lstCall replaces the list it is given. The detour through a local list lets replies pile up
    // in Results when ClearResults is off.
    QStringList lines;
    lstCall(lines);
    Results.append(lines);
}

QStringList TZEDOvorod::signonCall(const QString &procedure, const QStringList &literals)
{
    Param.Clear();
    Results.clear();
    RemoteProcedure = procedure;
    for (qsizetype i = 0; i < literals.size(); ++i) {
        TParamRecord &p = Param[static_cast<int>(i)];
        p.PType = TParamType::literal;
        p.Value = literals.at(i);
    }
    const bool clear = m_clearParameters;
    // Forced on so that sign-on literals do not stay in Param after the call, even if the owner
    // keeps parameters. Both ways out put the owner's setting back.
    m_clearParameters = true;
    try {
        Results = cvn::wire::replyLines(runCall(false));
    } catch (...) {
        m_clearParameters = clear;
        throw;
    }
    m_clearParameters = clear;
    return Results;
}

bool TZEDOvorod::CreateContext(const QString &name)
{
    setConnected(true);
    // A separate object leaves this one's Param, Results and RemoteProcedure untouched. It has no
    // failure handler, so its errors arrive here as exceptions under semRaise, or only as
    // RPCBError under semQuiet.
    TZEDOvorod second(*this, nullptr);
    bool ok = false;
    try {
        second.RemoteProcedure = QStringLiteral("ZRQ CREATE CONTEXT");
        second.Param[0].PType = TParamType::literal;
        second.Param[0].Value = Encrypt(name);
        // Only the reply "1" counts as accepted; any other clears CurrentContext.
        ok = second.strCall() == QLatin1String("1");
        CurrentContext = ok ? name : QString();
    } catch (const EBrokerError &e) {
        CurrentContext.clear();
        if (!second.RPCBError.isEmpty())
            RPCBError = second.RPCBError;
        // A refusal is known only by this message text and becomes false. Other errors go on to
        // the caller.
        if (!e.Message.contains(QLatin1String("does not have access to option")))
            throw;
        return false;
    }
    if (!second.RPCBError.isEmpty())
        RPCBError = second.RPCBError;
    return ok;
}

void TZEDOvorod::pulse()
{
    // The keep-alive goes out through this same object, so the owner's prepared call is set aside
    // first. Without that, a pulse between filling Param and calling would destroy it.
    const bool clear = m_clearParameters;
    TParams saved;
    saved.Assign(Param);
    const QString procedure = RemoteProcedure;
    const QString version = m_rpcVersion;
    auto restore = [&] {
        m_clearParameters = clear;
        Param.Assign(saved);
        RemoteProcedure = procedure;
        m_rpcVersion = version;
    };
    try {
        Param.Clear();
        RemoteProcedure = QStringLiteral("ZRQ IM HERE");
        m_rpcVersion = QStringLiteral("1.106");
        // Goes through the error policy, so under semQuiet a failed call does not throw and
        // OnPulseError is not told.
        strCall();
    } catch (const EBrokerError &e) {
        // Comes before the handler, which then finds the owner's own call in place.
        restore();
        // Raising out of a timer would end the program: without a handler the error is shown.
        if (OnPulseError)
            OnPulseError(*this, e.Message);
        else
            ShowMsgBox(e.Message, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    restore();
}

void TZEDOvorod::afterSignon()
{
    const QStringList info = signonCall(QStringLiteral("PBS GET USER INFO"), {});
    // Lines count from 1, and a short reply leaves the remaining fields empty.
    auto line = [&info](int n) { return n <= info.size() ? info.at(n - 1) : QString(); };
    User.DUZ = line(1);
    User.Name = line(2);
    User.StandardName = line(3);
    User.Division = line(4);
    User.Title = line(5);
    User.ServiceSection = line(6);
    User.Language = line(7);
    User.DTime = line(8);
    User.Vpid = line(9);
    IPprotocol = m_transport->IPprotocol;
    // A failure here only warns: the user is signed on already and the timer keeps the interval it
    // has.
    try {
        const QStringList broker = signonCall(QStringLiteral("ZRQ GET BROKER INFO"), {});
        // Each unit of the timeout gives 450 ms, so a reply of 180 sets 180 * 450 = 81000 ms. An
        // empty or unreadable reply counts as 0 and, like values up to 14, leaves the interval
        // alone.
        const qint64 timeout = broker.isEmpty() ? 0 : broker.first().trimmed().toLongLong();
        // Bounded before the product so that no server figure can overflow it.
        if (timeout > 14)
            m_pulse.setInterval(static_cast<int>(
                std::min<qint64>(std::min<qint64>(timeout, INT_MAX) * 450, INT_MAX)));
    } catch (const EBrokerError &e) {
        ShowMsgBox(QStringLiteral("A problem was encountered getting Broker information.  ")
                       + e.Message,
                   QStringLiteral("Broker"), MB_OK | MB_ICONWARNING);
    }
}
