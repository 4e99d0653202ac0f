// The two letter panels of the Exit page driven through the window with real keys: opening
// them, the medication-change options and their texts, "X", the missed letter's memo, what
// goes to the report engine (a recording printer stands in, so no dialog opens) and what the
// visit files and the note quotes afterwards.
#include "app/letters/letterpanels.h"
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508statictext.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

// Line 4 of "QXKT1 ACDATA": the draw scheduled at the last visit, Tuesday 29 Dec 2026 09:30.
QStringList record(bool drawScheduled = true)
{
    // Twenty-one empty pieces, filled by zero-based index, so p[3] travels as the fourth "^"
    // piece. Pieces left unset go out empty, which is also how a record without a scheduled draw
    // looks.
    QStringList p(21);
    p[1] = s("2.0-3.0");
    p[2] = s("DVT=I82.40");
    if (drawScheduled)
        p[3] = s("12/29/26 09:30");
    p[4] = s("01/05/26");
    p[9] = s("0");
    p[18] = s("0|");
    p[20] = s("3");
    // The joined record has to be the fourth item of the reply. The short lines around it only
    // hold its position.
    return {s("^"), s("^"), s("^"), p.join(u'^'), s("^"), s("0^")};
}

// Returns the first field of that name. The "<not set>" marker keeps a field that was never put
// into the job apart from one that was sent empty, and the missed-letter test depends on that
// difference.
QString field(const cvn::LetterJob &job, const char *name)
{
    for (const auto &[key, value] : job.fields)
        if (key == QLatin1String(name))
            return value;
    return s("<not set>");
}

// The main window opened on the Exit page, with letters collected in jobs instead of printed. The
// printer callback captures this object, so it must stay where it was constructed. The rig is
// passed in by the test, which can therefore script other answers before the window starts.
struct LetterWindow
{
    // Declared before the form, so the fixed time is in force when the form starts and outlasts
    // it. The "future date" check and the dates in the letter texts are all measured from this
    // Tuesday.
    cvn::FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(9, 0))};
    std::unique_ptr<TfrmCorvane> form;
    QList<cvn::LetterJob> jobs;

    // The answers are scripted before rig.start(), and the printer is set after it because the
    // Exit page is looked up inside the started form. With inrToday false no INR reply is scripted
    // here, so the rig's own behaviour for that call applies.
    explicit LetterWindow(CorvaneRig &rig, bool drawScheduled = true, bool inrToday = true)
    {
        rig.server.answer(s("QXKT1 ACDATA"), record(drawScheduled));
        if (inrToday)
            rig.server.answer(s("QXKT INR"), {s("2.4^^12/22/26^3261222.09")});
        for (const char *p : {"QXKT1 ADDTOP", "QXKT1 COMPTEST", "QXKT1 TERASE", "QXKT ORDER"})
            rig.server.answer(s(p), {s("1")});
        form = rig.start();
        // Returning true reports a successful print, so the panel goes on to close and keep its
        // instructions. The last test replaces this callback to reach the real engine.
        exitPage().letters().setPrinter([this](const cvn::LetterJob &job) {
            jobs.append(job);
            return true;
        });
        form->show();
        form->activateWindow();
        // Without an active window no control gets the keyboard focus, and every later key() and
        // type() would fail its focus wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(&exitPage());
    }

    TfraExit &exitPage() { return *child<TfraExit>(form.get(), "tsExit"); }
    template<class T>
    T *get(const char *name)
    {
        return child<T>(form.get(), name);
    }

    // A key to the control through the window's focus, as the user gives it.
    static void key(QWidget *w, Qt::Key key = Qt::Key_Space)
    {
        // Space presses a button but toggles a check box, so a second key() on the same box
        // unchecks it. Callers have to know the state the box is in.
        w->setFocus(Qt::OtherFocusReason);
        // A failed assertion leaves only this helper; the calling test runs on with the key not
        // sent.
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << qPrintable(w->objectName());
        // The key goes to the widget that really holds the focus, which differs from w when w has
        // a focus proxy.
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    // Typed as keys; each line break is the Return key.
    static void type(QWidget *w, const QString &text)
    {
        // This focus reason does not select a line edit's text as tabbing in would, so typed text
        // is added at the cursor and does not replace what is there. Callers that want a fresh
        // value clear the field first.
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << qPrintable(w->objectName());
        // "one\ntwo" becomes two lines with one Return between them. Return is sent before each
        // line but the first, so text without a final break ends without one.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), lines.at(i));
        }
    }

    void nextDraw(const QDate &date) { get<QDateEdit>("dtpNextApp")->setDate(date); }
    void openCompletedVisit()
    {
        // Needs a draw date after the clock's day, set with nextDraw() beforehand; otherwise the
        // button brings up the refusal box and the panel stays closed.
        key(get<QPushButton>("btnCV"));
        ASSERT_TRUE(get<QGroupBox>("gbxCA")->isVisible());
    }
    // Meds Changed, one option with its edit typed, OK.
    void composeChange(const char *option, const char *edit = nullptr, const char *text = "")
    {
        // The option must be unchecked on entry, because Space toggles it; the radio button may
        // already be chosen, since Space leaves it so. The final key presses btnCVL while it still
        // reads OK, which composes the text. A further press would print it.
        key(get<QRadioButton>("rbMC"));
        key(get<QCheckBox>(option));
        if (edit) {
            // The days field holds a single character, so a leftover digit would keep the new one
            // out.
            get<QLineEdit>(edit)->clear();
            type(get<QLineEdit>(edit), s(text));
        }
        key(get<QPushButton>("btnCVL"));
    }
    QString letterText() { return get<QPlainTextEdit>("memCL")->toPlainText(); }

    void saveShot(const char *name)
    {
        if (const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
            form->grab().save(QDir(dir).filePath(QLatin1String(name)));
    }
};

// Both letter buttons go through the same refusal first, then each panel is opened and closed in
// turn. The date is moved ahead only after the refusals.
TEST(LetterPanels, ALetterNeedsADrawDateAheadAndOpensInPlaceOfTheControls)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    LetterWindow w(rig);
    auto *lettersPanel = w.get<QWidget>("pnlLettNote");
    qsizetype shown = 0;
    for (const char *button : {"btnCV", "btnMA"}) {
        SCOPED_TRACE(button);
        // The clock's own day is the boundary case: today does not count as a future date.
        w.nextDraw(QDate(2026, 12, 22));
        boxes.expect(s("You must select a future Return Date to send a Letter."));
        LetterWindow::key(w.get<QPushButton>(button));
        // Counting before reading last() proves that this press raised exactly one box, so the
        // caption and flags below cannot come from the previous button.
        ASSERT_EQ(boxes.shown().size(), ++shown);
        EXPECT_EQ(boxes.shown().last().caption, s("Invalid Return Date for Letter"));
        // The low byte of the flags holds the button set and the icon; anything in higher bits is
        // ignored here.
        EXPECT_EQ(boxes.shown().last().flags & 0xFFu, unsigned(MB_OK | MB_ICONWARNING));
        // Focus may move only after the key press has returned, so it is waited for, here and
        // after each panel closes.
        EXPECT_TRUE(waitUntil([&w]() { return w.get<QDateEdit>("dtpNextApp")->hasFocus(); }));
        EXPECT_FALSE(w.get<QGroupBox>("gbxCA")->isVisible());
        EXPECT_FALSE(w.get<QGroupBox>("gbxMA")->isVisible());
        EXPECT_TRUE(lettersPanel->isVisible());
    }

    w.nextDraw(QDate(2027, 1, 5));
    w.openCompletedVisit();
    // The same rectangle is expected of the missed-appointment box and the discharge editor below,
    // so moving one panel means moving all three.
    EXPECT_EQ(w.get<QGroupBox>("gbxCA")->geometry(), QRect(3, 203, 458, 155));
    EXPECT_FALSE(lettersPanel->isVisible());
    EXPECT_FALSE(w.get<QWidget>("gbxReturnForINR")->isVisible());
    EXPECT_FALSE(w.get<QWidget>("btnComp")->isVisible());
    EXPECT_TRUE(w.get<QRadioButton>("rbMC")->hasFocus());
    w.saveShot("letters-completed-visit.png");
    LetterWindow::key(w.get<QPushButton>("btnCA"));
    EXPECT_TRUE(lettersPanel->isVisible());
    EXPECT_TRUE(w.get<QWidget>("btnComp")->isVisible());
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QPushButton>("btnCV")->hasFocus(); }));

    // The missed date is the draw that was scheduled; the new one is the date chosen now.
    LetterWindow::key(w.get<QPushButton>("btnMA"));
    auto *missed = w.get<QGroupBox>("gbxMA");
    ASSERT_TRUE(missed->isVisible());
    EXPECT_EQ(missed->geometry(), QRect(3, 203, 458, 155));
    // 29 December comes from the fourth piece of the record, while the label shows the date given
    // to nextDraw() above, written without leading zeros.
    EXPECT_EQ(w.get<QDateEdit>("dtpMA")->date(), QDate(2026, 12, 29));
    EXPECT_EQ(w.get<TQN508StaticText>("lblNAppt")->caption(), s("1/5/27"));
    EXPECT_TRUE(w.get<QDateEdit>("dtpMA")->hasFocus());
    EXPECT_FALSE(lettersPanel->isVisible());
    w.saveShot("letters-missed-appointment.png");
    LetterWindow::key(w.get<QPushButton>("btnMAClose"));
    EXPECT_FALSE(missed->isVisible());
    EXPECT_TRUE(lettersPanel->isVisible());
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QPushButton>("btnMA")->hasFocus(); }));

    // The discharge note's editor takes the same place.
    LetterWindow::key(w.get<QPushButton>("btnDCstart"));
    EXPECT_EQ(w.get<QWidget>("gbxDC")->geometry(), QRect(3, 203, 458, 155));
    // Still the two refusals: opening and closing the panels raised no box of its own.
    EXPECT_EQ(boxes.shown().size(), shown);
}

// The record is sent with its draw piece empty. Only the missed letter depends on it, so the
// completed-visit button stays enabled.
TEST(LetterPanels, NoScheduledDrawLeavesTheMissedLetterOffForTheRun)
{
    CorvaneRig rig;
    ScriptedMessageBoxes noBoxes;
    LetterWindow w(rig, false);
    EXPECT_TRUE(w.get<QPushButton>("btnCV")->isEnabled());
    EXPECT_FALSE(w.get<QPushButton>("btnMA")->isEnabled());
}

// The three hold sentences (5 days counts 4 further days), the take and the weekly schedule:
// the composed first paragraph shows in the memo, and OK becomes Preview/Print.
TEST(LetterPanels, EachChangeOptionComposesItsInstructions)
{
    // The expected texts spell out weekday and month in English, so the locale is fixed for the
    // whole test and does not depend on the machine.
    const cvn::ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        const char *option;
        const char *edit;
        const char *typed;
        const char *memo;
    } cases[] = {
        {"ckbHold", "edtHDays", "1",
         "Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on Tuesday, "
         "December 22, 2026.  Then continue with the schedule below.\n"},
        {"ckbHold", "edtHDays", "2",
         "Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on Tuesday, "
         "December 22, 2026 and the next day.  Then continue with the schedule below.\n"},
        {"ckbHold", "edtHDays", "5",
         "Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on Tuesday, "
         "December 22, 2026 and for the next 4 days.  \n\nThen continue with the schedule "
         "below.\n"},
        {"ckbTake", "edtTTabs", "1.5",
         "Using a 5mg tablet please take 1.5 tablets on Tuesday, December 22, 2026.  Then "
         "continue with the schedule below.\n"},
        {"ckbWS", nullptr, "",
         "There is a ***CHANGE*** to your weekly Warfarin (Coumadin) dosing, please see the "
         "weekly dosing schedule below.\n"},
    };
    CorvaneRig rig;
    ScriptedMessageBoxes noBoxes;
    LetterWindow w(rig);
    w.nextDraw(QDate(2027, 1, 5));
    w.openCompletedVisit();
    auto *cvl = w.get<QPushButton>("btnCVL");
    // One window serves all the cases, and hold comes up three times in a row. Unless each pass
    // ends with its box unchecked, the next composeChange() would switch the option off instead of
    // on.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.typed);
        w.composeChange(c.option, c.edit, c.typed);
        EXPECT_EQ(w.letterText(), s(c.memo));
        EXPECT_TRUE(w.get<QPlainTextEdit>("memCL")->isVisible());
        EXPECT_TRUE(w.get<QWidget>("lblCL")->isVisible());
        EXPECT_EQ(cvl->text(), s("&Preview/Print"));
        // 90 wide at 125 by design, as wide as its caption needs in a larger font; the
        // right edge stays where OK's is.
        EXPECT_GE(cvl->width(), 90);
        // The sum is used because QRect::right() is one less than left plus width. At a width of
        // 90 the button starts at 125; a wider one grows to the left.
        EXPECT_EQ(cvl->geometry().left() + cvl->width(), 215);
        // Another option starts again: the memo empties and OK composes anew. The box of
        // the option just used is unchecked by hand.
        LetterWindow::key(w.get<QCheckBox>(c.option));
    }
}

// The steps build on each other: each Space toggles the state the previous step left, so inserting
// or reordering one changes what the later ones mean.
TEST(LetterPanels, TheOptionsExcludeEachOtherAndGateOkAndTheNoteBox)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    LetterWindow w(rig);
    w.nextDraw(QDate(2027, 1, 5));
    w.openCompletedVisit();
    auto *cvl = w.get<QPushButton>("btnCVL");
    auto *include = w.get<QCheckBox>("ckbCAInclInst");
    auto *hold = w.get<QCheckBox>("ckbHold");
    auto *take = w.get<QCheckBox>("ckbTake");
    auto *days = w.get<QLineEdit>("edtHDays");
    LetterWindow::key(w.get<QRadioButton>("rbMC"));
    EXPECT_TRUE(w.get<QWidget>("pnlMChange")->isVisible());
    // Choosing the change option alone is not enough to compose; OK waits for one of the boxes.
    EXPECT_FALSE(cvl->isEnabled());
    EXPECT_FALSE(include->isEnabled());

    LetterWindow::key(hold);
    LetterWindow::type(days, s("3"));
    // The 3 is neither selected nor cleared, so the 9 arrives as a second character and is
    // dropped.
    LetterWindow::type(days, s("9")); // one character only
    EXPECT_EQ(days->text(), s("3"));
    EXPECT_TRUE(cvl->isEnabled());
    EXPECT_EQ(cvl->text(), s("&OK"));
    EXPECT_GE(cvl->width(), 75);
    EXPECT_EQ(cvl->geometry().left() + cvl->width(), 215);
    EXPECT_TRUE(include->isEnabled());

    // Checking take both unchecks hold and empties its days, which is why hold is refused for a
    // missing number further down.
    LetterWindow::key(take);
    EXPECT_FALSE(hold->isChecked());
    EXPECT_TRUE(days->text().isEmpty());
    EXPECT_TRUE(cvl->isEnabled());
    // Take with no number of tablets is refused, and nothing is composed.
    boxes.expect(s("Please indicate number of tablets to take for adjustment dose."));
    // The refusal leaves the button as OK, so the next press tries to compose again and does not
    // print.
    LetterWindow::key(cvl);
    EXPECT_EQ(boxes.shown().last().caption, s("Number of Tablets Needed"));
    EXPECT_FALSE(w.get<QPlainTextEdit>("memCL")->isVisible());
    EXPECT_EQ(cvl->text(), s("&OK"));
    // Unchecking hold or take takes OK and the note box away; unchecking the weekly
    // schedule gives the note box back.
    LetterWindow::key(take);
    EXPECT_FALSE(cvl->isEnabled());
    EXPECT_FALSE(include->isEnabled());
    LetterWindow::key(hold);
    boxes.expect(s("Please indicate number of days to hold Warfarin (Coumadin)."));
    LetterWindow::key(cvl);
    EXPECT_EQ(boxes.shown().last().caption, s("Hold Interval Needed"));
    // The first press checks the weekly schedule and thereby drops hold; the second unchecks it,
    // leaving no option chosen.
    LetterWindow::key(w.get<QCheckBox>("ckbWS"));
    EXPECT_FALSE(hold->isChecked());
    LetterWindow::key(w.get<QCheckBox>("ckbWS"));
    EXPECT_FALSE(cvl->isEnabled());
    EXPECT_TRUE(include->isEnabled());
}

// "X" puts the panel back as each choice leaves it.
TEST(LetterPanels, CloseResetsThePanelForEitherChoice)
{
    CorvaneRig rig;
    ScriptedMessageBoxes noBoxes;
    LetterWindow w(rig);
    w.nextDraw(QDate(2027, 1, 5));
    auto *cvl = w.get<QPushButton>("btnCVL");
    auto *memo = w.get<QPlainTextEdit>("memCL");

    w.openCompletedVisit();
    w.composeChange("ckbHold", "edtHDays", "2");
    // Closed with a composed but unprinted text, the state that has most to reset.
    LetterWindow::key(w.get<QPushButton>("btnCA"));
    w.openCompletedVisit();
    // After a change the choice itself survives the close and only its options are emptied.
    EXPECT_TRUE(w.get<QRadioButton>("rbMC")->isChecked());
    EXPECT_TRUE(w.get<QWidget>("pnlMChange")->isVisible());
    for (const char *option : {"ckbHold", "ckbTake", "ckbWS"})
        EXPECT_FALSE(w.get<QCheckBox>(option)->isChecked()) << option;
    EXPECT_TRUE(w.get<QLineEdit>("edtHDays")->text().isEmpty());
    EXPECT_FALSE(memo->isVisible());
    // OK is enabled here with no option checked, unlike right after choosing the radio button by
    // hand, where it is disabled.
    EXPECT_TRUE(cvl->isEnabled());
    EXPECT_EQ(cvl->text(), s("&OK"));
    EXPECT_LT(cvl->width(), 90);

    // No change needs no OK step: the choice composes the text at once and the button already
    // offers the preview.
    LetterWindow::key(w.get<QRadioButton>("rbNoMC"));
    EXPECT_EQ(w.letterText(),
              s("Please do not make any changes in your weekly dosages.  Continue weekly "
                "schedule as below."));
    EXPECT_EQ(cvl->text(), s("&Preview/Print"));
    EXPECT_FALSE(w.get<QWidget>("pnlMChange")->isVisible());
    LetterWindow::key(w.get<QPushButton>("btnCA"));
    w.openCompletedVisit();
    // After no change the close also clears the choice, so neither button is marked and the memo
    // is empty.
    EXPECT_FALSE(w.get<QRadioButton>("rbNoMC")->isChecked());
    EXPECT_FALSE(w.get<QRadioButton>("rbMC")->isChecked());
    EXPECT_FALSE(w.get<QWidget>("pnlMChange")->isVisible());
    EXPECT_FALSE(memo->isVisible());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(cvl->text(), s("&OK"));
    EXPECT_TRUE(cvl->isEnabled());
    // btnCVL was pressed only once, as OK, and closing a panel sends nothing to the printer.
    EXPECT_TRUE(w.jobs.isEmpty());
}

// Preview/Print: the fields of "VComp" from the site, the record, the header and the dosing
// grid; the memo becomes LetterInstructions, filed with the visit and quoted in the note.
TEST(LetterPanels, TheCompletedVisitLetterPrintsItsFieldsAndFilesItsInstructions)
{
    const cvn::ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    CorvaneRig rig;
    ScriptedMessageBoxes noBoxes;
    LetterWindow w(rig);
    w.nextDraw(QDate(2027, 1, 5));
    w.openCompletedVisit();
    w.composeChange("ckbHold", "edtHDays", "2");
    auto *memo = w.get<QPlainTextEdit>("memCL");
    // type() does not move the cursor, so it is put at the end first. The composed text ends with
    // a line break, and the added sentence therefore starts a line of its own.
    memo->moveCursor(QTextCursor::End);
    LetterWindow::type(memo, s("Eat greens as usual."));
    LetterWindow::key(w.get<QCheckBox>("ckbCAInclInst"));
    // The second press of the same button; the first, inside composeChange(), only composed the
    // text.
    LetterWindow::key(w.get<QPushButton>("btnCVL"));

    ASSERT_EQ(w.jobs.size(), 1);
    const cvn::LetterJob &job = w.jobs.first();
    EXPECT_EQ(job.fileName, s("CVisit.rav"));
    EXPECT_EQ(job.reportName, s("VComp"));
    const QString text = s("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed "
                           "on Tuesday, December 22, 2026 and the next day.  Then continue with "
                           "the schedule below.\nEat greens as usual.");
    // The completed letter passes the memo with plain "\n" breaks, whereas the missed letter below
    // sends "\r\n".
    EXPECT_EQ(field(job, "addtext"), text);
    EXPECT_EQ(field(job, "MNote"),
              s("Please contact us if you have any questions, concerns, signs of bleeding, or if "
                "you need to reschedule this appointment. \r\n"));
    // Checked first, because the comparison that follows would also hold for two empty names.
    EXPECT_FALSE(w.form->runValues().LetterName.isEmpty());
    EXPECT_EQ(field(job, "X"), w.form->runValues().LetterName);
    EXPECT_EQ(field(job, "adr1").trimmed(), s("1 ELM ST"));
    EXPECT_EQ(field(job, "Date"), s("12/22/26"));
    // Value and date come from the scripted INR reply: 2.4 and 12/22/26, the latter written out in
    // full.
    EXPECT_EQ(field(job, "INR"), s("Your last INR was 2.4 taken on Tuesday, December 22, 2026"));
    EXPECT_EQ(field(job, "SUNT"), s("1"));
    EXPECT_EQ(field(job, "SUNM"), s("5"));
    EXPECT_EQ(field(job, "Dose"),
              s("Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):"));
    EXPECT_EQ(field(job, "ProvN"), s("DEMO,USER"));
    EXPECT_EQ(field(job, "sig"), s("DR WHO"));
    // Only the date part is fixed here; what follows it in the field is left open.
    EXPECT_TRUE(field(job, "NextAppt").startsWith(s("Tuesday, January 5, 2027")));
    EXPECT_FALSE(w.get<QGroupBox>("gbxCA")->isVisible());
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QPushButton>("btnCV")->hasFocus(); }));
    // The whole memo is kept as one item with its breaks inside, not as one item per line.
    EXPECT_EQ(w.exitPage().letterInstructions(), QStringList {text});
    EXPECT_EQ(w.get<QPushButton>("btnCVL")->accessibleName(),
              s("Preview or print the Completed Visit Letter"));

    // The clinic note quotes the letter, line by line.
    auto *none = w.get<QCheckBox>("ckbNone");
    // Space would uncheck a box that is already checked, so it is sent only when needed.
    if (!none->isChecked())
        LetterWindow::key(none);
    LetterWindow::key(w.get<QPushButton>("btnInterimNote"));
    const QString note = w.get<QPlainTextEdit>("memDCnote")->toPlainText();
    EXPECT_TRUE(note.contains(s("Patient Instructions (from Letter):\nPlease HOLD")))
        << qPrintable(note);
    // The typed sentence is followed by a line holding a single space, which sets the letter apart
    // from the rest of the note.
    EXPECT_TRUE(note.contains(s("schedule below.\nEat greens as usual.\n \n"))) << qPrintable(note);
}

TEST(LetterPanels, TheMissedLetterLimitsItsMemoAndMarksTheAppointmentMissed)
{
    const cvn::ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    LetterWindow w(rig);
    w.nextDraw(QDate(2027, 1, 5));
    LetterWindow::key(w.get<QPushButton>("btnMA"));
    auto *memo = w.get<QPlainTextEdit>("memMA");
    // From the missed date Tab reaches the instructions (through the date's month, day and
    // year first).
    for (int i = 0; i < 3 && !memo->hasFocus(); ++i) {
        // Each Tab may only move on inside the date field until the memo is reached. The assertion
        // stops the test if focus goes anywhere else, and three Tabs are the limit.
        ASSERT_TRUE(w.get<QDateEdit>("dtpMA")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(waitUntil([memo]() { return memo->hasFocus(); }));
    // Enter on the fifth line is let through; on the sixth it warns, and breaks all the same.
    LetterWindow::type(memo, s("one\ntwo\nthree\nfour\nfive\nsix"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    boxes.expect(s("Space on letter will not accept more than 5 lines of text."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(boxes.shown().last().caption, s("Line Limit Exceded"));
    QTest::keyClicks(QApplication::focusWidget(), s("seven"));
    // The warning does not swallow the key: "seven" stands on a line of its own.
    EXPECT_EQ(memo->toPlainText(), s("one\ntwo\nthree\nfour\nfive\nsix\nseven"));
    // Leaving the memo with text in it offers its inclusion in the note.
    auto *include = w.get<QCheckBox>("ckbMAInclInst");
    EXPECT_FALSE(include->isEnabled());
    // Tab leaves the memo and is not typed into it. The box it lands on is disabled until the memo
    // is left, so it has to be enabled in time to take the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([include]() { return include->hasFocus(); }));
    EXPECT_TRUE(include->isEnabled());

    LetterWindow::key(w.get<QPushButton>("btnMAPreview"));
    ASSERT_EQ(w.jobs.size(), 1);
    const cvn::LetterJob &job = w.jobs.first();
    EXPECT_EQ(job.fileName, s("MAppt.rav"));
    EXPECT_EQ(job.reportName, s("rptNoShow"));
    EXPECT_EQ(field(job, "MAppt"), s("Tuesday, December 29, 2026"));
    EXPECT_EQ(field(job, "addinfo"), s("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven"));
    // The marker shows that these fields are absent from the missed letter's job, not merely
    // empty.
    EXPECT_EQ(field(job, "INR"), s("<not set>"));
    EXPECT_EQ(field(job, "SUNT"), s("<not set>"));
    EXPECT_EQ(w.form->runValues().ApptAdherenceCode, 3);
    EXPECT_FALSE(w.get<QGroupBox>("gbxMA")->isVisible());
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QPushButton>("btnMA")->hasFocus(); }));
    EXPECT_EQ(w.exitPage().letterInstructions(), QStringList {memo->toPlainText()});
}

// The values of the latest filing in the order sent, without their keys. If nothing was filed it
// records a failure and returns an empty list, so callers must check the size before indexing.
QStringList compTest(const CorvaneRig &rig)
{
    const QList<ScriptedServer::Request> requests = rig.server.requestsOf(s("QXKT1 COMPTEST"));
    if (requests.isEmpty() || requests.last().params.isEmpty()) {
        ADD_FAILURE() << "not filed";
        return {};
    }
    QStringList values;
    for (const auto &entry : requests.last().params.first().entries)
        values << entry.second;
    return values;
}

// A missed letter makes the visit a missed appointment; an INR shown in the header makes
// the completion count the adherence again. The letter's lines are filed either way.
TEST(LetterPanels, TheVisitFilesTheLetterAndKeepsMissedOnlyWithoutAnInr)
{
    // A new rig for each pass keeps the filing of one visit out of the requests of the other.
    for (const bool inr : {false, true}) {
        SCOPED_TRACE(inr ? "with an INR" : "no INR");
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        // Completing the visit may raise boxes that are not the subject here, so they are let
        // through unscripted.
        boxes.allowUnexpected();
        LetterWindow w(rig, true, inr);
        w.nextDraw(QDate(2027, 1, 5));
        LetterWindow::key(w.get<QPushButton>("btnMA"));
        LetterWindow::type(w.get<QPlainTextEdit>("memMA"), s("Call us.\nBring your pills."));
        LetterWindow::key(w.get<QPushButton>("btnMAPreview"));
        // The comment field is on another page, which must be the current one before the field can
        // take the focus. The Exit page is then brought back for btnComp.
        child<QTabWidget>(w.form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(w.form.get(), "tsInfo"));
        LetterWindow::type(w.get<QPlainTextEdit>("memNCom"), s("Letter sent."));
        child<QTabWidget>(w.form.get(), "pcMain")->setCurrentWidget(&w.exitPage());
        auto *none = w.get<QCheckBox>("ckbNone");
        if (!none->isChecked())
            LetterWindow::key(none);
        LetterWindow::key(w.get<QPushButton>("btnComp"));

        const QStringList list = compTest(rig);
        // Index 7 is the highest read below, so eight values are the least that can be checked.
        ASSERT_GE(list.size(), 8);
        // section() counts from zero, so this is the thirteenth piece: 3, the code the missed
        // letter set, survives only when no INR was shown.
        EXPECT_EQ(list[1].section(u'^', 12, 12), inr ? s("2") : s("3"));
        // The comparison with !inr tests both directions: the prefix must be there without an INR
        // and must be gone with one.
        EXPECT_EQ(list[7].startsWith(s("Missed Appt; return: ")), !inr) << qPrintable(list[7]);
        // The memo was kept as one item but is filed line by line, at the very end of the list.
        EXPECT_EQ(list.mid(list.size() - 3),
                  (QStringList {s("2"), s("Call us."), s("Bring your pills.")}));
    }
}

// The engine itself: a template folder without the letter says which file is missing, and
// the panel stays open with nothing recorded as printed.
TEST(LetterPanels, AMissingTemplateIsNamedAndNothingCountsAsPrinted)
{
    // The trailing slash matters, because the file name is appended directly to the folder. The
    // folder is never created here, and the test relies on its not existing.
    const QString folder = QDir::temp().filePath(s("corvane-no-letters-here/"));
    CorvaneRig rig;
    QStringList site = siteRecord();
    QStringList third = site[2].split(u'^');
    // Makes sure that index 7 exists, padding a shorter line with empty pieces; anything past the
    // eighth piece is dropped.
    third.resize(8);
    third[7] = folder;
    site[2] = third.join(u'^');
    // Has to come before the window is built, since the constructor starts the form with the
    // answers then in place.
    rig.server.answer(s("QXKTSET GET"), site);
    ScriptedMessageBoxes boxes;
    LetterWindow w(rig);
    // The constructor has installed the recording printer, so it is taken out only now; an empty
    // one lets the real engine run.
    w.exitPage().letters().setPrinter({});
    w.nextDraw(QDate(2027, 1, 5));
    LetterWindow::key(w.get<QPushButton>("btnMA"));
    // The box shows the path with the platform's own separators, so the expected text is converted
    // the same way.
    boxes.expect(QDir::toNativeSeparators(folder + s("MAppt.rav")));
    LetterWindow::key(w.get<QPushButton>("btnMAPreview"));
    EXPECT_EQ(boxes.shown().last().caption, s("Letter Not Printed"));
    EXPECT_TRUE(w.get<QGroupBox>("gbxMA")->isVisible());
    // Instructions are kept only after a successful print; a failed one leaves nothing for the
    // visit or the note to quote.
    EXPECT_TRUE(w.exitPage().letterInstructions().isEmpty());
}

} // namespace
