// The chart lock in the real tessel-server: a lock taken on one connection is refused to
// another, and a lock whose connection died stays until the unlock utility releases it,
// also across a restart of the server.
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

// The reply's lines without the empty ones at its end.
QList<QByteArray> resultLines(const Reply &r)
{
    QList<QByteArray> out = r.lines();
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

class ChartLockProcess : public ::testing::Test
{
protected:
    void SetUp() override { server.init(); }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        rawclient::signOn(c, server.port(), scrambled(access + ';' + verify),
                          scrambled(kClinicContext));
    }

    cvn::test::TesselServerProcess server;
};

} // namespace

TEST_F(ChartLockProcess, LockOfADroppedConnectionStaysUntilUnlocked)
{
    server.start();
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
    server.restart();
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
