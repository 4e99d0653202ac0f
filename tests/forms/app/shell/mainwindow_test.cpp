/*
 * These tests start the main window against a scripted server and check how start-up ends, which
 * procedures reach the server, and what the user then sees. A test builds a rig, changes the
 * server answers its case needs, queues the message boxes it expects, and only then calls
 * rig.start(), because start-up runs inside that call. Assertions afterwards read the form's run
 * values, its child widgets found by object name, and the procedure calls the rig recorded. Much
 * of this concerns the chart lock: it is released once if it was taken, and neither lock nor
 * unlock is sent when start-up stops earlier or the patient is new.
 */
#include "app/flowsheet/fraFlowsheet.h"
#include "app/record/fraDemographics.h"
#include "app/record/fraHeader.h"
#include "app/record/fraPreferences.h"
#include "app/reports/fraUtilities.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "broker/rpccall.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"
#include "modal_driver.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

using namespace corvane_test;

// Every way start-up can end, with its message, and how far it may go on the server:
// nothing after the procedure that decided, and never the chart lock.
struct FailureRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and use only
    // letters, digits and underscores, which is what googletest accepts.
    const char *name;
    // Runs on the rig's server before start-up and replaces one default answer, so the rest of the
    // exchange stays normal.
    std::function<void(ScriptedServer &)> script;
    const char *message; // part of the one box shown; nullptr: no box
    // The button the scripted box reports back; it is not used when message is nullptr.
    int answer;
    // Compared with the last call recorded while the form still exists, so anything sent after the
    // deciding procedure fails the row.
    const char *lastProcedure;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FailureRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

// Holds no state: the rig, boxes and form are locals of the test body, so one row cannot influence
// the next.
class StartupFailure : public ::testing::TestWithParam<FailureRow>
{ };

TEST_P(StartupFailure, ShowsItsMessageAndWritesNothing)
{
    const FailureRow &row = GetParam();
    CorvaneRig rig;
    // Must come before rig.start(), since the answers are consumed while start-up runs.
    row.script(rig.server);
    ScriptedMessageBoxes boxes;
    if (row.message)
        boxes.expect(s(row.message), row.answer);

    std::unique_ptr<TfrmCorvane> form = rig.start();

    EXPECT_TRUE(form->startupEnded());
    EXPECT_FALSE(form->isVisible());
    // Counting the boxes also catches a second message, or a message in a row that expects none.
    EXPECT_EQ(boxes.shown().size(), row.message ? 1 : 0);
    const QStringList calls = rig.calls();
    EXPECT_FALSE(calls.contains(s("QXKT1 LOCK")));
    // Stops the test here on an empty list, because last() below needs at least one element.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), s(row.lastProcedure)) << calls.join(u',').toStdString();
    // Destroying the form runs its teardown. The calls are then fetched afresh, as the list above
    // is an earlier copy, to show that no unlock is sent for a lock that was never taken.
    form.reset();
    EXPECT_FALSE(rig.calls().contains(s("QXKT1 UNLOCK")));
}

// Each row alters a single answer, and start-up gets exactly as far as that procedure. For QXKT1
// PTCHECK the answer picks the branch: "1" brings a question, declined here with IDNO, while "99"
// brings a notice closed with IDOK. The closing lambda turns the row name into the test suffix, as
// in ShowsItsMessageAndWritesNothing/NoPatient.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, StartupFailure,
    ::testing::Values(
        FailureRow {"NoPatient",
                    [](ScriptedServer &sv) { sv.answer(s("QXKT PATIENT"), {s("0^")}); },
                    "No patient selected in your name.\r\nPlease sign into Calyx and then "
                    "activate this tool.",
                    IDOK, "QXKT PATIENT"},
        FailureRow {"NewPatientDeclined",
                    [](ScriptedServer &sv) { sv.answer(s("QXKT1 PTCHECK"), {s("1")}); },
                    "Patient is NOT in Anticoagulation database.", IDNO, "QXKT1 PTCHECK"},
        FailureRow {"NewPatientParametersMissing",
                    [](ScriptedServer &sv) { sv.answer(s("QXKT1 PTCHECK"), {s("99")}); },
                    "Corvane parameters must be set\r\nbefore patient data can be added", IDOK,
                    "QXKT1 PTCHECK"},
        FailureRow {"NoClinicConfigured",
                    [](ScriptedServer &sv) { sv.answer(s("QXKTSET GETCLINS"), {s("0")}); },
                    "Corvane Parameters must be set\r\nprior to using this program.", IDOK,
                    "QXKTSET GETCLINS"},
        FailureRow {"SiteParametersMissing",
                    [](ScriptedServer &sv) {
                        // A record with the usual separators but no values: 17 carets make 18
                        // empty pieces, followed by three lines of two empty pieces each.
                        sv.answer(s("QXKTSET GET"), {QString(17, u'^'), s("^"), s("^"), s("^")});
                    },
                    "Corvane Parameters must be set prior to using this program.", IDOK,
                    "QXKTSET GET"},
        FailureRow {"ChartLocked",
                    [](ScriptedServer &sv) {
                        // The name after the bar is the one the message reports as using the
                        // chart. It arrives with the patient's data, so start-up can stop before
                        // it asks for the lock itself.
                        sv.answer(s("QXKT1 ACDATA"), anticoagData(s("1|NURSE,ANNA")));
                    },
                    "Chart for DOE,JOHN not accessible; in use by NURSE,ANNA.", IDOK,
                    "QXKT1 ACDATA"}),
    [](const ::testing::TestParamInfo<FailureRow> &row) { return std::string(row.param.name); });

TEST(MainWindow, ContextRefusedEndsBeforeAnyProcedureWithAWord)
{
    // A server that refuses with its own error text, and one that only answers "0".
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "answer 0" : "error text");
        CorvaneRig rig;
        ScriptedServer::DemoUser user;
        // With no context allowed, the server refuses the context request with its own error text;
        // the silent pass scripts a bare "0" for that request instead.
        user.allowedContexts.clear();
        rig.server.useStandardSignon(user);
        if (silent)
            rig.server.answer(s("ZRQ CREATE CONTEXT"), {s("0")});
        ScriptedMessageBoxes boxes;
        // The error text pass does not fix how many boxes appear, so the checks below look at the
        // last one, and only the silent pass requires exactly one.
        boxes.allowUnexpected();
        std::unique_ptr<TfrmCorvane> form = rig.start();
        EXPECT_TRUE(form->startupEnded());
        EXPECT_EQ(form->startupOutcome().failure, cvn::StartupFailure::ConnectFailed);
        EXPECT_TRUE(rig.calls().isEmpty()) << rig.calls().join(u',').toStdString();
        ASSERT_FALSE(boxes.shown().isEmpty());
        for (const ScriptedMessageBoxes::Box &box : boxes.shown())
            EXPECT_FALSE(box.text.isEmpty()) << box.caption.toStdString();
        const ScriptedMessageBoxes::Box &last = boxes.shown().last();
        EXPECT_EQ(last.caption, s("Error"));
        // The mask drops the button bits, so only the icon is compared whichever buttons the box
        // offers.
        EXPECT_EQ(last.flags & MB_ICONMASK, unsigned(MB_ICONSTOP));
        if (silent) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(last.text.contains(s("Ask the clinic's Tessel administrator")));
        }
    }
}

// File > Exit when the release of the chart fails: the user is told, the window still
// closes, and nothing escapes the close.
// A failure after the chart lock was taken ends start-up and releases the lock: the chart
// must not stay locked for the next clinician.
TEST(MainWindow, AFailureAfterTheLockReleasesTheChart)
{
    CorvaneRig rig;
    // This procedure is called once the lock is held, which the assertion on QXKT1 LOCK below
    // confirms; a failure before the lock would not exercise the release.
    rig.server.answer(s("QXKT1 FLOWTT"), ScriptedServer::Reply::error(s("M  ERROR=FLOWTT+1")));
    ScriptedMessageBoxes boxes;
    boxes.expect(s("An error occurred on the server."));
    std::unique_ptr<TfrmCorvane> form = rig.start();
    EXPECT_TRUE(form->startupEnded());
    const QStringList calls = rig.calls();
    ASSERT_TRUE(calls.contains(s("QXKT1 LOCK")));
    // The release has already been sent when start() returns, so it does not depend on the form
    // being destroyed.
    EXPECT_EQ(calls.count(s("QXKT1 UNLOCK")), 1);
    EXPECT_GT(calls.indexOf(s("QXKT1 UNLOCK")), calls.indexOf(s("QXKT1 LOCK")));
    form.reset();
    // Still one after destruction: the teardown must not release the chart a second time.
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

TEST(MainWindow, ExitWhenTheUnlockFailsIsToldAndStillCloses)
{
    for (const CallFailure &c : kCallFailures) {
        SCOPED_TRACE(c.name);
        CorvaneRig rig;
        // Only the unlock fails, so start-up completes normally and the failure shows up when the
        // window closes.
        rig.server.answer(s("QXKT1 UNLOCK"), c.reply({s("1")}));
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = rig.start();
        ASSERT_FALSE(form->startupEnded());
        CorvaneRig::showWithShortLimit(*form);
        // Queued once start-up is over, because this box belongs to the exit. The count of one
        // further down also proves that start-up showed none.
        boxes.expect(s(c.text));
        // Alt+F, X through the window, as the user leaves.
        form->activateWindow();
        // The Alt+F mnemonic is only handled in the active window, so the key must wait for
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        QMenu *file = child<QMenu>(form.get(), "mnuFile");
        // The X goes to the menu itself, not to the window, and has an effect only once the menu
        // is open.
        ASSERT_TRUE(waitUntil([file]() { return file->isVisible(); }));
        QTest::keyClick(file, Qt::Key_X);
        ASSERT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, s(c.caption));
        // One attempt only: a failed release is reported but not retried.
        EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
    }
}

TEST(MainWindow, NoServerEndsWithTheConnectionsReportOnce)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected();
    // A port nobody listens on: a scripted server's, once it is gone.
    quint16 port = 0;
    {
        // The server picks a port and gives it up at the end of this scope, so the later
        // connection attempt finds nobody listening there.
        ScriptedServer gone;
        port = gone.port();
    }
    // Shaped like a command line, program name first, with the freed port passed as text.
    CorvaneServices services = cvn::makeServices(
        {s("corvane"), s("S=127.0.0.1"), s("P=") + QString::number(port), s("D=123")});
    std::unique_ptr<TfrmCorvane> form = rig.start(std::move(services));
    EXPECT_TRUE(form->startupEnded());
    // Shows that start-up did not fall back to the rig's own server in place of the services
    // passed in.
    EXPECT_TRUE(rig.calls().isEmpty());
    // The connection's own report as a stop box, once: start-up does not repeat it.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).text.contains(s("WSAECONNREFUSED")));
    EXPECT_EQ(boxes.shown().at(0).caption, s("Error"));
    EXPECT_EQ(boxes.shown().at(0).flags & MB_ICONMASK, unsigned(MB_ICONSTOP));
}

TEST(MainWindow, KnownPatientIsShownLockedAndUnlockedAtClose)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());

    const cvn::RunValues &v = form->runValues();
    EXPECT_EQ(v.FCreateProgress, cvn::ProgressComplete);
    EXPECT_EQ(v.PatientId, s("123"));
    EXPECT_EQ(v.ProviderId, s("63"));
    // The comparison is exact, including the space the label keeps after the name.
    EXPECT_EQ(child<TQN508StaticText>(form.get(), "lblPname")->text(), s("DOE,JOHN "));
    EXPECT_EQ(child<TQN508StaticText>(form.get(), "lblSSN")->text(), s("123-45-6789"));
    // The lone clinic is preselected; the indications came with its parameters.
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxSite")->text(), s("ANTICOAG CLINIC"));
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxIndic")->items().count(), 4);
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxIndic")->items().strings(3), s("Other"));
    EXPECT_EQ(form->inactivityTimeout().interval(), 45000U);
    EXPECT_EQ(RPCLogLimit(), 50);
    EXPECT_TRUE(form->inactivityTimeout().running());
    // The counterpart is the new patient test, where QXWU HASKEY answers "1" and the same item is
    // visible and enabled.
    EXPECT_FALSE(child<QAction>(form.get(), "mnuHelpBroker")->isVisible());
    EXPECT_FALSE(child<QAction>(form.get(), "mnuHelpBroker")->isEnabled());
    // Patient and provider travel as one parameter joined by a caret: PatientId 123 and ProviderId
    // 63 give "123^63". The unlock at the end sends the patient alone, "123".
    EXPECT_EQ(rig.parametersOf(s("QXKT1 LOCK")), QStringList {s("123^63")});
    EXPECT_EQ(rig.parametersOf(s("QXKT PATIENT")), QStringList {s("123")});
    // The form has not been shown yet, so isVisible() would be false for any child. isVisibleTo()
    // asks whether the panel would appear once its page does.
    EXPECT_FALSE(child<QFrame>(form.get(), "pnlNewPt")
                     ->isVisibleTo(child<TfraDemographics>(form.get(), "tsDem")));

    // Stay-on-top until the first activation.
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    form->show();
    form->activateWindow();
    // The stay-on-top flag is dropped in response to activation, so checking it before the window
    // is active would be too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(child<QTabWidget>(form.get(), "pcInfo")->currentWidget(),
              child<QWidget>(form.get(), "tsNewFSEntry"));
    EXPECT_EQ(child<QLabel>(form.get(), "lblNdate")->text(), s("12/22/26"));

    // trigger() runs the whole exit before it returns, so the window, the unlock and the stopped
    // timer can be checked without waiting.
    child<QAction>(form.get(), "mnuExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rig.parametersOf(s("QXKT1 UNLOCK")), QStringList {s("123")});
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
    EXPECT_FALSE(form->inactivityTimeout().running());
}

TEST(MainWindow, NewPatientIsNeitherLockedNorUnlocked)
{
    CorvaneRig rig;
    // The same answer as in the NewPatientDeclined row; here the question is answered with IDYES,
    // so start-up goes on.
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    rig.server.answer(s("QXWU HASKEY"), {s("1")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    EXPECT_TRUE(form->runValues().IsNewPatient);
    EXPECT_TRUE(child<QFrame>(form.get(), "pnlNewPt")
                    ->isVisibleTo(child<TfraDemographics>(form.get(), "tsDem")));
    EXPECT_EQ(child<QLabel>(form.get(), "lblIndication")->text(), s("* Primary Indication:"));
    // The caption stays readable beside the box.
    EXPECT_LE(child<QLabel>(form.get(), "lblIndication")->geometry().right(),
              child<TQXComboBox>(form.get(), "cbxIndic")->x());
    // The stored record, which also carries the lock state, is not requested for a patient who has
    // none yet.
    EXPECT_FALSE(rig.calls().contains(s("QXKT1 ACDATA")));
    // The user holds the programmer key: the call log is offered.
    EXPECT_TRUE(child<QAction>(form.get(), "mnuHelpBroker")->isVisible());
    EXPECT_TRUE(child<QAction>(form.get(), "mnuHelpBroker")->isEnabled());
    QString viewer;
    {
        // Has to be in place before trigger(), which does not return until the modal viewer
        // closes. The driver notes the viewer's class name and closes it from within that call.
        auto driver = cvn::test::whenModal([&viewer](QWidget *w) {
            viewer = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        child<QAction>(form.get(), "mnuHelpBroker")->trigger();
    }
    EXPECT_EQ(viewer, s("TfrmBroker"));
    // Closing normally is the moment a known patient's chart would be released, so both absences
    // are checked after it.
    form->close();
    EXPECT_FALSE(rig.calls().contains(s("QXKT1 LOCK")));
    EXPECT_FALSE(rig.calls().contains(s("QXKT1 UNLOCK")));
}

TEST(MainWindow, WithoutAClinicTheTabsStayOnDemographics)
{
    CorvaneRig rig;
    // Two clinics, none preselected; the record names a clinic that is not among them.
    rig.server.answer(s("QXKTSET GETCLINS"),
                      {s("HEADER"), s("NORTH^12;NORTH"), s("SOUTH^14;SOUTH")});
    rig.server.answer(s("QXKTSET GET"), siteRecord("EAST"));
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    ASSERT_FALSE(form->startupEnded());
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxSite")->text(), QString());
    // An index of -1 means no item is selected, so the empty text is not just a blank entry.
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxSite")->itemIndex(), -1);

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The box opens inside setCurrentIndex() below, so its answer must be queued first.
    boxes.expect(s("Must have a Clinic selected to proceed."));
    // Index 2 is the flowsheet page. The change is refused, and the tabs end up on Demographics.
    child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(2);
    EXPECT_EQ(child<QTabWidget>(form.get(), "pcMain")->currentWidget(),
              child<TfraDemographics>(form.get(), "tsDem"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, s("Clinic Required"));
    EXPECT_EQ(boxes.shown().first().flags & MB_ICONMASK, unsigned(MB_ICONWARNING));

    // With a clinic named by its parameters the tabs can be used.
    rig.server.answer(s("QXKTSET GET"), siteRecord("SOUTH"));
    // Item 0 is NORTH, while the parameters now name SOUTH. The text becoming SOUTH shows that the
    // clinic in the server's record wins over the picked item.
    child<TQXComboBox>(form.get(), "cbxSite")->setItemIndex(0);
    // Emitted by hand to stand for the user's pick, after the index is set so that the handler
    // sees the new selection.
    Q_EMIT child<TQXComboBox>(form.get(), "cbxSite")->change();
    EXPECT_EQ(child<TQXComboBox>(form.get(), "cbxSite")->text(), s("SOUTH"));
    // The same index that was refused above now reaches the flowsheet.
    child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(2);
    EXPECT_EQ(child<QTabWidget>(form.get(), "pcMain")->currentWidget(),
              child<TfraFlowsheet>(form.get(), "tsFlow"));
    form->close();
}

TEST(MainWindow, FrameTabsAndMenus)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    EXPECT_EQ(form->centralWidget()->size(), QSize(609, 607));
    EXPECT_EQ(form->windowTitle(), s("Corvane"));

    // The pages in order by name, each with the help keyword F1 opens.
    const char *tabs[][2] = {{"tsDem", "Demographics"}, {"tsUp", "Patient Preferences"},
                             {"tsFlow", "Flowsheet"},   {"tsInfo", "Enter Information"},
                             {"tsExit", "Exit"},        {"tsSTAT", "Utilities"}};
    QTabWidget *main = child<QTabWidget>(form.get(), "pcMain");
    // Must hold before the loop, since widget(i) returns null for a missing page and the result is
    // dereferenced.
    ASSERT_EQ(main->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(main->widget(i)->objectName(), s(tabs[i][0]));
        EXPECT_EQ(main->widget(i)->property("helpKeyword").toString(), s(tabs[i][1]));
    }
    QTabWidget *info = child<QTabWidget>(form.get(), "pcInfo");
    const char *infoPages[] = {"tsOLD", "tsNewFSEntry", "tsComplications", "tsHidden"};
    ASSERT_EQ(info->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info->widget(i)->objectName(), s(infoPages[i]));
    // The completed-entry page is the program's to show: the user never sees it as a tab.
    EXPECT_FALSE(info->isTabVisible(3));
    EXPECT_TRUE(info->isTabVisible(0) && info->isTabVisible(1) && info->isTabVisible(2));

    // What the View items show.
    const char *views[][2] = {{"mnuPtPreferences", "tsUp"},      {"mnuFlowSheet", "tsFlow"},
                              {"mnuEnterInformation", "tsInfo"}, {"mnuExitTab", "tsExit"},
                              {"mnuUtilities", "tsSTAT"},        {"mnuDemographics", "tsDem"}};
    // Each item leads to a different page from the one before it, so an item that did nothing
    // would leave the previous page current and fail.
    for (const auto &view : views) {
        child<QAction>(form.get(), view[0])->trigger();
        EXPECT_EQ(main->currentWidget(), child<QWidget>(form.get(), view[1])) << view[0];
    }
    child<QAction>(form.get(), "mnuEnterOutsideLab")->trigger();
    EXPECT_EQ(info->currentWidget(), child<QWidget>(form.get(), "tsOLD"));
    // The step before left tsOLD current, so this item has to move the inner tabs back itself.
    child<QAction>(form.get(), "mnuNewFlowSheetEntry")->trigger();
    EXPECT_EQ(info->currentWidget(), child<QWidget>(form.get(), "tsNewFSEntry"));
}

// Help opens in the program's own window (no desktop viewer needed): Contents at its start,
// F1 on a tab at that tab's topic.
TEST(MainWindow, HelpOpensInTheProgramsOwnWindowAtTheTabsTopic)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    child<QAction>(form.get(), "mnuCorvaneHelp")->trigger();
    // Looked up after the trigger, as a child of the form. The trigger returns with the dialog
    // still open, so help does not block the window.
    auto *help = form->findChild<QDialog *>(s("frmHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
    auto *text = child<QTextBrowser>(help, "txtHelp");
    EXPECT_TRUE(text->toPlainText().contains(s("Corvane Help")));
    // Contents opens at the top; the F1 case below expects a value above 0 for the same scroll
    // bar.
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    auto *topics = child<QListWidget>(help, "lstContents");
    EXPECT_GE(topics->count(), 6);
    // Closing only hides the dialog. The help, text and topics pointers are used again below, so
    // it must not be deleted on close.
    help->close();

    // F1 on the Utilities tab opens its topic: the list shows it and the text is scrolled to it.
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(child<QWidget>(form.get(), "tsSTAT"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The key goes to the focused widget, as a real key press would, and passes up through its
    // parents if unhandled. The form receives it directly when nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(),
                    Qt::Key_F1);
    ASSERT_TRUE(waitUntil([help]() { return help->isVisible(); }));
    ASSERT_NE(topics->currentItem(), nullptr);
    // The topic is matched by the keyword stored in the item's data, the same "Utilities" that the
    // tsSTAT page carries as its helpKeyword.
    EXPECT_EQ(topics->currentItem()->data(Qt::UserRole).toString(), s("Utilities"));
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    help->close();
    form->close();
}

} // namespace
