// corvane-rpc as a process against the scripted loopback server: the bytes it sends for each
// kind of parameter, divisions, the server list, and its exit codes.
#include "scripted_server.h"
#include "testpaths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Reply = ScriptedServer::Reply;

// Each test scripts the answers it needs, starts the real executable with run() and compares the
// exit code and both output streams, gathered in an Outcome, with the requests the server
// recorded. Answers must be set before run(), since run() returns only when the process has ended
// or the wait ran out. The server and the temporary configuration directory belong to the fixture,
// so gtest gives each test fresh ones. The terminal test drives its own QProcess instead, because
// it has to talk to the program while it runs.
struct Outcome
{
    // -1 also stands for a crashed process, so a crash cannot pass for one of the codes 0, 1 and 2
    // the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

class CorvaneRpcTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with a configuration
    // path that does not exist.
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        server.useStandardSignon();
    }

    // Options come first on the command line: callers append the procedure and its parameters.
    // Tests of the server list, --help and --version leave this out.
    QStringList at() const
    {
        return {QStringLiteral("--server"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(server.port())};
    }

    // A null codes string leaves CORVANE_AV unset, whereas an empty one that is not null sets it
    // to nothing. With outputFile the standard output goes to that file and Outcome::out stays
    // empty. waitMs has to exceed the longest time the tool may take, or the wait itself fails the
    // test.
    Outcome run(const QStringList &args, const QString &codes = QStringLiteral("DEMO1;DEMO1!!"),
                const QString &outputFile = QString(), int waitMs = 20000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The server list of this test only, for both roots.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path() + QStringLiteral("/user"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), config.path() + QStringLiteral("/machine"));
        // A value inherited from the developer's shell must not sign the tool on when the test
        // passes no codes.
        env.remove(QStringLiteral("CORVANE_AV"));
        if (!codes.isNull())
            env.insert(QStringLiteral("CORVANE_AV"), codes);
        p.setProcessEnvironment(env);
        if (!outputFile.isEmpty())
            p.setStandardOutputFile(outputFile);
        p.start(QStringLiteral(CORVANE_RPC_EXE), args);
        // End of input at once: a tool that tried to read from standard input would get no data
        // instead of blocking until waitMs.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(waitMs));
        Outcome r;
        // QProcess defines exitCode() only for a normal exit, hence the check of the status first.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Holds the roots /user and /machine that run() hands to the tool. It starts empty, so the
    // tool knows no servers unless a test writes some, and it is deleted with the fixture.
    QTemporaryDir config;
    ScriptedServer server;
};

TEST_F(CorvaneRpcTest, SendsEachParameterKindAndPrintsTheResultLines)
{
    server.answer(QStringLiteral("QXKT ECHO"),
                  QStringList {QStringLiteral("first line"), QStringLiteral("caf\u00e9")});
    // The M: arguments with an entry that follow each other form one list, split at the first "="
    // so that "B=y=z" has the value "y=z"; a bare "M:" makes a list of its own. On the wire each
    // text has a three-digit length before it: "L:abc" becomes type 0, 003, abc and a closing f,
    // and "^TMP(1)" gets 007.
    const Outcome r = run(at()
                          + QStringList {QStringLiteral("QXKT ECHO"), QStringLiteral("L:abc"),
                                         QStringLiteral("R:^TMP(1)"), QStringLiteral("E:"),
                                         QStringLiteral("M:1=x"), QStringLiteral("M:B=y=z"),
                                         QStringLiteral("M:"), QStringLiteral("L:")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, QStringLiteral("first line\ncaf\u00e9\n"));

    const auto calls = server.requestsOf(QStringLiteral("QXKT ECHO"));
    ASSERT_EQ(calls.size(), 1);
    // Header, RPC version "0", the name, then the parameters: literal, reference, empty,
    // a list of two entries, a list without entries, an empty literal.
    const QByteArray expected = QByteArray("[ZRQ]11302") + '\x01' + "0" + '\x09' + "QXKT ECHO" + "5"
        + "0003abcf" + "1007^TMP(1)f" + "4f" + "20011001x" + "t" + "001B003y=zf" + "2000f" + "0000f"
        + '\x04';
    // Latin-1 maps each byte to exactly one character, so the control bytes for the lengths (0x09
    // for the nine characters of "QXKT ECHO") and the final 0x04 take part in the comparison.
    EXPECT_EQ(QString::fromLatin1(calls.at(0).raw).toStdString(),
              QString::fromLatin1(expected).toStdString());
}

TEST_F(CorvaneRpcTest, ResultThatCannotBeWrittenIsAFailure)
{
    // /dev/full is a Linux device that opens normally and fails each write with "no space left",
    // so the error shows only when the result is written.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    const Outcome r = run(at() + QStringList {QStringLiteral("QXKT PING")},
                          QStringLiteral("DEMO1;DEMO1!!"), QStringLiteral("/dev/full"));
    // The call itself succeeds here; losing its result must still not look like success to a
    // calling script.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("could not be written"))) << qPrintable(r.err);
}

TEST_F(CorvaneRpcTest, OpensTheContextAskedFor)
{
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    Outcome r = run(at()
                    + QStringList {QStringLiteral("--context"),
                                   QStringLiteral("QXKT ANTICOAGULATION CONTEXT"),
                                   QStringLiteral("QXKT PING")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList procedures = server.procedures();
    const qsizetype ping = procedures.indexOf(QStringLiteral("QXKT PING"));
    // indexOf gives -1 for a call that never came, and 0 would leave nothing before it, so this
    // also keeps at(ping - 1) in range.
    ASSERT_GT(ping, 0);
    EXPECT_EQ(procedures.at(ping - 1), QStringLiteral("ZRQ CREATE CONTEXT"));
    // The context name travels scrambled, so it has to be unscrambled before it can be compared.
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT")).last().literal(0)),
              QStringLiteral("QXKT ANTICOAGULATION CONTEXT"));

    // Without this the QXKT PING of the first run would still be recorded and the last check would
    // fail.
    server.clearRequests();
    r = run(at()
            + QStringList {QStringLiteral("--context"), QStringLiteral("QXKT NOT ALLOWED"),
                           QStringLiteral("QXKT PING")});
    EXPECT_EQ(r.exitCode, 2);
    // A refused context must stop the tool before it sends the procedure.
    EXPECT_FALSE(server.procedures().contains(QStringLiteral("QXKT PING")));
}

TEST_F(CorvaneRpcTest, PicksTheDivisionAskedForOrTheDefault)
{
    // The first line is the number of divisions; each line after it holds entry^name^station
    // number^default flag. The tool selects by the third piece: "--division 501" sends 501, and
    // without the option the line with the flag 1 decides, which gives 500.
    server.answer(QStringLiteral("PBS DIVISION GET"),
                  QStringList {QStringLiteral("2"), QStringLiteral("1^MAIN CLINIC^500^1"),
                               QStringLiteral("2^ANNEX^501^")});
    server.answer(QStringLiteral("PBS DIVISION SET"), QStringList {QStringLiteral("1")});
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    const struct
    {
        QStringList options;
        QString division;
    } cases[] = {
        {{QStringLiteral("--division"), QStringLiteral("501")}, QStringLiteral("501")},
        {{}, QStringLiteral("500")},
    };
    for (const auto &c : cases) {
        // Drops the selection made in the previous case, which could otherwise satisfy the check
        // of this one.
        server.clearRequests();
        const Outcome r = run(at() + c.options + QStringList {QStringLiteral("QXKT PING")});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, QStringLiteral("pong\n"));
        const auto sets = server.requestsOf(QStringLiteral("PBS DIVISION SET"));
        ASSERT_FALSE(sets.isEmpty());
        EXPECT_EQ(sets.last().literal(0), c.division);
    }
}

TEST_F(CorvaneRpcTest, TakesTheFirstKnownServerWithoutServerAndPort)
{
    // This is the file below the XDG_CONFIG_HOME that run() sets. A server is a key named
    // "host,port", here with an empty value.
    QSettings user(config.path() + QStringLiteral("/user/Tessel/Registry.ini"),
                   QSettings::IniFormat);
    user.setValue(QStringLiteral("Software/Tessel/Broker/Servers/127.0.0.1,")
                      + QString::number(server.port()),
                  QString());
    // QSettings may hold changes back while the object lives; sync() puts them on disk before the
    // tool starts and reads them.
    user.sync();
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    const Outcome r = run({QStringLiteral("QXKT PING")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, QStringLiteral("pong\n"));
}

// Code 1 means the command line was rejected, code 2 that the request failed. The over-long
// parameter shows that 2 does not imply a connection: its syntax is valid, but it is refused
// before anything is sent.
TEST_F(CorvaneRpcTest, ExitCodes)
{
    server.answer(QStringLiteral("QXKT BROKEN"),
                  Reply::error(QStringLiteral("<UNDEFINED>X+3^QXKT")));
    // 1000 is the first length that no longer fits the three-digit length field; the "L:" is not
    // part of the text.
    const QString tooLong = QStringLiteral("L:") + QString(1000, u'x');
    const struct
    {
        const char *label;
        QStringList args;
        QString codes;
        int exitCode;
        QString errPart;
        // Whether the tool gets as far as opening a connection to the server.
        bool connects;
    } cases[] = {
        {"no procedure",
         {},
         QStringLiteral("DEMO1;DEMO1!!"),
         1,
         QStringLiteral("no procedure"),
         false},
        {"bad parameter",
         {QStringLiteral("QXKT PING"), QStringLiteral("X:1")},
         QStringLiteral("DEMO1;DEMO1!!"),
         1,
         QStringLiteral("X:1"),
         false},
        {"list entry without value",
         {QStringLiteral("QXKT PING"), QStringLiteral("M:1")},
         QStringLiteral("DEMO1;DEMO1!!"),
         1,
         QStringLiteral("M:1"),
         false},
        {"unknown option",
         {QStringLiteral("--codes"), QStringLiteral("x")},
         QStringLiteral("DEMO1;DEMO1!!"),
         1,
         QStringLiteral("--codes"),
         false},
        {"server error",
         {QStringLiteral("QXKT BROKEN")},
         QStringLiteral("DEMO1;DEMO1!!"),
         2,
         QStringLiteral("20002"),
         true},
        {"wrong codes",
         {QStringLiteral("QXKT PING")},
         QStringLiteral("DEMO1;WRONG"),
         2,
         QStringLiteral("Invalid Access/Verify Codes"),
         true},
        {"parameter too long",
         {QStringLiteral("QXKT PING"), tooLong},
         QStringLiteral("DEMO1;DEMO1!!"),
         2,
         QStringLiteral("exceeds"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The server counts connections over the whole test, so each case compares with the count
        // before its own run.
        const int before = server.connectionCount();
        const Outcome r = run(at() + c.args, c.codes);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.errPart)) << qPrintable(r.err);
        // Errors belong on standard error alone, so a script reading the output never takes a
        // message for a result.
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
        EXPECT_EQ(server.connectionCount() > before, c.connects);
    }
    // The server's text of a server error reaches the user.
    EXPECT_TRUE(run(at() + QStringList {QStringLiteral("QXKT BROKEN")})
                    .err.contains(QStringLiteral("<UNDEFINED>X+3^QXKT")));

    // Neither --help nor --version is given a server, and the server list is empty, so both must
    // work without one.
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: corvane-rpc")));
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(),
              QStringLiteral("corvane-rpc ") + QStringLiteral(CORVANE_VERSION_TEXT));
}

TEST_F(CorvaneRpcTest, ClosesAtOnceAfterATimeOut)
{
    // The tool's shortest limit, 30 s, is the only way to time a call out in the tool itself
    // (the transport's tests use shorter limits). After the time-out it used to wait 10 s more:
    // 5 s draining the late reply and 5 s for the answer to "#BYE#".
    server.answer(QStringLiteral("QXKT HANG"), Reply::delayed(60000, {QStringLiteral("late")}));
    // The clock also covers the start of the process and the sign-on, which is why the upper limit
    // below leaves some room.
    QElapsedTimer timer;
    timer.start();
    const Outcome r = run(at()
                              + QStringList {QStringLiteral("--timeout"), QStringLiteral("30"),
                                             QStringLiteral("QXKT HANG")},
                          QStringLiteral("DEMO1;DEMO1!!"), QString(), 45000);
    const qint64 took = timer.elapsed();
    EXPECT_EQ(r.exitCode, 2) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Broker error code: 10060"))) << qPrintable(r.err);
    // Below 30 s the call would have ended for some reason other than the limit. The 3 s above it
    // are less than a single one of the 5 s waits, so either of them coming back fails the test.
    // The reply is due only after 60 s and cannot interfere.
    EXPECT_GE(took, 30000);
    EXPECT_LT(took, 33000);
}

TEST_F(CorvaneRpcTest, AsksForTheCodesOnTheTerminalWithoutEcho)
{
    // A terminal of its own: util-linux "script" runs the program on a pseudo-terminal.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "no script(1) for a pseudo-terminal";
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    QStringList command {QStringLiteral(CORVANE_RPC_EXE)};
    command += at();
    // script passes the command to a shell, so the name with its space needs quotes of its own.
    command.append(QStringLiteral("'QXKT PING'"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With codes in the environment the tool would have no reason to ask.
    env.remove(QStringLiteral("CORVANE_AV"));
    p.setProcessEnvironment(env);
    // -q drops script's own messages, -e returns the exit code of the program, which is checked
    // below, and -c gives the command; the typescript goes to /dev/null.
    p.start(script, {QStringLiteral("-qec"), command.join(u' '), QStringLiteral("/dev/null")});
    QByteArray seen;
    // Collects output until the text has appeared. It looks at what is already there first, as one
    // read may bring more than one prompt. The 10 s apply to each wait for new data, not to the
    // whole.
    auto waitFor = [&](const QByteArray &text) {
        while (!seen.contains(text) && p.waitForReadyRead(10000))
            seen += p.readAll();
        return seen.contains(text);
    };
    ASSERT_TRUE(waitFor("Access code: ")) << seen.toStdString();
    // A carriage return is what the Enter key sends to a terminal.
    p.write("DEMO1\r");
    ASSERT_TRUE(waitFor("Verify code: ")) << seen.toStdString();
    p.write("DEMO1!!\r");
    ASSERT_TRUE(waitFor("pong")) << seen.toStdString();
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    // Takes in the rest of the output, so that the check for an echo covers the whole session.
    seen += p.readAll();
    EXPECT_EQ(p.exitCode(), 0);
    // The access code is also the beginning of the verify code "DEMO1!!", so this one search finds
    // an echo of either.
    EXPECT_FALSE(seen.contains("DEMO1")) << seen.toStdString();
}

TEST_F(CorvaneRpcTest, CodesNeverComeFromTheCommandLineOrReachTheOutput)
{
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    // A failed sign-on is the case in which an error message might quote the codes it was given.
    const Outcome r =
        run(at() + QStringList {QStringLiteral("QXKT PING")}, QStringLiteral("DEMO1;WRONG"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.contains(QStringLiteral("WRONG")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("WRONG")));
}

} // namespace
