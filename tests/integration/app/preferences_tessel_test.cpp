// The preferences filed against a real tessel-server on a temporary demo database: Save/Exit
// files the heading, and the next start shows it; a discharge takes the patient off the
// team list; the next draw date checked against the record's no-draw days through the
// picker. Screenshots of the preferences and Exit pages while editing with
// CORVANE_SCREENSHOT_DIR set.
#include "app/record/fBridgeCommentsDialog.h"
#include "common/clock.h"
#include "controls/qn508statictext.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

// Literals are read as UTF-8, which keeps the comparisons with captions and box texts independent
// of the local encoding.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Drives the form by object name through real focus changes and key presses, so handlers that run
// on entering or leaving a widget take part as they do for a user. page() has to bring up the
// right tab first, since a widget on a hidden page cannot take the focus.
class PreferencesTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    static void page(TfrmCorvane &form, const char *name)
    {
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, name));
    }
    // Waits for the focus to arrive because press() sends its key to the application's focus
    // widget, whichever that is. A timeout is recorded under the widget's name, but the steps go
    // on.
    static void focus(TfrmCorvane &form, const char *name)
    {
        QWidget *w = child<QWidget>(&form, name);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Space works check boxes and push buttons alike, so this also serves for btnROK and btnSExit.
    static void toggle(TfrmCorvane &form, const char *name)
    {
        focus(form, name);
        press(Qt::Key_Space);
    }
    static void shoot(TfrmCorvane &form, const char *name)
    {
        const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Lets pending paint events run, or the grab could show the page before its last change.
        QTest::qWait(30);
        form.grab().save(QDir(dir).filePath(s(name) + s(".png")));
    }
};

TEST_F(PreferencesTessel, SaveExitFilesTheHeadingAndTheNextStartShowsIt)
{
    {
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = shown("D=1001");
        page(*form, "tsUp");
        // A risk and a second person typed; the agreement taken back; days restricted.
        focus(*form, "memRisk");
        // Ctrl+End puts the cursor behind the stored text, so the typed words become a new last
        // line and the loaded lines stay.
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), s("Started amiodarone"));
        focus(*form, "memPeople");
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), s("Smith & Sons"));
        toggle(*form, "ckbSA");
        toggle(*form, "ckbAMmeds");
        toggle(*form, "ckbRestrict");
        toggle(*form, "ckbRTh");
        // The answer is queued before the press, as the box opens while the key is being handled.
        boxes.expect(s("Changes will be made upon completion of the visit."));
        toggle(*form, "btnROK");
        toggle(*form, "btnCUpdate");
        // The lines of memPeople are joined with a comma, two spaces and an ampersand; the
        // ampersand inside "Smith & Sons" comes through as typed.
        EXPECT_EQ(child<TQN508StaticText>(form.get(), "lblPMsg")->caption(),
                  s("OK to leave anticoag message with Robert Hartwell (husband),  & Smith & "
                    "Sons."));
        shoot(*form, "preferences-editing");
        page(*form, "tsExit");
        shoot(*form, "exit-no-draw");
        // Back to the page with btnSExit, which must be visible to take the focus.
        page(*form, "tsUp");
        boxes.expect(s("This will update heading information in the file"), IDYES);
        toggle(*form, "btnSExit");
        ASSERT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
        // The notice about the visit and the confirmation of the save, and no further box.
        EXPECT_EQ(boxes.shown().size(), 2);
    }
    // The block has destroyed the first form by now, so the second start gets a reset call layer
    // and has to read its values from the server again.
    cvn::resetCallLayer();

    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = shown("D=1001");
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "memRisk")->toPlainText(),
              s("Age over 75\nHypertension\nStarted amiodarone"));
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "memPeople")->toPlainText(),
              s("Robert Hartwell (husband)\nSmith & Sons"));
    // One toggle turns a box into its opposite: ckbSA was loaded ticked and comes back clear,
    // ckbAMmeds the other way round.
    EXPECT_FALSE(child<QCheckBox>(form.get(), "ckbSA")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(form.get(), "ckbAMmeds")->isChecked());
    EXPECT_FALSE(child<QWidget>(form.get(), "lblAM")->isHidden());
    // "Indefinite" went back as it came.
    EXPECT_TRUE(child<QCheckBox>(form.get(), "ckbNoStop")->isChecked());
    EXPECT_EQ(child<TQN508StaticText>(form.get(), "lblPMsg")->caption(),
              s("OK to leave anticoag message with Robert Hartwell (husband),  & Smith & Sons."));
    // The no-draw days are filed with a completed visit, not with the heading.
    EXPECT_TRUE(form->runValues().NoDrawDays.isEmpty());
    form->close();
}

TEST_F(PreferencesTessel, ADischargeIsFiledAndTheNextStartShowsAnInactivePatient)
{
    {
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = shown("D=1004");
        page(*form, "tsUp");
        toggle(*form, "ckbDC");
        boxes.expect(s("This will update heading information in the file"), IDYES);
        // The demo clinician works in the Cardiology Warfarin Service, which keeps no team
        // list: the server says so and the exit goes on.
        boxes.expect(s("The clinic Cardiology Warfarin Service has no team list"));
        toggle(*form, "btnSExit");
        ASSERT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
        // The expectation covers the first line of the box; section() from field 1 returns what
        // follows the first line break.
        EXPECT_EQ(boxes.shown().last().text.section(s("\r\n"), 1), s("Please notify your CAC."));
        EXPECT_EQ(boxes.shown().last().caption, s("Clinic Parameter Undefined"));
    }
    cvn::resetCallLayer();
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = shown("D=1004");
    EXPECT_TRUE(child<QCheckBox>(form.get(), "ckbDC")->isChecked());
    // isHidden() rather than isVisible(), because a widget on a page that is not current is
    // invisible even when nobody hid it.
    EXPECT_TRUE(child<QWidget>(form.get(), "gbxReturnForINR")->isHidden());
    EXPECT_EQ(child<QWidget>(form.get(), "lblComplex")->property("text").toString(),
              s("Inactive Patient"));
    EXPECT_EQ(form->runValues().ComplexityLevel, 2);
    form->close();
}

// Types the seven days of one week into the picker and leaves it with Tab. The digits of
// NoDrawDays are Qt weekday numbers: "35" is Wednesday (3) and Friday (5).
TEST_F(PreferencesTessel, EachWeekdayAgainstTheRecordsNoDrawDays)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Bad Address Indicator"));
    std::unique_ptr<TfrmCorvane> form = shown("D=1007");
    // 1007 draws neither on Wednesday nor on Friday.
    EXPECT_EQ(form->runValues().NoDrawDays, s("35"));
    page(*form, "tsExit");
    auto *picker = child<QDateEdit>(form.get(), "dtpNextApp");
    const QDate scheduled = picker->date();
    // Starts 7 to 13 days ahead, so all seven dates lie in the future. With today a Wednesday, a
    // week on is a Wednesday again and the loop moves five days to Monday.
    QDate monday = cvn::today().addDays(7);
    while (monday.dayOfWeek() != Qt::Monday)
        monday = monday.addDays(1);
    for (int offset = 0; offset < 7; ++offset) {
        const QDate date = monday.addDays(offset);
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        const qsizetype before = boxes.shown().size();
        const int weekday = date.dayOfWeek();
        if (weekday == Qt::Saturday || weekday == Qt::Sunday)
            boxes.expect(s("You've selected a"), IDNO);
        if (weekday == Qt::Wednesday || weekday == Qt::Friday)
            boxes.expect(s("This is a \"no draw\" day"));
        focus(*form, "dtpNextApp");
        // Typing starts in the month section and runs on through day and year, so 5 March 2030
        // goes in as 030530.
        picker->setSelectedSection(QDateTimeEdit::MonthSection);
        QTest::keyClicks(picker, date.toString(s("MMddyy")));
        ASSERT_EQ(picker->date(), date);
        // Leaving the field sets off the check, so the typed date is asserted before this key.
        press(Qt::Key_Tab);
        if (weekday == Qt::Wednesday || weekday == Qt::Friday) {
            // A refused day brings back the date the form opened with, not the day accepted in the
            // round before.
            EXPECT_EQ(picker->date(), scheduled);
            EXPECT_TRUE(waitUntil([picker]() { return picker->hasFocus(); }));
        } else if (weekday == Qt::Saturday || weekday == Qt::Sunday) {
            // Answering No to a weekend moves on to the next Monday: two days from Saturday, one
            // from Sunday, the same date for both.
            EXPECT_EQ(picker->date(), monday.addDays(7));
        } else {
            EXPECT_EQ(picker->date(), date);
            EXPECT_EQ(boxes.shown().size(), before);
        }
    }
    form->close();
}

} // namespace
