// The anticoagulation record over the wire of the real tessel-server on a demo database:
// the six lines arrive whole, and a chart locked on one connection is reported in use to
// every other connection until it is unlocked.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "sign_on.h"
#include "tessel_process.h"

#include <gtest/gtest.h>

using namespace rawclient;

namespace {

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
    void SetUp() override { server.initAndStart(); }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        rawclient::signOn(c, server.port(), scrambled(access + ';' + verify),
                          scrambled(kClinicContext));
    }

    static Reply acdata(Client &c, const QByteArray &patient)
    {
        return c.call("QXKT1 ACDATA", literal(patient) + literal("3261222"));
    }

    cvn::test::TesselServerProcess server;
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
