// The call layer against the scripted loopback server: connecting from the command line,
// contexts, the logged call and its log, server errors.
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "broker/scramble.h"
#include "broker/signonui.h"
#include "common/clock.h"
#include "msgbox_responder.h"
#include "scripted_server.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Reply = ScriptedServer::Reply;

const QString kContext = QStringLiteral("QXKT ANTICOAGULATION CONTEXT");
// SetUp adds this name to the demo user's allowed contexts, so a test can open it beside kContext
// and then check that a call goes back to the base context.
const QString kOther = QStringLiteral("QXKT OTHER CONTEXT");

// A sign-on window that the user cancels.
class CancellingSignonUi : public SignonUi
{
public:
    // Construction installs the object as the sign-on window and keeps the one it replaces;
    // destruction puts that one back. Scopes holding such objects must therefore end in reverse
    // order of construction, and copying is deleted because a copy's destructor would restore the
    // old window too early.
    CancellingSignonUi()
        : m_previous(cvn::setSignonUi(this))
    { }
    ~CancellingSignonUi() override { cvn::setSignonUi(m_previous); }
    CancellingSignonUi(const CancellingSignonUi &) = delete;
    CancellingSignonUi &operator=(const CancellingSignonUi &) = delete;

    bool runSignonWindow(SignonSession &session, const SignonWindowSetup &) override
    {
        // The window reports a cancel by setting this text in the login and returning false. The
        // test that uses it expects ConnectToServer to return false, no message box, and no
        // ConnectFailureMessage afterwards.
        session.login().ErrorText = QStringLiteral("User Cancelled Login Process");
        return false;
    }
    void showSystemUseNotification(SignonSession &) override { }
    std::optional<QString> selectDivision(const QStringList &) override { return std::nullopt; }
    bool changeVerifyCode(SignonSession &, const QString &) override { return false; }

private:
    // Not owned; it has to outlive this object, since the destructor hands it back.
    SignonUi *m_previous;
};

class CallLayerTest : public ::testing::Test
{
protected:
    // The registry location is moved to the temporary directory before the call layer is touched,
    // so settings are looked up there from the first access. A fatal assertion in SetUp makes
    // GoogleTest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
        ScriptedServer::DemoUser user;
        user.allowedContexts.append(kOther);
        server.useStandardSignon(user);
        // The shared broker signs on silently with the demo user's codes.
        RPCResults();
        // RPCResults() is called just before this for its effect, with the result dropped.
        // SharedBroker() may be null after a reset, so tests that reset and then use the pointer
        // directly repeat the same two steps. The codes belong to the broker object and have to be
        // set again on a new one.
        SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
        // The chooser returns 1 after filling in server and port, and 2 for a cancel. It captures
        // the fixture, so it must be uninstalled before the fixture is destroyed. Tests read
        // chooserAsked to prove whether the user would have been asked.
        previousChooser = cvn::setServerChooser([this](QString &s, QString &p, QString &) {
            ++chooserAsked;
            if (chooserCancels)
                return 2;
            s = QStringLiteral("127.0.0.1");
            p = QString::number(server.port());
            return 1;
        });
    }
    // All of this happens while the members still exist: the call layer is reset while the
    // scripted server is alive and before the temporary directory is deleted, and the chooser that
    // points into this fixture is taken out first.
    void TearDown() override
    {
        cvn::setServerChooser(previousChooser);
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    QStringList portArgs() const
    {
        return {QStringLiteral("S=127.0.0.1"),
                QStringLiteral("P=") + QString::number(server.port())};
    }
    // The fatal assertion returns from this helper alone, not from the calling test, and it
    // requires a void return type. Clearing the requests afterwards drops the sign-on and context
    // traffic, so procedures() and requestsOf() then show just what the test itself causes.
    void connect()
    {
        ASSERT_TRUE(ConnectToServer(kContext, portArgs()));
        server.clearRequests();
    }
    // Index 0 is the oldest entry still kept, and RPCLogCount() - 1 is the newest.
    QStringList entry(int index) const
    {
        QStringList lines;
        RPCLogEntry(index, lines);
        return lines;
    }

    QTemporaryDir settings;
    ScriptedServer server;
    cvn::ServerChooser previousChooser;
    int chooserAsked = 0;
    bool chooserCancels = false;
};

TEST_F(CallLayerTest, CommandLineNamesServerAndPort)
{
    const QString port = QString::number(server.port());
    const QList<QStringList> commandLines = {
        {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=") + port},
        {QStringLiteral("server=127.0.0.1"), QStringLiteral("Port=") + port},
        // Later arguments win; other words are ignored.
        {QStringLiteral("S=elsewhere.invalid"), QStringLiteral("NOISE"),
         QStringLiteral("SERVER=127.0.0.1"), QStringLiteral("P=1"), QStringLiteral("P=") + port},
    };
    for (const QStringList &args : commandLines) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // Without a reset the second round would find the broker of the first still connected, and
        // its checks could pass without the new arguments having been read.
        cvn::resetCallLayer();
        RPCResults();
        SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
        EXPECT_TRUE(ConnectToServer(kContext, args));
        EXPECT_TRUE(SharedBroker()->Connected());
        EXPECT_EQ(SharedBroker()->ListenerPort(), server.port());
        EXPECT_EQ(BaseContext(), kContext);
        EXPECT_EQ(ActiveContext(), kContext);
        EXPECT_EQ(SharedBroker()->RPCTimeLimit(), 300);
        EXPECT_FALSE(ShowRPCs());
    }
    EXPECT_EQ(chooserAsked, 0);
    const auto contexts = server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT"));
    ASSERT_FALSE(contexts.isEmpty());
    // The context name travels scrambled, so it has to be unscrambled before it is compared. The
    // last request is taken because the list holds those of all three rounds.
    EXPECT_EQ(ScriptedServer::unscramble(contexts.last().literal(0)), kContext);
}

TEST_F(CallLayerTest, AMissingServerOrPortAsksTheChooser)
{
    // A server without a port still asks.
    EXPECT_TRUE(ConnectToServer(kContext, {QStringLiteral("S=elsewhere.invalid")}));
    EXPECT_EQ(chooserAsked, 1);
    EXPECT_EQ(SharedBroker()->Server(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(SharedBroker()->Connected());

    cvn::resetCallLayer();
    chooserCancels = true;
    // The first half of the test has already connected once, so the count is compared with this
    // value and not with zero. In the same way chooserAsked goes on from 1 to 2.
    const int before = server.connectionCount();
    EXPECT_FALSE(
        ConnectToServer(kContext, {QStringLiteral("P=") + QString::number(server.port())}));
    EXPECT_EQ(chooserAsked, 2);
    EXPECT_EQ(server.connectionCount(), before);
    // Both outcomes are accepted after a cancelled choice: no broker at all, or one that is not
    // connected.
    EXPECT_TRUE(SharedBroker() == nullptr || !SharedBroker()->Connected());
}

TEST_F(CallLayerTest, APortThatIsNoNumberMeans9200)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // whatever answers on 9200 here, if anything
    // The result is ignored on purpose, because it depends on whether something on this machine
    // listens on 9200. The test rests on the port the broker was given and on the scripted server
    // seeing no connection.
    ConnectToServer(kContext, {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=abc")});
    EXPECT_EQ(SharedBroker()->ListenerPort(), 9200);
    EXPECT_EQ(chooserAsked, 0);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(CallLayerTest, ConnectionErrorsShowAnErrorBoxButACancelledSignonDoesNot)
{
    {
        // Each part has its own ScriptedMessageBoxes in its own scope, so boxes shown in one part
        // are not counted in the other. Here the wrong verify code makes ConnectToServer return
        // false without a box.
        ScriptedMessageBoxes boxes;
        SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;WRONG");
        EXPECT_FALSE(ConnectToServer(kContext, portArgs()));
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    {
        // A port nothing listens on: take a free one from a server that is then gone.
        quint16 closedPort = 0;
        {
            ScriptedServer gone;
            // The number is copied out before the inner scope ends. After that the server is
            // destroyed and its port is closed, which makes a refused connection very likely
            // without hard-coding a port.
            closedPort = gone.port();
        }
        ScriptedMessageBoxes boxes;
        boxes.expect(QStringLiteral("Error encountered."));
        EXPECT_FALSE(ConnectToServer(
            kContext,
            {QStringLiteral("S=127.0.0.1"), QStringLiteral("P=") + QString::number(closedPort)}));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).caption, QStringLiteral("Error"));
        // The mask isolates the icon bits, so the check does not depend on the button flags.
        EXPECT_EQ(boxes.shown().at(0).flags & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
}

TEST_F(CallLayerTest, ARefusedContextGivesFalseWithoutAMessage)
{
    server.answer(QStringLiteral("ZRQ CREATE CONTEXT"), [](const ScriptedServer::Request &r) {
        const QString name = ScriptedServer::unscramble(r.literal(0));
        // The empty name has to be accepted as well, because a new connection opens an empty
        // context before the application's own. Refusing it would make the connection fail earlier
        // than the case under test.
        if (name.isEmpty() || name == kContext)
            return Reply::ofLines({QStringLiteral("1")});
        if (name == QLatin1String("QXKT NOT ALLOWED"))
            return Reply::error(QStringLiteral("User DEMO,USER does not have access to option ")
                                + name);
        return Reply::error(QStringLiteral("Application context '") + name
                            + QStringLiteral("' does not exist on server."));
    });
    {
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(ConnectToServer(QStringLiteral("QXKT NOT ALLOWED"), portArgs()));
        EXPECT_TRUE(SharedBroker()->Connected());
        // A refusal leaves the connection up but sets no base context. The first context opened
        // successfully, kContext below, then becomes the base. A later successful one changes just
        // the active context, as TheContextIsReopenedBeforeALoggedCall shows.
        EXPECT_TRUE(BaseContext().isEmpty());
        EXPECT_FALSE(CreateAppContext(QStringLiteral("QXKT NOT ALLOWED")));
        EXPECT_TRUE(CreateAppContext(kContext));
        EXPECT_EQ(BaseContext(), kContext);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    // Any other broker error while connecting is shown.
    cvn::resetCallLayer();
    // The reset dropped the broker with its codes, so both are set up again; otherwise the sign-on
    // would not be silent and the unknown context might never be reached.
    RPCResults();
    SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    ScriptedMessageBoxes boxes;
    boxes.expect(QStringLiteral("does not exist on server"));
    EXPECT_FALSE(ConnectToServer(QStringLiteral("QXKT UNKNOWN"), portArgs()));
}

TEST_F(CallLayerTest, DebugAndShowRpcsWords)
{
    QList<QString> told;
    // The listener gets the procedure's name when a call starts and a null pointer when it is
    // over, so one call gives two entries in told. It captures a local by reference and is
    // therefore removed before the test returns.
    cvn::setShowRPCsListener(
        [&told](const QString *name) { told.append(name ? *name : QStringLiteral("<null>")); });
    ScriptedMessageBoxes boxes;
    boxes.expect(QStringLiteral("Control of debugging has been moved"));
    EXPECT_TRUE(ConnectToServer(
        kContext, portArgs() + QStringList {QStringLiteral("debug"), QStringLiteral("ShowRPCs")}));
    EXPECT_TRUE(SharedBroker()->DebugMode);
    EXPECT_TRUE(ShowRPCs());
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    CallRPC(QStringLiteral("QXKT PING"), {});
    EXPECT_EQ(told, (QList<QString> {QStringLiteral("QXKT PING"), QStringLiteral("<null>")}));
    cvn::setShowRPCsListener({});
}

TEST_F(CallLayerTest, TheLogEntryLayout)
{
    connect();
    server.answer(QStringLiteral("QXKT ECHO"),
                  QStringList {QStringLiteral("r1"), QStringLiteral("r2")});
    // The clock is fixed after connecting and before the call, so the logged start time is known.
    // 13:05:07 and 45 milliseconds appears as "01:05:07.45 p": twelve-hour form, with the
    // milliseconds not padded to 045.
    cvn::FixedClock clock(QDateTime(QDate(2026, 12, 22), QTime(13, 5, 7, 45)));
    // The four parameters cover the forms the log tells apart: a string, a list, a number logged
    // as a literal, and a string starting with character 1, which marks a reference. That marker
    // appears neither in the log nor in the value the server receives.
    CallRPC(QStringLiteral("QXKT ECHO"),
            {QStringLiteral("a"), QStringList {QStringLiteral("x"), QStringLiteral("y")}, 5,
             QString(QString(QChar(1)) + QStringLiteral("^TMP(1)"))});
    EXPECT_EQ(RPCResults(), (QStringList {QStringLiteral("r1"), QStringLiteral("r2")}));

    ASSERT_EQ(RPCLogCount(), 1);
    const QStringList lines = entry(0);
    // The 14 lines are the name, the time line, a blank, the Params heading, six parameter lines
    // (the list takes three), another blank, the Results heading and two results. The run and
    // start times share one entry, joined by a line break inside it.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.at(0), QStringLiteral("QXKT ECHO"));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^Ran at:01:05:07\.45 p\r\nRun time:00:00:0\d\.\d{1,3}$)"))
                    .match(lines.at(1))
                    .hasMatch())
        << qPrintable(lines.at(1));
    const QStringList rest = lines.mid(2);
    EXPECT_EQ(rest,
              (QStringList {
                  QStringLiteral(" "),
                  QStringLiteral(
                      "Params ------------------------------------------------------------------"),
                  QStringLiteral("literal\ta"), QStringLiteral("list\t"), QStringLiteral("\t(1)=x"),
                  QStringLiteral("\t(2)=y"), QStringLiteral("literal\t5"),
                  QStringLiteral("reference\t^TMP(1)"), QStringLiteral(" "),
                  QStringLiteral(
                      "Results -----------------------------------------------------------------"),
                  QStringLiteral("r1"), QStringLiteral("r2")}));

    // What the server received matches what was logged.
    const auto calls = server.requestsOf(QStringLiteral("QXKT ECHO"));
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls.at(0).params.size(), 4);
    // On the wire a list arrives as kind 2 and a reference as kind 1. List items carry subscripts
    // counted from 1, the same ones the log shows as (1) and (2).
    EXPECT_EQ(calls.at(0).params.at(1).kind, 2);
    EXPECT_EQ(calls.at(0).params.at(1).entries,
              (QList<QPair<QString, QString>> {{QStringLiteral("1"), QStringLiteral("x")},
                                               {QStringLiteral("2"), QStringLiteral("y")}}));
    EXPECT_EQ(calls.at(0).params.at(3).kind, 1);
    EXPECT_EQ(calls.at(0).params.at(3).value, QStringLiteral("^TMP(1)"));
}

TEST_F(CallLayerTest, SignatureCodesNeverReachTheLog)
{
    connect();
    server.answer(QStringLiteral("QXKT SIGCHECK"), QStringList {QStringLiteral("1")});
    server.answer(QStringLiteral("DQM SIGN RECORD"), QStringList {QStringLiteral("1")});
    // The two procedures carry the code in different places: as the first parameter here, as the
    // second in the next call. There the record number 4711 must stay readable while the code is
    // replaced by asterisks.
    CallRPC(QStringLiteral("QXKT SIGCHECK"), {QStringLiteral("MYSIG123")});
    CallRPC(QStringLiteral("DQM SIGN RECORD"),
            {QStringLiteral("4711"), QStringLiteral("MYSIG123")});
    // The server still gets the code.
    EXPECT_EQ(server.requestsOf(QStringLiteral("QXKT SIGCHECK")).at(0).literal(0),
              QStringLiteral("MYSIG123"));

    const QStringList check = entry(0);
    const QStringList sign = entry(1);
    // The whole entry is joined and searched, so the code would be noticed in any line and not
    // just in the parameter line.
    EXPECT_FALSE(check.join(u'\n').contains(QStringLiteral("MYSIG123")));
    EXPECT_FALSE(sign.join(u'\n').contains(QStringLiteral("MYSIG123")));
    EXPECT_TRUE(check.contains(QStringLiteral("literal\t********")));
    EXPECT_TRUE(sign.contains(QStringLiteral("literal\t4711")));
    EXPECT_TRUE(sign.contains(QStringLiteral("literal\t********")));
}

TEST_F(CallLayerTest, TheLogKeepsTheNewestCallsUpToItsLimit)
{
    connect();
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    SetRPCLogLimit(3);
    // Five calls numbered 1 to 5 against a limit of 3 leave 3, 4 and 5, oldest first, so entry i
    // holds the number i + 3.
    for (int i = 1; i <= 5; ++i)
        CallRPC(QStringLiteral("QXKT PING"), {i});
    ASSERT_EQ(RPCLogCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entry(i).contains(QStringLiteral("literal\t") + QString::number(i + 3))) << i;

    // A lower limit trims the log when the next call is added.
    SetRPCLogLimit(2);
    // Lowering the limit removes nothing by itself: three entries remain until call 6 is added,
    // and then 5 and 6 are left.
    EXPECT_EQ(RPCLogCount(), 3);
    CallRPC(QStringLiteral("QXKT PING"), {6});
    ASSERT_EQ(RPCLogCount(), 2);
    EXPECT_TRUE(entry(0).contains(QStringLiteral("literal\t5")));
    EXPECT_TRUE(entry(1).contains(QStringLiteral("literal\t6")));
}

TEST_F(CallLayerTest, TheContextIsReopenedBeforeALoggedCall)
{
    connect();
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    CallRPC(QStringLiteral("QXKT PING"), {});
    // The active context is the base one: nothing is sent for it.
    EXPECT_EQ(server.procedures(), QStringList {QStringLiteral("QXKT PING")});

    ASSERT_TRUE(CreateAppContext(kOther));
    EXPECT_EQ(BaseContext(), kContext);
    EXPECT_EQ(ActiveContext(), kOther);
    // Opening kOther has just sent a context request. It is cleared so that the one found below
    // can come only from the call, which goes back to kContext before sending QXKT PING.
    server.clearRequests();
    CallRPC(QStringLiteral("QXKT PING"), {});
    EXPECT_EQ(server.procedures(),
              (QStringList {QStringLiteral("ZRQ CREATE CONTEXT"), QStringLiteral("QXKT PING")}));
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT")).at(0).literal(0)),
              kContext);
    EXPECT_EQ(ActiveContext(), kContext);
    EXPECT_FALSE(entry(RPCLogCount() - 1).join(u'\n').contains(QStringLiteral("Context: ")));

    // When the base context cannot be opened again the call still runs, and the log tells.
    ASSERT_TRUE(CreateAppContext(kOther));
    // The refusal applies to one request, the reopening of the base context. An answer of "0"
    // counts as no access, so the call goes on with no active context; an error of another kind
    // would be raised instead.
    server.answerOnce(QStringLiteral("ZRQ CREATE CONTEXT"), Reply::ofLines({QStringLiteral("0")}));
    CallRPC(QStringLiteral("QXKT PING"), {});
    EXPECT_EQ(ActiveContext(), QString());
    EXPECT_EQ(RPCResults(), QStringList {QStringLiteral("pong")});
    // Index 2, right after the name and the time line, holds a blank in an ordinary entry. Here it
    // holds the context line, whose name is empty because no context is active.
    EXPECT_EQ(entry(RPCLogCount() - 1).at(2), QStringLiteral("Context: "));
}

TEST_F(CallLayerTest, AServerErrorShowsItsTextAndTheCallReturnsEmpty)
{
    connect();
    int ended = 0;
    // The ender is replaced by a counter, since the real one would end the test program. It refers
    // to a local variable, so the previous ender is put back at the end of the test.
    auto previousEnder = cvn::setApplicationEnder([&ended] { ++ended; });
    server.answer(QStringLiteral("QXKT BROKEN"),
                  Reply::error(QStringLiteral("<UNDEFINED>X+3^QXKT")));
    {
        ScriptedMessageBoxes boxes;
        boxes.expect(QStringLiteral("An error occurred on the server."));
        EXPECT_EQ(CallRPCString(QStringLiteral("QXKT BROKEN"), {QStringLiteral("p")}), QString());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).text,
                  QStringLiteral("An error occurred on the server.\r\n\r\n<UNDEFINED>X+3^QXKT"));
        EXPECT_EQ(boxes.shown().at(0).caption, QStringLiteral("Server Error"));
        // Both the button bits and the icon bits are compared, which proves a plain OK box without
        // an icon, unlike the connection error box.
        EXPECT_EQ(boxes.shown().at(0).flags & (MB_TYPEMASK | MB_ICONMASK), unsigned(MB_OK));
    }
    EXPECT_TRUE(RPCResults().isEmpty());
    EXPECT_EQ(ended, 0); // still connected
    ASSERT_EQ(RPCLogCount(), 1);
    // A failed call is still logged; with no results, the heading is the last line of the entry.
    EXPECT_EQ(entry(0).last(),
              QStringLiteral(
                  "Results -----------------------------------------------------------------"));

    // The connection gone by the time the error is shown: the program ends.
    SharedBroker()->OnRPCCall = [](TZEDOvorod &b) { b.setConnected(false); };
    {
        ScriptedMessageBoxes boxes;
        boxes.expect(QStringLiteral("An error occurred on the server."));
        // The hook drops the connection during the call, so the same server error now meets a
        // broker that is no longer connected. That raises ended from 0 to 1.
        CallRPC(QStringLiteral("QXKT BROKEN"), {});
    }
    SharedBroker()->OnRPCCall = nullptr;
    EXPECT_EQ(ended, 1);
    cvn::setApplicationEnder(previousEnder);
}

TEST_F(CallLayerTest, OtherErrorsReachTheCallerAndLeaveNoEntry)
{
    connect();
    server.answer(QStringLiteral("QXKT DROP"), Reply::close());
    // A connection closed in place of an answer is no server error: it is raised to the caller
    // instead of being shown in a box, and the log stays empty.
    EXPECT_THROW(CallRPC(QStringLiteral("QXKT DROP"), {}), EBrokerError);
    EXPECT_EQ(RPCLogCount(), 0);

    // Disconnected now: a call raises the broker error, sends nothing and is not logged
    // (for a filing call an empty answer would pass for success).
    ASSERT_FALSE(SharedBroker()->Connected());
    server.clearRequests();
    // RPCResults() returns a reference, so old lines can be planted here. They must be gone after
    // the failed call, or a caller that catches the error could take them for its answer.
    RPCResults() = QStringList {QStringLiteral("stale")};
    try {
        CallRPC(QStringLiteral("QXKT PING"), {});
        ADD_FAILURE() << "a call on a lost connection returned";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 10057);
        EXPECT_EQ(e.Action, QStringLiteral("connection lost"));
    }
    EXPECT_TRUE(RPCResults().isEmpty());
    EXPECT_EQ(RPCLogCount(), 0);
    EXPECT_TRUE(server.procedures().isEmpty());
    // The one connection is the one made by connect().
    EXPECT_EQ(server.connectionCount(), 1) << "the call must not reconnect behind the caller";
}

// A connection the server closes: the call that meets it raises, so does the next one; once
// the broker is connected again, the application context is opened again before the next
// clinic procedure (the new connection has only the empty context).
TEST_F(CallLayerTest, ACallAfterADroppedConnectionRaisesAndAReconnectReopensTheContext)
{
    connect();
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    // The one-time reply is used before the standing one: the first call meets the closed
    // connection, and later ones that reach the server get "pong".
    server.answerOnce(QStringLiteral("QXKT PING"), Reply::close());
    EXPECT_THROW(CallRPC(QStringLiteral("QXKT PING"), {}), EBrokerError);
    EXPECT_FALSE(SharedBroker()->Connected());
    EXPECT_THROW(CallRPC(QStringLiteral("QXKT PING"), {}), EBrokerError);
    // The name of the active context survives the lost connection, so the name alone does not show
    // that the context is open on the current one. The call after the reconnect has to open it
    // again although the name already matches.
    EXPECT_EQ(ActiveContext(), kContext);

    server.clearRequests();
    SharedBroker()->setConnected(true);
    ASSERT_TRUE(SharedBroker()->Connected());
    // Cleared once more because reconnecting sends requests of its own, which would otherwise
    // appear in the list of procedures below.
    server.clearRequests();
    EXPECT_EQ(CallRPCString(QStringLiteral("QXKT PING"), {}), QStringLiteral("pong"));
    EXPECT_EQ(server.procedures(),
              (QStringList {QStringLiteral("ZRQ CREATE CONTEXT"), QStringLiteral("QXKT PING")}));
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("ZRQ CREATE CONTEXT")).value(0).literal(0)),
              kContext);
    EXPECT_EQ(ActiveContext(), kContext);

    // Open on this connection now: the next call sends no context call.
    server.clearRequests();
    CallRPC(QStringLiteral("QXKT PING"), {});
    EXPECT_EQ(server.procedures(), QStringList {QStringLiteral("QXKT PING")});
}

// Only the documented "no access" answer makes opening a context false; any other failure
// reaches the caller and the clinic procedure is not sent without its context.
TEST_F(CallLayerTest, AContextFailureOtherThanNoAccessReachesTheCaller)
{
    connect();
    server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    // Both cases fail the reopening of the base context, once by an error text that is not the "no
    // access" one and once by silence. The code is what the caught EBrokerError must carry.
    const struct
    {
        const char *name;
        Reply reply;
        int code;
    } cases[] = {
        {"server error", Reply::error(QStringLiteral("Application context 'X' is disabled.")),
         20002},
        {"no answer", Reply::delayed(1000, {QStringLiteral("1")}), 10060},
    };
    for (const auto &c : cases) {
        // The loop has to work whether or not the previous case left the connection standing.
        if (!SharedBroker()->Connected())
            connect();
        // Making kOther active forces the next call to reopen kContext; with the base context
        // still active no context request would be sent and the prepared failure would not be met.
        ASSERT_TRUE(CreateAppContext(kOther)) << c.name;
        // 300 milliseconds against a reply delayed by 1000 makes the "no answer" case time out
        // quickly. It is set after the context is opened and taken back after the call, so the
        // steps between cases do not run under it.
        SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(300));
        server.answerOnce(QStringLiteral("ZRQ CREATE CONTEXT"), c.reply);
        server.clearRequests();
        try {
            CallRPC(QStringLiteral("QXKT PING"), {});
            ADD_FAILURE() << c.name << ": the call went on";
        } catch (const EBrokerError &e) {
            EXPECT_EQ(e.Code, c.code) << c.name << ": " << e.what();
        }
        SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(0));
        EXPECT_TRUE(server.requestsOf(QStringLiteral("QXKT PING")).isEmpty()) << c.name;
        EXPECT_TRUE(ActiveContext() != kContext) << c.name;
    }
}

// What start-up is left to tell after ConnectToServer returned false, and what
// ConnectToServer showed itself: each reason once, in plain words, nothing after a cancel.
TEST_F(CallLayerTest, ConnectFailuresAreToldOnceAndACancelNotAtAll)
{
    // The fourth line carries the reason; it reappears in the expected start-up message below the
    // sentence that sign-on was not completed.
    const QStringList revoked {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                               QStringLiteral("Your access has been revoked.")};
    const QString noAccess =
        QStringLiteral("The user does not have access to option QXKT ANTICOAGULATION CONTEXT. "
                       "Ask the clinic's Tessel administrator to assign it to you.");
    // For each case, box and startup are never both set: a failure is either shown by
    // ConnectToServer or left for start-up to tell. A cancel sets neither. Null codes leave the
    // broker without any, so the sign-on window is needed.
    const struct
    {
        const char *name;
        const char *codes;
        bool windowCancels; // a sign-on window that the user cancels
        std::function<void(ScriptedServer &)> arrange;
        const char *box; // what ConnectToServer shows, or nullptr
        std::optional<QString> startup; // what start-up is left to tell
    } cases[] = {
        {"refused sign-on", "DEMO1;DEMO1!!", false,
         [&](ScriptedServer &s) { s.answer(QStringLiteral("PBS AV CODE"), revoked); }, nullptr,
         QStringLiteral("Sign-on was not completed.\r\nYour access has been revoked.")},
        {"wrong codes", "DEMO1;WRONG", false, [](ScriptedServer &) {}, nullptr,
         QStringLiteral("Sign-on was not completed.\r\nInvalid Access/Verify Codes")},
        {"server stops answering during sign-on", "DEMO1;DEMO1!!", false,
         [](ScriptedServer &s) {
             // The delay of 3000 milliseconds exceeds the 300 set in the loop, so this case ends
             // in a timeout.
             s.answer(QStringLiteral("PBS AV CODE"), Reply::delayed(3000, {QStringLiteral("63")}));
         },
         "WSAETIMEDOUT", std::nullopt},
        {"user cancels the sign-on window", nullptr, true, [](ScriptedServer &) {}, nullptr,
         std::nullopt},
        {"no access to the clinic's context", "DEMO1;DEMO1!!", false,
         [&](ScriptedServer &s) {
             s.answer(QStringLiteral("ZRQ CREATE CONTEXT"), [&](const ScriptedServer::Request &r) {
                 if (ScriptedServer::unscramble(r.literal(0)).isEmpty())
                     return Reply::ofLines({QStringLiteral("1")});
                 return Reply::error(noAccess);
             });
         },
         nullptr, noAccess},
        {"clinic's context refused without a word", "DEMO1;DEMO1!!", false,
         [&](ScriptedServer &s) {
             // Here the server refuses with "0" and gives no reason, so the expected text is the
             // call layer's own and names the context. In the case before, the server's own text
             // is passed on unchanged.
             s.answer(QStringLiteral("ZRQ CREATE CONTEXT"), [&](const ScriptedServer::Request &r) {
                 return Reply::ofLines({ScriptedServer::unscramble(r.literal(0)).isEmpty()
                                            ? QStringLiteral("1")
                                            : QStringLiteral("0")});
             });
         },
         nullptr,
         QStringLiteral("The application context \"QXKT ANTICOAGULATION CONTEXT\" could not be "
                        "opened on the server. Ask the clinic's Tessel administrator to give you "
                        "access to it.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cvn::resetCallLayer();
        // The standard answers are put back before the case arranges its own, or the refusals of
        // an earlier case would carry over. The order matters: arranging first would let the
        // standard answers overwrite the special ones.
        server.useStandardSignon();
        c.arrange(server);
        RPCResults();
        SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(300));
        if (c.codes)
            SharedBroker()->AccessVerifyCodes = QLatin1String(c.codes);
        // Held for one round: if filled, it installs the cancelling window, and leaving the round
        // restores the previous one.
        std::optional<CancellingSignonUi> ui;
        if (c.windowCancels)
            ui.emplace();
        ScriptedMessageBoxes boxes;
        if (c.box)
            boxes.expect(QLatin1String(c.box));
        EXPECT_FALSE(ConnectToServer(kContext, portArgs()));
        if (c.box) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().at(0).caption, QStringLiteral("Error"));
        }
        EXPECT_EQ(cvn::ConnectFailureMessage(), c.startup);
    }

    // A cancelled choice of server leaves nothing to tell either.
    cvn::resetCallLayer();
    chooserCancels = true;
    // With no arguments the chooser is asked, and its cancel ends the attempt before a connection
    // is made.
    EXPECT_FALSE(ConnectToServer(kContext, {}));
    EXPECT_EQ(cvn::ConnectFailureMessage(), std::nullopt);
}

// A loaded server that takes 35 seconds to check the codes: the sign-on runs under the
// calls' 300-second limit, not the broker's 30-second default. (A real 35-second wait: the
// default limit is the fault.)
TEST_F(CallLayerTest, ASlowSignOnRunsUnderTheCallLimit)
{
    // The delay of 35 seconds lies above 30 and below 300, so success shows which limit applied.
    // The first line of the reply, 63, becomes the user's DUZ.
    server.answer(QStringLiteral("PBS AV CODE"),
                  Reply::delayed(35000,
                                 {QStringLiteral("63"), QStringLiteral("0"), QStringLiteral("0"),
                                  QString(), QString(), QStringLiteral("0")}));
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(ConnectToServer(kContext, portArgs()));
    EXPECT_TRUE(SharedBroker()->Connected());
    EXPECT_EQ(SharedBroker()->User.DUZ, QStringLiteral("63"));
    EXPECT_EQ(cvn::ConnectFailureMessage(), std::nullopt);
}

TEST_F(CallLayerTest, SecurityKeysAndSingleResults)
{
    connect();
    server.answer(QStringLiteral("QXWU HASKEY"), [](const ScriptedServer::Request &r) {
        return Reply::ofLines({r.literal(0) == QLatin1String("PBPROGMODE") ? QStringLiteral("1")
                                                                           : QStringLiteral("0")});
    });
    // An answer without lines is a valid result: CallRPCString gives an empty string and nothing
    // is raised. The same empty string comes back after a server error, so the value alone does
    // not tell the two apart.
    server.answer(QStringLiteral("QXKT NOTHING"), QStringList {});
    EXPECT_TRUE(HasSecurityKey(QStringLiteral("PBPROGMODE")));
    EXPECT_FALSE(HasSecurityKey(QStringLiteral("PROVIDER")));
    EXPECT_EQ(CallRPCString(QStringLiteral("QXKT NOTHING"), {}), QString());
    EXPECT_TRUE(RPCResults().isEmpty());
}

} // namespace
