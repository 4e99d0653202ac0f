// The chart lock in the real tessel-server: a lock taken on one connection is refused to
// another, and a lock whose connection died stays until the unlock utility releases it,
// also across a restart of the server.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "testpaths.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rawclient;

namespace {

const QString kExe = QStringLiteral(CORVANE_TESSEL_SERVER_EXE);

QProcessEnvironment testEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSEL_SERVER_HASH_COST"), QStringLiteral("min"));
    return env;
}

QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 3, 18).toLatin1();
}

QList<QByteArray> resultLines(const Reply &r)
{
    QList<QByteArray> out = r.data.split('\n');
    for (QByteArray &l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

class ChartLockProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.filePath(QStringLiteral("clinic.db"));
        QProcess init;
        init.setProcessEnvironment(testEnvironment());
        init.start(kExe,
                   {QStringLiteral("init"), QStringLiteral("--database"), dbPath,
                    QStringLiteral("--demo")});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    }

    void TearDown() override { stop(); }

    void start()
    {
        server.setProcessEnvironment(testEnvironment());
        server.start(kExe,
                     {QStringLiteral("serve"), QStringLiteral("--database"), dbPath,
                      QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(server.waitForStarted());
        while (!server.canReadLine() && server.waitForReadyRead(5000)) { }
        const QByteArray first = server.readLine().trimmed();
        ASSERT_TRUE(first.startsWith("tessel-server listening on ")) << first.toStdString();
        port = static_cast<quint16>(first.mid(first.lastIndexOf(' ') + 1).toUInt());
    }

    void stop()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        ASSERT_TRUE(c.open(port));
        ASSERT_TRUE(c.connectMessage());
        const Reply av = c.call("PBS AV CODE", literal(scrambled(access + ';' + verify)));
        ASSERT_GT(resultLines(av).value(0).toInt(), 0) << av.data.toStdString();
        ASSERT_EQ(
            c.call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))).data,
            "1");
    }

    QTemporaryDir dir;
    QString dbPath;
    QProcess server;
    quint16 port = 0;
};

} // namespace

TEST_F(ChartLockProcess, LockOfADroppedConnectionStaysUntilUnlocked)
{
    start();
    const QByteArray okafor = "1002^OKAFOR,DANIEL^8394";
    const QByteArray whitfield = "1006^WHITFIELD,GEORGE^7713"; // left locked in the demo
    {
        Client pharmacist;
        signOn(pharmacist, "PHARM1", "PHARM1!");
        const QByteArray duz = resultLines(pharmacist.call("QXKT PROVIDER")).value(0).split('^')[0];
        EXPECT_EQ(pharmacist.call("QXKT1 LOCK", literal("1002^" + duz)).data, "1");

        Client nurse;
        signOn(nurse, "NURSE1", "NURSE1!");
        EXPECT_EQ(nurse.call("QXKT1 LOCK", literal("1002^0")).data, "0^in use by DEMO,PHARMACIST");
        EXPECT_EQ(resultLines(nurse.call("QXKT1 GETPT")), (QList<QByteArray> {okafor, whitfield}));
        pharmacist.socket().abort(); // gone without unlocking or saying goodbye
    }
    stop();
    start();
    // Connection numbers start again with the new run: the first connection now is not
    // the one that took the lock.
    Client nurse;
    signOn(nurse, "NURSE1", "NURSE1!");
    EXPECT_EQ(nurse.call("QXKT1 LOCK", literal("1002^0")).data, "0^in use by DEMO,PHARMACIST");
    EXPECT_EQ(resultLines(nurse.call("QXKT1 GETPT")), (QList<QByteArray> {okafor, whitfield}));
    EXPECT_EQ(nurse.call("QXKT1 UNLOCK", literal("1002")).data, "1");
    EXPECT_EQ(resultLines(nurse.call("QXKT1 GETPT")), QList<QByteArray> {whitfield});
    Client pharmacist;
    signOn(pharmacist, "PHARM1", "PHARM1!");
    EXPECT_EQ(pharmacist.call("QXKT1 LOCK", literal("1002^0")).data, "1");
    EXPECT_EQ(pharmacist.call("QXKT1 UNLOCK", literal("1002")).data, "1");
    EXPECT_EQ(pharmacist.call("QXKT1 UNLOCK", literal("1002")).data, "0");
}
