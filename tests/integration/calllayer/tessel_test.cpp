// The call layer and corvane-rpc against a real tessel-server on a temporary demo database:
// a real sign-on of the demo clinician and security-key questions.
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "tessel_process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks the same sign-on and key questions by two routes: the command-line tool started as a
// process, and the call layer used directly inside the test. The server comes from the suite,
// while the registry location and the shared broker are global state that SetUp and TearDown set
// and reset around each test.
const QString kContext = QStringLiteral("QXKT ANTICOAGULATION CONTEXT");

class TesselServerTest : public cvn::test::TesselServerSuite
{
protected:
    // Points the call layer at an empty registry, so settings of the machine cannot influence the
    // connection.
    void SetUp() override
    {
        ASSERT_GT(server->port(), 0);
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
    }
    void TearDown() override
    {
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    // Joins both output streams. A comparison with the exact answer therefore also proves that
    // nothing was written to standard error.
    static QString rpc(const QStringList &args, const QString &codes, int &exitCode)
    {
        const cvn::test::ToolRun r = server->runRpc(args, codes);
        EXPECT_TRUE(r.finished);
        exitCode = r.status;
        return QString::fromUtf8(r.out + r.err);
    }

    QTemporaryDir settings;
};

TEST_F(TesselServerTest, CorvaneRpcSignsOnAndAsksForKeys)
{
    // The demo clinician holds PROVIDER and lacks PBPROGMODE, so both possible answers occur.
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
    ASSERT_TRUE(ConnectToServer(
        kContext, {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=") + server->portText()}));
    EXPECT_EQ(SharedBroker()->User.Name, QStringLiteral("DEMO,CLINICIAN"));
    EXPECT_TRUE(HasSecurityKey(QStringLiteral("PROVIDER")));
    EXPECT_FALSE(HasSecurityKey(QStringLiteral("PBPROGMODE")));
    // The log holds just the two key questions, not the calls of the sign-on. Entry 0 is the older
    // one, the question about PROVIDER.
    ASSERT_EQ(RPCLogCount(), 2);
    QStringList entry;
    RPCLogEntry(0, entry);
    // An entry starts with the procedure name, has a line of kind, tab and value for the
    // parameter, and ends with the result.
    EXPECT_EQ(entry.at(0), QStringLiteral("QXWU HASKEY"));
    EXPECT_TRUE(entry.contains(QStringLiteral("literal\tPROVIDER")));
    EXPECT_EQ(entry.last(), QStringLiteral("1"));
    SharedBroker()->setConnected(false);
}

} // namespace
