// Flowsheet corrections and the clinic reports from the real tessel-server on a demo
// database, over the wire: a corrected and a deleted entry of the ten-year patient show
// in the flowsheet after the server starts again, the administrator's history command
// shows what they replaced, and each report over the generated clinic of 2,000 patients
// answers in well under a second.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "sign_on.h"
#include "tessel_process.h"

#include <QDate>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace rawclient;

namespace {

// The tests sign on as the demo clinician and read replies by "^" pieces. A flowsheet reply is cut
// into blocks, one header with its comment lines each, so that an entry can be compared by its
// position before and after a correction. The corrections need a restart and a new connection
// before they are read again; the reports are timed on one connection.
QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 5, 9).toLatin1();
}

// Pieces count from 1: piece 2 of "a^b^c" is "b". A piece past the end comes back empty, and
// trimming removes a line end that would otherwise stick to the last piece.
QByteArray piece(const QByteArray &line, int n)
{
    return line.trimmed().split('^').value(n - 1);
}

// A list parameter: subscript and value pairs, in order.
QByteArray listParam(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // 2 is the type of a list. After each pair comes t if another follows and f if it was the
    // last, so there has to be at least one entry for the parameter to be closed.
    QByteArray out = "2";
    for (qsizetype i = 0; i < entries.size(); ++i)
        out += ls(entries.at(i).first) + ls(entries.at(i).second)
            + (i + 1 < entries.size() ? 't' : 'f');
    return out;
}

struct Block
{
    // Piece 1 is "counts|date part", 2 the entry number, 3 the INR, 6 the weekly dose and 8 the
    // notice; the tests rely on these positions.
    QByteArray header;
    QList<QByteArray> lines;
};

// The header says how many lines belong to it: "1,0|..." means 1 + 0 = 1 line, so the next header
// is two lines further on. Text that is no number counts as 0, so such a line forms a block of its
// own and the loop still moves on.
QList<Block> blocks(const QList<QByteArray> &lines)
{
    QList<Block> out;
    for (qsizetype i = 0; i < lines.size();) {
        const QList<QByteArray> counts = piece(lines.at(i), 1).split('|').value(0).split(',');
        const int n = counts.value(0).toInt() + counts.value(1).toInt();
        out.append({lines.at(i).trimmed(), lines.mid(i + 1, n)});
        i += 1 + n;
    }
    return out;
}

class CorrectionReportProcess : public ::testing::Test
{
protected:
    void SetUp() override { server.initAndStart(); }

    void signOn(Client &c)
    {
        rawclient::signOn(c, server.port(), scrambled("DEMO1;DEMO1!"), scrambled(kClinicContext));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A call that is
    // meant to be refused has to go through Client::call instead.
    static Reply ok(Client &c, const QByteArray &name, const QByteArray &params)
    {
        Reply r = c.call(name, params);
        EXPECT_TRUE(r.complete) << name.constData();
        EXPECT_FALSE(r.isError()) << name.constData() << ": " << r.text().constData();
        return r;
    }

    QList<Block> flowsheet(Client &c)
    {
        return blocks(ok(c, "QXKT1 FLOWTT", literal("1001")).lines());
    }

    cvn::test::TesselServerProcess server;
};

} // namespace

TEST_F(CorrectionReportProcess, CorrectionsShowAtTheNextStartWithTheirHistoryKept)
{
    Client c;
    signOn(c);
    const QByteArray duz = ok(c, "QXKT PROVIDER", "4f").lines().value(0).split('^').value(0);
    ASSERT_FALSE(duz.isEmpty());
    const QList<Block> before = flowsheet(c);
    // Guards the fixed positions 10 to 12 used below, besides showing that the long history is
    // there.
    ASSERT_GE(before.size(), 500);
    const Block &corrected = before.at(10), &deleted = before.at(11);
    // Taken once, so the text sent and the text expected after the restart agree even if midnight
    // passes in between.
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("MM/dd/yy")).toLatin1();
    // Sends one correction on the first connection. Subscripts 1 and 2 name the entry by its
    // number and date part from the old header, and the rest are the new values; the provider goes
    // in 6 and the comment in 8. The raw reply is returned because one of the uses expects an
    // error.
    const auto log = [&](const Block &b, const QByteArray &inr, const QByteArray &notice,
                         const QByteArray &twd, const QByteArray &comment,
                         const QByteArray &provider) {
        return c.call("QXKT1 LOG",
                      listParam({{"0", "1001"},
                                 {"1", piece(b.header, 2)},
                                 {"2", piece(b.header, 1).split('|').value(1)},
                                 {"3", inr},
                                 {"4", notice},
                                 {"5", twd},
                                 {"6", provider},
                                 {"7", "1"},
                                 {"8", comment}})
                          + literal(""));
    };
    const Reply fixed =
        log(corrected, "2.7", "Phone", piece(corrected.header, 6), "Edited by: CD - " + today, duz);
    ASSERT_FALSE(fixed.isError()) << fixed.text().constData();
    // A deletion is a correction with INR, notice and dose left empty and a comment that says so.
    ASSERT_FALSE(log(deleted, "", "", "", "Entry deleted by: CD on " + today, duz).isError());
    // Someone else's number is refused over the wire too.
    const Reply foreign =
        log(before.at(12), "2.5", "Phone", "35", "x", QByteArray::number(duz.toLongLong() + 1));
    EXPECT_TRUE(foreign.isError());

    // After this the entries can only come from the database, not from memory of the old process.
    // The old connection is gone with it, hence the second client.
    server.restart();
    Client next;
    signOn(next);
    const QList<Block> after = flowsheet(next);
    // A deleted entry stays in the flowsheet as an emptied one, so the positions still match those
    // from before.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(piece(after.at(10).header, 3), "2.7");
    EXPECT_EQ(piece(after.at(10).header, 8), "Phone");
    EXPECT_EQ(after.at(10).lines.value(0).trimmed(), "Edited by: CD - " + today);
    // One comment line and none of the second kind; the part after the bar is unchanged.
    EXPECT_EQ(piece(after.at(11).header, 1), "1,0|" + piece(deleted.header, 1).split('|').value(1));
    EXPECT_EQ(piece(after.at(11).header, 3), "");
    EXPECT_EQ(piece(after.at(11).header, 6), "");
    EXPECT_EQ(after.at(11).lines.value(0).trimmed(), "Entry deleted by: CD on " + today);
    EXPECT_EQ(after.at(12).header, before.at(12).header) << "the refused correction wrote nothing";

    const cvn::test::ToolRun history = server.runTool(
        {QStringLiteral("history"), QStringLiteral("--database"), server.databasePath(),
         QStringLiteral("--patient"), QStringLiteral("1001"), QStringLiteral("--entry"),
         QString::fromLatin1(piece(corrected.header, 2))});
    ASSERT_EQ(history.status, 0) << history.err.constData();
    // The replaced INR must still be found next to the new one.
    EXPECT_TRUE(history.out.contains(QByteArray("INR " + piece(corrected.header, 3))))
        << history.out.constData();
    EXPECT_TRUE(history.out.contains("INR 2.7"));
    EXPECT_TRUE(history.out.contains(QByteArray("by " + duz + " DEMO,CLINICIAN")));
    for (const QByteArray &line : corrected.lines)
        EXPECT_TRUE(history.out.contains(QByteArray("comment: " + line.trimmed())))
            << line.constData();
}

TEST_F(CorrectionReportProcess, EachReportOverTheGeneratedClinicAnswersInWellUnderASecond)
{
    Client c;
    signOn(c);
    const struct
    {
        const char *name;
        QByteArray params;
        // A lower limit for the lines, so that a quick but nearly empty reply does not count as a
        // fast report.
        int atLeast;
    } reports[] = {{"QXKT2 ALLGOAL", literal("30") + literal("31;LAKESIDE ANTICOAG"), 50},
                   {"QXKT2 PTAPPT", literal("31;LAKESIDE ANTICOAG"), 25},
                   {"QXKT2 NOACT", literal("30") + literal("31;LAKESIDE ANTICOAG"), 50}};
    for (const auto &r : reports) {
        // Measures the whole round trip as a client sees it, including the transfer of the reply.
        QElapsedTimer timer;
        timer.start();
        const Reply reply = ok(c, r.name, r.params);
        const qint64 ms = timer.elapsed();
        EXPECT_LT(ms, 500) << r.name;
        EXPECT_GE(reply.lines().size(), r.atLeast) << r.name;
        std::printf("%s over 2,000 patients: %lld ms, %lld lines\n", r.name,
                    static_cast<long long>(ms), static_cast<long long>(reply.lines().size()));
    }
    // The first line of this reply is the percentage. toInt() gives 0 for text that is no number,
    // which the lower limit then catches.
    const QByteArray percent =
        ok(c, "QXKT2 ALLGOAL", literal("30") + literal("31")).lines().value(0);
    EXPECT_GT(percent.toInt(), 40) << percent.constData();
    EXPECT_LT(percent.toInt(), 95) << percent.constData();
    // A bad argument is answered with an ordinary reply of one line that holds the message, not
    // with a server error, so ok() is right here.
    const Reply bad = ok(c, "QXKT2 NOACT", literal("abc") + literal("31"));
    EXPECT_EQ(bad.lines().size(), 1);
    EXPECT_TRUE(bad.text().contains("not a whole number")) << bad.text().constData();
}
