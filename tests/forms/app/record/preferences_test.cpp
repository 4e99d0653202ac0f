// The "Pt Preferences" page through its widgets and keys: Apply and the header, the people
// allowed to take a message, the discharge, the draw-day restriction, the bridging comments,
// the required fields and Save/Exit with the heading it files.
#include "app/record/fBridgeCommentsDialog.h"
#include "app/record/fraPreferences.h"
#include "broker/rpccall.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508statictext.h"
#include "corvane_rig.h"
#include "modal_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

namespace {

using namespace corvane_test;

// Line 4 of "QXKT1 ACDATA" with the given pieces (1-based) set.
QString recordLine(std::initializer_list<std::pair<int, const char *>> pieces)
{
    // Twenty-one empty pieces, with piece 19 preset. The pieces are counted from 1, so {2,
    // "2.0-3.0"} lands in p[1]; a number outside 1 to 21 would fall outside the list.
    QStringList p(21);
    p[18] = s("0|");
    for (const auto &[n, text] : pieces)
        p[n - 1] = s(text);
    return p.join(u'^');
}

// The six lines of the reply, with line4 as the fourth. The defaults mean nobody may take a
// message and there are no bridging comments; "^John^Mary" names two people, and "1^enoxaparin" is
// a flag followed by the stored text.
QStringList record(const QString &line4, const char *people = "^", const char *bridging = "0^")
{
    return {s("^call first"), s("^falls"), s(people), line4, s("^"), s(bridging)};
}

// The patient most tests start from. Piece 4 holds the next draw with its time, which the page
// shows as 9:30. Piece 21 is left empty, so no draw-day restriction is loaded unless a test sets
// it.
const QString kEstablished = recordLine({{2, "2.0-3.0"},
                                         {3, "ATRIAL FIBRILLATION=I48.91"},
                                         {4, "12/29/26 09:30"},
                                         {5, "01/05/26"},
                                         {6, "Indefinite"},
                                         {7, "Indefinite"},
                                         {8, "Y"},
                                         {9, "01/05/26"},
                                         {10, "0"},
                                         {11, "2"},
                                         {12, "1"},
                                         {14, "0"}});

// Members are initialised in the order of their declarations at the end: the clock, then the form,
// then the dialog, which needs the form's session. On destruction the dialog goes first, while the
// form it was built on still exists.
struct PreferencesWindow
{
    // Building the window starts the form and loads the record, so a test must script its server
    // answers, and any question asked during the load, before it creates this object.
    explicit PreferencesWindow(CorvaneRig &rig)
        : form(rig.start())
        , bridge(form->session(), form.get())
    {
        form->setBridgeDialog(&bridge);
        form->show();
        form->activateWindow();
        // Keys are sent to the application's focus widget, and there is one only while a window is
        // active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Controls on a hidden tab cannot take the focus, so the page is brought to the front
        // before a test uses its keys.
        tabs()->setCurrentWidget(page());
    }
    ~PreferencesWindow()
    {
        // Save/Exit has closed the form by itself in some tests. Closing is left to those where
        // the form is still on the screen.
        if (form->isVisible())
            form->close();
    }
    QTabWidget *tabs() const { return child<QTabWidget>(form.get(), "pcMain"); }
    TfraPreferences *page() const { return child<TfraPreferences>(form.get(), "tsUp"); }
    template<typename W>
    W *get(const char *name) const
    {
        return child<W>(form.get(), name);
    }
    QString header(const char *name) const { return get<TQN508StaticText>(name)->caption(); }
    // Focus on the control, then a real key to whatever has the focus.
    void focus(const char *name) const
    {
        // The wait is needed because focus may arrive after setFocus returns, and a key sent
        // earlier would reach another control. The control must be on the tab in front, or the
        // wait fails under its name.
        QWidget *w = get<QWidget>(name);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Space on a check box or button, as the keyboard user presses it.
    void toggle(const char *name) const
    {
        focus(name);
        press(Qt::Key_Space);
    }

    // Fixes today as 12/22/26, the date a discharge enters as the stop date.
    cvn::FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(10, 0))};
    std::unique_ptr<TfrmCorvane> form;
    TBridgeCommentDlg bridge;
};

// The heading's keys as the server received them.
QList<QPair<QString, QString>> headingKeys(const CorvaneRig &rig)
{
    // Looks at the last heading sent, whose first parameter is the list of keys and values. If
    // none was sent the result is empty, so tests check its size before they index into it.
    const QList<ScriptedServer::Request> sent = rig.server.requestsOf(s("QXKT1 ADDTOP"));
    if (sent.isEmpty() || sent.last().params.isEmpty())
        return {};
    // An empty list value travels as SOH.
    QList<QPair<QString, QString>> entries = sent.last().params.first().entries;
    for (auto &entry : entries)
        if (entry.second == QString(QChar(u'\x01')))
            entry.second.clear();
    return entries;
}

QStringList headingPieces(const CorvaneRig &rig)
{
    // The value under key 1 is the long record, split here into pieces counted from 0, unlike
    // recordLine, which counts from 1. A heading without that key gives an empty list.
    const auto keys = headingKeys(rig);
    return keys.size() > 1 ? keys.at(1).second.split(u'^') : QStringList();
}

TEST(Preferences, TheLoadAppliesStoredPermissionsAndApplyFollowsThePage)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished, "^John^Mary"));
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);
    // The load applied: the people, the machine, the morning medication.
    EXPECT_EQ(w.header("lblPMsg"), s("OK to leave anticoag message with John,  & Mary."));
    EXPECT_EQ(w.header("lblMSG"), s("OK to leave anticoag information on answering machine. "));
    EXPECT_FALSE(w.get<QLabel>("lblAM")->isHidden());
    EXPECT_EQ(w.header("lblSign"), s("Pt has a signed agreement."));

    // Permissions taken back by the keyboard, then Apply.
    w.toggle("ckbMsg");
    w.toggle("ckbAMmeds");
    w.toggle("ckbSA");
    w.toggle("rbComp");
    // Taking this permission back empties and locks the list of people at once, without waiting
    // for Apply. The header changes just when btnCUpdate is pressed.
    w.toggle("ckbPmsg");
    auto *people = w.get<QPlainTextEdit>("memPeople");
    EXPECT_FALSE(people->isEnabled());
    EXPECT_TRUE(people->isReadOnly());
    EXPECT_TRUE(people->toPlainText().isEmpty());
    w.toggle("btnCUpdate");
    EXPECT_EQ(w.header("lblMSG"),
              s("Pt has not given permission to leave anticoag messages on answering machine. "));
    EXPECT_TRUE(w.get<QLabel>("lblAM")->isHidden());
    EXPECT_EQ(w.header("lblSign"), s("NO signed agreement"));
    EXPECT_FALSE(w.get<QLabel>("lblComplex")->isHidden());
    // Nobody may take a message any more: the header names nobody.
    EXPECT_TRUE(w.get<QWidget>("sbxPMsg")->isHidden());
    EXPECT_EQ(w.form->runValues().ComplexityLevel, 1);
    // The flags run in opposite directions: with the message permissions withdrawn this one is
    // "1", while the withdrawn morning medication is "0".
    EXPECT_EQ(w.form->runValues().MessagePermissionFlag, s("1"));
    EXPECT_EQ(w.form->runValues().MorningMedsFlag, s("0"));

    // Allowed again with nobody listed: unchecked again, without a message.
    w.toggle("ckbPmsg");
    EXPECT_TRUE(people->isEnabled());
    // Apply treats a permission with an empty list as no permission and clears the check box.
    w.toggle("btnCUpdate");
    EXPECT_FALSE(w.get<QCheckBox>("ckbPmsg")->isChecked());

    // One person with an ampersand, typed; leaving the page applies.
    w.toggle("ckbPmsg");
    w.focus("memPeople");
    w.type(s("Smith & Sons"));
    // Changing the tab does the work of the Apply button here. The typed ampersand has to reach
    // the header as a plain character, neither doubled nor taken as a shortcut mark.
    w.tabs()->setCurrentIndex(0);
    EXPECT_EQ(w.header("lblPMsg"), s("OK to leave anticoag message with Smith & Sons."));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(Preferences, DrawDayRestrictionAcceptedAndCancelled)
{
    CorvaneRig rig;
    QString line = kEstablished;
    QStringList p = line.split(u'^');
    // Index 20 is piece 21, the restricted days as digits. The load must show the restriction and
    // offer to revise it.
    p[20] = s("35");
    rig.server.answer(s("QXKT1 ACDATA"), record(p.join(u'^')));
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);
    EXPECT_FALSE(w.get<QWidget>("pnlNoDraw")->isHidden());
    EXPECT_EQ(w.get<QPushButton>("btnROK")->text(), s("&Revise"));

    // Cancelling the restriction the load showed.
    w.toggle("btnRCan");
    EXPECT_TRUE(w.form->runValues().NoDrawDays.isEmpty());
    EXPECT_TRUE(w.get<QWidget>("pnlNoDraw")->isHidden());
    EXPECT_TRUE(w.get<QWidget>("pnlRestrict")->isHidden());
    EXPECT_FALSE(w.get<QCheckBox>("ckbRW")->isChecked());
    EXPECT_EQ(w.get<QPushButton>("btnROK")->text(), s("&OK"));

    // Monday and Friday, then OK.
    w.toggle("ckbRestrict");
    EXPECT_FALSE(w.get<QWidget>("pnlRestrict")->isHidden());
    w.toggle("ckbRM");
    w.toggle("ckbRF");
    // The box is modal and comes up inside the click, so the expected text has to be queued before
    // the button is pressed.
    boxes.expect(s("Changes will be made upon completion of the visit."));
    w.toggle("btnROK");
    EXPECT_EQ(boxes.shown().last().caption, s("Changes Applied on Completion"));
    // One digit for each restricted day, Monday as 1 and Friday as 5, written together as "15".
    // The caption spells the same days out.
    EXPECT_EQ(w.form->runValues().NoDrawDays, s("15"));
    EXPECT_FALSE(w.get<QWidget>("pnlNoDraw")->isHidden());
    EXPECT_EQ(w.get<TQN508StaticText>("lblNoDraw")->caption(), s("Mon Fri"));
    EXPECT_EQ(w.get<QPushButton>("btnROK")->text(), s("&Revise"));
    EXPECT_GE(w.get<QPushButton>("btnROK")->width(), 50);
}

TEST(Preferences, DischargeSavedAndExitedFilesTheHeadingAndTheTeamList)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished));
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    // A first piece of 0 means the team list was not changed, and the second piece is the reason,
    // which the message box repeats with its own line added.
    rig.server.answer(s("QXKT1 TERASE"), {s("0^The clinic has no team list.")});
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);

    // Discharging fills in today as the stop date and shuts off what makes no sense for an
    // inactive patient: the duration, both complexity levels, the next draw and the INR order.
    w.toggle("ckbDC");
    auto *stop = w.get<QLineEdit>("edtStop");
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(stop->text(), s("12/22/26"));
    EXPECT_FALSE(w.get<QLineEdit>("edtDur")->isEnabled());
    for (const char *level : {"rbComp", "rbStand"}) {
        EXPECT_FALSE(w.get<QRadioButton>(level)->isChecked()) << level;
        EXPECT_FALSE(w.get<QRadioButton>(level)->isEnabled()) << level;
    }
    EXPECT_TRUE(w.get<QWidget>("gbxReturnForINR")->isHidden());
    EXPECT_FALSE(w.get<QCheckBox>("ckbINROrder")->isChecked());
    EXPECT_FALSE(w.get<QCheckBox>("ckbINROrder")->isEnabled());
    EXPECT_EQ(w.get<QLabel>("lblComplex")->text(), s("Inactive Patient"));
    EXPECT_FALSE(w.get<QLabel>("lblComplex")->isHidden());

    // Taken back: the draw group and the INR order return.
    w.toggle("ckbDC");
    // Unchecking must undo the whole set, the stop date included; a date left behind would be
    // filed for a patient who is still active.
    EXPECT_FALSE(w.get<QWidget>("gbxReturnForINR")->isHidden());
    EXPECT_TRUE(w.get<QCheckBox>("ckbINROrder")->isChecked());
    EXPECT_TRUE(w.get<QRadioButton>("rbStand")->isChecked());
    EXPECT_TRUE(stop->text().isEmpty());
    EXPECT_TRUE(w.get<QLabel>("lblComplex")->isHidden());

    // Save/Exit answered No: nothing is sent and the program stays.
    boxes.expect(s("This will update heading information in the file"), IDNO);
    // The patient is discharged again here, and that state carries over to the second Save/Exit,
    // which is answered Yes.
    w.toggle("ckbDC");
    w.toggle("btnSExit");
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT1 ADDTOP")).isEmpty());
    EXPECT_TRUE(w.form->isVisible());

    boxes.expect(s("This will update heading information in the file"), IDYES);
    // The team list's refusal comes after the heading is stored, so it is reported and the program
    // still closes.
    boxes.expect(s("The clinic has no team list.\r\nPlease notify your CAC."));
    w.toggle("btnSExit");
    ASSERT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
    EXPECT_EQ(boxes.shown().last().caption, s("Clinic Parameter Undefined"));
    const QStringList pieces = headingPieces(rig);
    // The checks below index into the list, so its length is asserted first. Positions count from
    // 0: the patient at 0, the next draw at 3, the stop date at 5.
    ASSERT_EQ(pieces.size(), 20);
    EXPECT_EQ(pieces.at(0), s("123"));
    EXPECT_EQ(pieces.at(3), QString()); // no next draw for a discharged patient
    EXPECT_EQ(pieces.at(5), s("12/22/26"));
    EXPECT_EQ(pieces.at(9), s("2"));
    EXPECT_EQ(pieces.at(10), s("2"));
    EXPECT_EQ(rig.parametersOf(s("QXKT1 TERASE")), (QStringList {s("123"), s("ANTICOAG CLINIC")}));
    // The heading goes on the broker directly, before the team list, and the chart is
    // released on the way out.
    const QStringList calls = rig.calls();
    EXPECT_LT(calls.indexOf(s("QXKT1 ADDTOP")), calls.indexOf(s("QXKT1 TERASE")));
    // The last release is the one compared, so that an earlier one could not satisfy the check in
    // place of the one made on leaving.
    EXPECT_LT(calls.indexOf(s("QXKT1 TERASE")), calls.lastIndexOf(s("QXKT1 UNLOCK")));
    // Not in the call log, unlike the team list.
    QString logged;
    for (int i = 0; i < RPCLogCount(); ++i) {
        QStringList entry;
        RPCLogEntry(i, entry);
        logged += entry.join(u'\n');
    }
    EXPECT_FALSE(logged.contains(s("QXKT1 ADDTOP")));
    // Finding the team list call shows that the log was recording, which gives the absence of the
    // heading its meaning.
    EXPECT_TRUE(logged.contains(s("QXKT1 TERASE")));
    const auto keys = headingKeys(rig);
    ASSERT_EQ(keys.size(), 9);
    EXPECT_EQ(keys.at(0), (QPair<QString, QString> {s("0"), s("123")}));
    EXPECT_EQ(keys.at(8), (QPair<QString, QString> {s("8"), s("12")}));
}

TEST(Preferences, AFailedHeadingKeepsTheProgramOpen)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished));
    rig.server.answer(s("QXKT1 ADDTOP"), ScriptedServer::Reply::error(s("M  ERROR=+1^QXKT")));
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);
    boxes.expect(s("This will update heading information in the file"), IDYES);
    boxes.expect(s(""));
    // The failed call is reported while the click is still being handled, so the box and the open
    // form can be checked without waiting.
    w.toggle("btnSExit");
    EXPECT_EQ(boxes.shown().last().caption, s("Error"));
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT1 TERASE")).isEmpty());
}

TEST(Preferences, TheTypedMemosAndTheAppointmentTimeAreFiled)
{
    CorvaneRig rig;
    QStringList site = siteRecord();
    site[1] = s("DR WHO^MD^CLINIC^555|556^HEADING^5^1");
    rig.server.answer(s("QXKTSET GET"), site);
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished, "^John", "1^enoxaparin"));
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    ScriptedMessageBoxes boxes;
    // The filed time is text in the workstation's format. Without a fixed locale, 14:30 might not
    // come out as "2:30 PM" on another machine.
    const cvn::ScopedWorkstationLocale en(QLocale(s("en_US")));
    PreferencesWindow w(rig);
    auto *time = w.get<QTimeEdit>("dtpAppTime");
    EXPECT_FALSE(time->isHidden());
    EXPECT_EQ(time->time(), QTime(9, 30));

    // A line typed in the risks; the instructions untouched.
    w.focus("memRisk");
    // Ctrl+End goes behind the stored text and Return opens a second line. Line breaks are filed
    // as carets, so the memo goes out as "falls^new valve".
    w.press(Qt::Key_End, Qt::ControlModifier);
    w.press(Qt::Key_Return);
    w.type(s("new valve"));

    // The stored bridging comments, viewed and kept with OK.
    ASSERT_FALSE(w.get<QCheckBox>("ckbBridgeComments")->isHidden());
    // The dialog blocks the key press that opens it, so the steps to take inside are registered
    // beforehand. ran() later confirms that the dialog came up.
    auto ok = cvn::test::whenModal([](QWidget *dialog) {
        auto *memo = child<QPlainTextEdit>(dialog, "memBridgeComments");
        EXPECT_EQ(memo->toPlainText(), s("enoxaparin"));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, s(" 80 mg"));
        child<QPushButton>(dialog, "btnOK")->click();
    });
    w.toggle("ckbBridgeComments");
    EXPECT_TRUE(ok->ran());
    // This box serves as a button for viewing the comments: it is unchecked again once the dialog
    // closes, ready for the next look.
    EXPECT_FALSE(w.get<QCheckBox>("ckbBridgeComments")->isChecked());
    // The dialog took the activation with it. The form must be active again before more keys are
    // typed, or there may be no focus widget to receive them.
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));

    // 14:30 by the keyboard, on the hour section.
    boxes.expect(s("This will update heading information in the file"), IDYES);
    // The time sits on another tab, so that tab must be in front while it is edited, and the page
    // is brought back afterwards for its Save/Exit button.
    w.tabs()->setCurrentWidget(w.get<QWidget>("tsExit"));
    w.focus("dtpAppTime");
    // With the hour section selected, typing 14 replaces the 9 and leaves the minutes, so 9:30
    // becomes 14:30.
    time->setSelectedSection(QDateTimeEdit::HourSection);
    w.type(s("14"));
    EXPECT_EQ(time->time(), QTime(14, 30));
    w.tabs()->setCurrentWidget(w.page());
    w.toggle("btnSExit");
    ASSERT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
    const auto keys = headingKeys(rig);
    ASSERT_EQ(keys.size(), 9);
    // The date comes from the loaded record and the time from the edited control, joined by an at
    // sign.
    EXPECT_EQ(keys.at(1).second.section(u'^', 3, 3), s("12/29/26@2:30 PM"));
    EXPECT_EQ(keys.at(2).second, QString()); // not changed
    // A memo that was edited travels in full, the old line with the new one, while the untouched
    // one above is sent empty.
    EXPECT_EQ(keys.at(3).second, s("falls^new valve"));
    EXPECT_EQ(keys.at(4).second, QString());
    EXPECT_EQ(keys.at(6).second, s("1"));
    EXPECT_EQ(keys.at(7).second, s("enoxaparin 80 mg"));
    // The patient was not discharged, so the team list is left alone.
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT1 TERASE")).isEmpty());
}

TEST(Preferences, RequiredFieldsCallTheFocusBack)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished));
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);
    // An established patient may leave the orientation date empty, not the start date.
    w.focus("edtODate");
    w.press(Qt::Key_A, Qt::ControlModifier);
    w.press(Qt::Key_Delete);
    w.press(Qt::Key_Tab);
    EXPECT_TRUE(boxes.shown().isEmpty());
    w.focus("edtSDate");
    w.press(Qt::Key_A, Qt::ControlModifier);
    w.press(Qt::Key_Delete);
    boxes.expect(s("You must supply a Start Date.\r\nPlease enter valid date (or \u201Cpending,"
                   "\u201D \u201Crefused,\u201D or \u201Cunknown\u201D)..."));
    w.press(Qt::Key_Tab);
    EXPECT_EQ(boxes.shown().last().caption, s("Start Date Required"));
    auto *start = w.get<QLineEdit>("edtSDate");
    // The message is already there when the key returns, but the focus may come back later, hence
    // the wait.
    EXPECT_TRUE(waitUntil([start]() { return start->hasFocus(); }));
}

TEST(Preferences, ANewPatientMustGiveOrientationAndDuration)
{
    CorvaneRig rig;
    // This answer marks the patient as new. The question about adding them comes during the load,
    // so its reply is queued before the window is created.
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    PreferencesWindow w(rig);
    ASSERT_TRUE(w.form->runValues().IsNewPatient);
    // A heading alone is no way to enter a new patient.
    EXPECT_FALSE(w.get<QPushButton>("btnSExit")->isEnabled());
    const struct
    {
        const char *field;
        const char *text;
        const char *caption;
    } fields[] = {
        {"edtODate",
         "Orientation Date is required for New Patients.\r\nPlease choose a valid date...",
         "Orientation Date Required"},
        {"edtDur",
         "Duration is required for New Patients.\r\nPlease enter valid number of days (or "
         "indefinite)...",
         "Duration Required"},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        w.focus(f.field);
        w.press(Qt::Key_A, Qt::ControlModifier);
        w.press(Qt::Key_Delete);
        boxes.expect(s(f.text));
        w.press(Qt::Key_Tab);
        EXPECT_EQ(boxes.shown().last().caption, s(f.caption));
        EXPECT_TRUE(boxes.shown().last().flags & MB_ICONWARNING);
        auto *edit = w.get<QLineEdit>(f.field);
        EXPECT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
        // Filled, it may be left.
        w.type(s("1"));
        // The list of boxes grows over the whole test, with the first question and the messages of
        // the earlier field in it, so the count is compared with the one just before the key.
        const qsizetype shown = boxes.shown().size();
        w.press(Qt::Key_Tab);
        EXPECT_EQ(boxes.shown().size(), shown);
    }
}

TEST(Preferences, BridgingCancelEmptiesTheComments)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), record(kEstablished));
    ScriptedMessageBoxes boxes;
    PreferencesWindow w(rig);
    auto typed = cvn::test::whenModal([](QWidget *dialog) {
        auto *memo = child<QPlainTextEdit>(dialog, "memBridgeComments");
        memo->setFocus();
        QTest::keyClicks(memo, s("hold 5 days"));
        cvn::test::saveScreenshot(*dialog, s("bridging-comments.png"));
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    w.toggle("ckbBridging");
    EXPECT_TRUE(typed->ran());
    // Cancel throws away the typed text, but the bridging box itself stays checked: the patient is
    // still marked for bridging, just without comments.
    EXPECT_TRUE(w.bridge.lines().isEmpty());
    EXPECT_TRUE(w.get<QCheckBox>("ckbBridging")->isChecked());
}

} // namespace
