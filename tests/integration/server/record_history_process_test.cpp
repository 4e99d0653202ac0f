// The record load of the ten-year demo patient and of a new patient from the real
// tessel-server on a demo database, over the wire, in the program's order: every answer
// arrives whole (1,000 INR lines, 500 flowsheet blocks with their lines), and the outside
// INRs follow the connection's patient.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "sign_on.h"
#include "tessel_process.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace rawclient;

namespace {

QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 5, 9).toLatin1();
}

QList<QByteArray> linesOf(const Reply &r)
{
    return r.data.isEmpty() ? QList<QByteArray> {} : r.data.split('\n');
}

QByteArray piece(const QByteArray &line, int n)
{
    return line.trimmed().split('^').value(n - 1);
}

// The number of flowsheet blocks, walked by their counts; -1 when a count runs past the end.
int blockCount(const QList<QByteArray> &lines)
{
    int blocks = 0;
    for (qsizetype i = 0; i < lines.size(); ++blocks) {
        const QList<QByteArray> counts = piece(lines.at(i), 1).split('|').value(0).split(',');
        const int c = counts.value(0).toInt(), k = counts.value(1).toInt();
        if (i + 1 + c + k > lines.size())
            return -1;
        i += 1 + c + k;
    }
    return blocks;
}

class RecordHistoryProcess : public ::testing::Test
{
protected:
    void SetUp() override { server.initAndStart(); }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        rawclient::signOn(c, server.port(), scrambled(access + ';' + verify),
                          scrambled(kClinicContext));
    }

    static Reply ok(Client &c, const QByteArray &name, const QByteArray &params)
    {
        Reply r = c.call(name, params);
        EXPECT_TRUE(r.complete) << name.constData();
        EXPECT_FALSE(r.isError()) << name.constData() << ": " << r.text().constData();
        return r;
    }

    cvn::test::TesselServerProcess server;
};

} // namespace

TEST_F(RecordHistoryProcess, TenYearPatientAndNewPatientLoadWhole)
{
    Client c;
    signOn(c, "DEMO1", "DEMO1!");
    QElapsedTimer timer;
    timer.start();
    const QByteArray patient = literal("1001");
    EXPECT_EQ(piece(ok(c, "QXKT HCT", patient).data, 3), "HGB");
    const QList<QByteArray> inrs = linesOf(ok(c, "QXKT INR", patient));
    ASSERT_EQ(inrs.size(), 1000);
    for (const QByteArray &l : inrs)
        ASSERT_EQ(l.trimmed().count('^'), 3) << l.constData();
    EXPECT_EQ(piece(ok(c, "QXKT3 PTADR", patient).data, 1), "418 Maple Avenue");
    EXPECT_EQ(piece(ok(c, "QXKT3 PTFONE", patient).data, 1), "(217) 555-0102");
    EXPECT_EQ(linesOf(ok(c, "QXKT1 ACDATA", patient + literal("3261222.0930"))).size(), 6);
    EXPECT_EQ(ok(c, "QXKT1 LOCK", literal("1001^0")).data, "1");
    const QList<QByteArray> flow = linesOf(ok(c, "QXKT1 FLOWTT", patient));
    EXPECT_EQ(blockCount(flow), 500);
    EXPECT_EQ(linesOf(ok(c, "QXKT1 OUTINR", literal("^^2.4^12/01/26"))).size(), 40);
    EXPECT_GT(piece(ok(c, "QXKT1 PCGOAL", patient + literal("1")).data, 2).toInt(), 400);
    EXPECT_EQ(ok(c, "QXKT2 SHOWRATE", patient).data.trimmed(), "97^500");
    const qint64 tenYears = timer.nsecsElapsed();

    // A new patient: no record, no flowsheet; the outside INRs follow the new patient.
    timer.restart();
    const QByteArray fresh = literal("1003");
    EXPECT_EQ(ok(c, "QXKT HCT", fresh).data.trimmed(), "");
    EXPECT_TRUE(linesOf(ok(c, "QXKT INR", fresh)).isEmpty());
    ok(c, "QXKT3 PTADR", fresh);
    ok(c, "QXKT3 PTFONE", fresh);
    EXPECT_TRUE(linesOf(ok(c, "QXKT1 OUTINR", literal("^"))).isEmpty());
    EXPECT_EQ(ok(c, "QXKT1 PCGOAL", fresh + literal("1")).data.trimmed(), "0^0");
    EXPECT_EQ(ok(c, "QXKT2 SHOWRATE", fresh).data.trimmed(), "^0");
    const qint64 newPatient = timer.nsecsElapsed();
    std::printf("record load over loopback: ten-year patient %.1f ms, new patient %.1f ms\n",
                tenYears / 1e6, newPatient / 1e6);

    // Another connection has read no record: it must name the patient.
    Client other;
    signOn(other, "NURSE1", "NURSE1!");
    EXPECT_TRUE(other.call("QXKT1 OUTINR", literal("^^2.4^12/01/26")).isError());
    EXPECT_EQ(linesOf(ok(other, "QXKT1 OUTINR", literal("1001^"))).size(), 40);
}
