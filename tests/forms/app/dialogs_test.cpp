/*
 * Exercises the program's small dialogs, the Edit menu, the record-unlock panel and the idle
 * time-out, partly on bare forms and partly in a main window started by CorvaneRig against a
 * scripted server. Tests of the window prepare the server's answers or the services first, start
 * the form, then act through its widgets and read back widget state and the recorded server calls.
 * Anything that opens modally needs its driver installed beforehand, because the call that opens
 * it returns only once the box is closed. Speaker, screen reader probes and clipboard are shared
 * by the whole process.
 */
#include "app/abouttexts.h"
#include "app/fAbout.h"
#include "app/fPlaceholders.h"
#include "app/fSplash.h"
#include "app/fTimeout.h"
#include "app/fraHeader.h"
#include "app/fraUtilities.h"
#include "app/speaker.h"
#include "app/unlockrecord.h"
#include "common/filecrc.h"
#include "common/screenreader.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"
#include "modal_driver.h"
#include "testpaths.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

// Runs the event loop in slices of at most about 5 ms until the condition holds or the time is up.
// A condition that is true at once returns without handling events.
bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition met by the last slice of events counts even when the limit
    // has passed.
    return condition();
}

TEST(Timeout, IdleWindowClosesAfterTheCountdownAndReleasesTheChart)
{
    // Declared before the form so that it is destroyed after it: the window still has its server
    // and call layer while it goes away.
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    CorvaneServices services = rig.servicesFor();
    int countdowns = 0;
    bool keepWorking = true;
    // Stands in for the countdown dialog and must be set before the services are moved into the
    // window. It captures by reference, so changing keepWorking later changes the answer to the
    // next expiry.
    services.countdown = [&]() {
        ++countdowns;
        return keepWorking;
    };
    std::unique_ptr<TfrmCorvane> form = rig.start(std::move(services));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // The user keeps working: a full new interval, the window stays.
    form->inactivityTimeout().setInterval(30);
    ASSERT_TRUE(waitFor([&]() { return countdowns == 1; }));
    EXPECT_TRUE(form->isVisible());
    // Answering true must start the idle timer again, otherwise the window would never expire
    // after the first countdown.
    EXPECT_TRUE(form->inactivityTimeout().running());
    EXPECT_FALSE(form->GetTimedOut());
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 0);

    // Input postpones the expiry; a plain mouse move does not count.
    keepWorking = false;
    form->inactivityTimeout().setInterval(150);
    QElapsedTimer clock;
    clock.start();
    // Keys arrive every 20 ms for 300 ms, twice the 150 ms interval. Without the postponement an
    // expiry would fall inside this loop and raise countdowns to 2.
    while (clock.elapsed() < 300) {
        QTest::keyRelease(form->pnlTop->edtICD9, Qt::Key_Shift);
        QTest::qWait(20);
    }
    EXPECT_EQ(countdowns, 1);
    ASSERT_TRUE(waitFor([&]() { return !form->isVisible(); }));
    EXPECT_EQ(countdowns, 2);
    EXPECT_TRUE(form->GetTimedOut());
    // The chart's lock is released exactly once, by the expiry that closes the window.
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

// Calls the timer's handler directly, so no real seconds pass. The first step waits 5000 ms and
// later ones 1000 ms: 20 to 19 after 5 s, then 19 more steps to 0, about 24 s in all.
TEST(Timeout, CountdownDialogCountsFromTwentyAndCanBeLeft)
{
    TfrmTimeout dialog;
    EXPECT_EQ(dialog.windowTitle(), s("CVN Timeout"));
    EXPECT_EQ(dialog.lblCount->text(), s("20"));
    EXPECT_EQ(dialog.cmdContinue->text(), s("Don't Close CVN"));
    EXPECT_EQ(dialog.timCountDown->interval(), 5000);
    dialog.show();
    dialog.timCountDownTimer();
    EXPECT_EQ(dialog.lblCount->text(), s("19"));
    EXPECT_EQ(dialog.timCountDown->interval(), 1000);
    for (int i = 0; i < 19; ++i)
        dialog.timCountDownTimer();
    EXPECT_EQ(dialog.lblCount->text(), s("0"));
    // The step that reaches 0 also closes the dialog and stops the timer; continued() stays false,
    // which tells running out apart from the user's choice.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.timCountDown->isActive());
    EXPECT_FALSE(dialog.continued());

    // The button and Escape both keep the program open.
    for (const bool escape : {false, true}) {
        // Installed before Run, which blocks until the dialog is left.
        auto driver = cvn::test::whenModal([escape](QWidget *w) {
            auto *d = qobject_cast<TfrmTimeout *>(w);
            ASSERT_TRUE(d);
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->cmdContinue->click();
        });
        EXPECT_TRUE(TfrmTimeout::Run(nullptr));
    }
}

// One focus situation and the Edit menu items expected to be enabled in it.
struct EditCase
{
    const char *name;
    // Prepares the control (typing, selecting) and returns the widget that is to hold the focus.
    std::function<QWidget *(TfrmCorvane &, QWidget &scratch)> focus;
    bool undo, cut, copy, paste;
};

TEST(EditMenu, ItemsFollowTheFocusedControl)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    // Scratch controls inside the window, on the Utilities page.
    form->pcMain->setCurrentWidget(form->tsSTAT);
    // Owned by the page, so they are deleted with the form. The page is made current first because
    // a widget on a hidden tab cannot take the focus.
    auto *edit = new QLineEdit(form->tsSTAT);
    auto *memo = new QPlainTextEdit(form->tsSTAT);
    memo->setPlainText(s("read only text"));
    memo->setReadOnly(true);
    edit->setGeometry(300, 10, 100, 22);
    memo->setGeometry(300, 40, 100, 60);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // With text on the clipboard, whether Paste is enabled depends on the focused control alone.
    QApplication::clipboard()->setText(s("clip"));

    // The order matters: the second case types "abc", which the third selects and the steps after
    // the loop cut. Cut and Copy follow the selection, while Paste is off for the read-only memo
    // even though the clipboard has text.
    const EditCase cases[] = {
        {"button", [](TfrmCorvane &f, QWidget &) -> QWidget * { return f.tsSTAT->btnUnlock; },
         false, false, false, false},
        {"typed edit, no selection",
         [edit](TfrmCorvane &, QWidget &) -> QWidget * {
             edit->setFocus();
             QTest::keyClicks(edit, s("abc"));
             return edit;
         },
         true, false, false, true},
        {"selected text",
         [edit](TfrmCorvane &, QWidget &) -> QWidget * {
             edit->selectAll();
             return edit;
         },
         true, true, true, true},
        {"read-only memo with selection",
         [memo](TfrmCorvane &, QWidget &) -> QWidget * {
             memo->selectAll();
             return memo;
         },
         false, true, true, false},
        {"combo box edit",
         [](TfrmCorvane &f, QWidget &) -> QWidget * { return f.pnlTop->cbxIndic->editBox(); },
         false, false, false, false},
    };
    QWidget scratch;
    for (const EditCase &c : cases) {
        QWidget *target = c.focus(*form, scratch);
        target->setFocus();
        ASSERT_TRUE(waitFor([target]() { return target->hasFocus(); })) << c.name;
        // The item states are worked out when the menu is about to show; emitting the signal does
        // that without opening a popup that would take the focus.
        Q_EMIT form->mnuEdit->aboutToShow();
        EXPECT_EQ(form->mnuUndo->isEnabled(), c.undo) << c.name;
        EXPECT_EQ(form->mnuCut->isEnabled(), c.cut) << c.name;
        EXPECT_EQ(form->mnuCopy->isEnabled(), c.copy) << c.name;
        EXPECT_EQ(form->mnuPaste->isEnabled(), c.paste) << c.name;
    }

    // The items act on the control the menu was opened on.
    edit->setFocus();
    edit->selectAll();
    Q_EMIT form->mnuEdit->aboutToShow();
    // The menu is not refreshed between these steps. All four items were enabled by the signal
    // above, and triggering a disabled action does nothing.
    form->mnuCut->trigger();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), s("abc"));
    form->mnuPaste->trigger();
    form->mnuPaste->trigger();
    EXPECT_EQ(edit->text(), s("abcabc"));
    // Undo takes back one paste, not both: "abcabc" becomes "abc".
    form->mnuUndo->trigger();
    EXPECT_EQ(edit->text(), s("abc"));
    form->close();
}

TEST(About, ShowsTheProgramsVersionBlockAndCrc)
{
    const QString exe = s(CORVANE_PROGRAM_EXE);
    TfrmAboutCVN box(exe);
    EXPECT_EQ(box.windowTitle(), s("About Corvane"));
    EXPECT_EQ(box.lblCRC->text(), cvn::CrcText(FileCrc32(exe)));
    // A file that cannot be read gives 0, as the missing path below shows, so this proves the
    // checksum came from the real program.
    EXPECT_NE(FileCrc32(exe), 0U);
    EXPECT_EQ(box.lblProductName->text(), s("Corvane"));
    EXPECT_EQ(box.lblInternalName->text(), s("Corvane"));
    EXPECT_EQ(box.lblOriginalFileName->text(), s("corvane"));
    EXPECT_TRUE(box.lblCompanyName->text().startsWith(s("Developed by the ")));
    // The prefix is 17 characters long, so some name must follow it.
    EXPECT_GT(box.lblCompanyName->text().size(), 17);
    EXPECT_TRUE(QRegularExpression(s("^Compiled \\d\\d/\\d\\d/\\d{4}$"))
                    .match(box.lblFileDescription->text())
                    .hasMatch())
        << box.lblFileDescription->text().toStdString();
    EXPECT_FALSE(box.lblComments->text().isEmpty());
    EXPECT_FALSE(box.lblLegalCopyright->toPlainText().isEmpty());

    TfrmAboutCVN missing(s("/nonexistent/corvane"));
    EXPECT_EQ(missing.lblCRC->text(), s("CRC: 00000000"));
}

TEST(About, MenuOpensTheBoxModally)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    QString caption;
    // The caption is copied while the box is open, since trigger() returns only after OK has
    // closed it.
    auto driver = cvn::test::whenModal([&caption](QWidget *w) {
        caption = w->windowTitle();
        auto *ok = w->findChild<QPushButton *>(s("cmdOK"));
        ASSERT_TRUE(ok);
        ok->click();
    });
    form->mnuAbout->trigger();
    EXPECT_EQ(caption, s("About Corvane"));
}

TEST(UnlockRecord, ListsLockedRecordsAndReleasesTheChosenOne)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 GETPT"), {s("501^SMITH,ANN^1234"), s("502^BROWN,BOB^5678")});
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    TfraUtilities *u = form->tsSTAT;
    form->show();
    form->pcMain->setCurrentWidget(u);
    EXPECT_FALSE(u->pnlPtLookUp->isVisible());

    // With a screen reader the list speaks its hint when entered, on its first item.
    cvn::setScreenReaderProbes({{}, {}, []() { return true; }});
    QStringList spoken;
    // Captures a local list in a process-wide speaker, so it has to be reset before this test
    // ends; a later test would otherwise write to a list that is gone.
    cvn::setSpeaker([&spoken](const QString &text) { spoken.append(text); });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    u->btnUnlock->click();
    EXPECT_TRUE(u->pnlPtLookUp->isVisible());
    EXPECT_EQ(u->qxbxPTlU->items().count(), 2);
    EXPECT_TRUE(waitFor([&spoken]() { return !spoken.isEmpty(); }));
    EXPECT_EQ(spoken.value(0), cvn::LockedPatientListSpokenHint());
    EXPECT_EQ(u->qxbxPTlU->itemIndex(), 0);
    cvn::setSpeaker({});
    cvn::setScreenReaderProbes({});

    // Nothing chosen: nothing is released.
    u->qxbxPTlU->setItemIndex(-1);
    u->btnUnlockRec->click();
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 0);

    // Looked up by its text, so the test does not depend on the order in which the list shows the
    // records.
    const int smith =
        static_cast<int>(u->qxbxPTlU->items().toStringList().indexOf(s("501^SMITH,ANN^1234")));
    u->qxbxPTlU->setItemIndex(smith);
    u->btnUnlockRec->click();
    // Only the first piece of the chosen line is sent: "501^SMITH,ANN^1234" gives "501", not the
    // open chart's 123.
    EXPECT_EQ(rig.parametersOf(s("QXKT1 UNLOCK")), QStringList {s("501")});
    EXPECT_FALSE(u->pnlPtLookUp->isVisible());

    u->btnUnlock->click();
    u->btnCancelUnlock->click();
    EXPECT_FALSE(u->pnlPtLookUp->isVisible());
    // Cancelling releases nothing, so the count stays at 1, while each opening of the panel asks
    // the server for the list again, making 2.
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
    EXPECT_EQ(rig.calls().count(s("QXKT1 GETPT")), 2);
}

} // namespace

namespace {

TEST(Splash, ShowsTheVersionAndClosesOnTheFirstActivation)
{
    auto *splash = new TfrmSplashCVN(corvane_test::s("1.2.3.0"));
    EXPECT_EQ(splash->windowTitle(), corvane_test::s("Corvane Splash Screen"));
    EXPECT_EQ(splash->lblTitle->text(), corvane_test::s("Corvane Flow Sheet"));
    EXPECT_EQ(splash->lblVersion->text(), corvane_test::s("version 1.2.3.0"));
    // The focus goes to the title, so its accessible name carries the version for a screen reader.
    EXPECT_TRUE(splash->lblTitle->accessibleName().endsWith(corvane_test::s(" version 1.2.3.0")));
    splash->show();
    EXPECT_TRUE(waitFor([splash]() { return splash->lblTitle->hasFocus(); }));

    corvane_test::CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    // The window deletes the splash on its first activation. The guarded pointer turns null then;
    // the raw one must not be used after that.
    QPointer<QWidget> watched(splash);
    form->setSplash(splash);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(waitFor([&watched]() { return watched.isNull(); }));
    form->close();
}

// Each form is a temporary that is never shown, so the captions must be set by construction alone.
TEST(Dialogs, FormsCreatedWithTheMainWindowCarryTheirCaptions)
{
    EXPECT_EQ(TfrmCosign().windowTitle(), corvane_test::s("Set Co-signer"));
    EXPECT_EQ(TfrmDSN().windowTitle(), corvane_test::s("Service Connection"));
    EXPECT_EQ(TBridgeCommentDlg().windowTitle(), corvane_test::s("Bridging Comments"));
}

} // namespace
