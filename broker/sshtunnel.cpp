/*
 * Runs ssh as a child process that forwards a loopback port to a server's listener. start() ends
 * an earlier tunnel, picks a free port, builds the command line with arguments() and then polls
 * the port until it accepts a connection, ssh exits or the time runs out. One object holds one
 * tunnel at a time, while the program name is shared by the whole process.
 */
#include "broker/sshtunnel.h"

#include "broker/wsockerror.h"

#include <QThread>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cvn {

namespace {

QString &program()
{
    static QString p = QStringLiteral("ssh");
    return p;
}

// A loopback port nobody listens on at this moment.
int freeLocalPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    // The port in the address is still 0, so bind lets the system pick a free one and getsockname
    // reads it back. A failure gives 0.
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

SshTunnel::SshTunnel() = default;

SshTunnel::~SshTunnel()
{
    stop();
}

void SshTunnel::setProgram(const QString &p)
{
    program() = p.isEmpty() ? QStringLiteral("ssh") : p;
}

// For example, server "host", port 9200, localPort 40001, user "joe" and sshPort "2222" give -L
// 40001:host:9200 -p 2222 -- joe@host.
QStringList SshTunnel::arguments(const QString &server, int port, int localPort,
                                 const QString &sshUser, const QString &sshPort)
{
    QStringList args {QStringLiteral("-N"),
                      QStringLiteral("-o"),
                      QStringLiteral("BatchMode=yes"),
                      QStringLiteral("-o"),
                      QStringLiteral("ExitOnForwardFailure=yes"),
                      QStringLiteral("-L"),
                      QStringLiteral("%1:%2:%3").arg(localPort).arg(server).arg(port)};
    if (!sshPort.isEmpty())
        args << QStringLiteral("-p") << sshPort;
    // The server name and user come from the command line and the server list: ended options
    // keep a name that starts with "-" from being read as an ssh option (-oProxyCommand=...
    // would run a command).
    args.append(QStringLiteral("--"));
    args.append(sshUser.isEmpty() ? server : sshUser + u'@' + server);
    return args;
}

int SshTunnel::start(const QString &server, int port, const QString &sshUser,
                     const QString &sshPort, int waitMs)
{
    stop();
    const int localPort = freeLocalPort();
    m_process.setProgram(program());
    m_process.setArguments(arguments(server, port, localPort, sshUser, sshPort));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(5000))
        throw makeBrokerError(QStringLiteral("ssh"), 20102);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // ssh exits when it cannot set up the forwarding (ExitOnForwardFailure), which ends the wait
    // early. The port is returned however the loop ends, so a caller learns from running() whether
    // ssh is still there.
    while (std::chrono::steady_clock::now() < until && running() && !accepts(localPort))
        QThread::msleep(50);
    return localPort;
}

// Kills ssh only after 2 s without an exit, so a call can block for about 4 s.
void SshTunnel::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SshTunnel::running() const
{
    return m_process.state() == QProcess::Running;
}

} // namespace cvn
