// What the server benchmarks share: the request bytes written by hand, a blocking loopback
// client, and tessel-server as its own process on a temporary demo database.
#pragma once

#include "server/core/scramble.h"
#include "tests/integration/server/raw_client.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cvn::bench {

// The encoders of the protocol tests, so that both write the same bytes.
using rawclient::literal;
using rawclient::ls;
using rawclient::ss;

inline QByteArray call(const QByteArray &name, const QByteArray &params)
{
    return "[ZRQ]11302" + ss("1.108") + ss(name) + '5' + params + '\x04';
}

inline const QByteArray kConnect = "[ZRQ]10304" + ss("TCPConnect") + "50" + ls("127.0.0.1") + "f0"
    + ls("0") + "f0" + ls("bench") + "f\x04";

inline QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 7, 15).toLatin1();
}

inline int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Sends the request and reads one reply that ends with EOT (kept in reply when given).
inline bool roundTrip(int fd, const QByteArray &request, QByteArray *reply = nullptr)
{
    if (::send(fd, request.constData(), static_cast<size_t>(request.size()), 0) != request.size())
        return false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (reply)
            reply->append(buf, n);
        if (buf[n - 1] == '\x04')
            return true;
    }
}

// A connection signed on as the demo clinician in the clinic's context; -1 when any step failed.
inline int signedOnClient(quint16 port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    if (!roundTrip(fd, kConnect)
        || !roundTrip(fd, call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))))
        || !roundTrip(
            fd, call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// tessel-server on a temporary database initialised with the demo data; prepare may change
// the database before the server opens it, extraArgs go to "serve".
class TesselProcess
{
public:
    bool start(const QString &exe, const QString &demoData,
               const std::function<bool(const QString &database)> &prepare = {},
               const QStringList &extraArgs = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));
        const QString db = m_dir.filePath(QStringLiteral("bench.db"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(exe,
                   {QStringLiteral("init"), QStringLiteral("--database"), db,
                    QStringLiteral("--demo-data"), demoData});
        if (!init.waitForFinished(60000) || init.exitCode() != 0)
            return false;
        if (prepare && !prepare(db))
            return false;
        m_server.setProcessEnvironment(env);
        // The log goes to a file as it would in service.
        m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
        m_server.start(exe,
                       QStringList {QStringLiteral("serve"), QStringLiteral("--database"), db,
                                    QStringLiteral("--port"), QStringLiteral("0")}
                           + extraArgs);
        if (!m_server.waitForStarted())
            return false;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(5000)) { }
        const QByteArray line = m_server.readLine().trimmed();
        m_port = static_cast<quint16>(line.mid(line.lastIndexOf(' ') + 1).toUInt());
        return m_port != 0;
    }
    ~TesselProcess()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }

    // Resident memory of the server process in bytes.
    qint64 residentBytes() const
    {
        QFile status(u"/proc/" + QString::number(m_server.processId()) + u"/status");
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace cvn::bench
