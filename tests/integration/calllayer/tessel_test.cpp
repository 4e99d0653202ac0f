// The call layer and corvane-rpc against a real tessel-server on a temporary demo database:
// a real sign-on of the demo clinician and security-key questions.
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "testpaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kContext = QStringLiteral("QXKT ANTICOAGULATION CONTEXT");

class TesselServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        const QString database = dir->filePath(QStringLiteral("clinic.db"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Cheap code hashing: the demo database lives for this test only.
        env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));

        QProcess init;
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(CORVANE_TESSEL_SERVER_EXE),
                   {QStringLiteral("init"), QStringLiteral("--database"), database,
                    QStringLiteral("--demo")});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

        server = std::make_unique<QProcess>();
        server->setProcessEnvironment(env);
        server->start(QStringLiteral(CORVANE_TESSEL_SERVER_EXE),
                      {QStringLiteral("serve"), QStringLiteral("--database"), database,
                       QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(server->waitForStarted(10000));
        QByteArray line;
        while (!line.contains('\n') && server->waitForReadyRead(10000))
            line += server->readAllStandardOutput();
        const auto m =
            QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        port = m.captured(1);
    }
    static void TearDownTestSuite()
    {
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000))
                server->kill();
            server->waitForFinished(5000);
        }
        server.reset();
        dir.reset();
    }

    void SetUp() override
    {
        ASSERT_FALSE(port.isEmpty());
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
    }
    void TearDown() override
    {
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    static QString rpc(const QStringList &args, const QString &codes, int &exitCode)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_AV"), codes);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORVANE_RPC_EXE),
                QStringList {QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"), port}
                    + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    QTemporaryDir settings;
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline std::unique_ptr<QProcess> server;
    static inline QString port;
};

TEST_F(TesselServerTest, CorvaneRpcSignsOnAndAsksForKeys)
{
    const struct
    {
        QString key;
        QString answer;
    } cases[] = {{QStringLiteral("PROVIDER"), QStringLiteral("1\n")},
                 {QStringLiteral("PBPROGMODE"), QStringLiteral("0\n")}};
    for (const auto &c : cases) {
        int exitCode = -1;
        const QString out = rpc({QStringLiteral("--context"), kContext,
                                 QStringLiteral("QXWU HASKEY"), QStringLiteral("L:") + c.key},
                                QStringLiteral("DEMO1;DEMO1!"), exitCode);
        EXPECT_EQ(exitCode, 0) << qPrintable(out);
        EXPECT_EQ(out, c.answer);
    }
    int exitCode = -1;
    const QString refused = rpc({QStringLiteral("QXWU HASKEY"), QStringLiteral("L:PROVIDER")},
                                QStringLiteral("DEMO1;nope"), exitCode);
    EXPECT_EQ(exitCode, 2);
    EXPECT_TRUE(refused.contains(QStringLiteral("20004"))) << qPrintable(refused);
}

TEST_F(TesselServerTest, TheCallLayerConnectsAndLogsARealCall)
{
    RPCResults();
    SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!");
    ASSERT_TRUE(
        ConnectToServer(kContext, {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=") + port}));
    EXPECT_EQ(SharedBroker()->User.Name, QStringLiteral("DEMO,CLINICIAN"));
    EXPECT_TRUE(HasSecurityKey(QStringLiteral("PROVIDER")));
    EXPECT_FALSE(HasSecurityKey(QStringLiteral("PBPROGMODE")));
    ASSERT_EQ(RPCLogCount(), 2);
    QStringList entry;
    RPCLogEntry(0, entry);
    EXPECT_EQ(entry.at(0), QStringLiteral("QXWU HASKEY"));
    EXPECT_TRUE(entry.contains(QStringLiteral("literal\tPROVIDER")));
    EXPECT_EQ(entry.last(), QStringLiteral("1"));
    SharedBroker()->setConnected(false);
}

} // namespace
