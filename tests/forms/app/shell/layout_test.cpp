// Every documented control of the main window's frames is there, visible on its page, inside
// the window and not squeezed below what its text needs. With CORVANE_SCREENSHOT_DIR set,
// each page is also saved as an image there for a look by eye. Extend the tables as the
// frames gain controls.
#include "app/record/fraDemographics.h"
#include "app/record/fraHeader.h"
#include "app/record/fraPreferences.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "controls/qxcombobox.h"
#include "controls/qxlistbox.h"
#include "corvane_rig.h"
#include "layout_checks.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

void shoot(QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(QDir(dir).filePath(s("corvane-") + s(name) + s(".png")));
}

TEST(FrameLayout, EveryDocumentedControlIsShownWhole)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 GETPT"), {s("501^SMITH,ANN^1234"), s("502^BROWN,BOB^5678")});
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabWidget *pages = child<QTabWidget>(form.get(), "pcMain");

    // Panels that open with behaviour still to come are shown directly, to check that what
    // they hold fits.
    const auto showAll = [&form](std::initializer_list<const char *> names) {
        for (const char *name : names)
            child<QWidget>(form.get(), name)->show();
    };
    const auto innerPage = [&form](const char *name) {
        child<QTabWidget>(form.get(), "pcInfo")->setCurrentWidget(child<QWidget>(form.get(), name));
    };
    TfraHeader *header = child<TfraHeader>(form.get(), "pnlTop");
    TfraExit *exitPage = child<TfraExit>(form.get(), "tsExit");

    const struct
    {
        const char *page; // the tab shown first
        const char *shot; // the screenshot's name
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
             header->showFlags({2, true, s("John,  && Mary Smith-Jones."), s("N"), true});
             header->showContact({s("1234 NORTHWEST MEADOWBROOK BOULEVARD "), s("APT 12 "), s(" "),
                                  s("SPRINGFIELD,  OREGON  97477-1234 "), s("(541) 555-0100"),
                                  s("(541) 555-0199 x1234"), true});
             child<TfraDemographics>(form.get(), "tsDem")
                 ->showReminder(QDate::currentDate(), {s("Call about the CBC")});
             showAll({"pnlRemind"});
         },
         {s("lblComplex"), s("lblTemp"), s("sbxPMsg"), s("lblPMsg"), s("lblSadr1"), s("lblCSZ"),
          s("lblWfone"), s("pnlRemind"), s("lblRemDate"), s("dtpRemind"), s("lblRemindText"),
          s("memRemind"), s("btnRemClear"), s("btnRemOK"), s("btnRemCan")}},
        {"tsDem",
         "tsDem-goal",
         [&form]() {
             child<QWidget>(form.get(), "pnlRemind")->hide();
             child<QComboBox>(form.get(), "cbxINRGoal")->setCurrentIndex(3);
         },
         {s("gbxINRset"), s("edtMin"), s("edtMax"), s("btnNGOK"), s("btnNGClose")}},
        {"tsUp",
         "tsUp",
         [&form]() {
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
             d.tablets = {s("1"), s("1.5"), s("1"), s("1.5"), s("1"), s("1.5"), s("1")};
             d.milligrams = {s("5"), s("7.5"), s("5"), s("7.5"), s("5"), s("7.5"), s("5")};
             d.totalTablets = s("8.5");
             d.totalMilligrams = s("42.5");
             d.pillStrength = s("5");
             child<TfraEnterInfo>(form.get(), "tsInfo")->showDosing(d);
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
             exitPage->showNoDrawDays(s(" Wed Fri"));
             cvn::SiteParameters site;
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
             child<QWidget>(form.get(), "pnlConsult")->hide();
             showAll({"gbxCA", "pnlMChange", "lblCL", "memCL"});
         },
         {s("gbxCA"), s("rbMC"), s("rbNoMC"), s("pnlMChange"), s("ckbHold"), s("edtHDays"),
          s("ckbTake"), s("edtTTabs"), s("ckbWS"), s("lblCL"), s("memCL"), s("btnCVL"),
          s("ckbCAInclInst"), s("btnCA")}},
        {"tsExit",
         "tsExit-missedletter",
         [&]() {
             child<QWidget>(form.get(), "gbxCA")->hide();
             showAll({"gbxMA"});
         },
         {s("gbxMA"), s("dtpMA"), s("lblNAppt"), s("memMA"), s("ckbMAInclInst"), s("btnMAPreview"),
          s("btnMAClose")}},
        {"tsSTAT",
         "tsSTAT",
         [&form]() { child<QPushButton>(form.get(), "btnUnlock")->click(); },
         {s("lblUnlock"), s("btnUnlock"), s("pnlPtLookUp"), s("qxbxPTlU"), s("btnUnlockRec"),
          s("btnCancelUnlock")}},
    };
    for (const auto &frame : frames) {
        SCOPED_TRACE(frame.shot);
        pages->setCurrentWidget(child<QWidget>(form.get(), frame.page));
        if (frame.prepare)
            frame.prepare();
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
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    rig.server.answer(s("QXKTSET INDICS"),
                      {s("ATRIAL FIBRILLATION^I48.91"),
                       s("DEEP VEIN THROMBOSIS OF LOWER EXTREMITY, RECURRENT^I82.409")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *caption = child<QLabel>(form.get(), "lblIndication");
    ASSERT_TRUE(caption->text().startsWith(s("* ")));
    cvn::test::checkWindowLayout(*form, s("corvane-newpatient"),
                                 {s("lblIndication"), s("lblGoal"), s("cbxIndic")});
    cvn::test::expectDropDownFits(*child<QComboBox>(form.get(), "cbxINRGoal"), s("new patient"));

    TQXComboBox *indic = child<TQXComboBox>(form.get(), "cbxIndic");
    indic->setDroppedDown(true);
    QWidget *panel = indic->dropDownPanel();
    ASSERT_TRUE(waitUntil([panel]() { return panel->isVisible(); }));
    const QFontMetrics fm = indic->listBox()->fontMetrics();
    for (int i = 0; i < indic->items().count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(indic->items().displayText(i)),
                  indic->listBox()->viewport()->width())
            << qPrintable(indic->items().displayText(i));
    shoot(*panel, "indications");
    indic->setDroppedDown(false);
    form->close();
}

} // namespace
