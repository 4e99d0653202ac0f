// The sign-on windows behind a real broker connection to the scripted server: the codes the
// user types reach the server scrambled and sign the broker on.
#include "broker/broker.h"
#include "broker/registry.h"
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
        m_previous = cvn::signonUi();
        cvn::installWidgetSignonUi();
        server.useStandardSignon();
        broker.setServer(u"127.0.0.1"_qs);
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
    TZEDOvorod broker;
};

TEST_F(SignonBroker, TypedCodesSignTheBrokerOnAfterAWrongTry)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the wording of the server's refusal is the fixture's
    QString port;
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
    EXPECT_EQ(boxes.shown().size(), 1);

    const QList<ScriptedServer::Request> sent = server.requestsOf(u"PBS AV CODE"_qs);
    ASSERT_EQ(sent.size(), 2);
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
        EXPECT_EQ(e.Code, 20004);
    }
    EXPECT_TRUE(driver->ran());
    EXPECT_FALSE(broker.Connected());
    EXPECT_TRUE(server.requestsOf(u"PBS AV CODE"_qs).isEmpty());
}

} // namespace
