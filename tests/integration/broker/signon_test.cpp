// The sign-on sequence against the scripted loopback server: the silent path with codes given
// beforehand, the interactive path through a scripted SignonUi, and division selection.
#include "broker/broker.h"
#include "broker/registry.h"
#include "broker/scramble.h"
#include "broker/signon.h"
#include "scripted_server.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mutex>

namespace {

using Reply = ScriptedServer::Reply;
using namespace std::chrono_literals;

// Signs on with the demo codes in its window (or as told), picks a division as told.
class ScriptedSignonUi : public SignonUi
{
public:
    // Registers this object as the sign-on window and keeps the one it replaces. m_previous is
    // declared last, so codes, cancel and the other scripted members already hold their defaults
    // when setSignonUi(this) hands the object out.
    ScriptedSignonUi()
        : m_previous(cvn::setSignonUi(this))
    { }
    // Puts the earlier window back, so nested instances have to end in the reverse order of their
    // creation. A test or table case that creates no instance runs without a window.
    ~ScriptedSignonUi() override { cvn::setSignonUi(m_previous); }
    // The registration holds this object's address, and a copy's destructor would reset it a
    // second time, so copying is ruled out. Table tests therefore build the window in place with
    // std::optional::emplace().
    ScriptedSignonUi(const ScriptedSignonUi &) = delete;
    ScriptedSignonUi &operator=(const ScriptedSignonUi &) = delete;

    // Returns true once the server has taken the codes, with the first line of its reply stored as
    // the login's DUZ. A cancel or a broker error leaves its reason in ErrorText; a reply of "0"
    // returns false and leaves ErrorText as it was.
    bool runSignonWindow(SignonSession &session, const SignonWindowSetup &s) override
    {
        // Counted before anything can fail, so a window that is cancelled or times out still shows
        // up in the tests' window counts.
        ++windows;
        setup = s;
        if (cancel) {
            session.login().ErrorText = QStringLiteral("User Cancelled Login Process");
            return false;
        }
        // As the real window: a failed call closes it with the error as the reason.
        QStringList reply;
        try {
            reply = session.call(QStringLiteral("PBS AV CODE"), {Encrypt(codes)});
        } catch (const EBrokerError &e) {
            session.login().ErrorText = e.Message;
            return false;
        }
        // An empty reply counts as a refusal too: value(0, "0") supplies the "0" when there is no
        // first line.
        if (reply.value(0, QStringLiteral("0")) == QLatin1String("0"))
            return false;
        session.login().DUZ = reply.value(0);
        return true;
    }
    void showSystemUseNotification(SignonSession &) override { }
    // Keeps the offered lines for the test to compare and answers from the script. An unset
    // division returns std::nullopt, which stands for a user who picked nothing.
    std::optional<QString> selectDivision(const QStringList &lines) override
    {
        offered = lines;
        return division;
    }
    // Sends the old code alone, scrambled, so that a test can read back at the server exactly what
    // was handed to the window. A first reply line of "0" means the code was changed; an empty
    // reply compares unequal and so counts as a failure.
    bool changeVerifyCode(SignonSession &session, const QString &oldCode) override
    {
        changedWith = oldCode;
        return session.call(QStringLiteral("PBS CVC"), {Encrypt(oldCode)}).value(0)
            == QLatin1String("0");
    }

    QString codes = QStringLiteral("DEMO1;DEMO1!!");
    bool cancel = false;
    std::optional<QString> division;
    int windows = 0;
    SignonWindowSetup setup;
    QStringList offered;
    // The marker tells "never asked" apart from "asked with an empty old code", which is what
    // ChangeVC() leads to.
    QString changedWith = QStringLiteral("(not asked)");

private:
    SignonUi *m_previous;
};

// The first line is the number of divisions, and each further line describes one, with its number
// in the third "^" piece: "^SOUTH CLINIC^501^" is chosen by answering "501". The window is offered
// the lines without the count, hence mid(1) in the comparison.
const QStringList kTwoDivisions {QStringLiteral("2"), QStringLiteral("^NORTH CLINIC^500^1"),
                                 QStringLiteral("^SOUTH CLINIC^501^")};

// Gives each test a fresh broker aimed at a loopback server with the standard sign-on answers.
// Members are destroyed in reverse order, so the broker would go before the server it talks to and
// before the settings directory.
class SignonTest : public ::testing::Test
{
protected:
    // Runs once through the test framework and again at the top of each table case, so it has to
    // undo whatever the previous case scripted or recorded.
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs with the
        // registry pointed at a directory that was never created.
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
        // Table tests run this again for every case.
        server.clearRequests();
        // Puts the standard answers back, so a case must script its own replies after SetUp(). In
        // EachFailureSaysWhatHappened, for example, the "wrong codes" case relies on the server's
        // own check although the case before it replaced the "PBS AV CODE" reply.
        server.useStandardSignon();
        // On a repeated run the new broker is built first and the assignment then destroys the old
        // one. Anything set on the old broker, such as codes, division or time limit, is gone and
        // must be set again.
        broker = std::make_unique<TZEDOvorod>();
        broker->setServer(QStringLiteral("127.0.0.1"));
        broker->setListenerPort(server.port());
    }
    void TearDown() override
    {
        // The broker ends while its registry location is still in force; only then is the location
        // taken back.
        broker.reset();
        cvn::setRegistryLocation(QString());
    }

    // The sign-on's failure reason, or "" when it succeeded.
    QString connect()
    {
        // Signing on is the act of setting the connected state, and a failure arrives as an
        // exception. The checks in the handler are non-fatal EXPECTs because the ASSERT macros
        // need a function that returns void.
        try {
            broker->setConnected(true);
        } catch (const EBrokerError &e) {
            // Only failures of the sign-on itself are expected here. Time-outs and lost
            // connections carry other codes and are tested in EachFailureSaysWhatHappened, which
            // does not use this helper.
            EXPECT_EQ(e.Code, 20004);
            EXPECT_FALSE(broker->Connected());
            EXPECT_EQ(broker->Socket(), kNoSocket);
            EXPECT_TRUE(broker->RPCBError.startsWith(e.Message));
            // The login's reason follows the error's message after a line feed.
            if (broker->RPCBError.size() == e.Message.size())
                return QStringLiteral("(no reason)");
            // For a message M, RPCBError reads M, a line feed, then for example "Invalid
            // Access/Verify Codes"; skipping size() + 1 characters leaves just the reason. A
            // failure without one returned "(no reason)" above, so it can't be mistaken for the
            // empty string of a success.
            EXPECT_EQ(broker->RPCBError.at(e.Message.size()), u'\n');
            return broker->RPCBError.mid(e.Message.size() + 1);
        }
        EXPECT_TRUE(broker->Connected());
        return {};
    }

    // Makes a call with one literal parameter without connecting first, which leaves the sign-on
    // to strCall().
    QString call(const QString &procedure)
    {
        broker->RemoteProcedure = procedure;
        broker->Param[0].PType = TParamType::literal;
        broker->Param[0].Value = QStringLiteral("1");
        return broker->strCall();
    }

    QTemporaryDir settings;
    ScriptedServer server;
    std::unique_ptr<TZEDOvorod> broker;
};

TEST_F(SignonTest, SilentPathOutcomes)
{
    // Each row gives the codes, an optional scripted reply and the reason connect() must return.
    // For the expired code the third reply line is "1" and the client's own wording wins over the
    // server's "Expired"; with "0" there, the server's fourth line is the reason.
    const struct
    {
        const char *name;
        const char *codes;
        QStringList avReply; // empty: the demo server's own check
        QString reason;
    } cases[] = {
        {"good codes", "DEMO1;DEMO1!!", {}, QString()},
        {"codes in lower case are not the codes",
         "demo1;demo1!!",
         {},
         QStringLiteral("Invalid Access/Verify Codes")},
        {"wrong codes", "DEMO1;WRONG", {}, QStringLiteral("Invalid Access/Verify Codes")},
        {"expired verify code",
         "DEMO1;DEMO1!!",
         {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("Expired")},
         QStringLiteral("Expired Verify Code")},
        {"refused with the server's text",
         "DEMO1;DEMO1!!",
         {QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("0"),
          QStringLiteral("Device locked.")},
         QStringLiteral("Device locked.")},
    };
    for (const auto &c : cases) {
        SetUp();
        if (!c.avReply.isEmpty())
            server.answer(QStringLiteral("PBS AV CODE"), c.avReply);
        // Set after SetUp(), which has just replaced the broker. With codes present and no window
        // registered, only the silent path can run.
        broker->AccessVerifyCodes = QLatin1String(c.codes);
        EXPECT_EQ(connect(), c.reason) << c.name;
        // The codes must reach the server unchanged under the scrambling, in the case given:
        // "demo1;demo1!!" is not raised to capitals on the way.
        EXPECT_EQ(ScriptedServer::unscramble(
                      server.requestsOf(QStringLiteral("PBS AV CODE")).value(0).literal(0)),
                  QLatin1String(c.codes))
            << c.name;
        // The silent path sends an empty first parameter here, where the interactive path sends
        // the scrambled identity or the security phrase.
        EXPECT_EQ(server.requestsOf(QStringLiteral("PBS SIGNON SETUP")).value(0).literal(0),
                  QString());
        // A failed sign-on ends the connection on the client's side.
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(server.requests().last().kind, ScriptedServer::Request::Disconnect) << c.name;
        }
    }
}

TEST_F(SignonTest, AlreadySignedOnSkipsTheCodes)
{
    // The "1" in the sixth line says that the user is already signed on. The codes are set as
    // well, so the missing "PBS AV CODE" request shows that they were skipped and not merely
    // absent.
    server.answer(QStringLiteral("PBS SIGNON SETUP"),
                  {QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("U"), QString(),
                   QString(), QStringLiteral("1")});
    broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    EXPECT_EQ(connect(), QString());
    EXPECT_TRUE(server.requestsOf(QStringLiteral("PBS AV CODE")).isEmpty());
    // No "PBS AV CODE" reply brought the DUZ in this case, yet the user record must still be
    // filled.
    EXPECT_EQ(broker->User.DUZ, QStringLiteral("63"));
    EXPECT_TRUE(broker->LogIn.DomainName.isEmpty());
}

TEST_F(SignonTest, DivisionsOnTheSilentPath)
{
    // Crosses the two sources of a division, the window and LogIn.Division, with the server's
    // answer. An empty `sent` means that no "PBS DIVISION SET" request may go out, as when the
    // choice is cancelled or nothing is named.
    const struct
    {
        const char *name;
        bool withUi;
        std::optional<QString> chosen; // by the window
        QString named; // LogIn.Division
        QString setReply;
        QString reason;
        QString sent; // to "PBS DIVISION SET"
    } cases[] = {
        {"window chooses", true, QStringLiteral("501"), QString(), QStringLiteral("1"), QString(),
         QStringLiteral("501")},
        {"window cancelled", true, std::nullopt, QString(), QStringLiteral("1"),
         QStringLiteral("Failed to select Division"), QString()},
        {"named division without a window", false, std::nullopt, QStringLiteral("500"),
         QStringLiteral("1"), QString(), QStringLiteral("500")},
        {"named division refused", false, std::nullopt, QStringLiteral("999"), QStringLiteral("0"),
         QStringLiteral("Invalid Division"), QStringLiteral("999")},
        {"no window, no division named", false, std::nullopt, QString(), QStringLiteral("1"),
         QStringLiteral("No Division Selected"), QString()},
    };
    for (const auto &c : cases) {
        SetUp();
        server.answer(QStringLiteral("PBS DIVISION GET"), kTwoDivisions);
        server.answer(QStringLiteral("PBS DIVISION SET"), {c.setReply});
        // Lives for one case only: its destructor unregisters the window before the next row,
        // which may need to run without one.
        std::optional<ScriptedSignonUi> ui;
        if (c.withUi) {
            ui.emplace();
            ui->division = c.chosen;
        }
        broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
        broker->LogIn.Division = c.named;
        EXPECT_EQ(connect(), c.reason) << c.name;
        // With no such request, value(0) yields a default Request whose first literal is empty,
        // and so matches an empty `sent`.
        EXPECT_EQ(server.requestsOf(QStringLiteral("PBS DIVISION SET")).value(0).literal(0), c.sent)
            << c.name;
        if (ui) {
            EXPECT_EQ(ui->offered, kTwoDivisions.mid(1)) << c.name;
            // A cancelled choice fails the silent path; the window then offers a fresh start.
            EXPECT_EQ(ui->windows, c.chosen ? 0 : 1) << c.name;
        }
        // Holds for failed sign-ons as well, since the flag follows from the list of divisions and
        // not from a successful choice.
        EXPECT_TRUE(broker->LogIn.MultiDivision) << c.name;
    }
}

TEST_F(SignonTest, InteractivePath)
{
    // With no codes given beforehand, the sign-on goes straight to the window, which then sends
    // its own DEMO1 codes.
    ScriptedSignonUi ui;
    EXPECT_EQ(connect(), QString());
    EXPECT_EQ(ui.windows, 1);
    EXPECT_EQ(ui.setup.server, QStringLiteral("TESSEL-DEMO"));
    EXPECT_EQ(ui.setup.volume, QStringLiteral("ROU"));
    EXPECT_EQ(ui.setup.uci, QStringLiteral("QXT"));
    EXPECT_EQ(ui.setup.port, QString::number(server.port()));
    const auto setup = server.requestsOf(QStringLiteral("PBS SIGNON SETUP"));
    // Fatal because setup[0] is read next; it also shows that the window works with the one setup
    // call already made and does not repeat it.
    ASSERT_EQ(setup.size(), 1);
    // Unlike the silent path, this one identifies the user: the scrambled first parameter opens to
    // the identity, which starts with the numeric user id and a colon.
    EXPECT_EQ(ScriptedServer::unscramble(setup[0].literal(0)), cvn::WindowsIdentity());
    EXPECT_TRUE(cvn::WindowsIdentity().startsWith(QString::number(getuid()) + u':'));
    EXPECT_EQ(setup[0].literal(1), QStringLiteral("1"));
    EXPECT_EQ(broker->User.DUZ, QStringLiteral("63"));
    EXPECT_EQ(broker->pulseInterval(), 81000);
    EXPECT_TRUE(broker->LogIn.ErrorText.isEmpty());
}

TEST_F(SignonTest, InteractivePathVariants)
{
    // `arrange` runs after the window is registered and before connect(), so a row can change the
    // window, the broker or the server's answers. `windows` is how often the window must have been
    // opened.
    const struct
    {
        const char *name;
        std::function<void(ScriptedSignonUi &, TZEDOvorod &, ScriptedServer &)> arrange;
        QString reason;
        int windows;
    } cases[] = {
        {"user cancels",
         [](ScriptedSignonUi &ui, TZEDOvorod &, ScriptedServer &) { ui.cancel = true; },
         QStringLiteral("User Cancelled Login Process"), 1},
        {"wrong codes given beforehand, right ones in the window",
         [](ScriptedSignonUi &, TZEDOvorod &b, ScriptedServer &) {
             // The silent path tries these and is refused; the window then sends its own codes on
             // a fresh start, so the sign-on still succeeds with one window counted.
             b.AccessVerifyCodes = QStringLiteral("DEMO1;WRONG");
         },
         QString(), 1},
        {"server says signed on elsewhere",
         [](ScriptedSignonUi &, TZEDOvorod &, ScriptedServer &s) {
             // The same sixth line lets a sign-on with codes succeed in
             // AlreadySignedOnSkipsTheCodes. Here no codes were given, so it fails without a
             // reason and before a window opens.
             s.answer(QStringLiteral("PBS SIGNON SETUP"),
                      {QStringLiteral("S"), QString(), QString(), QString(), QString(),
                       QStringLiteral("1")});
         },
         QStringLiteral("(no reason)"), 0},
        {"division chosen in the window",
         [](ScriptedSignonUi &ui, TZEDOvorod &, ScriptedServer &s) {
             s.answer(QStringLiteral("PBS DIVISION GET"), kTwoDivisions);
             s.answer(QStringLiteral("PBS DIVISION SET"), {QStringLiteral("1")});
             ui.division = QStringLiteral("501");
         },
         QString(), 1},
        {"no division chosen",
         [](ScriptedSignonUi &, TZEDOvorod &, ScriptedServer &s) {
             s.answer(QStringLiteral("PBS DIVISION GET"), kTwoDivisions);
         },
         QStringLiteral("Failed to select Division"), 1},
        {"division refused",
         [](ScriptedSignonUi &ui, TZEDOvorod &, ScriptedServer &s) {
             s.answer(QStringLiteral("PBS DIVISION GET"), kTwoDivisions);
             s.answer(QStringLiteral("PBS DIVISION SET"), {QStringLiteral("0")});
             ui.division = QStringLiteral("501");
         },
         QStringLiteral("Invalid Division"), 1},
    };
    for (const auto &c : cases) {
        SetUp();
        ScriptedSignonUi ui;
        c.arrange(ui, *broker, server);
        EXPECT_EQ(connect(), c.reason) << c.name;
        EXPECT_EQ(ui.windows, c.windows) << c.name;
        // Only a completed sign-on has a division to compare; for "501" chosen in the window,
        // User.Division must be "501" too.
        if (c.reason.isEmpty() && ui.division) {
            EXPECT_EQ(broker->User.Division, *ui.division) << c.name;
        }
    }
}

TEST_F(SignonTest, WithoutWindowsOnlyCodesGivenBeforehandSignOn)
{
    // Neither codes nor a window exist here, so the sign-on has to stop before it sends a code
    // request, with a reason that tells the caller what to supply.
    EXPECT_EQ(connect(),
              QStringLiteral("No sign-on window is available: the access and verify "
                             "codes must be given beforehand."));
    EXPECT_TRUE(server.requestsOf(QStringLiteral("PBS AV CODE")).isEmpty());
}

TEST_F(SignonTest, QuietPolicyKeepsTheReasonOfAFailedSignOn)
{
    // With this setting the failed sign-on comes back as an empty result and not as an exception,
    // so RPCBError is the only place where the caller finds the cause.
    broker->ShowErrorMsgs = semQuiet;
    broker->AccessVerifyCodes = QStringLiteral("DEMO1;WRONG");
    EXPECT_EQ(call(QStringLiteral("QXKT PATIENT")), QString());
    EXPECT_FALSE(broker->Connected());
    EXPECT_TRUE(broker->RPCBError.contains(QStringLiteral("Sign-on was not completed.")));
    EXPECT_TRUE(broker->RPCBError.endsWith(QStringLiteral("\nInvalid Access/Verify Codes")));
    // The parameter set by call() is cleared even though the procedure was never sent, so it can't
    // leak into the next call.
    EXPECT_EQ(broker->Param.Count(), 0);
    EXPECT_TRUE(server.requestsOf(QStringLiteral("QXKT PATIENT")).isEmpty());
}

TEST_F(SignonTest, SecurityPhraseReplacesTheIdentity)
{
    ScriptedSignonUi ui;
    broker->SecurityPhrase = QStringLiteral("clinic phrase");
    EXPECT_EQ(connect(), QString());
    const QString sent = server.requestsOf(QStringLiteral("PBS SIGNON SETUP")).value(0).literal(0);
    // Fatal because mid(4) below drops exactly the four characters of "-35^" and would otherwise
    // cut into other text.
    ASSERT_TRUE(sent.startsWith(QStringLiteral("-35^")));
    EXPECT_EQ(ScriptedServer::unscramble(sent.mid(4)), QStringLiteral("clinic phrase"));
}

TEST_F(SignonTest, FirstCallSignsOnWithoutDisturbingItsParameters)
{
    server.answer(QStringLiteral("QXKT PATIENT"), {QStringLiteral("123^DOE,JOHN")});
    broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    // The call is fully set up before any connection exists. Signing on makes calls of its own in
    // between, and they must neither use up nor overwrite this procedure name and parameter.
    broker->RemoteProcedure = QStringLiteral("QXKT PATIENT");
    broker->Param[0].PType = TParamType::literal;
    broker->Param[0].Value = QStringLiteral("123");
    broker->Call();
    EXPECT_EQ(broker->Results, QStringList {QStringLiteral("123^DOE,JOHN")});
    const auto patient = server.requestsOf(QStringLiteral("QXKT PATIENT"));
    ASSERT_EQ(patient.size(), 1);
    EXPECT_EQ(patient[0].literal(0), QStringLiteral("123"));
    EXPECT_EQ(server.procedures().first(), QStringLiteral("PBS SIGNON SETUP"));
}

TEST_F(SignonTest, VerifyCodeChangeGoesToTheWindow)
{
    broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    // Must come before the window below is registered. connect() is never called in this test, so
    // the later change has to sign on by itself with the codes given above.
    EXPECT_FALSE(ChangeVC(*broker)); // no windows
    ScriptedSignonUi ui;
    server.answer(QStringLiteral("PBS CVC"), {QStringLiteral("0")});
    EXPECT_TRUE(ChangeVCKnowOldVC(*broker, QStringLiteral("OLDCODE1")));
    EXPECT_EQ(ui.changedWith, QStringLiteral("OLDCODE1"));
    EXPECT_EQ(ScriptedServer::unscramble(
                  server.requestsOf(QStringLiteral("PBS CVC")).value(0).literal(0)),
              QStringLiteral("OLDCODE1"));
    // Replaces the "0" scripted above: a first line other than "0" makes the window report
    // failure, and ChangeVC() passes that on.
    server.answer(QStringLiteral("PBS CVC"), {QStringLiteral("1"), QStringLiteral("Too short")});
    EXPECT_FALSE(ChangeVC(*broker));
    EXPECT_EQ(ui.changedWith, QString());
}

// How each way a sign-on fails reaches the caller. tessel-server hides the time-outs: it
// answers a sign-on quickly, so only a peer that stalls shows them.
TEST_F(SignonTest, EachFailureSaysWhatHappened)
{
    // Not a code that any row expects from the broker; it selects the looser check for a lost
    // connection below.
    constexpr int kLost = -1;
    // Outlives the table, whose first row's lambda captures it by reference.
    const QStringList revoked {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                               QStringLiteral("Your access has been revoked.")};
    const struct
    {
        const char *name;
        bool withUi;
        bool cancel;
        const char *codes; // given beforehand, or nullptr
        std::function<void(ScriptedServer &)> arrange;
        int code; // kLost: a lost connection, whatever its number
        QString reason; // the login's reason after the error's message; "" when none
        int windows;
        bool shown; // the user already knows why
    } cases[] = {
        {"refused on the silent path: the server's words", false, false, "DEMO1;DEMO1!!",
         [&](ScriptedServer &s) { s.answer(QStringLiteral("PBS AV CODE"), revoked); }, 20004,
         QStringLiteral("Your access has been revoked."), 0, false},
        {"wrong codes without a window", false, false, "DEMO1;WRONG", [](ScriptedServer &) {},
         20004, QStringLiteral("Invalid Access/Verify Codes"), 0, false},
        {"server stops answering on the silent path", false, false, "DEMO1;DEMO1!!",
         [](ScriptedServer &s) {
             // The reply is due after 3000 ms and the limit set below is 300 ms, so the client
             // gives up long before the codes are accepted.
             s.answer(QStringLiteral("PBS AV CODE"), Reply::delayed(3000, {QStringLiteral("63")}));
         },
         10060, QString(), 0, false},
        {"server stops answering, then the window would follow", true, false, "DEMO1;DEMO1!!",
         [](ScriptedServer &s) {
             // A time-out must not fall through to the window as refused codes do: the window is
             // available here, yet the row expects a count of 0.
             s.answer(QStringLiteral("PBS AV CODE"), Reply::delayed(3000, {QStringLiteral("63")}));
         },
         10060, QString(), 0, false},
        {"time-out inside the window", true, false, nullptr,
         [](ScriptedServer &s) {
             s.answer(QStringLiteral("PBS AV CODE"), Reply::delayed(3000, {QStringLiteral("63")}));
         },
         10060, QString(), 1, false},
        {"connection gone before the window", true, false, nullptr,
         [](ScriptedServer &s) { s.answer(QStringLiteral("PBS SIGNON SETUP"), Reply::close()); },
         kLost, QString(), 0, false},
        {"user cancels the window", true, true, nullptr, [](ScriptedServer &) {}, 20004,
         QStringLiteral("User Cancelled Login Process"), 1, true},
    };
    for (const auto &c : cases) {
        SetUp();
        // Has to follow SetUp(), since the override belongs to the transport of the broker just
        // created.
        broker->transport().setTimeLimitOverride(300ms);
        c.arrange(server);
        std::optional<ScriptedSignonUi> ui;
        if (c.withUi) {
            ui.emplace();
            ui->cancel = c.cancel;
        }
        if (c.codes)
            broker->AccessVerifyCodes = QLatin1String(c.codes);
        try {
            // Called directly and not through connect(), which accepts nothing but code 20004.
            broker->setConnected(true);
            ADD_FAILURE() << c.name << ": signed on";
            continue;
        } catch (const EBrokerError &e) {
            if (c.code == kLost) {
                // A dropped peer can surface as a socket error in this range or as an orderly end
                // of the stream, reported with the action "connection lost"; which one comes is a
                // matter of timing, so both pass.
                EXPECT_TRUE((e.Code >= 10050 && e.Code <= 10058)
                            || e.Action == QLatin1String("connection lost"))
                    << c.name << ": " << e.what();
            } else {
                EXPECT_EQ(e.Code, c.code) << c.name << ": " << e.what();
            }
            EXPECT_FALSE(broker->Connected()) << c.name;
            EXPECT_EQ(broker->Socket(), kNoSocket) << c.name;
            // What follows the error's message: nothing for time-outs and lost connections, or a
            // line feed and the login's reason.
            const QString reason = broker->RPCBError.mid(e.Message.size());
            EXPECT_TRUE(broker->RPCBError.startsWith(e.Message)) << c.name;
            EXPECT_EQ(reason, c.reason.isEmpty() ? QString() : u'\n' + c.reason) << c.name;
        }
        EXPECT_EQ(ui ? ui->windows : 0, c.windows) << c.name;
        // True only where the user cancelled: the caller need not show an error to someone who
        // caused it. In every other row the caller still has to report it.
        EXPECT_EQ(cvn::SignonFailureShown(*broker), c.shown) << c.name;
    }
}

// Every "PBS CVC" parameter the client sends splits at "^" into exactly the three codes, as
// a server that reads the parameter's layout literally splits it. tessel-server hides the
// fault: it tries the possible splits.
TEST_F(SignonTest, VerifyCodeChangeParametersSplitIntoThreeCodes)
{
    QList<QStringList> sent;
    std::mutex mutex;
    // The handler captures locals of this test by reference, so no "PBS CVC" call may reach the
    // server once the test body has ended.
    server.answer(QStringLiteral("PBS CVC"), [&](const ScriptedServer::Request &r) {
        QStringList codes;
        for (const QString &part : r.literal(0).split(u'^'))
            codes.append(ScriptedServer::unscramble(part));
        // The handler and the test body can run on different threads, so the list is touched only
        // under the mutex, here and in the comparison at the end.
        std::lock_guard lock(mutex);
        sent.append(codes);
        return Reply::ofLines({QStringLiteral("0")});
    });
    broker->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    ASSERT_EQ(connect(), QString());

    // Codes of every printable character, "^" among them, of 1 to 20 characters.
    QRandomGenerator random(20261222);
    // bounded() leaves out its upper end, so lengths run from 1 to 20 and characters from 33 to
    // 126. That covers "^" (94) and leaves out the space (32). The fixed seed gives the same codes
    // in each run, so a failure can be repeated.
    const auto randomCode = [&random] {
        QString code;
        const int length = static_cast<int>(random.bounded(1, 21));
        for (int i = 0; i < length; ++i)
            code.append(QChar(static_cast<char16_t>(random.bounded(33, 127))));
        return code;
    };
    constexpr int kChanges = 10000;
    QList<QStringList> expected;
    SignonSession &session = broker->signonSession();
    for (int i = 0; i < kChanges; ++i) {
        const QStringList codes {randomCode(), randomCode(), randomCode()};
        expected.append(codes);
        // The call returns once the reply is in, so the handler appends in the same order as
        // `expected` and the two lists can be compared by index.
        ASSERT_EQ(cvn::SendVerifyCodeChange(session, codes.at(0), codes.at(1), codes.at(2)),
                  QStringList {QStringLiteral("0")});
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(sent.size(), kChanges);
    int misread = 0;
    for (int i = 0; i < kChanges; ++i) {
        // A "^" left inside a scrambled code would split the parameter into four or more parts,
        // and the lists would differ. Misreads are counted so that a fault gives one total and not
        // thousands of messages.
        if (sent.at(i) != expected.at(i))
            ++misread;
    }
    EXPECT_EQ(misread, 0) << "of " << kChanges << " changes";
}

} // namespace
