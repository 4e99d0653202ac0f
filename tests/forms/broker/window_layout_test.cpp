// Every documented control of every sign-on window is there, visible, inside its window
// and not squeezed below its own size, and no text is cut; the server list's drop-down shows
// its entries whole. With CORVANE_SCREENSHOT_DIR set, each window is also saved as an image
// there for a look by eye.
#include "broker/registry.h"
#include "broker/ui/fRpcConfig.h"
#include "broker/ui/fSelDiv.h"
#include "broker/ui/fSignon.h"
#include "broker/ui/fSignonConfig.h"
#include "broker/ui/fVCEdit.h"
#include "layout_checks.h"
#include "signon_fakes.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Puts "brokerui-" before each name, so "signon" goes on as "brokerui-signon" and stays apart from
// names that other tests hand to the same check.
void checkLayout(QWidget &w, const QString &shotName, const QStringList &controls)
{
    cvn::test::checkWindowLayout(w, u"brokerui-"_qs + shotName, controls);
}

class WindowLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is pointed at the temporary directory before a test body builds its
        // windows, so settings stored by one run cannot change the sizes measured in another.
        cvn::setRegistryLocation(m_dir.path());
        // The reply mixes a short line, a blank one and a longer one with a web address, so the
        // intro is checked with varied text in it.
        session.reply(u"PBS INTRO MSG"_qs,
                      {u"Welcome to the TESSEL training server."_qs, QString(),
                       u"This system is for authorised use only. Policy: "
                       u"https://tessel.example/policy"_qs});
        session.logonName = u"JDOE"_qs;
        session.ipsec = 1;
        session.login().DomainName = u"TESSEL.EXAMPLE"_qs;
    }
    // Runs before the fixture's members are destroyed, so the registry location is dropped while
    // the directory still exists.
    void TearDown() override { cvn::setRegistryLocation(QString()); }

    QTemporaryDir m_dir;
    FakeSession session;
};

TEST_F(WindowLayout, SignonWindows)
{
    TfrmSignon signon(session, {u"TESSEL"_qs, u"ROU"_qs, u"VAH"_qs, u"9200"_qs});
    EXPECT_EQ(signon.size(), QSize(771, 546));
    checkLayout(signon, u"signon"_qs,
                {u"introText"_qs, u"accessCode"_qs, u"verifyCode"_qs, u"cbxChangeVerifyCode"_qs,
                 u"btnOk"_qs, u"btnCancel"_qs, u"lblServer"_qs, u"lblVolume"_qs, u"lblUCI"_qs,
                 u"lblPort"_qs});

    TfrmSignonMsg msg(session);
    EXPECT_EQ(msg.size(), QSize(712, 509));
    checkLayout(msg, u"signonmsg"_qs, {u"mmoMsg"_qs, u"lblConnection"_qs, u"BitBtn1"_qs});
    auto *ok = msg.findChild<QWidget *>(u"BitBtn1"_qs);
    // mapTo gives the button's centre in window coordinates, whatever panel holds it. At 712
    // pixels wide the window's centre is x = 355, so 353 to 357 passes.
    EXPECT_LE(std::abs(ok->mapTo(&msg, ok->rect().center()).x() - msg.rect().center().x()), 2);

    cvn::TfrmBrokerAbout about(session.brokerVersion(), nullptr);
    checkLayout(about, u"about"_qs, {u"lblVersion"_qs, u"btnOk"_qs});

    // The settings window is given the sign-on window's address. Locals are destroyed in reverse
    // order, so it goes before the window it points to.
    TfrmSignonConfig config(&signon);
    checkLayout(config, u"signonconfig"_qs,
                {u"rgrWindowPosition"_qs, u"rgrWindowSize"_qs, u"rgrIntroBackClr"_qs, u"Button1"_qs,
                 u"OKBtn"_qs, u"CancelBtn"_qs, u"btnDefaults"_qs});
}

TEST_F(WindowLayout, DialogWindows)
{
    TSelDivForm division({u"1^WEST CLINIC^612^0"_qs, u"2^EAST CLINIC^500^1"_qs});
    checkLayout(division, u"seldiv"_qs,
                {u"DivListBox"_qs, u"btnOK"_qs, u"btnCancel"_qs, u"btnHelp"_qs});

    TfrmVCEdit change(session, u"OLDCODE99"_qs);
    checkLayout(change, u"vcedit"_qs,
                {u"edtOldVC"_qs, u"edtNewVC"_qs, u"edtConfirmVC"_qs, u"btnOK"_qs, u"btnCancel"_qs,
                 u"btnHelp"_qs});

    // Each entry is an address and port, then "=" and a user name that may be empty. The long host
    // name is the widest entry, which makes the drop-down check below a real test of width.
    TrpcConfig connect({u"10.0.0.5,9200="_qs, u"10.0.0.6,9300=jdoetessel"_qs,
                        u"anticoagulation-training.tessel.clinic.example.org,19200="_qs});
    checkLayout(connect, u"rpcconfig"_qs,
                {u"cboServer"_qs, u"pnlPort"_qs, u"pnlSSHUsername"_qs, u"pnlAddress"_qs,
                 u"btnOk"_qs, u"btnCancel"_qs, u"btnNew"_qs, u"btnHelp"_qs});
    cvn::test::expectDropDownFits(*connect.findChild<QComboBox *>(u"cboServer"_qs),
                                  u"rpcconfig"_qs);

    TfrmAddServer add;
    checkLayout(add, u"addserver"_qs,
                {u"edtAddress"_qs, u"edtPortNumber"_qs, u"edtSSHusername"_qs, u"btnOK"_qs,
                 u"btnCancel"_qs});
}

} // namespace
