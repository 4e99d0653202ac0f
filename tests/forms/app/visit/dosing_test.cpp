// The dosing area driven with real key events, as a user types: the frame alone on a running
// session for its rules, and the main window for what the record load and cancel bring.
#include "app/record/recordpresentation.h"
#include "app/shell/visitsession.h"
#include "app/visit/fraDosing.h"
#include "app/visit/fraEnterInfo.h"
#include "common/screenreader.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

// Sunday comes first, and the index runs in step with the seven pieces of the filed daily
// milligrams: day 1 is Monday and the second piece.
const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The keys go to the widget that has the focus when the call starts, so a test has to settle the
// focus before typing. The widget is looked up once, and later characters of the same text still
// go to it.
void type(const QString &text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}
// The focus is looked up again at each call, so presses of Tab in a row walk from control to
// control.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void shoot(QWidget &window, const char *name)
{
    cvn::test::saveScreenshot(window, s("corvane-") + s(name) + s(".png"));
}

// Finds the dosing controls of a frame or window by their documented names.
struct DosingControls
{
    // Borrowed, not owned. It has to point at the frame or window before a control is asked for,
    // since each lookup starts from it.
    QWidget *root = nullptr;
    QLineEdit *tablets(int day) const { return child<QLineEdit>(root, edt("edtCT", day)); }
    QLineEdit *mg(int day) const { return child<QLineEdit>(root, edt("edtCM", day)); }
    QLineEdit *totT() const { return child<QLineEdit>(root, "edtTotT"); }
    QLineEdit *totM() const { return child<QLineEdit>(root, "edtTotM"); }
    QComboBox *ps() const { return child<QComboBox>(root, "cboPS"); }
    QPushButton *dd() const { return child<QPushButton>(root, "btnDD"); }
    QPushButton *cancel() const { return child<QPushButton>(root, "btnCanDose"); }
    QGroupBox *group() const { return child<QGroupBox>(root, "gbxDailyDosing"); }
    // Reads one row from Sunday to Saturday, the tablets for true and the milligrams for false, so
    // a whole week can be compared in one check.
    QStringList texts(bool tabletsRow) const
    {
        QStringList t;
        for (int day = 0; day < 7; ++day)
            t << (tabletsRow ? tablets(day) : mg(day))->text();
        return t;
    }
    // Builds a control's name from the row's prefix and the day: "edtCT" and 0 give "edtCTSun".
    // The result points into one static string that the next call overwrites, so it has to be used
    // at once, as the two lookups above do, and two results cannot be held side by side.
    static const char *edt(const char *prefix, int day)
    {
        static std::string name;
        name = std::string(prefix) + kDays[day];
        return name.c_str();
    }
    // Puts the focus into an edit as Tab would (its text all selected).
    static void focus(QWidget *w)
    {
        // The Tab reason matters: a line edit selects its text on it, so what a test types next
        // replaces the old value instead of being added to it.
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([w]() { return w->hasFocus(); }));
    }
};

// The frame alone on a session that has finished loading.
struct DosingFrame : DosingControls
{
    // The server call is a stub that returns no lines, so the frame runs without a rig. The
    // session is declared before the frame, and so the frame, which is built on it, is destroyed
    // first.
    cvn::VisitSession session {
        {[](const QString &, const QStringList &) { return QStringList(); }, {}, {}}};
    std::unique_ptr<TfraDosing> frame;

    // Unless a test gives its own schedule, the week is one 5 mg tablet a day: 7 tablets and 35
    // mg. Much of the arithmetic in the tests below starts from these numbers.
    explicit DosingFrame(const cvn::DosingSchedule &start = cvn::suggestedSchedule(5.0f))
    {
        frame = std::make_unique<TfraDosing>(session);
        root = frame.get();
        cvn::DosingDisplay d;
        d.schedule = start;
        frame->showDosing(d);
        // The schedule is put in first, and only then is the session marked as loaded and running,
        // so the keys and clicks of a test meet a frame in its working state.
        session.values().FCreateProgress = cvn::ProgressComplete;
        session.setPhase(cvn::SessionPhase::Running);
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    // Returns once Sunday's tablets have the focus, with their text selected, so a test can type
    // its first value straight away and it replaces the "1".
    void startEditing()
    {
        QTest::mouseClick(dd(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([this]() { return tablets(0)->hasFocus(); }));
    }
};

// One button both starts and ends the change. While it is pending the day edits are enabled and
// the pill strength is locked; outside it, the other way round.
TEST(DosingArea, ChangeOkAndTheKeyboardOrder)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    EXPECT_FALSE(f.tablets(0)->isEnabled());
    EXPECT_TRUE(f.ps()->isEnabled());
    EXPECT_FALSE(f.cancel()->isVisible());
    EXPECT_EQ(f.texts(true), QStringList(7, s("1")));
    EXPECT_EQ(f.texts(false), QStringList(7, s("5")));
    EXPECT_EQ(f.totT()->text(), s("7"));
    EXPECT_EQ(f.totM()->text(), s("35"));

    f.startEditing();
    EXPECT_TRUE(f.frame->changePending());
    EXPECT_EQ(f.dd()->text(), s("&OK"));
    EXPECT_EQ(f.group()->title(), s("New Daily Dosing"));
    EXPECT_FALSE(f.ps()->isEnabled());
    EXPECT_TRUE(f.cancel()->isVisible());
    EXPECT_FALSE(f.totM()->isEnabled()); // no screen reader
    // Each day's tablets then its milligrams, then the weekly-dose box and the buttons.
    QStringList order;
    // Fourteen day edits, the check box and the button make 16 stops. The name is noted before Tab
    // is pressed, so the list starts with the edit that startEditing() left in focus. The totals
    // are disabled here and therefore not among the stops.
    for (int i = 0; i < 16; ++i) {
        order << QApplication::focusWidget()->objectName();
        press(Qt::Key_Tab);
    }
    QStringList expected;
    for (const char *day : kDays)
        expected << s("edtCT") + s(day) << s("edtCM") + s(day);
    expected << s("ckbTWD") << s("btnDD");
    EXPECT_EQ(order, expected);

    QTest::mouseClick(f.dd(), Qt::LeftButton);
    EXPECT_FALSE(f.frame->changePending());
    EXPECT_EQ(f.dd()->text(), s("Change &daily dosing"));
    // OK keeps the title of the new schedule. Only Cancel goes back to the earlier title, as the
    // tests in the main window show.
    EXPECT_EQ(f.group()->title(), s("New Daily Dosing"));
    EXPECT_FALSE(f.tablets(3)->isEnabled());
    EXPECT_TRUE(f.ps()->isEnabled());
    EXPECT_FALSE(f.cancel()->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(DosingArea, AScreenReaderReachesTheTotals)
{
    ScriptedMessageBoxes boxes;
    // The reader has to be reported before the frame is built and the change started, as the
    // totals are enabled only with one running.
    cvn::setScreenReaderProbes({{}, {}, []() { return true; }});
    {
        // The inner block destroys the frame while the probe still answers, and the probes are
        // reset after that, so later tests do not inherit a screen reader.
        DosingFrame f;
        f.frame->setTotalsTabStops(true);
        f.startEditing();
        EXPECT_TRUE(f.totT()->isEnabled());
        // Saturday's milligrams are the last of the day edits, so the next two stops are the
        // totals, tablets before milligrams.
        DosingControls::focus(f.mg(6));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.totT());
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.totM());
    }
    cvn::setScreenReaderProbes({});
}

TEST(DosingArea, TheRecomputeRunsOnKeyRelease)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    f.startEditing();
    // Press and release are sent apart to see the state between them: the text already reads 2
    // while the milligrams still read 5. On the release, 2 tablets of 5 mg give 10, and the totals
    // become 6 + 2 = 8 tablets and 30 + 10 = 40 mg.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_2);
    EXPECT_EQ(f.tablets(0)->text(), s("2"));
    EXPECT_EQ(f.mg(0)->text(), s("5"));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_2);
    EXPECT_EQ(f.mg(0)->text(), s("10"));
    EXPECT_EQ(f.totT()->text(), s("8"));
    EXPECT_EQ(f.totM()->text(), s("40"));
    // Keys other than digits and one separator are dropped.
    type(s("a.-5.x"));
    // The edit held "2". Of "a.-5.x" only the first "." and the "5" get through, which makes 2.5
    // tablets and 2.5 x 5 = 12.5 mg.
    EXPECT_EQ(f.tablets(0)->text(), s("2.5"));
    EXPECT_EQ(f.mg(0)->text(), s("12.5"));
    EXPECT_EQ(f.frame->filedDosing().dailyMgText(), s("12.5|5|5|5|5|5|5"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(DosingArea, FractionWarningOnceUntilLeavingAndTypingStands)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    f.startEditing();
    // Whole and half tablets: no warning.
    type(s("0.5"));
    DosingControls::focus(f.tablets(1));
    type(s("1.5"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // 0.25 warns at "0.2" and not again while the edit keeps the focus.
    DosingControls::focus(f.tablets(2));
    boxes.expect(s("Fractions of tablets other than one half are not reliable."));
    type(s("0.25"));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, s("Unreliable Partial Tablet"));
    // The topmost flag is masked out, so the check holds with or without it. What is left must be
    // the warning icon alone, which means a plain OK box.
    EXPECT_EQ(boxes.shown().first().flags & ~unsigned(MB_TOPMOST), unsigned(MB_ICONWARNING));
    // What was typed stands (the warning once selected the "2" and the "5" replaced it).
    EXPECT_EQ(f.tablets(2)->text(), s("0.25"));
    EXPECT_EQ(f.mg(2)->text(), s("1.25"));
    // A zero more says the same dose in two decimals.
    type(s("0"));
    EXPECT_EQ(f.tablets(2)->text(), s("0.25"));
    EXPECT_EQ(boxes.shown().size(), 1);

    // Leaving the edit arms the warning again: typing 1.25 warns once and reads 1.25.
    press(Qt::Key_Tab);
    // The first Tab goes to Tuesday's milligrams, the second to Wednesday's tablets. The real key
    // is used because leaving the edit is what arms the warning again.
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.tablets(3));
    boxes.expect(s("Fractions of tablets"));
    type(s("1.25"));
    EXPECT_EQ(f.tablets(3)->text(), s("1.25"));
    EXPECT_EQ(f.mg(3)->text(), s("6.25"));
    EXPECT_EQ(boxes.shown().size(), 2);
    // No selection may be left after the warning, or the next digit would overwrite what has been
    // typed so far.
    EXPECT_FALSE(f.tablets(3)->hasSelectedText());
}

// A real message box takes the release of the key that raised it, and the user may leave
// before any release: the day follows all the same.
TEST(DosingArea, ADayFollowsWithoutItsKeyRelease)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    f.startEditing();
    type(s("0."));
    boxes.expect(s("Fractions of tablets"));
    // The box comes up during the press, and the day is worked out by then: 0.2 x 5 = 1 mg,
    // checked before the release is sent.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_2);
    EXPECT_EQ(f.tablets(0)->text(), s("0.2"));
    EXPECT_EQ(f.mg(0)->text(), s("1"));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_2);
    DosingControls::focus(f.tablets(1));
    // The "3" gets no release at all. Moving the focus to the next edit is what brings Monday up
    // to date, 3 x 5 = 15 mg.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_3);
    DosingControls::focus(f.tablets(2));
    EXPECT_EQ(f.mg(1)->text(), s("15"));
    EXPECT_EQ(f.frame->filedDosing().dailyMgText(), s("1|15|5|5|5|5|5"));
}

TEST(DosingArea, ExcessiveDoseWarnsOnceAndTheValueStays)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    f.startEditing();
    // 7 tablets of 5 mg are 35 mg, over the limit of 30. The box is announced before the typing
    // because it opens in the middle of it.
    boxes.expect(s("Dosage excedes daily maximum of 30 mg.\r\nYou may wish to reconsider."));
    type(s("7"));
    EXPECT_EQ(f.mg(0)->text(), s("35"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, s("Excessive Dosage Entered"));
    // The milligrams are selected although the tablets were typed. The dose is kept and counted:
    // 35 + 6 x 5 = 65 mg for the week.
    EXPECT_EQ(f.mg(0)->selectedText(), s("35"));
    EXPECT_EQ(f.totM()->text(), s("65"));
    // Not again until a milligrams edit is left.
    DosingControls::focus(f.tablets(1));
    type(s("8"));
    // 40 mg is also too much, but only a tablets edit has been left since the first warning, and
    // that does not arm this one again.
    EXPECT_EQ(f.mg(1)->text(), s("40"));
    EXPECT_EQ(boxes.shown().size(), 1);
    // Typed into the milligrams: after leaving one, it warns again and keeps the keystrokes.
    DosingControls::focus(f.mg(2));
    DosingControls::focus(f.mg(3));
    boxes.expect(s("Dosage excedes"));
    // The limit is passed at "31", and the ".5" typed after the box still lands behind it. 31.5 /
    // 5 = 6.3 tablets brings no warning about fractions, as the count of two boxes shows.
    type(s("31.5"));
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(f.mg(3)->text(), s("31.5"));
    EXPECT_EQ(f.tablets(3)->text(), s("6.3"));
}

TEST(DosingArea, ClearingADayGivesZeroSelected)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f;
    f.startEditing();
    press(Qt::Key_Backspace);
    EXPECT_EQ(f.tablets(0)->text(), s("0"));
    // The zero is selected so that the next digit replaces it: typing 2 gives "2" and not "02".
    EXPECT_EQ(f.tablets(0)->selectedText(), s("0"));
    EXPECT_EQ(f.mg(0)->text(), s("0"));
    EXPECT_EQ(f.totT()->text(), s("6"));
    type(s("2"));
    EXPECT_EQ(f.tablets(0)->text(), s("2"));
    EXPECT_EQ(f.mg(0)->text(), s("10"));
}

TEST(DosingArea, TotalsOfTypedMilligrams)
{
    ScriptedMessageBoxes boxes;
    const struct
    {
        const char *mg[7];
        const char *total;
    } cases[] = {
        {{"5", "5", "5", "5", "5", "5", "5"}, "35"},
        {{"2.5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5"}, "17.5"},
        {{"1.25", "1.25", "1.25", "1.25", "1.25", "1.25", "1.25"}, "8.75"},
        {{"1.5", "1.5", "1.5", "1.5", "1.5", "2.5", "2.05"}, "12.05"},
    };
    // One frame serves the four cases. Each case types all seven days, so nothing of the case
    // before is left in its total.
    DosingFrame f;
    f.startEditing();
    for (const auto &c : cases) {
        for (int day = 0; day < 7; ++day) {
            DosingControls::focus(f.mg(day));
            type(s(c.mg[day]));
        }
        // The last case adds up as 5 x 1.5 + 2.5 + 2.05 = 12.05, so the second decimal must
        // survive both in the total shown and in the weekly dose that is filed.
        EXPECT_EQ(f.totM()->text(), s(c.total)) << c.total;
        EXPECT_EQ(f.frame->filedDosing().weeklyMg, s(c.total)) << c.total;
        EXPECT_EQ(f.frame->filedDosing().dailyMg.last(), s(c.mg[6])) << c.total;
    }
    // 2.05 mg at 5 mg a tablet is 0.41 tablets, shown as such (once 2.05 read 2).
    EXPECT_EQ(f.mg(6)->text(), s("2.05"));
    EXPECT_EQ(f.tablets(6)->text(), s("0.41"));
    // 1.25 mg is a quarter of a 5 mg tablet, yet no box appears: the fraction warning belongs to
    // tablets that are typed, not to those worked out from milligrams.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(DosingArea, ADayTypedLeavesTheOthersExactly)
{
    ScriptedMessageBoxes boxes;
    // 2.5 mg at 3 mg a tablet is 0.8333333 tablets, which cannot be shown exactly. Working Sunday
    // out again from that text would give slightly less than 2.5 mg, so a change to another day
    // must leave it alone.
    DosingFrame f(cvn::scheduleFromDailyMg(s("2.5|3|3|3|3|3|3"), 3.0f));
    EXPECT_EQ(f.tablets(0)->text(), s("0.8333333"));
    f.startEditing();
    DosingControls::focus(f.tablets(1));
    type(s("2"));
    DosingControls::focus(f.tablets(2));
    type(s("1.5"));
    EXPECT_EQ(f.mg(0)->text(), s("2.5"));
    EXPECT_EQ(f.tablets(0)->text(), s("0.8333333"));
    // Monday is 2 x 3 = 6 mg and Tuesday 1.5 x 3 = 4.5 mg; Sunday is still filed as exactly 2.5.
    EXPECT_EQ(f.frame->filedDosing().dailyMgText(), s("2.5|6|4.5|3|3|3|3"));
    shoot(*f.frame, "dosing-thirds");
    // Small doses keep their digits: 1.05 tablets and 0.1 mg (0.02 tablets at 5 mg).
    DosingControls::focus(f.tablets(3));
    boxes.expect(s("Fractions of tablets"));
    type(s("1.05"));
    EXPECT_EQ(f.tablets(3)->text(), s("1.05"));
    EXPECT_EQ(f.mg(3)->text(), s("3.15"));
    // A second frame at the usual 5 mg a tablet. It opens with the first one still on screen and
    // takes over the active window, so the typing goes to it from here.
    DosingFrame five;
    five.startEditing();
    DosingControls::focus(five.mg(4));
    type(s("0.1"));
    EXPECT_EQ(five.tablets(4)->text(), s("0.02"));
    DosingControls::focus(five.tablets(5));
    boxes.expect(s("Fractions of tablets"));
    type(s("2.05"));
    EXPECT_EQ(five.tablets(5)->text(), s("2.05"));
    EXPECT_EQ(five.mg(5)->text(), s("10.25"));
}

TEST(DosingArea, PillStrengthOnLeavingTheBox)
{
    ScriptedMessageBoxes boxes;
    DosingFrame f(cvn::scheduleFromDailyMg(s("5|5|2.5|5|5|7.5|0"), 5.0f));
    // No record load stands behind the bare frame, so the session is told the strength that the
    // schedule was made with.
    f.session.values().PillStrength = 5.0f;
    const QStringList mg = f.texts(false);
    const QString total = f.totM()->text();
    DosingControls::focus(f.ps());
    f.ps()->lineEdit()->selectAll();
    type(s("2.5"));
    press(Qt::Key_Tab);
    // Each dose is divided by the new strength: 5 / 2.5 = 2, 2.5 / 2.5 = 1 and 7.5 / 2.5 = 3
    // tablets, 12 for the week. A new strength changes the number of tablets and never the
    // milligrams.
    EXPECT_EQ(f.texts(true),
              (QStringList {s("2"), s("2"), s("1"), s("2"), s("2"), s("3"), s("0")}));
    EXPECT_EQ(f.texts(false), mg);
    EXPECT_EQ(f.totM()->text(), total);
    EXPECT_EQ(f.totT()->text(), s("12"));
    // The session now holds the new strength, and RecordedPillStrength reads the 5 that was in
    // force before.
    EXPECT_EQ(f.session.values().PillStrength, 2.5f);
    EXPECT_EQ(f.session.values().RecordedPillStrength, 5.0f);
    EXPECT_EQ(f.ps()->currentText(), s("2.5"));

    // Refused strengths change nothing and the box shows the one in force, without a box.
    for (const char *refused : {"0.5", "x", ""}) {
        DosingControls::focus(f.ps());
        f.ps()->lineEdit()->selectAll();
        if (*refused)
            type(s(refused));
        else
            press(Qt::Key_Delete);
        press(Qt::Key_Tab);
        EXPECT_EQ(f.session.values().PillStrength, 2.5f) << refused;
        EXPECT_EQ(f.ps()->currentText(), s("2.5")) << refused;
        // The position in the list has to come back along with the text; 2.5 is the entry with
        // index 2.
        EXPECT_EQ(f.ps()->currentIndex(), 2) << refused;
        EXPECT_EQ(f.tablets(0)->text(), s("2")) << refused;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A new patient must have one.
    f.session.values().IsNewPatient = true;
    DosingControls::focus(f.ps());
    f.ps()->lineEdit()->selectAll();
    press(Qt::Key_Delete);
    boxes.expect(s("Pill Strength is required for New Patients."));
    press(Qt::Key_Tab);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, s("Pill Strength Required"));
    EXPECT_TRUE(waitUntil([&f]() { return f.ps()->hasFocus(); }));
}

TEST(DosingArea, TheWorkstationsDecimalSeparator)
{
    ScriptedMessageBoxes boxes;
    // The default locale is set before the frame is built, because the first texts it shows
    // already need the comma. It applies to the whole process, so it is put back at the end, after
    // the frame is gone.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        DosingFrame f(cvn::suggestedSchedule(2.5f));
        EXPECT_EQ(f.ps()->currentText(), s("2,5"));
        EXPECT_EQ(f.mg(0)->text(), s("2,5"));
        EXPECT_EQ(f.totM()->text(), s("17,5"));
        f.startEditing();
        // "." is no separator here; "," is, once (15 tablets of 2.5 mg are too many).
        boxes.expect(s("Dosage excedes"));
        type(s("1.5"));
        // The "." is dropped and "1.5" becomes 15 tablets, or 37.5 mg, hence the dosage warning.
        // Backspace takes away the 5, and ",5," then adds one comma and a 5 to give 1,5.
        EXPECT_EQ(f.tablets(0)->text(), s("15"));
        press(Qt::Key_Backspace);
        type(s(",5,"));
        EXPECT_EQ(f.tablets(0)->text(), s("1,5"));
        EXPECT_EQ(f.mg(0)->text(), s("3,75"));
        boxes.expect(s("Fractions of tablets"));
        DosingControls::focus(f.tablets(1));
        type(s("1,25"));
        EXPECT_EQ(f.tablets(1)->text(), s("1,25"));
        EXPECT_EQ(f.mg(1)->text(), s("3,125"));
        DosingControls::focus(f.mg(2));
        type(s("2,050"));
        EXPECT_EQ(f.mg(2)->text(), s("2,05"));
        // 3.75 + 3.125 + 2.05 + 4 x 2.5 = 18.925, and the week is rounded to two decimals, while
        // the single day keeps its 3,125.
        EXPECT_EQ(f.totM()->text(), s("18,93"));
        // Filed with ".", as the server reads numbers.
        EXPECT_EQ(f.frame->filedDosing().dailyMgText(), s("3.75|3.125|2.05|2.5|2.5|2.5|2.5"));
        EXPECT_EQ(f.frame->filedDosing().weeklyMg, s("18.93"));
        EXPECT_EQ(f.frame->filedDosing().pillStrength, s("2.5"));
        // The change has to be ended with OK first, since the strength box is disabled as long as
        // it is pending.
        QTest::mouseClick(f.dd(), Qt::LeftButton);
        DosingControls::focus(f.ps());
        f.ps()->lineEdit()->selectAll();
        type(s("7,5"));
        press(Qt::Key_Tab);
        EXPECT_EQ(f.session.values().PillStrength, 7.5f);
        EXPECT_EQ(f.ps()->currentIndex(), 7);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The main window with a flowsheet whose newest entry recorded a daily pattern.
struct DosingWindow : DosingControls
{
    // The form runs against the rig's server and is declared after the rig, so it is destroyed
    // before it. The destructor closes the form while both still exist.
    CorvaneRig rig;
    std::unique_ptr<TfrmCorvane> form;

    explicit DosingWindow(const QString &newestEntry)
    {
        // The entry must be in place before start(), which loads the record from the server.
        rig.server.answer(s("QXKT1 FLOWTT"), {newestEntry});
        form = rig.start();
        root = form.get();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto *pages = child<QTabWidget>(form.get(), "pcMain");
        // Both the outer tab and the new entry page inside it are brought to the front, because a
        // control on a hidden page cannot take the focus or the keys.
        pages->setCurrentWidget(child<QWidget>(form.get(), "tsInfo"));
        child<TfraEnterInfo>(form.get(), "tsInfo")->showPage(TfraEnterInfo::Page::NewEntry);
    }
    ~DosingWindow() { form->close(); }
};

TEST(DosingArea, TheLoadedPatternAndCancel)
{
    ScriptedMessageBoxes boxes;
    // The fifth piece between the "^" signs is the strength, 5 mg, and the last one holds the
    // days. Its seventh day is empty and reads as 0, so the week is 5 x 5 + 2.5 = 27.5 mg.
    DosingWindow w(s("0,0|12/20/26^4^2.5^^5^27.5^5|5|2.5|5|5|5|"));
    // The last visit's milligrams with their tablets at the recorded strength.
    EXPECT_EQ(w.texts(false),
              (QStringList {s("5"), s("5"), s("2.5"), s("5"), s("5"), s("5"), s("0")}));
    EXPECT_EQ(w.texts(true),
              (QStringList {s("1"), s("1"), s("0.5"), s("1"), s("1"), s("1"), s("0")}));
    EXPECT_EQ(w.totM()->text(), s("27.5"));
    EXPECT_EQ(w.totT()->text(), s("5.5"));
    EXPECT_EQ(w.ps()->currentText(), s("5"));
    EXPECT_EQ(w.group()->title(), s("Current Daily Dosing"));
    EXPECT_EQ(child<TQN508StaticText>(w.form.get(), "lblNTWDval")->caption(), s("27.5"));

    // A new strength, then a new schedule, then Cancel: the last visit comes back.
    DosingControls::focus(w.ps());
    w.ps()->lineEdit()->selectAll();
    type(s("2.5"));
    press(Qt::Key_Tab);
    EXPECT_EQ(w.tablets(0)->text(), s("2"));
    QTest::mouseClick(w.dd(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&w]() { return w.tablets(0)->hasFocus(); }));
    type(s("3"));
    DosingControls::focus(w.mg(6));
    type(s("4"));
    // At the new strength, 3 tablets are 7.5 mg. With 4 mg typed for Saturday the week is 7.5 + 5
    // + 2.5 + 5 + 5 + 5 + 4 = 34.
    EXPECT_EQ(w.mg(0)->text(), s("7.5"));
    EXPECT_EQ(w.totM()->text(), s("34"));
    shoot(*w.form, "dosing-editing");

    // Cancel also undoes the strength, although that was changed before the daily change began.
    QTest::mouseClick(w.cancel(), Qt::LeftButton);
    EXPECT_EQ(w.texts(false),
              (QStringList {s("5"), s("5"), s("2.5"), s("5"), s("5"), s("5"), s("0")}));
    EXPECT_EQ(w.texts(true),
              (QStringList {s("1"), s("1"), s("0.5"), s("1"), s("1"), s("1"), s("0")}));
    EXPECT_EQ(w.totM()->text(), s("27.5"));
    EXPECT_EQ(w.ps()->currentText(), s("5"));
    EXPECT_EQ(w.group()->title(), s("Current Daily Dosing"));
    EXPECT_EQ(w.dd()->text(), s("Change &daily dosing"));
    EXPECT_FALSE(w.cancel()->isVisible());
    EXPECT_FALSE(w.mg(0)->isEnabled());
    EXPECT_TRUE(w.ps()->isEnabled());
    EXPECT_EQ(child<TQN508StaticText>(w.form.get(), "lblNTWDval")->caption(), s("27.5"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(DosingArea, NoRecordedPatternSuggestsATabletADay)
{
    ScriptedMessageBoxes boxes;
    // The strength is 2.5 and the pieces for the weekly dose and the days are empty, so the page
    // suggests one 2.5 mg tablet for each day.
    DosingWindow w(s("0,0|12/20/26^4^2.5^^2.5^^"));
    EXPECT_EQ(w.texts(true), QStringList(7, s("1")));
    EXPECT_EQ(w.texts(false), QStringList(7, s("2.5")));
    EXPECT_EQ(w.group()->title(), s("Suggested Daily Dosing"));
    QTest::mouseClick(w.dd(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&w]() { return w.tablets(0)->hasFocus(); }));
    type(s("2"));
    // Cancel brings the suggestion back (seven days of 0 mg from an empty pattern before).
    QTest::mouseClick(w.cancel(), Qt::LeftButton);
    EXPECT_EQ(w.texts(false), QStringList(7, s("2.5")));
    EXPECT_EQ(w.totT()->text(), s("7"));
    EXPECT_EQ(w.group()->title(), s("Suggested Daily Dosing"));
}

TEST(DosingArea, ANewPatientsClinicChangeBringsItsStrength)
{
    CorvaneRig rig;
    // This answer makes the patient a new one, which leads to the question about adding the
    // patient to the file.
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    rig.server.answer(s("QXKTSET GETCLINS"),
                      {s("HEADER"), s("NORTH^12;ANTICOAG CLINIC"), s("SOUTH^14;SOUTH")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    boxes.allowUnexpected();
    std::unique_ptr<TfrmCorvane> form = rig.start();
    form->show();
    // Exposed is enough here, not active: the test sends no keys and so needs no focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    DosingControls c {form.get()};
    EXPECT_EQ(c.ps()->currentText(), s("5"));
    EXPECT_EQ(c.texts(false), QStringList(7, s("5")));

    // The southern clinic's tablets are 2.5 mg: the milligrams stay, the tablets follow.
    QStringList south = siteRecord("SOUTH");
    // The last piece of this line is the clinic's pill strength. The answer is replaced before the
    // site is changed, so that the change reads the southern record.
    south[1] = s("DR WHO^MD^CLINIC^555|556^HEADING^2.5");
    rig.server.answer(s("QXKTSET GET"), south);
    auto *site = child<TQXComboBox>(form.get(), "cbxSite");
    site->setItemIndex(static_cast<int>(site->items().toStringList().indexOf(s("SOUTH^14;SOUTH"))));
    // The signal is sent by hand after the index is set, to act as the user's choice of the
    // clinic.
    Q_EMIT site->change();
    EXPECT_EQ(form->runValues().PillStrength, 2.5f);
    EXPECT_EQ(c.ps()->currentText(), s("2.5"));
    // 5 mg a day at 2.5 mg a tablet makes 2 tablets.
    EXPECT_EQ(c.texts(true), QStringList(7, s("2")));
    EXPECT_EQ(c.texts(false), QStringList(7, s("5")));
    form->close();
}

} // namespace
