// The program's small dialogs as a keyboard and screen-reader user meets them: each carries
// its accessibility manager, names every control it can reach, opens with the focus where
// the user starts, walks its Tab cycle round, and closes by Escape and by Enter.
#include "accessible_checks.h"
#include "app/letters/reportengine.h"
#include "app/notes/fCosign.h"
#include "app/record/fBridgeCommentsDialog.h"
#include "app/shell/fAbout.h"
#include "app/shell/fHelp.h"
#include "app/shell/fTimeout.h"
#include "controls/qn508accessibilitymanager.h"
#include "corvane_rig.h"
#include "testpaths.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using namespace corvane_test;

// One row of the kDialogs table. It carries a factory, not a ready dialog, because the owner
// window exists only after SetUp and each test wants a dialog nobody has touched.
struct DialogCase
{
    const char *name;
    std::function<std::unique_ptr<QDialog>(TfrmCorvane &)> make;
    const char *firstFocus;
    // The list ends with the first focus itself, where the walk comes round: Help starts on
    // lstContents and lists txtHelp, btnClose, lstContents.
    QStringList tabCycle; // from the first focus
    // May differ from firstFocus: BridgeComments opens in memBridgeComments but is closed from
    // btnOK.
    const char *enterFrom; // where Enter presses the default button
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DialogCase. Failure messages then give the dialog's name instead of the bytes of the struct.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

const DialogCase kDialogs[] = {
    {"About",
     [](TfrmCorvane &owner) {
         return std::make_unique<TfrmAboutCVN>(s(CORVANE_PROGRAM_EXE), &owner);
     },
     "cmdOK",
     {s("lblProductName"), s("lblFileVersion"), s("lblCompanyName"), s("lblFileDescription"),
      s("lblInternalName"), s("lblOriginalFileName"), s("lblComments"), s("lblCRC"),
      s("lblLegalCopyright"), s("lbl508Notice"), s("cmdOK")},
     "cmdOK"},
    {"Timeout",
     [](TfrmCorvane &owner) { return std::make_unique<TfrmTimeout>(&owner); },
     "cmdContinue",
     {s("cmdContinue")},
     "cmdContinue"},
    {"BridgeComments",
     [](TfrmCorvane &owner) {
         return std::make_unique<TBridgeCommentDlg>(owner.session(), &owner);
     },
     "memBridgeComments",
     {s("btnOK"), s("btnCancel"), s("memBridgeComments")},
     "btnOK"},
    {"Help",
     [](TfrmCorvane &owner) { return std::make_unique<TfrmHelp>(&owner); },
     "lstContents",
     {s("txtHelp"), s("btnClose"), s("lstContents")},
     "btnClose"},
    {"OutputOptions",
     [](TfrmCorvane &owner) {
         // Static, so that the printer outlives this lambda and the dialog built on it. It is made
         // at the first call, when the application object that QPrinter needs is already there.
         static QPrinter printer;
         return std::make_unique<cvn::TOutputOptions>(printer, &owner);
     },
     "rbPrinter",
     {s("btnSetup"), s("btnOK"), s("btnCancel"), s("rbPrinter")},
     "rbPrinter"},
    {"Cosign",
     [](TfrmCorvane &owner) { return std::make_unique<TfrmCosign>(owner.session(), &owner); },
     "edtCoSign",
     {s("lbCoSign"), s("butXCoSign"), s("edtCoSign")},
     "butXCoSign"},
};

// Members are destroyed in reverse order, so form, declared last, goes while rig and boxes still
// stand.
class DialogAccess : public ::testing::TestWithParam<DialogCase>
{
protected:
    void SetUp() override { form = rig.start(); }
    void TearDown() override
    {
        // TearDown runs after a failed test too, so a form that was never made is passed over.
        if (form)
            form->close();
    }
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;
};

TEST_P(DialogAccess, NamedFocusedOnItsFirstControlAndWalkedRound)
{
    std::unique_ptr<QDialog> dialog = GetParam().make(*form);
    cvn::test::expectDialogAccessible(dialog.get(), s(GetParam().firstFocus), GetParam().tabCycle);
}

TEST_P(DialogAccess, EscapeAndEnterCloseIt)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // A new dialog for each key, since the one before has been closed by its key.
        std::unique_ptr<QDialog> dialog = GetParam().make(*form);
        auto *at = dialog->findChild<QWidget *>(s(GetParam().enterFrom));
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(cvn::test::closesByKey(dialog.get(), at, key))
            << (key == Qt::Key_Escape ? "Escape" : "Enter") << " left it open";
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogAccess, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase> &param) {
                             // Becomes the end of the test's name, as in
                             // EscapeAndEnterCloseIt/Help, so names in the table must be unique
                             // and without spaces.
                             return std::string(param.param.name);
                         });

} // namespace

namespace {

// The bare counter is heard with what it counts, and follows the countdown.
TEST(TimeoutAccess, TheCounterSaysWhatItCounts)
{
    TfrmTimeout dialog;
    EXPECT_EQ(dialog.lblCount->accessibleName(), s("Seconds before closing 20"));
    // Calls the tick directly instead of waiting for the timer: 20 becomes 19.
    dialog.timCountDownTimer();
    EXPECT_EQ(dialog.lblCount->accessibleName(), s("Seconds before closing 19"));
}

} // namespace
