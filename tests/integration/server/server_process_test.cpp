// The real tessel-server on a temporary database and a free port, spoken to with
// hand-built request bytes.
#include "raw_client.h"
#include "server/core/scramble.h"
#include "tessel_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using cvn::test::TesselServerProcess;
using cvn::test::ToolRun;
using namespace rawclient;

namespace {

// Name of the clinic's context in plain form. It is scrambled before it goes over the wire, but
// AdministratorCommandsSetUpAUser hands it as it stands to the allow-context command.
const QByteArray kClinic = "QXKT ANTICOAGULATION CONTEXT";

// Passes the same two numbers each time, because NoCodeReachesTheDatabaseFileOrTheLog scrambles a
// sign-on a second time and searches the log for the text that was sent.
QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 7, 15).toLatin1();
}

// Each test gets a fresh fixture, and so its own server object. SetUp only creates the database.
// The tests call start() themselves, because several of them first have to choose options, change
// the hash cost, limit the child process or run administrator commands.
class ServerProcess : public ::testing::Test
{
protected:
    void SetUp() override { server.init(); }

    // Connect, sign on and open the clinic's context.
    void signOn(Client &c, const QByteArray &access, const QByteArray &verify, bool clinic = true)
    {
        // An ASSERT that fails in this helper marks the test as failed but returns only from the
        // helper, so the calling test runs on with a client that is not signed on.
        ASSERT_TRUE(c.open(server.port()));
        ASSERT_TRUE(c.connectMessage());
        const Reply av = c.call("PBS AV CODE", literal(scrambled(access + ';' + verify)));
        // Compares bytes, not numbers: a user number such as "12" sorts after "0", while "0"
        // itself and an empty reply do not. Reply lines end in CR LF, so cutting at CR leaves the
        // first line clean.
        ASSERT_GT(av.data.split('\r').value(0), QByteArray("0")) << av.data.toStdString();
        ASSERT_EQ(c.call("ZRQ CREATE CONTEXT", literal(scrambled(""))).data, "1");
        if (clinic) {
            ASSERT_EQ(c.call("ZRQ CREATE CONTEXT", literal(scrambled(kClinic))).data, "1");
        }
    }

    TesselServerProcess server;
    // Has to stay below server: members are initialised in the order of their declaration, and
    // this one asks server for its path.
    const QString dbPath = server.databasePath();
};

// Cuts at LF only, so a line keeps its CR and is compared as "0\r" or trimmed first. A reply that
// ends in a line break gives one more, empty element at the end.
QList<QByteArray> linesOf(const Reply &r)
{
    return r.data.split('\n');
}

} // namespace

// Goes through a whole session on one connection, in order: set-up, intro text, sign-on, user and
// division queries, context, ordinary calls, an unknown call, disconnect. The later calls build on
// the state the earlier ones left in the server.
TEST_F(ServerProcess, SignsOnOverTheWireAsTheClientDoes)
{
    server.start();
    Client c;
    ASSERT_TRUE(c.open(server.port()));
    ASSERT_TRUE(c.connectMessage());
    const Reply setup = c.call("PBS SIGNON SETUP", literal(scrambled("1000")) + literal("1"));
    EXPECT_TRUE(setup.security.isEmpty());
    EXPECT_EQ(linesOf(setup).size(), 8);
    EXPECT_FALSE(c.call("PBS INTRO MSG").data.isEmpty());
    const Reply av = c.call("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!")));
    const QList<QByteArray> avLines = av.data.split('\n');
    // Has to be an ASSERT, since at() below must not be called with an index beyond the end of the
    // list.
    ASSERT_GE(avLines.size(), 6);
    EXPECT_EQ(avLines.at(1), "0\r");
    const QByteArray duz = avLines.at(0).trimmed();
    // toInt() gives 0 for text that is not a number, so this one check refuses both a failed
    // sign-on and an unreadable first line.
    EXPECT_GT(duz.toInt(), 0);
    EXPECT_EQ(c.call("PBS GET USER INFO").data.split('\r').value(0), duz);
    EXPECT_EQ(c.call("PBS DIVISION GET").data, "0");
    // This is the idle time-out in seconds. No --timeout is given here, so it is the server's
    // default; ClosesIdleConnections starts with --timeout 1 and gets "1" from the same call.
    EXPECT_EQ(c.call("ZRQ GET BROKER INFO").data, "180");
    EXPECT_EQ(c.call("ZRQ CREATE CONTEXT", literal(scrambled(""))).data, "1");
    EXPECT_EQ(c.call("ZRQ CREATE CONTEXT", literal(scrambled(kClinic))).data, "1");
    EXPECT_EQ(c.call("QXWU HASKEY", literal("PROVIDER")).data, "1");
    // Gives the parameter bytes and the last argument by hand, where ListensOnIpv6 leaves both at
    // their defaults and expects the same answer.
    EXPECT_EQ(c.call("ZRQ IM HERE", "4f", "1.106").data, "1");
    // An unknown call gets an error that names it, and the connection stays usable: the disconnect
    // request that follows still receives a complete reply.
    const Reply unknown = c.call("QXKT NO SUCH");
    EXPECT_TRUE(unknown.isError());
    EXPECT_TRUE(unknown.text().contains("QXKT NO SUCH"));
    c.send(disconnectBytes());
    EXPECT_TRUE(c.read().complete);
    EXPECT_TRUE(c.closedByServer());
    // A terminate signal stops the server in order.
    EXPECT_TRUE(server.stop().contains("stopped"));
    // Qt reports a process that was killed by a signal as CrashExit, so NormalExit shows that the
    // server handled the terminate signal and ended by itself.
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
}

// One signed-on client stays connected during all the cases and is asked again after each, so
// damage done by a bad connection shows up right after the case that caused it.
TEST_F(ServerProcess, BadInputClosesOnlyThatConnection)
{
    server.start();
    Client healthy;
    signOn(healthy, "DEMO1", "DEMO1!");

    // errorReply separates two kinds of bad input. Bytes that are already wrong must be answered
    // and the connection closed. Bytes that are only incomplete could still be continued, so the
    // server has to wait and say nothing.
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool errorReply;
    } cases[] = {
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"bad parameter type", callBytes("ZRQ IM HERE", "9" + ls("x") + 'f'), true},
        {"cut off", callBytes("ZRQ IM HERE", literal("abc")).left(20), false},
        {"cut off inside a length", QByteArray("[ZRQ]11302") + ss("0") + ss("X") + "50" + "0",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Client bad;
        ASSERT_TRUE(bad.open(server.port()));
        bad.send(c.bytes);
        if (c.errorReply) {
            const Reply r = bad.read();
            ASSERT_TRUE(r.complete);
            EXPECT_TRUE(r.isError());
            EXPECT_TRUE(r.text().startsWith("Malformed request"));
            EXPECT_TRUE(bad.closedByServer());
        } else {
            // No reply may come within 200 ms to a request that is not finished. abort() then
            // drops the connection at once, so the server loses its peer in the middle of a
            // request.
            EXPECT_FALSE(bad.read(200).complete);
            bad.socket().abort();
        }
        // This call fails for a connection with nobody signed on, so "1" proves that the session
        // survived and not just the connection.
        EXPECT_EQ(healthy.call("QXWU HASKEY", literal("PROVIDER")).data, "1");
    }
}

TEST_F(ServerProcess, RefusesARequestOver16MiB)
{
    server.start();
    Client big;
    signOn(big, "DEMO1", "DEMO1!");
    // A list that never ends: entries of 999 characters, no EOT.
    QByteArray entry = ls("1") + ls(QByteArray(999, 'x')) + 't';
    QByteArray request = "[ZRQ]11302" + ss("0") + ss("X Y") + "52";
    // One entry is about a kilobyte, so the loop stops just above 17 MiB, clearly past the limit
    // of 16 MiB.
    while (request.size() <= 17 * 1024 * 1024)
        request += entry;
    big.socket().write(request);
    // The list is never closed, so a server that checked the size only of finished requests would
    // wait here for ever. The limit has to act on the bytes received so far.
    const Reply r = big.read(15000);
    ASSERT_TRUE(r.complete);
    EXPECT_TRUE(r.text().contains("larger than 16 MiB"));
    EXPECT_TRUE(big.closedByServer());

    // Before sign-on a connection needs only small requests: 64 KiB is the most.
    Client anonymous;
    ASSERT_TRUE(anonymous.open(server.port()));
    ASSERT_TRUE(anonymous.connectMessage());
    // 80 KiB is above the limit for connections without a sign-on and far below 16 MiB, so only
    // the smaller limit can refuse it. The connect message alone does not raise the limit.
    anonymous.socket().write(request.left(80 * 1024));
    const Reply early = anonymous.read(5000);
    ASSERT_TRUE(early.complete);
    EXPECT_TRUE(early.text().contains("before sign-on")) << early.text().toStdString();
    EXPECT_TRUE(anonymous.closedByServer());

    // Once the crowd is gone the server takes clients again. It notices the closed
    // connections in its own time: a client that comes before that is told "no room" and
    // tries again, as a real client would, for a bounded while.
    QElapsedTimer waited;
    waited.start();
    bool accepted = false;
    while (!accepted && waited.elapsed() < 3000) {
        Client next;
        ASSERT_TRUE(next.open(server.port()));
        accepted = next.connectMessage();
        if (!accepted)
            QThread::msleep(50);
    }
    EXPECT_TRUE(accepted) << "no client was taken within 3 s after the descriptors came back";
}

TEST_F(ServerProcess, APeerThatNeverReadsIsHeldBackAndDropped)
{
    // The short time-out lets the drop happen well within the ten seconds of the loop below, and
    // the log level makes each handled call leave a line that can be counted at the end.
    server.start({QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("--log-level"),
                  QStringLiteral("calls")});
    Client c;
    ASSERT_TRUE(c.open(server.port()));
    ASSERT_TRUE(c.connectMessage());
    // Calls whose error replies are as long as the calls, written at once; the replies
    // are never read (the client's own buffer stays small, so the kernel fills up).
    c.socket().setReadBufferSize(4096);
    const QByteArray one = callBytes(QByteArray(200, 'N'));
    QByteArray burst;
    while (burst.size() < 24 * 1024 * 1024)
        burst += one;
    // The burst is made of whole copies of one call, so the division is exact. Each copy is longer
    // than its name of 200 characters, which makes fewer than 126,000 calls.
    const qsizetype calls = burst.size() / one.size();
    c.socket().write(burst);
    QElapsedTimer t;
    t.start();
    // No event loop runs here, so waitForBytesWritten() has to drive the socket, both to send the
    // burst and to notice that the server closed it. The log is read in each round because a
    // process whose output pipe is full stalls on its next write.
    while (c.socket().state() == QAbstractSocket::ConnectedState && t.elapsed() < 10000) {
        c.socket().waitForBytesWritten(20);
        server.readLog();
    }
    EXPECT_NE(c.socket().state(), QAbstractSocket::ConnectedState) << "never dropped";
    Client next;
    ASSERT_TRUE(next.open(server.port()));
    EXPECT_TRUE(next.connectMessage());
    const QByteArray out = server.stop();
    // Counted after stop(), when the log is complete. A server that went on reading while its
    // replies piled up would have logged nearly all the calls; one that holds the peer back logs
    // only the first part.
    EXPECT_LT(out.count("call \""), calls / 2) << "the server read everything";
    EXPECT_TRUE(out.contains("idle time-out"));
}

TEST_F(ServerProcess, AcceptsAgainAfterRunningOutOfFileDescriptors)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime fails on its own without free file descriptors";
#endif
    // The modifier runs in the child between fork and exec, so the limit applies to the server and
    // not to this test, which needs far more descriptors. It has to be set before start(). Code at
    // this point may make only simple system calls such as setrlimit.
    server.process().setChildProcessModifier([] {
        const rlimit low {40, 40};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    server.start({QStringLiteral("--workers"), QStringLiteral("1")});
    {
        // More connections than the server has descriptors left for: each is served or
        // told at once, none is left waiting for its own time-out.
        std::vector<std::unique_ptr<Client>> crowd(60);
        // All requests are sent before the first reply is read, so that the 60 connections are
        // open together. open() can succeed even for those the server has no descriptor for,
        // because the kernel completes a connection before the server accepts it.
        for (auto &c : crowd) {
            c = std::make_unique<Client>();
            ASSERT_TRUE(c->open(server.port()));
            c->send(connectBytes());
        }
        QElapsedTimer t;
        t.start();
        int served = 0;
        int refused = 0;
        for (auto &c : crowd) {
            // The whole crowd shares one budget of 4 s: after 3500 ms the next client may wait 500
            // ms, and after 4200 ms it gets 1 ms. The lower bound matters because Qt takes a
            // negative wait as no time limit.
            const Reply r = c->read(static_cast<int>(std::max<qint64>(1, 4000 - t.elapsed())));
            if (r.complete && r.data == "accept")
                ++served;
            else if ((r.complete && r.isError()) || c->closedByServer(1))
                ++refused;
        }
        EXPECT_GT(served, 0);
        EXPECT_GT(refused, 0);
        // A client that got neither an answer nor a close is in neither counter, so the sum drops
        // below 60. The two checks before it make sure that the limit was really reached and that
        // the server still served some.
        EXPECT_EQ(served + refused, 60) << "clients left waiting";
    }
    // Once the crowd is gone the server takes clients again. It notices the closed
    // connections in its own time: a client that comes before that is told "no room" and
    // tries again, as a real client would, for a bounded while.
    QElapsedTimer waited;
    waited.start();
    bool accepted = false;
    // Each try takes a new client, since one that was refused is of no more use. Connecting has to
    // work every time; only the answer to the connect message may still be a refusal.
    while (!accepted && waited.elapsed() < 3000) {
        Client next;
        ASSERT_TRUE(next.open(server.port()));
        accepted = next.connectMessage();
        if (!accepted)
            QThread::msleep(50);
    }
    EXPECT_TRUE(accepted) << "no client was taken within 3 s after the descriptors came back";
}

TEST_F(ServerProcess, TwoClientsKeepTheirOwnSessions)
{
    server.start();
    Client doctor;
    Client clerk;
    ASSERT_TRUE(doctor.open(server.port()));
    ASSERT_TRUE(clerk.open(server.port()));
    ASSERT_TRUE(doctor.connectMessage());
    ASSERT_TRUE(clerk.connectMessage());
    // Both requests are on the wire before either reply is read.
    doctor.send(callBytes("PBS AV CODE", literal(scrambled("DEMO1;DEMO1!"))));
    clerk.send(callBytes("PBS AV CODE", literal(scrambled("CLERK1;CLERK1!"))));
    // Each client reads from its own socket, so it does not matter which of the two sign-ons the
    // server finishes first.
    const QByteArray doctorDuz = doctor.read().data.split('\r').value(0);
    const QByteArray clerkDuz = clerk.read().data.split('\r').value(0);
    EXPECT_GT(doctorDuz.toInt(), 0);
    EXPECT_GT(clerkDuz.toInt(), 0);
    EXPECT_NE(doctorDuz, clerkDuz);

    EXPECT_EQ(doctor.call("ZRQ CREATE CONTEXT", literal(scrambled(kClinic))).data, "1");
    const Reply refused = clerk.call("ZRQ CREATE CONTEXT", literal(scrambled(kClinic)));
    EXPECT_TRUE(refused.text().contains("does not have access to option"));
    // Cutting "12\r\nDEMO,CLERK\r\n" at CR leaves the LF at the front of the second piece, hence
    // the "\n" before the name. Both users are asked in turn, so a user kept per server and not
    // per connection would give a wrong name.
    EXPECT_EQ(clerk.call("PBS GET USER INFO").data.split('\r').value(1), "\nDEMO,CLERK");
    EXPECT_EQ(doctor.call("PBS GET USER INFO").data.split('\r').value(1), "\nDEMO,CLINICIAN");
    EXPECT_EQ(doctor.call("QXWU HASKEY", literal("PROVIDER")).data, "1");
    EXPECT_EQ(clerk.call("QXWU HASKEY", literal("PROVIDER")).data, "0");

    // A third connection has nobody signed on.
    Client anonymous;
    ASSERT_TRUE(anonymous.open(server.port()));
    ASSERT_TRUE(anonymous.connectMessage());
    // An error, not "0": that answer is kept for a signed-on user who lacks the key, as the clerk
    // above.
    EXPECT_TRUE(anonymous.call("QXWU HASKEY", literal("PROVIDER")).isError());
}

TEST_F(ServerProcess, ClosesIdleConnections)
{
    server.start({QStringLiteral("--timeout"), QStringLiteral("1")});
    Client c;
    ASSERT_TRUE(c.open(server.port()));
    ASSERT_TRUE(c.connectMessage());
    EXPECT_EQ(c.call("ZRQ GET BROKER INFO").data, "1");
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(c.closedByServer(3000));
    // The server's clock starts when it handles the last call, a little before this timer, so the
    // close may seem to come before a full second has passed. 800 ms allows for that and still
    // catches a connection closed too early.
    EXPECT_GE(t.elapsed(), 800);
    EXPECT_TRUE(server.stop().contains("idle time-out"));
}

TEST_F(ServerProcess, ListensOnIpv6)
{
    server.start({QStringLiteral("--listen"), QStringLiteral("::1")});
    Client c;
    // A failed connection counts as a machine without an IPv6 loopback, so the test is skipped and
    // not failed.
    if (!c.open(server.port(), QHostAddress(QHostAddress::LocalHostIPv6)))
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_TRUE(c.connectMessage());
    EXPECT_EQ(c.call("ZRQ IM HERE").data, "1");
}

TEST_F(ServerProcess, NoCodeReachesTheDatabaseFileOrTheLog)
{
    // Logging of calls is switched on so that the log has something to give away: without it,
    // finding no codes there would prove little.
    server.start({QStringLiteral("--log-level"), QStringLiteral("calls")});
    {
        Client c;
        signOn(c, "DEMO1", "DEMO1!");
        Client wrong;
        ASSERT_TRUE(wrong.open(server.port()));
        ASSERT_TRUE(wrong.connectMessage());
        wrong.call("PBS AV CODE", literal(scrambled("DEMO1;WRONGVC9!")));
        Client expired;
        ASSERT_TRUE(expired.open(server.port()));
        ASSERT_TRUE(expired.connectMessage());
        const Reply av = expired.call("PBS AV CODE", literal(scrambled("EXPIRED1;EXPIRED1!")));
        // The third line is "1" for this account. Its verify code is then changed, so the search
        // below also covers a code that was set over the wire.
        ASSERT_EQ(av.data.split('\n').value(2), "1\r");
        // Three parts, each scrambled by itself and joined by "^": the old verify code, the new
        // one, and the new one again.
        const Reply cvc = expired.call("PBS CVC",
                                       literal(scrambled("EXPIRED1!") + '^' + scrambled("NEWCODE7#")
                                               + '^' + scrambled("NEWCODE7#")));
        ASSERT_EQ(cvc.data, "0");
    }
    const QByteArray stderrText = server.stop();
    EXPECT_TRUE(stderrText.contains("\"PBS AV CODE\"")); // calls are logged ...
    EXPECT_TRUE(stderrText.contains("params withheld")); // ... without their parameters
    // Collects every file in the server's folder, not just the database, after the server has
    // stopped writing. The size check that follows keeps the test from passing on nothing read.
    QByteArray files;
    for (const QString &name : QDir(server.folder()).entryList(QDir::Files)) {
        QFile f(server.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files += f.readAll();
    }
    ASSERT_GT(files.size(), 0);
    // Holds codes used in this test, the mistyped one, the new one, and codes that no client here
    // sent. "NURSE1" is also the start of the verify code "NURSE1!", so it finds either of them.
    for (const QByteArray code :
         {"DEMO1!", "WRONGVC9!", "EXPIRED1!", "NEWCODE7#", "DEMOSIG1", "PHARM1!", "NURSE1"}) {
        EXPECT_FALSE(files.contains(code)) << code.constData();
        EXPECT_FALSE(stderrText.contains(code)) << code.constData();
    }
    // Scrambled text can be turned back into the codes, so it must not be logged either. Six
    // characters from its middle are enough, as the full text would contain them.
    EXPECT_FALSE(stderrText.contains(scrambled("DEMO1;DEMO1!").mid(1, 6)));
}

TEST_F(ServerProcess, AdministratorCommandsSetUpAUser)
{
    // Takes the list by value, so the options are added to a copy. forUser adds --user first and
    // then passes its list through here.
    const auto db = [this](QStringList args) {
        return args << QStringLiteral("--database") << dbPath;
    };
    const ToolRun add = server.runTool(db({QStringLiteral("user"), QStringLiteral("add"),
                                           QStringLiteral("--name"), QStringLiteral("NEW,USER")}));
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    // The add command prints the new user's number on standard output, and the later commands use
    // it to name the user.
    const QString duz = QString::fromLatin1(add.out.trimmed());
    const auto forUser = [&](QStringList args) {
        return db(args << QStringLiteral("--user") << duz);
    };
    // Entered in small letters but used as "NEWACC1" at sign-on: access codes are matched without
    // regard to case. The key "provider" below is likewise found as "PROVIDER".
    EXPECT_EQ(
        server.runTool(forUser({QStringLiteral("user"), QStringLiteral("set-access")}), "newacc1\n")
            .status,
        0);
    EXPECT_EQ(
        server
            .runTool(forUser({QStringLiteral("user"), QStringLiteral("set-verify")}), "NEWVER1!\n")
            .status,
        0);
    EXPECT_EQ(server
                  .runTool(forUser({QStringLiteral("user"), QStringLiteral("grant-key"),
                                    QStringLiteral("--key"), QStringLiteral("provider")}))
                  .status,
              0);
    EXPECT_EQ(server
                  .runTool(forUser({QStringLiteral("user"), QStringLiteral("allow-context"),
                                    QStringLiteral("--context"), QString::fromLatin1(kClinic)}))
                  .status,
              0);
    EXPECT_EQ(server
                  .runTool(forUser({QStringLiteral("user"), QStringLiteral("set-divisions"),
                                    QStringLiteral("--division"), QStringLiteral("500"),
                                    QStringLiteral("--division"), QStringLiteral("501"),
                                    QStringLiteral("--default"), QStringLiteral("501")}))
                  .status,
              0);
    // Another user's access code is refused.
    EXPECT_EQ(
        server.runTool(forUser({QStringLiteral("user"), QStringLiteral("set-access")}), "DEMO1\n")
            .status,
        1);

    server.start();
    Client c;
    // Signs on with the code set first, which also shows that the refused attempt to take DEMO1
    // left the user's own access code in place.
    signOn(c, "NEWACC1", "NEWVER1!");
    EXPECT_EQ(c.call("QXWU HASKEY", literal("PROVIDER")).data, "1");
    // The first line is the number of divisions to choose from, here 500 and 501. DEMO1 in the
    // first test gets a plain "0".
    EXPECT_EQ(c.call("PBS DIVISION GET").data.split('\n').value(0), "2\r");
    const ToolRun audit = server.runTool(db({QStringLiteral("audit")}));
    EXPECT_TRUE(audit.out.contains("access code set"));
    EXPECT_FALSE(audit.out.contains("NEWACC1"));
}

TEST_F(ServerProcess, MisuseGivesAClearMessageAndNonZeroExit)
{
    const QString missing = server.filePath(QStringLiteral("missing.db"));
    // The exit status tells two kinds of failure apart: 2 for a command line that is wrong in
    // itself, such as port 70000 or a name without a comma, and 1 for a proper command that cannot
    // be carried out, such as a missing database or an unknown user.
    const struct
    {
        QStringList args;
        int status;
        const char *message;
    } cases[] = {
        {{}, 2, "which command"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{QStringLiteral("serve")}, 2, "--database is required"},
        {{QStringLiteral("serve"), QStringLiteral("--database"), dbPath, QStringLiteral("--port"),
          QStringLiteral("70000")},
         2,
         "--port"},
        {{QStringLiteral("serve"), QStringLiteral("--database"), dbPath, QStringLiteral("--listen"),
          QStringLiteral("nowhere")},
         2,
         "--listen"},
        {{QStringLiteral("serve"), QStringLiteral("--database"), dbPath, QStringLiteral("--bogus")},
         2,
         "bogus"},
        {{QStringLiteral("serve"), QStringLiteral("--database"), missing}, 1, "no such database"},
        {{QStringLiteral("init"), QStringLiteral("--database"), dbPath}, 1, "--force"},
        {{QStringLiteral("user"), QStringLiteral("fly"), QStringLiteral("--database"), dbPath},
         2,
         "unknown action"},
        {{QStringLiteral("user"), QStringLiteral("set-verify"), QStringLiteral("--database"),
          dbPath, QStringLiteral("--user"), QStringLiteral("NO,BODY")},
         1,
         "no user"},
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--database"), dbPath,
          QStringLiteral("--name"), QStringLiteral("NOCOMMA")},
         2,
         "LAST,FIRST"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = server.runTool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // An empty code on standard input changes nothing.
    EXPECT_EQ(server
                  .runTool({QStringLiteral("user"), QStringLiteral("set-verify"),
                            QStringLiteral("--database"), dbPath, QStringLiteral("--user"),
                            QStringLiteral("DEMO,CLINICIAN")},
                           "\n")
                  .status,
              1);
    EXPECT_TRUE(server.runTool({QStringLiteral("--help")}).out.contains("serve --database FILE"));
    EXPECT_TRUE(server.runTool({QStringLiteral("--version")}).out.startsWith("tessel-server "));
    // A bad demo file names its line and leaves no half-filled database behind.
    const QString badDemo = server.filePath(QStringLiteral("bad.tsv"));
    QFile bad(badDemo);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("division\t500\tX\nuser\tA,B\tSAME1\tV1!\t-\t-\t-\t-\t500\t-\t-\n"
              "user\tC,D\tsame1\tV2!\t-\t-\t-\t-\t500\t-\t-\n");
    bad.close();
    const QString fresh = server.filePath(QStringLiteral("fresh.db"));
    const ToolRun demo = server.runTool({QStringLiteral("init"), QStringLiteral("--database"),
                                         fresh, QStringLiteral("--demo-data"), badDemo});
    EXPECT_EQ(demo.status, 1);
    EXPECT_TRUE(demo.err.contains("bad.tsv:3: the access code of C,D is used by another user"))
        << demo.err.toStdString();
    EXPECT_FALSE(QFile::exists(fresh));
    // --force replaces the file.
    EXPECT_EQ(server
                  .runTool({QStringLiteral("init"), QStringLiteral("--database"), dbPath,
                            QStringLiteral("--force")})
                  .status,
              0);
}

TEST_F(ServerProcess, ASlowSignOnDoesNotStallOtherClients)
{
    // Codes hashed at the real cost, so that checking them takes a noticeable time.
    server.setHashCost(QStringLiteral("interactive"));
    // Only the tool runs at the high cost. The server is started at the low one, so DEMO1 signs on
    // quickly, while the codes stored here for the nurse keep their cost and stay slow to check.
    for (const auto &[what, code] :
         {std::pair {QStringLiteral("set-access"), QByteArray("SLOW1\n")},
          std::pair {QStringLiteral("set-verify"), QByteArray("SLOW1!\n")}}) {
        const ToolRun r =
            server.runTool({QStringLiteral("user"), what, QStringLiteral("--database"), dbPath,
                            QStringLiteral("--user"), QStringLiteral("DEMO,NURSE")},
                           code);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    server.setHashCost(QStringLiteral("min"));
    server.start();
    Client other;
    signOn(other, "DEMO1", "DEMO1!");
    Client slow;
    ASSERT_TRUE(slow.open(server.port()));
    ASSERT_TRUE(slow.connectMessage());
    slow.send(callBytes("PBS AV CODE", literal(scrambled("SLOW1;SLOW1!"))));
    // While that sign-on is being checked, the other client is served, also by the database.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(other.call("ZRQ IM HERE").data, "1");
        EXPECT_EQ(other.call("QXWU HASKEY", literal("PROVIDER")).data, "1");
    }
    // Without this check the test could pass for the wrong reason: had the slow sign-on already
    // ended, the ten calls above would not have overlapped it. The reply is then awaited on the
    // same connection and must be a successful sign-on.
    EXPECT_FALSE(slow.read(1).complete); // the slow sign-on is still running
    EXPECT_GT(slow.read(10000).data.split('\r').value(0).toInt(), 0);
}
