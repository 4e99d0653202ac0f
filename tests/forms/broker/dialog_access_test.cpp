// The sign-on windows as a keyboard and screen-reader user meets them: each carries its
// accessibility manager, names every control it can reach, opens with the focus where the
// user starts, walks its Tab cycle round, and closes by Escape and by Enter on a button.
#include "accessible_checks.h"
#include "broker/registry.h"
#include "broker/ui/fRpcConfig.h"
#include "broker/ui/fSelDiv.h"
#include "broker/ui/fSignon.h"
#include "broker/ui/fSignonConfig.h"
#include "broker/ui/fVCEdit.h"
#include "broker/ui/signonwindow.h"
#include "controls/qn508accessibilitymanager.h"
#include "msgbox_responder.h"
#include "signon_fakes.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// What the factories build against. The fixture holds it, and the tests keep their dialog in a
// local, so the session, setup and signon window outlive every dialog that refers to them.
struct Windows
{
    FakeSession session;
    const SignonWindowSetup setup {s("TESSEL"), s("ROU"), s("VAH"), s("9200")};
    std::unique_ptr<TfrmSignon> signon; // the window the properties belong to
};

struct DialogCase
{
    const char *name;
    // A factory rather than a ready dialog: the table is initialised before main, when no
    // QApplication exists and no widget may be created. It also lets a test build the same window
    // more than once.
    std::function<std::unique_ptr<QDialog>(Windows &)> make;
    const char *firstFocus;
    // Begins with the control after firstFocus and ends on firstFocus itself. For Division the
    // focus opens on DivListBox, and the stops are btnOK, btnCancel, btnHelp, then DivListBox
    // again.
    QStringList tabCycle; // from the first focus
    const char *enterFrom;
    // Null when no box is due. The test expects it for both keys, so in VerifyCode it also covers
    // Enter on btnCancel.
    const char *escapeBox; // the message box Escape brings, if any
    int enterResult; // what the button Enter pressed ends the window with
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DialogCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

// The first element matches the number of division entries after it, here 2; keep them in step
// when adding one.
const QStringList kDivisions {s("2"), s("^WEST CLINIC^612^0"), s("^EAST CLINIC^613^1")};

const DialogCase kDialogs[] = {
    {"Signon",
     [](Windows &w) { return std::make_unique<TfrmSignon>(w.session, w.setup); },
     "accessCode",
     {s("verifyCode"), s("cbxChangeVerifyCode"), s("btnOk"), s("btnCancel"), s("introText"),
      s("accessCode")},
     "btnCancel",
     nullptr,
     QDialog::Rejected},
    {"Notification",
     [](Windows &w) { return std::make_unique<TfrmSignonMsg>(w.session); },
     "BitBtn1",
     {s("mmoMsg"), s("BitBtn1")},
     "BitBtn1",
     nullptr,
     QDialog::Accepted},
    {"Division",
     [](Windows &) { return std::make_unique<TSelDivForm>(kDivisions); },
     "DivListBox",
     {s("btnOK"), s("btnCancel"), s("btnHelp"), s("DivListBox")},
     "btnCancel",
     nullptr,
     QDialog::Rejected},
    {"VerifyCode",
     [](Windows &w) { return std::make_unique<TfrmVCEdit>(w.session, QString()); },
     "edtOldVC",
     {s("edtNewVC"), s("edtConfirmVC"), s("btnOK"), s("btnCancel"), s("btnHelp"), s("edtOldVC")},
     "btnCancel",
     "You chose to cancel the change.",
     QDialog::Rejected},
    {"Properties",
     [](Windows &w) {
         // The dialog gets only a raw pointer, so the window is parked in the fixture. On a second
         // call the assignment destroys the earlier window, which is fine because the dialog using
         // it went at the end of the previous loop pass.
         w.signon = std::make_unique<TfrmSignon>(w.session, w.setup);
         return std::make_unique<TfrmSignonConfig>(w.signon.get());
     },
     "rgrWindowPosition0",
     {s("rgrWindowSize0"), s("rgrIntroBackClr0"), s("Button1"), s("btnDefaults"), s("OKBtn"),
      s("CancelBtn"), s("rgrWindowPosition0")},
     "OKBtn",
     nullptr,
     QDialog::Accepted},
    {"AddServer",
     [](Windows &) { return std::make_unique<TfrmAddServer>(); },
     "edtAddress",
     // OK waits for an address
     {s("edtPortNumber"), s("edtSSHusername"), s("btnCancel"), s("edtAddress")},
     "btnCancel",
     nullptr,
     QDialog::Rejected},
    {"ConnectTo",
     [](Windows &) {
         return std::make_unique<TrpcConfig>(
             QStringList {s("localhost,9200="), s("127.0.0.1,9300=")});
     },
     "cboServer",
     {s("btnOk"), s("btnCancel"), s("btnNew"), s("btnHelp"), s("cboServer")},
     "btnCancel",
     nullptr,
     QDialog::Rejected},
    {"BrokerAbout",
     [](Windows &) { return std::make_unique<cvn::TfrmBrokerAbout>(s("1.1"), nullptr); },
     "btnOk",
     {s("btnOk")},
     "btnOk",
     nullptr,
     QDialog::Accepted},
};

// GoogleTest creates a new fixture for each test and parameter, so replies and stored settings do
// not carry over from one dialog to the next.
class SignonDialogAccess : public ::testing::TestWithParam<DialogCase>
{
protected:
    void SetUp() override
    {
        cvn::setRegistryLocation(m_dir.path());
        // Scripted before any factory runs, so the reply is already there if a window asks for it
        // while being constructed.
        windows.session.reply(s("PBS INTRO MSG"), {s("Welcome to the TESSEL training server.")});
    }
    void TearDown() override { cvn::setRegistryLocation(QString()); }

    // Declared before windows and therefore destroyed after it: the directory still exists while a
    // parked signon window is torn down.
    QTemporaryDir m_dir;
    Windows windows;
};

TEST_P(SignonDialogAccess, NamedFocusedOnItsFirstControlAndWalkedRound)
{
    std::unique_ptr<QDialog> dialog = GetParam().make(windows);
    cvn::test::expectDialogAccessible(dialog.get(), s(GetParam().firstFocus), GetParam().tabCycle);
}

TEST_P(SignonDialogAccess, EscapeAndEnterOnAButtonCloseIt)
{
    // Each key needs its own dialog and message-box script, since the first key has already closed
    // the window.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ScriptedMessageBoxes boxes;
        if (GetParam().escapeBox)
            boxes.expect(s(GetParam().escapeBox));
        std::unique_ptr<QDialog> dialog = GetParam().make(windows);
        auto *at = dialog->findChild<QWidget *>(s(GetParam().enterFrom));
        // Stops here if the object name no longer matches, before the null pointer reaches
        // closesByKey.
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(cvn::test::closesByKey(dialog.get(), at, key))
            << (key == Qt::Key_Escape ? "Escape" : "Enter") << " left it open";
        // Enter pressed the focused button, not the default one.
        if (key == Qt::Key_Return) {
            // Closing alone would not show which button acted: from Division's btnCancel the
            // result must be Rejected (0), while an accepting default button would leave Accepted
            // (1).
            EXPECT_EQ(dialog->result(), GetParam().enterResult);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SignonDialogAccess, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase> &param) {
                             // The case name becomes the test's suffix, as in
                             // Dialogs/SignonDialogAccess.EscapeAndEnterOnAButtonCloseIt/Division,
                             // so names must be unique and free of spaces and punctuation.
                             return std::string(param.param.name);
                         });

} // namespace
