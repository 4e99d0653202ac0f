// The sign-on windows behind a real broker connection to the scripted server: the codes the
// user types reach the server scrambled and sign the broker on.
#include "broker/broker.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "broker/ui/widgetsignonui.h"
#include "msgbox_responder.h"
#include "scripted_server.h"
#include "signon_fakes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the sign-on window over a real broker connection to a scripted server and checks both ends:
// the state the broker is left in and the requests the server received. The fixture installs the
// widget windows as the sign-on UI and points the broker at the server's port, so connecting opens
// the window and the driver types into it from within that call. The last test goes through
// ConnectToServer and the shared broker instead, and resets the call layer between cases. The
// registry location and the installed UI are shared by the whole process, so TearDown puts them
// back.
void enterCodes(QWidget *w, const QString &access, const QString &verify)
{
    auto *a = w->findChild<QLineEdit *>(u"accessCode"_qs);
    auto *v = w->findChild<QLineEdit *>(u"verifyCode"_qs);
    ASSERT_TRUE(a && v);
    a->setFocus();
    QTest::keyClicks(a, access);
    v->setFocus();
    QTest::keyClicks(v, verify);
    QTest::mouseClick(w->findChild<QPushButton *>(u"btnOk"_qs), Qt::LeftButton);
}

class SignonBroker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cvn::setRegistryLocation(m_dir.path());
        // Has to be read before the next line replaces it; TearDown reinstates this UI for later
        // tests.
        m_previous = cvn::signonUi();
        cvn::installWidgetSignonUi();
        server.useStandardSignon();
        broker.setServer(u"127.0.0.1"_qs);
        // The port is asked of the server rather than fixed, so the test does not depend on a
        // certain port being free.
        broker.setListenerPort(server.port());
    }
    void TearDown() override
    {
        cvn::setSignonUi(m_previous);
        cvn::setRegistryLocation(QString());
    }

    QTemporaryDir m_dir;
    SignonUi *m_previous = nullptr;
    ScriptedServer server;
    // Declared after the server and so destroyed before it: the broker goes while its peer still
    // exists.
    TZEDOvorod broker;
};

TEST_F(SignonBroker, TypedCodesSignTheBrokerOnAfterAWrongTry)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the wording of the server's refusal is the fixture's
    QString port;
    // The port label is read here because the window exists only during the connect call. Both
    // tries belong in one action, as the same window stays open between them.
    auto driver = whenModalNamed("TfrmSignon", [&](QWidget *w) {
        port = w->findChild<QLabel *>(u"lblPort"_qs)->text();
        enterCodes(w, u"demo1"_qs, u"wrong"_qs);
        EXPECT_TRUE(w->isVisible()) << "wrong codes keep the window open";
        enterCodes(w, u"demo1"_qs, u"demo1!!"_qs);
    });
    broker.setConnected(true);
    EXPECT_TRUE(driver->ran());
    EXPECT_TRUE(broker.Connected());
    EXPECT_EQ(port, QString::number(server.port()));
    // One box for the wrong try and none for the successful one.
    EXPECT_EQ(boxes.shown().size(), 1);

    const QList<ScriptedServer::Request> sent = server.requestsOf(u"PBS AV CODE"_qs);
    ASSERT_EQ(sent.size(), 2);
    // The second request holds the right codes, upper-cased and joined by a semicolon: demo1 and
    // demo1!! arrive as DEMO1;DEMO1!!.
    EXPECT_EQ(ScriptedServer::unscramble(sent.at(1).literal(0)), u"DEMO1;DEMO1!!");
}

TEST_F(SignonBroker, CancelLeavesTheBrokerDisconnected)
{
    auto driver = whenModalNamed("TfrmSignon", [](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"btnCancel"_qs), Qt::LeftButton);
    });
    try {
        broker.setConnected(true);
        ADD_FAILURE() << "a cancelled sign-on must raise";
    } catch (const EBrokerError &e) {
        // A cancel reaches the caller as an exception with this code, not as a quiet return.
        EXPECT_EQ(e.Code, 20004);
    }
    EXPECT_TRUE(driver->ran());
    EXPECT_FALSE(broker.Connected());
    // The window was cancelled before any codes went out.
    EXPECT_TRUE(server.requestsOf(u"PBS AV CODE"_qs).isEmpty());
}

// The sign-on window behind the call layer's connection, as start-up runs it: a plain
// cancel ends quietly, a refusal is said once (by the window) and invites no further try.
TEST_F(SignonBroker, StartupConnectionCancelledOrRefused)
{
    const QStringList args {u"S=127.0.0.1"_qs, u"P="_qs + QString::number(server.port())};
    // Builds a "PBS SIGNON SETUP" reply in which the fifth line, the number of tries, is the part
    // a case can vary.
    const auto setupWithAttempts = [](const char *attempts) {
        return QStringList {u"TESSEL-DEMO"_qs,
                            u"ROU"_qs,
                            u"QXT"_qs,
                            u"127.0.0.1"_qs,
                            QString::fromLatin1(attempts),
                            u"0"_qs,
                            u"DEMO.TESSEL.ORG"_qs,
                            u"0"_qs};
    };
    const struct
    {
        const char *name;
        // Called after the standard replies are in place, to change those the case is about.
        std::function<void(ScriptedServer &)> arrange;
        // Runs inside the modal window and is expected to end it without help.
        std::function<void(QWidget *)> user;
        QStringList boxes; // what the user is shown, in order
        int tries; // "PBS AV CODE" requests
    } cases[] = {
        {"cancel",
         [](ScriptedServer &) {},
         [](QWidget *w) {
             QTest::mouseClick(w->findChild<QPushButton *>(u"btnCancel"_qs), Qt::LeftButton);
         },
         {},
         0},
        {"escape",
         [](ScriptedServer &) {},
         [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); },
         {},
         0},
        {"refused",
         [](ScriptedServer &s) {
             // User number 0 with the refused flag set to 1: the window shows the message and
             // closes instead of offering another try.
             s.answer(u"PBS AV CODE"_qs,
                      QStringList {u"0"_qs, u"1"_qs, u"0"_qs, u"Your access has been revoked."_qs});
         },
         [](QWidget *w) { enterCodes(w, u"demo1"_qs, u"demo1!!"_qs); },
         {u"Your access has been revoked."_qs},
         1},
        {"three wrong tries where the server allows three",
         [&](ScriptedServer &s) { s.answer(u"PBS SIGNON SETUP"_qs, setupWithAttempts("3")); },
         [](QWidget *w) {
             // The visibility check stops the loop if the window closes early; the request count
             // then shows fewer than three tries. The third try brings the limit text in place of
             // the wrong-pair message.
             for (int i = 0; i < 3 && w->isVisible(); ++i)
                 enterCodes(w, u"demo1"_qs, u"wrong"_qs);
         },
         {u"Not a valid ACCESS CODE/VERIFY CODE pair."_qs,
          u"Not a valid ACCESS CODE/VERIFY CODE pair."_qs,
          u"No further sign-on attempts are allowed on this connection."_qs},
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // ConnectToServer works on a shared broker, so state left by the previous case must go
        // first.
        cvn::resetCallLayer();
        server.useStandardSignon();
        // One server serves all cases, so old requests would spoil the count of tries.
        server.clearRequests();
        c.arrange(server);
        ScriptedMessageBoxes boxes;
        for (const QString &text : c.boxes)
            boxes.expect(text);
        bool stillOpen = false;
        auto driver = whenModalNamed("TfrmSignon", [&](QWidget *w) {
            c.user(w);
            // Noted before the fallback close below, which keeps a stuck window from hanging the
            // test but must not hide the failure.
            stillOpen = w->isVisible();
            if (stillOpen)
                w->close();
        });
        EXPECT_FALSE(ConnectToServer(u"QXKT ANTICOAGULATION CONTEXT"_qs, args));
        EXPECT_TRUE(driver->ran());
        EXPECT_FALSE(stillOpen) << "the window must close by itself";
        EXPECT_EQ(boxes.shown().size(), c.boxes.size());
        EXPECT_EQ(server.requestsOf(u"PBS AV CODE"_qs).size(), c.tries);
        // Start-up has nothing more to say: the user cancelled or has read the reason.
        EXPECT_EQ(cvn::ConnectFailureMessage(), std::nullopt);
        // Silent for the user does not mean lost: the reason can still be read from the broker.
        EXPECT_TRUE(SharedBroker()->RPCBError.contains(u"Sign-on was not completed."_qs));
    }
    // Leaves no shared connection behind to this fixture's server, which ends with the test.
    cvn::resetCallLayer();
}

} // namespace
