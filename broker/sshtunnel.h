// The secure tunnel to a server: OpenSSH forwarding a local port to the listener
// ("ssh -N -L localport:server:port [user@]server [-p sshport]"), started for a connection and
// ended with it. No password is ever put on a command line: the tunnel signs on with the
// user's keys or agent, and ssh is told never to ask on a terminal.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace cvn {

class SshTunnel
{
public:
    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    // The program's arguments for a tunnel from localPort to server:port.
    static QStringList arguments(const QString &server, int port, int localPort,
                                 const QString &sshUser, const QString &sshPort);

    // Starts ssh and waits (up to waitMs) until the local end accepts connections. The local
    // port to connect to; raises EBrokerError when ssh cannot be started.
    int start(const QString &server, int port, const QString &sshUser, const QString &sshPort,
              int waitMs = 15000);
    void stop();
    bool running() const;

    // The program run ("ssh" unless told otherwise, for tests).
    static void setProgram(const QString &program);

private:
    QProcess m_process;
};

} // namespace cvn
