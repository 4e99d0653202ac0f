// The broker component against the scripted loopback server with the demo user's sign-on.
#include "broker/broker.h"
#include "broker/busycursor.h"
#include "broker/plainerror.h"
#include "broker/registry.h"
#include "broker/sshtunnel.h"
#include "msgbox_responder.h"
#include "scripted_server.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>

namespace {

using Reply = ScriptedServer::Reply;
using namespace std::chrono_literals;

// Gives each test a settings folder, a scripted server and a broker pointed at it. The broker is
// not connected yet: tests either call setConnected(true) or let the first call connect and sign
// on. Replies are scripted on the server beforehand, and the requests it recorded show what was
// really sent.
class BrokerTest : public ::testing::Test
{
protected:
    // The settings location comes before the broker, whose constructor reads the registry and
    // writes missing defaults. The port is known because the server member already exists.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
        server.useStandardSignon();
        broker = std::make_unique<TZEDOvorod>();
        broker->setServer(QStringLiteral("127.0.0.1"));
        broker->setListenerPort(server.port());
        broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    }
    // The broker goes first, while its server still runs and its settings folder is still in
    // place; then the location is reset for the next test.
    void TearDown() override
    {
        broker.reset();
        cvn::setRegistryLocation(QString());
    }

    // Fills Param from index 0 and returns the result as one text. It does not remove older
    // parameters, so it relies on the broker clearing them after a call: with clearing off, a
    // shorter list would leave the previous tail in place.
    QString call(const QString &procedure, const QStringList &literals = {})
    {
        broker->RemoteProcedure = procedure;
        for (qsizetype i = 0; i < literals.size(); ++i) {
            broker->Param[static_cast<int>(i)].PType = TParamType::literal;
            broker->Param[static_cast<int>(i)].Value = literals.at(i);
        }
        return broker->strCall();
    }

    // Members are destroyed from the last to the first, so the broker would go before the server,
    // and the server before the folder, even without TearDown.
    QTemporaryDir settings;
    ScriptedServer server;
    std::unique_ptr<TZEDOvorod> broker;
};

TEST_F(BrokerTest, DefaultsComeFromTheBrokerSettings)
{
    TZEDOvorod fresh;
    EXPECT_TRUE(fresh.ClearParameters());
    EXPECT_TRUE(fresh.ClearResults());
    EXPECT_EQ(fresh.Server(), QStringLiteral("localhost"));
    EXPECT_EQ(fresh.ListenerPort(), 9200);
    EXPECT_EQ(fresh.RpcVersion(), QStringLiteral("0"));
    EXPECT_EQ(fresh.RPCTimeLimit(), 30);
    EXPECT_EQ(fresh.BrokerVersion, QStringLiteral("ZRQ*1.1*65"));
    EXPECT_EQ(fresh.pulseInterval(), 81000);
    EXPECT_FALSE(fresh.pulseActive());
    EXPECT_FALSE(fresh.Connected());
    // Missing values are written with their defaults.
    EXPECT_EQ(ReadRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ClearParameters")),
              QStringLiteral("1"));

    // Settings are read at construction, so these writes show in the broker created after them and
    // leave the existing one as it is.
    WriteRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ClearResults"),
                 QStringLiteral("0"));
    WriteRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ListenerPort"),
                 QStringLiteral("9300"));
    // With Server gone, the name is taken from DefaultServerName.
    DeleteRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("Server"));
    WriteRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("DefaultServerName"),
                 QStringLiteral("tessel.clinic.example"));
    TZEDOvorod configured;
    EXPECT_FALSE(configured.ClearResults());
    EXPECT_EQ(configured.ListenerPort(), 9300);
    EXPECT_EQ(configured.Server(), QStringLiteral("tessel.clinic.example"));

    // 30 is the lower bound: 10 and -1 are raised to 30, while 45 is kept.
    for (const auto &[given, stored] : {std::pair {10, 30}, {30, 30}, {45, 45}, {-1, 30}}) {
        configured.setRPCTimeLimit(given);
        EXPECT_EQ(configured.RPCTimeLimit(), stored);
    }
    try {
        // An empty version is refused by an exception and the old value stays. The line after the
        // call reports a failure if nothing is thrown.
        configured.setRpcVersion(QString());
        ADD_FAILURE() << "empty version taken";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 20006);
    }
    EXPECT_EQ(configured.RpcVersion(), QStringLiteral("0"));
}

TEST_F(BrokerTest, ConnectingSignsOnAndOpensTheEmptyContext)
{
    broker->setConnected(true);
    ASSERT_TRUE(broker->Connected());
    // The order is part of the check: set-up, codes, division, user, broker information, and last
    // the context.
    EXPECT_EQ(server.procedures(),
              (QStringList {QStringLiteral("PBS SIGNON SETUP"), QStringLiteral("PBS AV CODE"),
                            QStringLiteral("PBS DIVISION GET"), QStringLiteral("PBS GET USER INFO"),
                            QStringLiteral("ZRQ GET BROKER INFO"),
                            QStringLiteral("ZRQ CREATE CONTEXT")}));
    const auto av = server.requestsOf(QStringLiteral("PBS AV CODE"));
    // The codes must not travel in plain text, yet unscrambling what was sent has to give them
    // back.
    EXPECT_NE(av[0].literal(0), QStringLiteral("DEMO1;DEMO1!!"));
    EXPECT_EQ(ScriptedServer::unscramble(av[0].literal(0)), QStringLiteral("DEMO1;DEMO1!!"));
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT"))[0].literal(0)),
              QString());
    EXPECT_EQ(broker->User.DUZ, QStringLiteral("63"));
    EXPECT_EQ(broker->User.Name, QStringLiteral("DEMO,USER"));
    EXPECT_EQ(broker->User.DTime, QStringLiteral("300"));
    EXPECT_EQ(broker->LogIn.DomainName, QStringLiteral("DEMO.TESSEL.ORG"));
    // The codes are wiped from the object once the sign-on is done.
    EXPECT_TRUE(broker->LogIn.AccessCode.isEmpty());
    EXPECT_TRUE(broker->LogIn.VerifyCode.isEmpty());
    EXPECT_EQ(broker->IPprotocol, 4);
    EXPECT_TRUE(broker->pulseActive());
    EXPECT_EQ(broker->pulseInterval(), 81000);

    // The same server keeps the connection; another one ends it.
    broker->setServer(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(broker->Connected());
    broker->setServer(QStringLiteral("localhost"));
    EXPECT_FALSE(broker->Connected());
    EXPECT_EQ(broker->Socket(), kNoSocket);
    EXPECT_FALSE(broker->pulseActive());
    // The broker says goodbye to the server instead of just dropping the socket.
    EXPECT_EQ(server.requests().last().kind, ScriptedServer::Request::Disconnect);
}

TEST_F(BrokerTest, CallsFillResultsAndClearParameters)
{
    // answer() sets a standing reply that serves all the later calls of this procedure;
    // answerOnce() in other tests covers a single call and then gives way to it.
    server.answer(QStringLiteral("QXKT PATIENT"),
                  {QStringLiteral("123^DOE,JOHN"), QStringLiteral("2")});
    broker->RemoteProcedure = QStringLiteral("QXKT PATIENT");
    broker->Param[0].PType = TParamType::literal;
    broker->Param[0].Value = QStringLiteral("123");
    broker->Call();
    EXPECT_EQ(broker->Results, (QStringList {QStringLiteral("123^DOE,JOHN"), QStringLiteral("2")}));
    EXPECT_EQ(broker->Param.Count(), 0);
    EXPECT_EQ(server.requestsOf(QStringLiteral("QXKT PATIENT"))[0].literal(0),
              QStringLiteral("123"));

    // Without the clear flags parameters stay and results pile up.
    broker->setClearResults(false);
    broker->setClearParameters(false);
    broker->RemoteProcedure = QStringLiteral("QXKT PATIENT");
    broker->Param[0].PType = TParamType::literal;
    broker->Param[0].Value = QStringLiteral("123");
    broker->Call();
    // Two lines from the first call plus two from the second, as the results are no longer emptied
    // in between.
    EXPECT_EQ(broker->Results.size(), 4);
    EXPECT_EQ(broker->Param.Count(), 1);
    QStringList lines {QStringLiteral("old")};
    // The caller's list is replaced, "old" included, although the broker's own results are set to
    // pile up.
    broker->lstCall(lines);
    EXPECT_EQ(lines, (QStringList {QStringLiteral("123^DOE,JOHN"), QStringLiteral("2")}));
    QString seen;
    // The handler runs before strCall() returns and already finds the complete text, joined with
    // CR LF.
    broker->OnRPCCall = [&](TZEDOvorod &b) { seen = b.OnCallResultStr; };
    EXPECT_EQ(broker->strCall(), QStringLiteral("123^DOE,JOHN\r\n2"));
    EXPECT_EQ(seen, QStringLiteral("123^DOE,JOHN\r\n2"));
    // Switching the flag on empties the parameters at once, without waiting for a call.
    broker->setClearParameters(true);
    EXPECT_EQ(broker->Param.Count(), 0);
}

TEST_F(BrokerTest, LostConnectionReconnectsAndSignsOnAtTheNextCall)
{
    server.answer(QStringLiteral("X"), {QStringLiteral("fine")});
    EXPECT_EQ(call(QStringLiteral("X")), QStringLiteral("fine"));
    // Hits the next call only, so the standing reply is there again after the reconnect.
    server.answerOnce(QStringLiteral("X"), Reply::close());
    try {
        call(QStringLiteral("X"), {QStringLiteral("p")});
        ADD_FAILURE() << "no error";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Action, QStringLiteral("connection lost"));
    }
    EXPECT_FALSE(broker->Connected());
    EXPECT_FALSE(broker->pulseActive());
    // The parameter of the failed call is gone too; otherwise it would be sent along with the next
    // one.
    EXPECT_EQ(broker->Param.Count(), 0);

    EXPECT_EQ(call(QStringLiteral("X")), QStringLiteral("fine"));
    EXPECT_TRUE(broker->Connected());
    EXPECT_EQ(server.connectionCount(), 2);
    int signOns = 0;
    // Each matching request adds 1. Counting on connection 2 alone leaves out the first sign-on
    // and shows that the new connection signed on once.
    for (const auto &r : server.requests())
        signOns += r.connection == 2 && r.procedure == QLatin1String("PBS AV CODE");
    EXPECT_EQ(signOns, 1);
}

// Takes one broker through its ways of reporting a failure: raising, staying quiet, and telling a
// handler. The mode carries over from step to step, so their order matters.
TEST_F(BrokerTest, ErrorPolicy)
{
    server.answer(QStringLiteral("BAD"), Reply::error(QStringLiteral("M  ERROR=<UNDEFINED>")));
    try {
        call(QStringLiteral("BAD"), {QStringLiteral("a")});
        ADD_FAILURE() << "no error";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 20002);
        EXPECT_EQ(broker->RPCBError, e.Message);
    }
    EXPECT_EQ(broker->Param.Count(), 0);
    // An error reply is a complete answer, so connection and keep-alive go on, unlike after a lost
    // connection.
    EXPECT_TRUE(broker->Connected());
    EXPECT_TRUE(broker->pulseActive());

    // In quiet mode the caller gets an empty text and has to look at RPCBError to tell a failure
    // from an empty result.
    broker->ShowErrorMsgs = semQuiet;
    EXPECT_EQ(call(QStringLiteral("BAD")), QString());
    EXPECT_TRUE(broker->RPCBError.contains(QStringLiteral("M  ERROR=<UNDEFINED>")));

    server.answer(QStringLiteral("SEC"),
                  Reply::security(QStringLiteral("Not authorized"), {QStringLiteral("x")}));
    broker->ShowErrorMsgs = semRaise;
    try {
        call(QStringLiteral("SEC"));
        ADD_FAILURE() << "no error";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Not authorized"));
        // A security refusal passes the server's text on unchanged and carries code 0, so the code
        // alone does not mark it as an error.
        EXPECT_EQ(e.Code, 0);
        EXPECT_EQ(e.Action, QStringLiteral("Error Returned"));
    }

    // A failure handler is told, and the context is opened again.
    ASSERT_TRUE(broker->CreateContext(QStringLiteral("QXKT ANTICOAGULATION CONTEXT")));
    int failures = 0;
    // With a handler set nothing is thrown, although the mode is still semRaise; the call returns
    // an empty text.
    broker->OnRPCBFailure = [&](TZEDOvorod &) { ++failures; };
    server.clearRequests();
    EXPECT_EQ(call(QStringLiteral("BAD")), QString());
    EXPECT_EQ(failures, 1);
    // The context is reopened after the failed call, with no call from the test asking for it.
    EXPECT_EQ(server.procedures(),
              (QStringList {QStringLiteral("BAD"), QStringLiteral("ZRQ CREATE CONTEXT")}));

    // Texts too long for the message are plain errors raised before anything is sent.
    server.clearRequests();
    broker->RemoteProcedure = QStringLiteral("X");
    broker->Param[0].PType = TParamType::literal;
    broker->Param[0].Value = QString(1000, u'a');
    // This is cvn::PlainError, which a handler written for EBrokerError alone need not catch. The
    // parameters are cleared all the same.
    EXPECT_THROW(broker->strCall(), cvn::PlainError);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(broker->Param.Count(), 0);
}

TEST_F(BrokerTest, ServerThatStopsAnsweringTimesOutAndTheNextCallWorks)
{
    broker->setConnected(true);
    // setRPCTimeLimit() does not go below 30, so the test needs this override to time out quickly.
    broker->transport().setTimeLimitOverride(600ms);
    server.answer(QStringLiteral("SLOW"), {QStringLiteral("on time")});
    server.answerOnce(QStringLiteral("SLOW"), Reply::stalled(3, 900, {QStringLiteral("late")}));
    try {
        call(QStringLiteral("SLOW"));
        ADD_FAILURE() << "no error";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 10060);
    }
    // A time-out is not a lost connection.
    EXPECT_TRUE(broker->Connected());
    // A roomier limit keeps the second call from timing out as well while the late reply is dealt
    // with.
    broker->transport().setTimeLimitOverride(3000ms);
    // "on time" rather than "late": the overdue answer to the first call must not be taken for the
    // answer to this one, though both use the same connection.
    EXPECT_EQ(call(QStringLiteral("SLOW")), QStringLiteral("on time"));
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(BrokerTest, CreateContext)
{
    broker->setConnected(true);
    server.answerOnce(
        QStringLiteral("ZRQ CREATE CONTEXT"),
        Reply::error(QStringLiteral("User DEMO,USER does not have access to option QXKT OTHER")));
    // A user without access to the option gets false and no exception, and CurrentContext stays
    // empty.
    EXPECT_FALSE(broker->CreateContext(QStringLiteral("QXKT OTHER")));
    EXPECT_TRUE(broker->CurrentContext.isEmpty());

    EXPECT_TRUE(broker->CreateContext(QStringLiteral("QXKT ANTICOAGULATION CONTEXT")));
    EXPECT_EQ(broker->CurrentContext, QStringLiteral("QXKT ANTICOAGULATION CONTEXT"));
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT")).last().literal(0)),
              QStringLiteral("QXKT ANTICOAGULATION CONTEXT"));

    // A normal reply of "0" is a refusal too. It also clears the context opened just before, so a
    // failed attempt does not leave the old name standing.
    server.answerOnce(QStringLiteral("ZRQ CREATE CONTEXT"), Reply::ofLines({QStringLiteral("0")}));
    EXPECT_FALSE(broker->CreateContext(QStringLiteral("QXKT ANTICOAGULATION CONTEXT")));
    EXPECT_TRUE(broker->CurrentContext.isEmpty());

    // This name raises an error instead of returning false, so callers have to be ready for both.
    EXPECT_THROW(broker->CreateContext(QStringLiteral("NO SUCH CONTEXT")), EBrokerError);
    // The second object that opened the contexts shared the socket and left it open.
    EXPECT_TRUE(broker->Connected());
    EXPECT_EQ(server.connectionCount(), 1);
    server.answer(QStringLiteral("X"), {QStringLiteral("y")});
    EXPECT_EQ(call(QStringLiteral("X")), QStringLiteral("y"));
}

TEST_F(BrokerTest, PulseIntervalFromTheServersTimeout)
{
    // The interval is 45 percent of the server's timeout in milliseconds: 15 s gives 15 * 450 =
    // 6750, and 300 s gives 135000. A timeout of 14, an empty reply and an error fall back to
    // 81000. The second large figure is the telling one: 40992764608243449 * 450 would wrap round
    // in 64 bits to 434, a small and plausible interval.
    const struct
    {
        Reply reply;
        int interval;
    } cases[] = {
        {Reply::ofLines({QStringLiteral("14")}), 81000},
        {Reply::ofLines({QStringLiteral("15")}), 6750},
        {Reply::ofLines({QStringLiteral("300")}), 135000},
        // Figures whose product would overflow: the longest interval the timer holds.
        {Reply::ofLines({QStringLiteral("9223372036854775807")}), INT_MAX},
        {Reply::ofLines({QStringLiteral("40992764608243449")}), INT_MAX},
        {Reply::ofLines({}), 81000},
        {Reply::error(QStringLiteral("no broker info")), 81000},
    };
    for (const auto &c : cases) {
        server.answer(QStringLiteral("ZRQ GET BROKER INFO"), c.reply);
        ScriptedMessageBoxes boxes;
        // The error reply is the one case that shows a box; the others must pass without any.
        if (c.reply.kind == Reply::Error)
            boxes.expect(QStringLiteral("A problem was encountered getting Broker information.  "));
        // A fresh broker per case, because the timeout is asked for during the sign-on.
        TZEDOvorod b;
        b.setServer(QStringLiteral("127.0.0.1"));
        b.setListenerPort(server.port());
        b.AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
        b.setConnected(true);
        // Failing to get the broker information does not stop the connection.
        EXPECT_TRUE(b.Connected());
        EXPECT_EQ(b.pulseInterval(), c.interval);
    }
}

TEST_F(BrokerTest, KeepAliveLeavesTheCallStateAlone)
{
    broker->setConnected(true);
    // With clearing off, the prepared parameter would survive an ordinary call as well; what
    // counts here is that pulse() neither sends it nor changes it, nor the procedure, version or
    // flag.
    broker->setClearParameters(false);
    broker->RemoteProcedure = QStringLiteral("QXKT NEXT");
    broker->setRpcVersion(QStringLiteral("2"));
    broker->Param[0].PType = TParamType::literal;
    broker->Param[0].Value = QStringLiteral("kept");
    // Forgets the sign-on requests, so those found below come from pulse().
    server.clearRequests();
    broker->pulse();
    const auto here = server.requestsOf(QStringLiteral("ZRQ IM HERE"));
    ASSERT_EQ(here.size(), 1);
    // The keep-alive goes out with its own version, not with the "2" set for the next call.
    EXPECT_EQ(here[0].rpcVersion, QStringLiteral("1.106"));
    EXPECT_TRUE(here[0].params.isEmpty());
    EXPECT_EQ(broker->RemoteProcedure, QStringLiteral("QXKT NEXT"));
    EXPECT_EQ(broker->RpcVersion(), QStringLiteral("2"));
    EXPECT_EQ(broker->Param[0].Value, QStringLiteral("kept"));
    EXPECT_FALSE(broker->ClearParameters());

    server.answer(QStringLiteral("ZRQ IM HERE"), Reply::error(QStringLiteral("gone")));
    QString reported;
    // A failing keep-alive reports here and does not throw, as there is no caller waiting for its
    // result.
    broker->OnPulseError = [&](TZEDOvorod &, const QString &message) { reported = message; };
    broker->pulse();
    EXPECT_TRUE(reported.contains(QStringLiteral("gone")));
    EXPECT_EQ(broker->Param[0].Value, QStringLiteral("kept"));
}

TEST_F(BrokerTest, HourglassWhileWaitingButNotForTheKeepAlive)
{
    int shown = 0;
    int restored = 0;
    int reset = 0;
    // Three hooks: show the cursor, put it back, and reset it after a failure. They capture local
    // counters by reference, so they must be removed before the test returns.
    cvn::setBusyCursorHooks({[&] {
                                 ++shown;
                                 return true;
                             },
                             [&] { ++restored; }, [&] { ++reset; }});
    broker->setConnected(true);
    // The sign-on made calls of its own; counting starts afresh after them.
    shown = restored = 0;
    server.answer(QStringLiteral("X"), {QStringLiteral("1")});
    call(QStringLiteral("X"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(restored, 1);
    broker->pulse();
    EXPECT_EQ(shown, 1);
    server.answer(QStringLiteral("BAD"), Reply::error(QStringLiteral("boom")));
    EXPECT_THROW(call(QStringLiteral("BAD")), EBrokerError);
    // A failing call goes through the reset hook, so the hourglass is not left standing.
    EXPECT_EQ(reset, 1);
    // Drops the hooks while the counters they refer to still exist.
    cvn::setBusyCursorHooks({});
}

TEST_F(BrokerTest, TunnelThatCannotStartFailsTheConnection)
{
    // A path that cannot be started makes the tunnel fail the same way on every machine, whether
    // ssh is installed or not.
    cvn::SshTunnel::setProgram(QStringLiteral("/nonexistent/ssh"));
    broker->UseSecureConnection = secureAttachmate;
    broker->SSHpw = QStringLiteral("secret");
    ScriptedMessageBoxes boxes;
    // The password is not handed to the program; the user is told so in a box, and the field is
    // emptied.
    boxes.expect(QStringLiteral("a password is never put on a command line"));
    try {
        broker->setConnected(true);
        ADD_FAILURE() << "connected";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 20102);
        EXPECT_EQ(e.Action, QStringLiteral("ssh"));
    }
    EXPECT_TRUE(broker->SSHpw.isEmpty());
    EXPECT_FALSE(broker->Connected());
    // Without the tunnel there is no falling back to a direct connection: the server saw none.
    EXPECT_EQ(server.connectionCount(), 0);
    // The program is shared by all tunnels, so it is put back for the tests that follow.
    cvn::SshTunnel::setProgram(QString());
}

// Stands in for ssh: logs its arguments, then forwards the -L port like the real one.
const char kFakeSsh[] = R"(#!/usr/bin/env python3
import socket, sys, threading
args = sys.argv[1:]
with open(sys.argv[0] + '.log', 'w') as log:
    log.write('\n'.join(args))
local, host, port = args[args.index('-L') + 1].split(':')
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', int(local)))
listener.listen()
def pump(a, b):
    while True:
        data = a.recv(65536)
        if not data:
            break
        b.sendall(data)
    b.close()
while True:
    client, _ = listener.accept()
    upstream = socket.create_connection((host, int(port)))
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
)";

TEST_F(BrokerTest, SecureConnectionRunsThroughTheTunnelAndEndsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3 for the stand-in ssh";
    // Lies in the temporary settings folder, and so does the log the script writes next to itself;
    // both go away with it.
    const QString fake = settings.filePath(QStringLiteral("ssh"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kFakeSsh);
    // Closed before it is started, so the whole script is on disk by then.
    file.close();
    // The owner's execute right is needed to start the script through its first line.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    cvn::SshTunnel::setProgram(fake);

    broker->UseSecureConnection = secureAttachmate;
    broker->SSHUser = QStringLiteral("jdoe");
    broker->SSHport = QStringLiteral("2222");
    broker->setConnected(true);
    EXPECT_TRUE(broker->Connected());
    EXPECT_TRUE(broker->tunnelRunning());
    server.answer(QStringLiteral("X"), {QStringLiteral("through")});
    // The answer comes from the scripted server by way of the forwarded port, so it proves both
    // directions of the tunnel.
    EXPECT_EQ(call(QStringLiteral("X")), QStringLiteral("through"));

    QFile log(fake + QStringLiteral(".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The script logs one argument per line, so splitting at line ends gives the list back.
    const QStringList args = QString::fromUtf8(log.readAll()).split(u'\n');
    const qsizetype l = args.indexOf(QStringLiteral("-L"));
    ASSERT_GE(l, 0);
    // The local port is picked at run time, so the test checks what follows it: the host and port
    // as seen from the far end.
    EXPECT_TRUE(
        args.value(l + 1).endsWith(QStringLiteral(":127.0.0.1:") + QString::number(server.port())));
    EXPECT_TRUE(args.contains(QStringLiteral("jdoe@127.0.0.1")));
    EXPECT_EQ(args.mid(args.size() - 4),
              (QStringList {QStringLiteral("-p"), QStringLiteral("2222"), QStringLiteral("--"),
                            QStringLiteral("jdoe@127.0.0.1")}));

    // Disconnecting has to end the ssh process as well, or it would go on holding the local port.
    broker->setConnected(false);
    EXPECT_FALSE(broker->tunnelRunning());
    cvn::SshTunnel::setProgram(QString());
}

TEST(TunnelTest, CommandLineOptions)
{
    // Option names are matched in any case, while values keep theirs, as in Jane.Doe. With both
    // plink and SSH given, plink is taken. An argument such as D=123 is passed over.
    const TunnelOptions o = ReadTunnelOptions(
        {QStringLiteral("corvane"), QStringLiteral("plink"), QStringLiteral("SSH"),
         QStringLiteral("sshport=2222"), QStringLiteral("SSHUSER=Jane.Doe"),
         QStringLiteral("sshhide"), QStringLiteral("D=123")});
    EXPECT_EQ(o.secure, securePlink);
    EXPECT_EQ(o.sshPort, QStringLiteral("2222"));
    EXPECT_EQ(o.sshUser, QStringLiteral("Jane.Doe"));
    EXPECT_TRUE(o.hide);
    EXPECT_EQ(ReadTunnelOptions({QStringLiteral("x")}).secure, secureNone);

    EXPECT_EQ(
        cvn::SshTunnel::arguments(QStringLiteral("tessel.example"), 9200, 40001,
                                  QStringLiteral("jdoe"), QStringLiteral("2222")),
        (QStringList {QStringLiteral("-N"), QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                      QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
                      QStringLiteral("-L"), QStringLiteral("40001:tessel.example:9200"),
                      QStringLiteral("-p"), QStringLiteral("2222"), QStringLiteral("--"),
                      QStringLiteral("jdoe@tessel.example")}));
    // Without a user the destination is the bare host, with no @ in front.
    EXPECT_EQ(cvn::SshTunnel::arguments(QStringLiteral("h"), 1, 2, QString(), QString()).last(),
              QStringLiteral("h"));
    // A server or user that looks like an option stays the destination, after the options end.
    for (const auto &[server, user] :
         {std::pair {QStringLiteral("-oProxyCommand=touch x"), QString()},
          std::pair {QStringLiteral("h"), QStringLiteral("-oProxyCommand=touch x")}}) {
        // With a user the two are joined first, so the second pair ends in "-oProxyCommand=touch
        // x@h", which still begins with a dash.
        const QStringList args = cvn::SshTunnel::arguments(server, 1, 2, user, QString());
        // Guards the index below, which would be negative for a shorter list.
        ASSERT_GE(args.size(), 2);
        EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("--"));
        EXPECT_TRUE(args.last().endsWith(server)) << args.last().toStdString();
        // indexOf() finds the first "--", so this also shows that none stands earlier and that
        // just the destination follows it.
        EXPECT_EQ(args.indexOf(QStringLiteral("--")), args.size() - 2);
    }
}

} // namespace
