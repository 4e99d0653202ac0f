// The anticoagulation record over the wire of the real tessel-server on a demo database:
// the six lines arrive whole, and a chart locked on one connection is reported in use to
// every other connection until it is unlocked.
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

QByteArray lockPiece(const Reply &r)
{
    return r.data.split('\n').value(3).split('^').value(18);
}

class RecordProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString db = dir.filePath(QStringLiteral("clinic.db"));
        QProcess init;
        init.setProcessEnvironment(testEnvironment());
        init.start(
            kExe,
            {QStringLiteral("init"), QStringLiteral("--database"), db, QStringLiteral("--demo")});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
        server.setProcessEnvironment(testEnvironment());
        server.start(kExe,
                     {QStringLiteral("serve"), QStringLiteral("--database"), db,
                      QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(server.waitForStarted());
        while (!server.canReadLine() && server.waitForReadyRead(5000)) { }
        const QByteArray first = server.readLine().trimmed();
        ASSERT_TRUE(first.startsWith("tessel-server listening on ")) << first.toStdString();
        port = static_cast<quint16>(first.mid(first.lastIndexOf(' ') + 1).toUInt());
    }

    void TearDown() override
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        ASSERT_TRUE(c.open(port));
        ASSERT_TRUE(c.connectMessage());
        const Reply av = c.call("PBS AV CODE", literal(scrambled(access + ';' + verify)));
        ASSERT_GT(av.data.split('\r').value(0).toInt(), 0) << av.data.toStdString();
        ASSERT_EQ(
            c.call("ZRQ CREATE CONTEXT", literal(scrambled("QXKT ANTICOAGULATION CONTEXT"))).data,
            "1");
    }

    static Reply acdata(Client &c, const QByteArray &patient)
    {
        return c.call("QXKT1 ACDATA", literal(patient) + literal("3261222"));
    }

    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
};

} // namespace

TEST_F(RecordProcess, SixLinesAndTheLockOfAnotherConnection)
{
    Client nurse, clinician;
    signOn(nurse, "NURSE1", "NURSE1!");
    signOn(clinician, "DEMO1", "DEMO1!");

    // Empty lists in the middle and the bridging line last: nothing is lost on the way.
    for (const QByteArray patient : {"1001", "1003", "1004"}) {
        const Reply r = acdata(clinician, patient);
        ASSERT_FALSE(r.isError()) << r.text().toStdString();
        EXPECT_EQ(r.data.count('\n'), 5) << patient.constData();
        EXPECT_FALSE(r.data.endsWith('\n')) << patient.constData();
        EXPECT_EQ(r.data.split('\n').value(3).count('^'), 20) << patient.constData();
    }
    EXPECT_TRUE(acdata(clinician, "1004").data.split('\n').value(5).startsWith("1^Enoxaparin"));
    EXPECT_TRUE(acdata(clinician, "424242").isError());

    EXPECT_EQ(lockPiece(acdata(clinician, "1006")), "1|DEMO,NURSE");
    EXPECT_EQ(nurse.call("QXKT1 LOCK", literal("1001^0")).data, "1");
    EXPECT_EQ(lockPiece(acdata(nurse, "1001")), "0");
    EXPECT_EQ(lockPiece(acdata(clinician, "1001")), "1|DEMO,NURSE");
    // The same user on a second connection is another session.
    Client nurseAgain;
    signOn(nurseAgain, "NURSE1", "NURSE1!");
    EXPECT_EQ(lockPiece(acdata(nurseAgain, "1001")), "1|DEMO,NURSE");
    EXPECT_EQ(nurse.call("QXKT1 UNLOCK", literal("1001")).data, "1");
    EXPECT_EQ(lockPiece(acdata(clinician, "1001")), "0");
}
