// A tessel-server of one test or suite: a database in a temporary folder, served on a free
// loopback port that the server reports on its first line of output; the server's own
// administrator commands and corvane-rpc run against it.
//
// Suites that only need a demo server for all their tests derive from TesselServerSuite
// (initAndStart() once, in SetUpTestSuite()). Suites of the server itself take the steps one
// by one: init() with their own arguments, start() with serve options, stop() for the log
// written so far, restart() on the same database, runTool() for `init`, `user …`, `audit`
// and the like.
//
// port() stays 0 (portText() empty) when start() failed, so that SetUp() can stop each test
// early. A failed step fails the test on its own.
#pragma once

#include "testpaths.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace cvn::test {

// One run of a command to its end; status is -1 when it did not start, crashed or was
// killed for taking too long (finished false).
struct ToolRun
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end, with input on its standard input; killed after waitMs.
inline ToolRun runProgram(const QString &program, const QStringList &args,
                          const QProcessEnvironment &env, const QByteArray &input = {},
                          int waitMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    r.finished = p.waitForFinished(waitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.status = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class TesselServerProcess
{
public:
    TesselServerProcess() = default;
    ~TesselServerProcess() { stop(); }
    TesselServerProcess(const TesselServerProcess &) = delete;
    TesselServerProcess &operator=(const TesselServerProcess &) = delete;

    // The cost of code hashing, for the commands and server runs that follow. "min" by
    // default: the databases live for one test only. "interactive" where a test needs the
    // checks to take real time.
    void setHashCost(const QString &cost) { m_hashCost = cost; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), m_hashCost);
        return env;
    }

    // Runs a tessel-server command to its end, with input on its standard input.
    ToolRun runTool(const QStringList &args, const QByteArray &input = {}) const
    {
        return runProgram(QStringLiteral(CORVANE_TESSEL_SERVER_EXE), args, environment(), input);
    }

    // Runs corvane-rpc against this server, signed on with codes ("ACCESS;VERIFY").
    ToolRun runRpc(const QStringList &args, const QString &codes) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_AV"), codes);
        return runProgram(QStringLiteral(CORVANE_RPC_EXE),
                          QStringList {QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                                       QStringLiteral("--port"), portText()}
                              + args,
                          env);
    }

    // The demo database, with extra arguments of `init` after --demo.
    void init(const QStringList &extra = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        const ToolRun r = runTool(QStringList {QStringLiteral("init"), QStringLiteral("--database"),
                                               databasePath(), QStringLiteral("--demo")}
                                  + extra);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }

    // Serves the database on a free port, with extra options of `serve`. Options of the
    // process itself (a child process modifier) are set on process() before.
    void start(const QStringList &extra = {})
    {
        m_port = 0;
        m_server.setProcessEnvironment(environment());
        m_server.start(QStringLiteral(CORVANE_TESSEL_SERVER_EXE),
                       QStringList {QStringLiteral("serve"), QStringLiteral("--database"),
                                    databasePath(), QStringLiteral("--port"), QStringLiteral("0")}
                           + extra);
        ASSERT_TRUE(m_server.waitForStarted(10000));
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) { }
        const QByteArray first = m_server.readLine().trimmed();
        ASSERT_TRUE(first.startsWith("tessel-server listening on "))
            << first.toStdString() << m_server.readAllStandardError().toStdString();
        const uint port = first.mid(first.lastIndexOf(' ') + 1).toUInt();
        ASSERT_GT(port, 0u);
        ASSERT_LE(port, 65535u);
        m_port = static_cast<quint16>(port);
    }

    // A new demo database, served.
    void initAndStart(const QStringList &serveArgs = {})
    {
        init();
        if (!::testing::Test::HasFatalFailure())
            start(serveArgs);
    }

    // Stops the server in order (a terminate signal; killed when it does not end) and
    // returns all it has written to standard error since this object was made.
    QByteArray stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
        m_log += m_server.readAllStandardError();
        m_port = 0;
        return m_log;
    }

    // The same database served again; connection numbers and address back-offs start anew.
    void restart(const QStringList &extra = {})
    {
        stop();
        start(extra);
    }

    // Takes in what the running server has written to standard error so far, so that a
    // server that logs every call never blocks on a full pipe.
    void readLog()
    {
        m_server.waitForReadyRead(0);
        m_log += m_server.readAllStandardError();
    }

    quint16 port() const { return m_port; }
    QString portText() const { return m_port == 0 ? QString() : QString::number(m_port); }
    QString databasePath() const { return filePath(QStringLiteral("clinic.db")); }
    QString folder() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The server's process: its exit, its process id, a child process modifier.
    QProcess &process() { return m_server; }
    const QProcess &process() const { return m_server; }

private:
    QTemporaryDir m_dir;
    QString m_hashCost = QStringLiteral("min");
    QProcess m_server;
    quint16 m_port = 0;
    QByteArray m_log;
};

// A suite whose tests share one demo server, started before the first test. The tests'
// SetUp() checks port() so that each test stops early when the server did not come up.
class TesselServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<TesselServerProcess>();
        server->initAndStart();
    }
    static void TearDownTestSuite() { server.reset(); }

    static inline std::unique_ptr<TesselServerProcess> server;
};

} // namespace cvn::test
