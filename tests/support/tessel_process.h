// A tessel-server of one test suite: a demo database in a temporary folder, served on a free
// loopback port that the server reports on its first line of output.
//
//     static void SetUpTestSuite()
//     {
//         server = std::make_unique<cvn::test::TesselServerProcess>();
//         server->start();        // fails the test on its own when the server does not come up
//     }
//     static void TearDownTestSuite() { server.reset(); }
//
// port() stays empty when start() failed, so that SetUp() can stop each test early.
#pragma once

#include "testpaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace cvn::test {

class TesselServerProcess
{
public:
    TesselServerProcess() = default;
    ~TesselServerProcess() { stop(); }
    TesselServerProcess(const TesselServerProcess &) = delete;
    TesselServerProcess &operator=(const TesselServerProcess &) = delete;

    void start()
    {
        ASSERT_TRUE(m_dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Cheap code hashing: the demo database lives for this test only.
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));

        QProcess init;
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(CORVANE_TESSEL_SERVER_EXE),
                   {QStringLiteral("init"), QStringLiteral("--database"), databasePath(),
                    QStringLiteral("--demo")});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(env);
        m_server->start(QStringLiteral(CORVANE_TESSEL_SERVER_EXE),
                        {QStringLiteral("serve"), QStringLiteral("--database"), databasePath(),
                         QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(m_server->waitForStarted(10000));
        QByteArray line;
        while (!line.contains('\n') && m_server->waitForReadyRead(10000))
            line += m_server->readAllStandardOutput();
        const auto m =
            QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        m_port = m.captured(1);
    }

    void stop()
    {
        if (m_server) {
            m_server->terminate();
            if (!m_server->waitForFinished(5000))
                m_server->kill();
            m_server->waitForFinished(5000);
        }
        m_server.reset();
    }

    const QString &port() const { return m_port; }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("clinic.db")); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    QString m_port;
};

} // namespace cvn::test
