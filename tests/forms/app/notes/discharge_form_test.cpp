// The discharge note on the Exit page, driven with the mouse and the keyboard against the
// scripted server: the options and what each needs before the note may be signed, the
// "other" reason that must be added, and the move to another clinic composed, filed with
// "Confirm Discharge" and "d/c from clinic" checked afterwards. With CORVANE_SCREENSHOT_DIR
// set, the open options are saved.
#include "app/notes/fraNoteEditor.h"
#include "common/clock.h"
#include "exit_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

struct DischargePage : ExitPage
{
    // The scripted "1" stays as the answer to "QXKT SIGCHECK" for the whole test, so the code
    // typed in the filing test is accepted. The note editor tests start with "0" and see a typed
    // code refused.
    void open() { start("1"); }
    // An enabled sign button is how these tests read that the chosen option has all it needs.
    bool signEnabled() const { return button("btnDCsign")->isEnabled(); }
};

TEST(Discharge, StartingShowsTheOptionsAndDiscontinuedByNeedsAReason)
{
    DischargePage p;
    p.open();
    // An ASSERT inside click() or choose() returns from that helper only; the test itself carries
    // on after such a failure.
    p.click("btnDCstart");
    auto *editor = child<TfraNoteEditor>(p.form.get(), "gbxDC");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->title(), s("D/C from ANTICOAG CLINIC Anticoagulation Clinic note"));
    EXPECT_TRUE(p.widget("pnlDCTop")->isVisible());
    EXPECT_TRUE(p.widget("btnDCGClose")->isVisible());
    EXPECT_FALSE(p.widget("pnlDCedt")->isVisible());
    EXPECT_FALSE(p.widget("edtSigDC")->isVisible());
    EXPECT_EQ(p.button("btnDC")->text(), s("&View/Edit"));
    EXPECT_FALSE(p.signEnabled());
    EXPECT_TRUE(p.box("ckbPMove")->hasFocus());
    EXPECT_FALSE(p.widget("edtPMove")->isEnabled());
    p.shoot("discharge-options");

    // Nothing chosen: View/Edit asks for an option.
    p.boxes.expect(s("Must check one of the options."));
    // The expected box is queued before the click because it opens while the click is still being
    // handled.
    p.click("btnDC");
    EXPECT_FALSE(p.widget("pnlDCedt")->isVisible());

    p.choose("ckbPtDC");
    EXPECT_TRUE(p.widget("memDC")->isVisible());
    EXPECT_FALSE(p.widget("ckbOther")->isVisible());
    EXPECT_EQ(child<QLabel>(p.form.get(), "lblDCFor")->text(), s("for (specify):"));
    // This option needs both a name and a reason. With only the name filled in, signing stays off
    // and View/Edit refuses to open the note.
    p.typeInto("edtPDC", s("Dr. Hale"));
    EXPECT_FALSE(p.signEnabled());
    p.boxes.expect(s("Please add required information"));
    p.click("btnDC");
    EXPECT_EQ(p.boxes.shown().last().caption, s("Required Information Needed"));
    EXPECT_FALSE(p.widget("pnlDCedt")->isVisible());
    p.typeInto("memDC", s("bleeding"));
    EXPECT_TRUE(p.signEnabled());
    // Another option clears this one's inputs.
    p.choose("ckbPViol");
    // The options are check boxes but exclude each other, so checking one must uncheck the
    // previous one.
    EXPECT_FALSE(p.box("ckbPtDC")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(p.form.get(), "edtPDC")->text().isEmpty());
    EXPECT_TRUE(p.widget("ckbOther")->isVisible());
    // This option needs no further input, so signing is possible as soon as it is checked.
    EXPECT_TRUE(p.signEnabled());

    // The close button leaves nothing chosen and gives the page back.
    p.click("btnDCGClose");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(p.box("ckbPViol")->isChecked());
    EXPECT_TRUE(p.widget("btnComp")->isVisible());
    // start() forgets the requests of the startup, so an empty list here means that nothing was
    // filed since the page opened.
    EXPECT_TRUE(p.rig.server.requestsOf(s("DQM CREATE RECORD")).isEmpty());
}

TEST(Discharge, OtherIsSignedOnlyOnceAReasonIsTyped)
{
    DischargePage p;
    p.open();
    p.click("btnDCstart");
    p.choose("ckbOther");
    EXPECT_FALSE(p.signEnabled());
    p.boxes.expect(s("Please add discharge reason to note."));
    // Unlike the missing inputs of the other options, this message does not hold the user back:
    // the note opens, since its text is where the reason is typed.
    p.click("btnDC");
    EXPECT_EQ(p.boxes.shown().last().caption, s("Discharge Reason Needed"));
    ASSERT_TRUE(p.memo()->isVisible());
    EXPECT_TRUE(p.memo()->toPlainText().startsWith(
        s("Patient discharged from Anticoagulation Clinic for the following reason(s): ")));
    EXPECT_EQ(child<QLabel>(p.form.get(), "lblNBox")->text(), s("Anticoag Discharge Note:"));
    EXPECT_EQ(p.button("btnDC")->text(), s("&Cancel"));
    EXPECT_FALSE(p.widget("pnlDCTop")->isVisible());
    EXPECT_FALSE(p.signEnabled());
    ASSERT_TRUE(p.memo()->hasFocus());
    // The reason has 15 characters (7 + 1 + 7), which the loop below takes out with 15 backspaces.
    // Change the text and the count together.
    QTest::keyClicks(p.memo(), s("patient request"));
    EXPECT_TRUE(p.signEnabled());
    // Taking the reason out again takes the signing back.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(p.memo(), Qt::Key_Backspace);
    // The opening sentence is still in the memo, so text alone is not enough to sign; something
    // must follow it.
    EXPECT_FALSE(p.signEnabled());

    p.click("btnDC"); // "&Cancel"
    EXPECT_FALSE(child<TfraNoteEditor>(p.form.get(), "gbxDC")->isVisible());
    // Cancelling drops the option as well as the text, so the next start begins with nothing
    // chosen.
    EXPECT_FALSE(p.box("ckbOther")->isChecked());
    EXPECT_TRUE(p.memo()->toPlainText().isEmpty());
}

TEST(Discharge, AMoveIsComposedFiledWithConfirmDischargeAndChecksDcFromClinic)
{
    DischargePage p;
    p.open();
    p.click("btnDCstart");
    p.choose("ckbPMove");
    EXPECT_TRUE(p.widget("edtPMove")->isEnabled());
    EXPECT_FALSE(p.signEnabled());
    // Blanks alone do not count as a destination.
    p.typeInto("edtPMove", s("   "));
    EXPECT_FALSE(p.signEnabled());
    // typeInto() does not empty the field, so without this the three blanks would stay in front of
    // the name.
    child<QLineEdit>(p.form.get(), "edtPMove")->clear();
    // The angle brackets and the ampersand must reach both the memo and the server unchanged, not
    // treated as markup.
    p.typeInto("edtPMove", s("Riverside <VA> & Co"));
    EXPECT_TRUE(p.signEnabled());
    p.click("btnDC");
    const QString sentence = s("Patient has moved from the ANTICOAG CLINIC service area and will "
                               "be transferring anticoagulation management to Riverside <VA> & Co");
    // Only the first line is compared, so the note may go on below the sentence.
    EXPECT_EQ(p.memo()->toPlainText().split(u'\n').value(0), sentence);
    EXPECT_TRUE(p.signEnabled());

    QTest::mouseClick(p.widget("edtSigDC"), Qt::LeftButton);
    QTest::keyClicks(p.widget("edtSigDC"), s("DEMOSIG1"));
    p.boxes.expect(s("Sending a Discharge note will also inactivate patient from "
                     "anticoagulation clinic.  Send Note?"),
                   IDYES);
    // Return in the code field submits the note, with no click on the sign button.
    QTest::keyClick(p.widget("edtSigDC"), Qt::Key_Return);
    EXPECT_EQ(p.boxes.shown().last().caption, s("Confirm Discharge"));
    const auto created = p.rig.server.requestsOf(s("DQM CREATE RECORD"));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].params[1].value, s("DISCHARGE"));
    // Parameter 1 is the kind of note and parameter 5 its text, one entry per line with the line
    // in second. The check guards the index below.
    ASSERT_FALSE(created[0].params[5].entries.isEmpty());
    EXPECT_EQ(created[0].params[5].entries[0].second, sentence);
    EXPECT_TRUE(p.box("ckbDC")->isChecked());
    // Once the note is filed, neither a second discharge nor an interim note can be started in
    // this visit.
    EXPECT_FALSE(p.button("btnDCstart")->isEnabled());
    EXPECT_FALSE(p.button("btnInterimNote")->isEnabled());
}

} // namespace
