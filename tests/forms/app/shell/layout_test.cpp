// Every documented control of the main window's frames is there, visible on its page, inside
// the window and not squeezed below what its text needs. With CORVANE_SCREENSHOT_DIR set,
// each page is also saved as an image there for a look by eye. Extend the tables as the
// frames gain controls.
#include "app/record/fraDemographics.h"
#include "app/record/fraHeader.h"
#include "app/record/fraPreferences.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "controls/inrchart.h"
#include "controls/qxcombobox.h"
#include "controls/qxlistbox.h"
#include "corvane_rig.h"
#include "layout_checks.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>

namespace {

using namespace corvane_test;

// Saves one window under the common prefix: "indications" becomes corvane-indications.png.
void shoot(QWidget &window, const char *name)
{
    cvn::test::saveScreenshot(window, s("corvane-") + s(name) + s(".png"));
}

// Walks one window through a table of states and checks the layout in each. The rows share that
// window and run in order, so a row may have to undo what the one before it opened; moving or
// removing a row can change what the next one sees.
TEST(FrameLayout, EveryDocumentedControlIsShownWhole)
{
    CorvaneRig rig;
    // The answers are set before the window starts and serve the look-up and report rows near the
    // end of the table, which need lines to show.
    rig.server.answer(s("QXKT1 GETPT"), {s("501^SMITH,ANN^1234"), s("502^BROWN,BOB^5678")});
    // The clinic reports, with lines of some length.
    rig.server.answer(s("QXKT2 ALLGOAL"),
                      {s("66.7"), s("SMITHERSON-WALLACE,ANNABELLE M   INR 1.4 on 12/01/26"),
                       s("BROWN,BOB   no INR")});
    rig.server.answer(s("QXKT2 PTAPPT"), {s("12/23/26    4"), s("12/28/26    11")});
    rig.server.answer(s("QXKT2 NOACT"), {s("DOE,JANE   last seen 09/01/26")});
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabWidget *pages = child<QTabWidget>(form.get(), "pcMain");

    // Panels that open with behaviour still to come are shown directly, to check that what
    // they hold fits.
    const auto showAll = [&form](std::initializer_list<const char *> names) {
        // Shows the panels without hiding their neighbours, which is why some later rows begin by
        // hiding a panel.
        for (const char *name : names)
            child<QWidget>(form.get(), name)->show();
    };
    // The tsInfo page holds a second set of tabs, pcInfo. The loop selects the outer page, and a
    // row's prepare selects the inner one.
    const auto innerPage = [&form](const char *name) {
        child<QTabWidget>(form.get(), "pcInfo")->setCurrentWidget(child<QWidget>(form.get(), name));
    };
    TfraHeader *header = child<TfraHeader>(form.get(), "pnlTop");
    TfraExit *exitPage = child<TfraExit>(form.get(), "tsExit");

    const struct
    {
        const char *page; // the tab shown first
        // Goes into the image's file name and the failure trace, so it must be unique: tsDem
        // appears as tsDem, tsDem-record and tsDem-goal.
        const char *shot; // the screenshot's name
        // May be empty, as in the first row; the loop tests it before calling. It runs after the
        // page has been selected.
        std::function<void()> prepare; // what the user (or the record load) does first
        QStringList controls;
    } frames[] = {
        {"tsDem",
         "tsDem",
         {},
         {s("lblPname"),  s("lblSSN"),         s("pnlINR"),   s("lblLastINR"),     s("lblINRval"),
          s("lblINRdt"),  s("lblSite"),        s("cbxSite"),  s("lblIndication"),  s("cbxIndic"),
          s("lblICD9"),   s("edtICD9"),        s("lblGoal"),  s("cbxINRGoal"),     s("lblMSG"),
          s("lblSign"),   s("gbxContactInfo"), s("lblSadr1"), s("lblSadr2"),       s("lblSadr3"),
          s("lblCSZ"),    s("lblHfone"),       s("lblWfone"), s("pnlChart"),       s("gbxLastHCT"),
          s("lblHCT"),    s("lblHCTdate"),     s("gbxPC"),    s("lblPCgoal"),      s("lbldenom"),
          s("btnSwitch"), s("gbxShow"),        s("lblRSR"),   s("lblPctOfVisits"), s("btnRemind")}},
        // A loaded record: the longest flags, a temporary address, the reminder panel.
        {"tsDem",
         "tsDem-record",
         [&]() {
             // Level 2 gives "Inactive Patient", the doubled ampersand is shown as one, and the
             // two true flags bring up lblTemp, which this row expects to see.
             header->showFlags({2, true, s("John,  && Mary Smith-Jones."), s("N"), true});
             // Four address lines, the home phone, the work phone, and true for a temporary
             // address. The long street and the extension test the width of the labels.
             header->showContact({s("1234 NORTHWEST MEADOWBROOK BOULEVARD "), s("APT 12 "), s(" "),
                                  s("SPRINGFIELD,  OREGON  97477-1234 "), s("(541) 555-0100"),
                                  s("(541) 555-0199 x1234"), true});
             // The reminder is filled in first and btnRemind pressed after it, so the panel is
             // measured with a date and text in it.
             child<TfraDemographics>(form.get(), "tsDem")
                 ->showReminder(QDate::currentDate(), {s("Call about the CBC")});
             child<QPushButton>(form.get(), "btnRemind")->click();
         },
         {s("lblComplex"), s("lblTemp"), s("sbxPMsg"), s("lblPMsg"), s("lblSadr1"), s("lblCSZ"),
          s("lblWfone"), s("pnlRemind"), s("lblRemDate"), s("dtpRemind"), s("lblRemindText"),
          s("memRemind"), s("btnRemClear"), s("btnRemOK"), s("btnRemCan")}},
        {"tsDem",
         "tsDem-goal",
         [&form]() {
             // Puts away the reminder panel that the row before left open.
             child<QWidget>(form.get(), "pnlRemind")->hide();
             // The fourth entry opens gbxINRset, where the user types a minimum and a maximum of
             // his own.
             child<QComboBox>(form.get(), "cbxINRGoal")->setCurrentIndex(3);
         },
         {s("gbxINRset"), s("edtMin"), s("edtMax"), s("btnNGOK"), s("btnNGClose")}},
        {"tsUp",
         "tsUp",
         [&form]() {
             // The goal panel is still open from the row before. It is closed before the goal is
             // set back to the first entry.
             child<QPushButton>(form.get(), "btnNGClose")->click();
             // A goal the header accepts when the focus leaves it later.
             child<QComboBox>(form.get(), "cbxINRGoal")->setCurrentIndex(0);
         },
         {s("gbxUpdate"),   s("memSpInE"),
          s("memRisk"),     s("ckbIncludeRisksInNote"),
          s("ckbMsg"),      s("ckbPmsg"),
          s("memPeople"),   s("edtDur"),
          s("edtSDate"),    s("edtODate"),
          s("edtStop"),     s("lblStop"),
          s("ckbAMmeds"),   s("pnlLevelOfComplexity"),
          s("rbComp"),      s("rbStand"),
          s("ckbSA"),       s("ckbDC"),
          s("ckbRestrict"), s("ckbBridging"),
          s("btnCUpdate"),  s("btnSExit")}},
        {"tsUp",
         "tsUp-record",
         [&form]() {
             cvn::PreferencesDisplay p;
             p.specialInstructions = {s("Home Phone: (541) 555-0100;  Work Phone:")};
             p.people = {s("John"), s("Mary")};
             // Days are given as digits from 1 for Monday, so "35" means Wednesday and Friday. A
             // value here makes pnlRestrict and its five boxes appear.
             p.noDrawDays = s("35");
             p.hasBridgingComments = true;
             p.complexityLevel = 1;
             child<TfraPreferences>(form.get(), "tsUp")->showPreferences(p);
         },
         {s("pnlRestrict"), s("ckbRM"), s("ckbRT"), s("ckbRW"), s("ckbRTh"), s("ckbRF"),
          s("btnROK"), s("btnRCan"), s("ckbBridgeComments")}},
        {"tsInfo",
         "tsInfo-entry",
         [&]() {
             innerPage("tsNewFSEntry");
             cvn::DosingDisplay d;
             // Seven daily amounts separated by bars: four of 5 and three of 7.5, 42.5 for the
             // week. Whole and fractional figures both have to fit the narrow boxes.
             d.schedule = cvn::scheduleFromDailyMg(s("5|7.5|5|7.5|5|7.5|5"), 5.0f);
             child<TfraEnterInfo>(form.get(), "tsInfo")->showDosing(d);
             // The comment lines, the note to the patient, the INR and its date; the last two are
             // left empty here.
             child<TfraEnterInfo>(form.get(), "tsInfo")
                 ->showEntryInProgress({{s("Doing well.")}, s("Back in two weeks"), {}, {}});
             showAll({"btnCanDose", "lblAM"});
         },
         {s("pcInfo"),       s("lblPillStrength"), s("cboPS"),      s("ckbTWD"),
          s("lblAM"),        s("btnDD"),           s("btnCanDose"), s("gbxDailyDosing"),
          s("edtCTSun"),     s("edtCTMon"),        s("edtCTTue"),   s("edtCTWed"),
          s("edtCTThu"),     s("edtCTFri"),        s("edtCTSat"),   s("edtCMSun"),
          s("edtCMMon"),     s("edtCMTue"),        s("edtCMWed"),   s("edtCMThu"),
          s("edtCMFri"),     s("edtCMSat"),        s("edtTotT"),    s("edtTotM"),
          s("pnlNComm"),     s("lblFSentry"),      s("lblNdate"),   s("lblNINRval"),
          s("lblNidate"),    s("lblNTWDval"),      s("edtPtNote"),  s("memNCom"),
          s("btnClose"),     s("btnCanEnt"),       s("btnNEntry"),  s("btnNoINR"),
          s("btnMissedAppt")}},
        {"tsInfo",
         "tsInfo-outsidelab",
         [&]() {
             innerPage("tsOLD");
             showAll({"lblHistory", "btnYHx", "btnNHx", "pnlFee", "lblStandingOrderExp", "dtpLAB"});
             // The expiration date shows with a fee basis.
             child<QAbstractButton>(form.get(), "rbFeePrim")->click();
         },
         {s("gbxINREnter"),
          s("edtNewInr"),
          s("dtpINR"),
          s("edtLoc"),
          s("edtLPhone"),
          s("edtLFax"),
          s("edtNewHCT"),
          s("btnINRClose"),
          s("btnCancel"),
          s("lblHistory"),
          s("btnYHx"),
          s("btnNHx"),
          s("pnlFee"),
          s("rbFeeNo"),
          s("rbFeePrim"),
          s("rbFeeSec"),
          s("lblexp"),
          s("dtpExp"),
          s("lblStandingOrderExp"),
          s("dtpLAB")}},
        {"tsInfo",
         "tsInfo-complications",
         [&]() {
             innerPage("tsComplications");
             showAll({"gbxComments"});
         },
         {s("ckbMCDeath"), s("ckbMCR"), s("ckbMCH"), s("ckbMChgb"), s("ckbMCtran"), s("ckbMCother"),
          s("ckbMinorC"), s("memMinorC"), s("ckbTT"), s("dtpComp"), s("ckbCC"), s("gbxComments"),
          s("memMCother"), s("btnFileC"), s("btnCCom"), s("btnXComp"), s("lblARTReminder")}},
        {"tsInfo", "tsInfo-complete", [&]() { innerPage("tsHidden"); }, {s("lblEntryComplete")}},
        {"tsExit",
         "tsExit",
         [&]() {
             // A text opens pnlNoDraw and an empty one hides it, so the days must be set for the
             // panel to be measured.
             exitPage->showNoDrawDays(s(" Wed Fri"));
             cvn::SiteParameters site;
             // This row lists dtpAppTime, ckbINROrder and ckbCBC, so the site is given appointment
             // times and an order item for both tests before it is applied.
             site.ApptTimeEnabled = true;
             site.INROrderItem = s("1");
             site.CBCOrderItem = s("2");
             exitPage->applySite(site, true);
             showAll({"pnlConsult"});
         },
         {s("gbxReturnForINR"), s("dtpNextApp"),  s("btnPlus14"),  s("lblPlus14"),
          s("btnPlus28"),       s("lblPlus28"),   s("dtpAppTime"), s("ckbPlusDay"),
          s("pnlNoDraw"),       s("lblNoDraw"),   s("gbxLabs"),    s("ckbINROrder"),
          s("ckbCBC"),          s("gbxDSN"),      s("ckbNone"),    s("rbPhoneS"),
          s("rbPhoneC"),        s("rbOVisit"),    s("rbSoffice"),  s("rbOclass"),
          s("rbLetter"),        s("pnlLettNote"), s("btnCV"),      s("btnMA"),
          s("btnComp"),         s("btnTempSave"), s("pnlConsult"), s("lbxConsult"),
          s("btnConsult"),      s("btnCanCon")}},
        {"tsExit",
         "tsExit-completedletter",
         [&]() {
             // The consult panel was shown directly by the row before, so nothing else puts it
             // away.
             child<QWidget>(form.get(), "pnlConsult")->hide();
             showAll({"gbxCA", "pnlMChange", "lblCL", "memCL"});
         },
         {s("gbxCA"), s("rbMC"), s("rbNoMC"), s("pnlMChange"), s("ckbHold"), s("edtHDays"),
          s("ckbTake"), s("edtTTabs"), s("ckbWS"), s("lblCL"), s("memCL"), s("btnCVL"),
          s("ckbCAInclInst"), s("btnCA")}},
        {"tsExit",
         "tsExit-missedletter",
         [&]() {
             // Makes room for the other letter: one letter panel is measured at a time.
             child<QWidget>(form.get(), "gbxCA")->hide();
             showAll({"gbxMA"});
         },
         {s("gbxMA"), s("dtpMA"), s("lblNAppt"), s("memMA"), s("ckbMAInclInst"), s("btnMAPreview"),
          s("btnMAClose")}},
        {"tsSTAT",
         "tsSTAT",
         [&form]() { child<QPushButton>(form.get(), "btnUnlock")->click(); },
         {s("lblPercentInGoal"), s("edtXDays"), s("lblDays"), s("btnXPC"), s("lbl45DayLoad"),
          s("btnTWeek"), s("lblLTFQuery"), s("edtLTF"), s("lblLTFDays"), s("btnLost"),
          s("lblUnlock"), s("btnUnlock"), s("pnlPtLookUp"), s("qxbxPTlU"), s("btnUnlockRec"),
          s("btnCancelUnlock")}},
        // Each report's results, the lost list above the emptied percent panel.
        {"tsSTAT",
         "tsSTAT-percent",
         [&form]() {
             // Closes the look-up opened by the first tsSTAT row before the percent report is run.
             child<QPushButton>(form.get(), "btnCancelUnlock")->click();
             child<QPushButton>(form.get(), "btnXPC")->click();
         },
         {s("sbxXPC"), s("pnlPC"), s("lblXPC"), s("lblPtsNotAtGoal"), s("memXPC"),
          s("btnXPCPrint")}},
        {"tsSTAT",
         "tsSTAT-load",
         [&form]() { child<QPushButton>(form.get(), "btnTWeek")->click(); },
         {s("sbxXPC"), s("pnlTWeek"), s("lblBOX"), s("memTWeek"), s("btnTWeekPrint")}},
        {"tsSTAT",
         "tsSTAT-lost",
         [&form]() { child<QPushButton>(form.get(), "btnLost")->click(); },
         {s("sbxXPC"), s("pnlTWeek"), s("lblBOX"), s("memTWeek"), s("btnTWeekPrint")}},
        // The explanations: the two that can stand together, then the load's.
        {"tsSTAT",
         "tsSTAT-explanations",
         [&form, &showAll]() {
             showAll({"pnlXPC", "pnlLTF"});
             // Siblings may overlap, and the one raised last lies on top. Raising both keeps the
             // results left by the earlier reports from covering them.
             child<QWidget>(form.get(), "pnlXPC")->raise();
             child<QWidget>(form.get(), "pnlLTF")->raise();
         },
         {s("pnlXPC"), s("pnlLTF")}},
        {"tsSTAT",
         "tsSTAT-explanation-load",
         [&form, &showAll]() {
             // Both explanations are taken away before the load's own is shown and raised.
             child<QWidget>(form.get(), "pnlXPC")->hide();
             child<QWidget>(form.get(), "pnlLTF")->hide();
             showAll({"pnlCount"});
             child<QWidget>(form.get(), "pnlCount")->raise();
         },
         {s("pnlCount")}},
    };
    // The page is selected first, then prepared, then measured. The trace names the row, because
    // the checks themselves are the same for every row.
    for (const auto &frame : frames) {
        SCOPED_TRACE(frame.shot);
        pages->setCurrentWidget(child<QWidget>(form.get(), frame.page));
        if (frame.prepare)
            frame.prepare();
        // Lets the event loop run for 20 ms, so that pending layout and paint events are handled
        // before the sizes are read.
        QTest::qWait(20);
        cvn::test::checkWindowLayout(*form, s("corvane-") + s(frame.shot), frame.controls);
    }
    form->close();
}

// A new patient's captions and the longest indication are shown whole: the caption column
// takes the "* " of a required field, and the floating list is as wide as its widest item.
TEST(FrameLayout, NewPatientCaptionsAndLongIndicationsAreShownWhole)
{
    CorvaneRig rig;
    // Together with the expected question below, this makes the window start with a new patient;
    // the answer must be in place before rig.start().
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    // The second name is long on purpose: it is the item that decides how wide the floating list
    // must be.
    rig.server.answer(s("QXKTSET INDICS"),
                      {s("ATRIAL FIBRILLATION^I48.91"),
                       s("DEEP VEIN THROMBOSIS OF LOWER EXTREMITY, RECURRENT^I82.409")});
    ScriptedMessageBoxes boxes;
    // The question comes up while the window starts, so its answer has to be scripted beforehand.
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *caption = child<QLabel>(form.get(), "lblIndication");
    // Stops the test if the window did not start with a new patient, since the widths below would
    // then be measured without the "* ".
    ASSERT_TRUE(caption->text().startsWith(s("* ")));
    cvn::test::checkWindowLayout(*form, s("corvane-newpatient"),
                                 {s("lblIndication"), s("lblGoal"), s("cbxIndic")});
    cvn::test::expectDropDownFits(*child<QComboBox>(form.get(), "cbxINRGoal"), s("new patient"));

    // The fields to fill on the other pages keep their captions whole with the "* ".
    child<TfraPreferences>(form.get(), "tsUp")->markNewPatientFields();
    child<TfraEnterInfo>(form.get(), "tsInfo")->markNewPatientFields();
    child<TfraExit>(form.get(), "tsExit")->markNewPatientFields();
    QTabWidget *pages = child<QTabWidget>(form.get(), "pcMain");
    const struct
    {
        const char *page;
        QStringList controls;
    } marked[] = {
        {"tsUp",
         {s("lblOrientationDate"), s("edtODate"), s("lblDuration"), s("rbStand"), s("rbComp")}},
        {"tsInfo", {s("lblPillStrength"), s("cboPS")}},
        {"tsExit", {s("gbxReturnForINR"), s("dtpNextApp")}},
    };
    for (const auto &m : marked) {
        pages->setCurrentWidget(child<QWidget>(form.get(), m.page));
        // The pill strength lies on an inner page of tsInfo, which has to be brought to the front
        // too. qstrcmp compares the characters; == would compare two addresses.
        if (qstrcmp(m.page, "tsInfo") == 0)
            child<TfraEnterInfo>(form.get(), "tsInfo")->showPage(TfraEnterInfo::Page::NewEntry);
        cvn::test::checkWindowLayout(*form, s("corvane-newpatient-") + s(m.page), m.controls);
    }
    EXPECT_EQ(child<QLabel>(form.get(), "lblOrientationDate")->text(), s("* Orientation Date:"));
    EXPECT_EQ(child<QLabel>(form.get(), "lblPillStrength")->text(), s("* Pill Strength (mg):"));
    EXPECT_EQ(child<QAbstractButton>(form.get(), "rbStand")->text(), s("* Standard"));
    // Marking the fields also picks a starting state: Standard is checked, and the weekly total
    // box is not.
    EXPECT_TRUE(child<QAbstractButton>(form.get(), "rbStand")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(form.get(), "ckbTWD")->isChecked());
    EXPECT_EQ(child<QGroupBox>(form.get(), "gbxReturnForINR")->title(), s("* Return for INR Draw"));
    pages->setCurrentWidget(child<QWidget>(form.get(), "tsDem"));

    TQXComboBox *indic = child<TQXComboBox>(form.get(), "cbxIndic");
    indic->setDroppedDown(true);
    QWidget *panel = indic->dropDownPanel();
    // The width of the list is settled when the panel is shown, so it is measured only after that.
    ASSERT_TRUE(waitUntil([panel]() { return panel->isVisible(); }));
    // Taken from the list itself, whose font is the one the rows are drawn with.
    const QFontMetrics fm = indic->listBox()->fontMetrics();
    // Compared with the viewport, which leaves out the frame and a scroll bar, so the text has to
    // fit the space really left for it.
    for (int i = 0; i < indic->items().count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(indic->items().displayText(i)),
                  indic->listBox()->viewport()->width())
            << qPrintable(indic->items().displayText(i));
    // Ten rows drop down when there are more.
    EXPECT_EQ(indic->dropDownCount(), 10);
    // Taken while the list is still open; the next line closes it before the window goes.
    shoot(*panel, "indications");
    indic->setDroppedDown(false);
    form->close();
}

// Every control of the header and the pages is named for a screen reader, and a hint is read
// as its description.
TEST(FrameLayout, EveryControlIsNamedForAScreenReader)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    // Counts the controls really tested, so that the loop cannot pass by finding nothing.
    int checked = 0;
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    // The help window too, as F1 opens it.
    child<QAction>(form.get(), "mnuCorvaneHelp")->trigger();
    for (const char *frame :
         {"pnlTop", "tsDem", "tsUp", "tsFlow", "tsInfo", "tsExit", "tsSTAT", "frmHelp"}) {
        const QList<QWidget *> controls =
            child<QWidget>(form.get(), frame)->findChildren<QWidget *>();
        for (QWidget *w : controls) {
            // The kinds of widget a user operates. Plain labels, group boxes and containers fall
            // outside the list and are skipped.
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w)
                || qobject_cast<QTextEdit *>(w) || qobject_cast<cvn::InrChart *>(w)
                || qobject_cast<TQXComboBox *>(w);
            // The parts of a compound control speak through their owner.
            bool part = false;
            // Climbs through all ancestors and not just the parent, because the inner edit or list
            // may lie several levels down. It stops at the first compound owner, such as the spin
            // box around its line edit.
            for (QWidget *owner = w->parentWidget(); owner && !part; owner = owner->parentWidget())
                part = qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner)
                    || qobject_cast<TQXComboBox *>(owner) || qobject_cast<QTabBar *>(owner)
                    || qobject_cast<QAbstractItemView *>(owner);
            // Widgets without an object name are left out as well, since a failure could not say
            // which one was meant.
            if (!control || part || w->objectName().isEmpty())
                continue;
            // Named by itself: its own name, its caption, or a label that stands for it (not
            // the group it happens to sit in, which a screen reader would fall back on).
            const auto *button = qobject_cast<QAbstractButton *>(w);
            const bool named = !w->accessibleName().isEmpty()
                || (button && !button->text().isEmpty())
                || std::any_of(labels.cbegin(), labels.cend(),
                               [w](const QLabel *l) { return l->buddy() == w; });
            // An EXPECT, so one run reports all the unnamed controls instead of stopping at the
            // first.
            EXPECT_TRUE(named) << frame << ": " << qPrintable(w->objectName())
                               << " is named by nothing of its own";
            // Qt keeps and owns this interface, so it is not deleted here. A null one ends the
            // test at the next line, because it is used right after.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr) << qPrintable(w->objectName());
            // Asks for the name as a screen reader receives it. The check above looks at the
            // widget's own properties, so either one can fail alone.
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
                << frame << ": " << qPrintable(w->objectName()) << " has no accessible name";
            if (!w->toolTip().isEmpty()) {
                // A tool tip is otherwise seen only with the mouse; as the description it reaches
                // a user who cannot see it.
                EXPECT_EQ(a->text(QAccessible::Description), w->toolTip())
                    << qPrintable(w->objectName());
            }
            ++checked;
        }
    }
    // The pages hold well over a hundred controls; a few would mean the walk missed them.
    EXPECT_GT(checked, 120);
    form->close();
}

// What the record load hands the frames is what the pages show.
TEST(FrameLayout, RecordValuesShowOnTheirPages)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    const auto text = [&form](const char *name) { return child<QLabel>(form.get(), name)->text(); };
    // Shown on its page, whichever page is current.
    const auto shown = [&form](const char *name) {
        // isVisible() would be false here, because the window is never shown in this test.
        // isHidden() tells whether the widget itself has been hidden, but says nothing of a hidden
        // parent.
        return !child<QWidget>(form.get(), name)->isHidden();
    };
    const auto checkedBox = [&form](const char *name) {
        return child<QAbstractButton>(form.get(), name)->isChecked();
    };

    TfraHeader *header = child<TfraHeader>(form.get(), "pnlTop");
    // The state before any value is handed over: the cautious texts stand, and the three optional
    // parts are hidden.
    EXPECT_EQ(text("lblMSG"),
              s("Pt has not given permission to leave anticoag messages on answering machine. "));
    EXPECT_EQ(text("lblSign"), s("Pt does not have a signed agreement."));
    EXPECT_EQ(child<QGroupBox>(form.get(), "gbxContactInfo")->title(),
              s("Official Contact Information"));
    EXPECT_FALSE(shown("lblComplex"));
    EXPECT_FALSE(shown("lblTemp"));
    EXPECT_FALSE(shown("sbxPMsg"));

    header->showContact(
        {s("1 MAIN ST "), s("SPRINGFIELD,  OR  97477 "), {}, {}, s("555-0100"), {}, true});
    EXPECT_EQ(text("lblSadr1"), s("1 MAIN ST "));
    EXPECT_EQ(text("lblSadr2"), s("SPRINGFIELD,  OR  97477 "));
    EXPECT_EQ(text("lblHfone"), s("Home Phone: 555-0100 "));
    // The label is the caption, the number and a closing space, so an empty number leaves two
    // spaces at the end.
    EXPECT_EQ(text("lblWfone"), s("Work Phone:  "));
    EXPECT_EQ(child<QGroupBox>(form.get(), "gbxContactInfo")->title(), s("TEMPORARY address:"));
    // A line longer than the group is cut with its whole text in the tip and the name.
    header->showContact({QString(80, u'A'), {}, {}, {}, {}, {}, false});
    EXPECT_TRUE(text("lblSadr1").endsWith(QChar(0x2026)));
    EXPECT_EQ(child<QLabel>(form.get(), "lblSadr1")->toolTip(), QString(80, u'A'));
    EXPECT_EQ(child<QGroupBox>(form.get(), "gbxContactInfo")->title(),
              s("Official Contact Information"));

    // Level 1 is complex, 2 inactive, and 0 shows no label. "Y" and "N" give two wordings for the
    // agreement, and an empty value gives the third.
    const struct
    {
        cvn::HeaderFlags flags;
        const char *complex; // nullptr: hidden
        const char *sign;
        const char *people; // nullptr: hidden
    } flagCases[] = {
        {{1, true, s("John,  && Mary."), s("Y"), true},
         "Complex Patient",
         "Pt has a signed agreement.",
         "OK to leave anticoag message with John,  & Mary."},
        {{2, false, s("Smith && Sons."), s("N"), false},
         "Inactive Patient",
         "NO signed agreement.",
         "OK to leave anticoag message with Smith & Sons."},
        {{0, false, {}, {}, false}, nullptr, "Pt does not have a signed agreement.", nullptr},
    };
    for (const auto &c : flagCases) {
        SCOPED_TRACE(c.sign);
        // The same header takes the rows one after another, so the last, with nothing set, proves
        // that earlier flags are cleared again.
        header->showFlags(c.flags);
        EXPECT_EQ(shown("lblComplex"), c.complex != nullptr);
        if (c.complex) {
            EXPECT_EQ(text("lblComplex"), s(c.complex));
        }
        EXPECT_EQ(text("lblSign"), s(c.sign));
        EXPECT_EQ(shown("sbxPMsg"), c.people != nullptr);
        if (c.people) {
            // The people arrive with "&&" and are shown with a single "&", as in "John,  & Mary."
            EXPECT_EQ(text("lblPMsg"), s(c.people));
        }
        EXPECT_EQ(shown("lblTemp"), c.flags.incompleteEntry);
        EXPECT_EQ(text("lblMSG"),
                  c.flags.machineMessagesAllowed
                      ? s("OK to leave anticoag information on answering machine. ")
                      : s("Pt has not given permission to leave anticoag messages on answering "
                          "machine. "));
    }

    // Preferences of a discharged patient with restricted draw days and bridging comments.
    cvn::PreferencesDisplay p;
    p.specialInstructions = {s("Call first"), s("Spanish")};
    p.people = {s("John"), s("Mary")};
    p.stopDate = s("12/01/26");
    // Level 2 is neither complex nor standard, so both radio buttons must end up unchecked while
    // ckbDC is checked.
    p.complexityLevel = 2;
    p.noDrawDays = s("35");
    p.hasBridgingComments = true;
    p.machineMessagesAllowed = true;
    child<TfraPreferences>(form.get(), "tsUp")->showPreferences(p);
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "memSpInE")->toPlainText(),
              s("Call first\nSpanish"));
    // The box follows from the list of people not being empty; the memo with their names is then
    // open for editing.
    EXPECT_TRUE(checkedBox("ckbPmsg"));
    EXPECT_TRUE(child<QWidget>(form.get(), "memPeople")->isEnabled());
    EXPECT_TRUE(checkedBox("ckbMsg"));
    EXPECT_TRUE(checkedBox("ckbDC"));
    EXPECT_FALSE(checkedBox("rbComp"));
    EXPECT_FALSE(checkedBox("rbStand"));
    EXPECT_TRUE(child<QWidget>(form.get(), "edtStop")->isEnabled());
    EXPECT_FALSE(child<QWidget>(form.get(), "edtDur")->isEnabled());
    const char *days[] = {"ckbRM", "ckbRT", "ckbRW", "ckbRTh", "ckbRF"};
    // Digit n checks the box at index n - 1, so "35" checks ckbRW at 2 and ckbRF at 4 and leaves
    // the other three clear.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(checkedBox(days[i]), i == 2 || i == 4) << days[i];
    EXPECT_TRUE(shown("pnlRestrict"));
    // With days already on record the button offers to revise them.
    EXPECT_EQ(child<QPushButton>(form.get(), "btnROK")->text(), s("&Revise"));
    EXPECT_TRUE(shown("ckbBridgeComments"));
    // A standard patient again: exactly one level is checked and both can be chosen.
    p.complexityLevel = 0;
    child<TfraPreferences>(form.get(), "tsUp")->showPreferences(p);
    EXPECT_TRUE(checkedBox("rbStand"));
    EXPECT_FALSE(checkedBox("rbComp"));
    EXPECT_TRUE(child<QWidget>(form.get(), "rbComp")->isEnabled());

    // The dosing grid: a strength outside the list is typed into the box.
    cvn::DosingDisplay d;
    // A daily 3.5 makes 7 x 3.5 = 24.5 for the week, which must appear both in edtTotM and in
    // lblNTWDval.
    d.schedule = cvn::suggestedSchedule(3.5f);
    d.caption = s("Suggested Daily Dosing");
    // Leaves ckbTWD unchecked, although the total itself is still worked out and shown.
    d.recordWeeklyTotal = false;
    TfraEnterInfo *info = child<TfraEnterInfo>(form.get(), "tsInfo");
    info->showDosing(d);
    EXPECT_EQ(child<QComboBox>(form.get(), "cboPS")->currentText(), s("3.5"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtCMSat")->text(), s("3.5"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtTotM")->text(), s("24.5"));
    EXPECT_EQ(text("lblNTWDval"), s("24.5"));
    EXPECT_EQ(child<QGroupBox>(form.get(), "gbxDailyDosing")->title(), s("Suggested Daily Dosing"));
    EXPECT_FALSE(checkedBox("ckbTWD"));
    // This strength is in the list, so it is selected by its index, 7, and the typed 3.5 must give
    // way to it.
    d.schedule = cvn::suggestedSchedule(7.5f);
    info->showDosing(d);
    EXPECT_EQ(child<QComboBox>(form.get(), "cboPS")->currentIndex(), 7);

    // An unfinished visit, and the update that copies the header's INR into the entry.
    info->showEntryInProgress(
        {{s("Doing well."), s("")}, s("See you"), s("2.4"), QDate(2026, 12, 1)});
    EXPECT_EQ(text("lblFSentry"), s("Flow Sheet Entry in Progress:"));
    EXPECT_TRUE(shown("btnNEntry"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtNewInr")->text(), s("2.4"));
    EXPECT_EQ(child<QDateEdit>(form.get(), "dtpINR")->date(), QDate(2026, 12, 1));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtPtNote")->text(), s("See you"));
    // 3.1 differs from the 2.4 just loaded, so the labels below can have it only from the session
    // and not from the edit box.
    form->session().setVisitInr(s("3.1"), s("12/20/26"));
    child<QPushButton>(form.get(), "btnNEntry")->click();
    EXPECT_EQ(text("lblNINRval"), s("3.1"));
    EXPECT_EQ(text("lblNidate"), s("12/20/26"));

    // The new patient's instructions stand in for the chart and figures until closed.
    TfraDemographics *dem = child<TfraDemographics>(form.get(), "tsDem");
    dem->presentNewPatient();
    EXPECT_TRUE(shown("pnlNewPt"));
    // The chart's figures stand in the chart's holder.
    const auto onPage = [&form, dem](const char *name) {
        return child<QWidget>(form.get(), name)->isVisibleTo(dem);
    };
    for (const char *name : {"pnlChart", "btnRemind", "gbxLastHCT", "gbxPC", "gbxShow"})
        EXPECT_FALSE(onPage(name)) << name;
    // Counts the pieces between line breaks, so the instructions must have 15 breaks; a change to
    // that text has to change this number.
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "memNewPtInst")->toPlainText().split(u'\n').size(),
              16);
    // Closing the instructions must bring back the same five parts that were hidden, so both loops
    // use the same names.
    child<QPushButton>(form.get(), "btnCloseInstr")->click();
    EXPECT_FALSE(shown("pnlNewPt"));
    for (const char *name : {"pnlChart", "btnRemind", "gbxLastHCT", "gbxPC", "gbxShow"})
        EXPECT_TRUE(onPage(name)) << name;

    // The Exit page: an inactive patient has no draw group and no lab orders.
    cvn::RunValues values = form->runValues();
    // One value is split between two controls, the date into dtpNextApp and the time into
    // dtpAppTime.
    values.NextDrawDateTime = QDateTime(QDate(2027, 1, 5), QTime(9, 30));
    // The level for an inactive patient, as in the header: it hides the draw group, and the INR
    // order is unchecked and disabled.
    values.ComplexityLevel = 2;
    TfraExit *exitPage = child<TfraExit>(form.get(), "tsExit");
    exitPage->showSchedule(values);
    EXPECT_EQ(child<QDateEdit>(form.get(), "dtpNextApp")->date(), QDate(2027, 1, 5));
    EXPECT_EQ(child<QTimeEdit>(form.get(), "dtpAppTime")->time(), QTime(9, 30));
    EXPECT_FALSE(shown("gbxReturnForINR"));
    EXPECT_FALSE(checkedBox("ckbINROrder"));
    EXPECT_FALSE(child<QWidget>(form.get(), "ckbINROrder")->isEnabled());
    exitPage->showNoDrawDays(s(" Wed Fri"));
    EXPECT_TRUE(shown("pnlNoDraw"));
    EXPECT_EQ(text("lblNoDraw"), s(" Wed Fri"));
    // An empty text has to hide the panel again, so the days of one record do not stay on show for
    // another.
    exitPage->showNoDrawDays({});
    EXPECT_FALSE(shown("pnlNoDraw"));
    form->close();
}

} // namespace
