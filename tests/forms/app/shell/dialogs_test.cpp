/*
 * Runs the main window against a scripted server and checks the idle time-out, the Edit menu, the
 * About box and the splash screen. CorvaneRig supplies the services and records the server calls,
 * so a test can count how often the chart was released. Services and handlers for modal windows
 * have to be in place before the step that uses them, because opening a modal dialog does not
 * return until it closes. The countdown and About tests also build their dialogs directly, to read
 * the labels without a main window.
 */
#include "app/record/fraHeader.h"
#include "app/reports/fraUtilities.h"
#include "app/reports/unlockrecord.h"
#include "app/shell/abouttexts.h"
#include "app/shell/fAbout.h"
#include "app/shell/fSplash.h"
#include "app/shell/fTimeout.h"
#include "app/shell/speaker.h"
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

TEST(Timeout, IdleWindowClosesAfterTheCountdownAndReleasesTheChart)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    CorvaneServices services = rig.servicesFor();
    int countdowns = 0;
    bool keepWorking = true;
    // Takes the place of the countdown dialog: true keeps the program open, false lets it close.
    // It captures by reference, so the test can change the answer after services has been moved
    // into the form.
    services.countdown = [&]() {
        ++countdowns;
        return keepWorking;
    };
    std::unique_ptr<TfrmCorvane> form = rig.start(std::move(services));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // The user keeps working: a full new interval, the window stays.
    form->inactivityTimeout().setInterval(30);
    ASSERT_TRUE(waitUntil([&]() { return countdowns == 1; }));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->inactivityTimeout().running());
    EXPECT_FALSE(form->GetTimedOut());
    // The chart stays locked as long as the user goes on working; the release belongs to the
    // closing.
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 0);

    // Input postpones the expiry; a plain mouse move does not count.
    keepWorking = false;
    form->inactivityTimeout().setInterval(150);
    QElapsedTimer clock;
    clock.start();
    // Twice the interval passes with a key event about every 20 ms. If input did not restart the
    // 150 ms, the countdown would be asked a second time within this loop. Releasing Shift types
    // nothing into the field.
    while (clock.elapsed() < 300) {
        QTest::keyRelease(child<QLineEdit>(form.get(), "edtICD9"), Qt::Key_Shift);
        QTest::qWait(20);
    }
    EXPECT_EQ(countdowns, 1);
    // With the input stopped, the interval runs out, the countdown answers false and the window
    // closes.
    ASSERT_TRUE(waitUntil([&]() { return !form->isVisible(); }));
    EXPECT_EQ(countdowns, 2);
    EXPECT_TRUE(form->GetTimedOut());
    // Exactly one release: closing by time-out must neither skip the unlock nor send it twice.
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

// The time-out while a modal window is open: the window goes, the chart is released, the
// main window closes and the event loops end, and whatever the handler that opened the
// dialog does next reaches the server no more.
TEST(Timeout, AnOpenModalWindowGoesWithTheProgram)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    CorvaneServices services = rig.servicesFor();
    services.countdown = []() { return false; };
    std::unique_ptr<TfrmCorvane> form = rig.start(std::move(services));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool aboutShown = false;
    // Has to be set up before the menu item is triggered, since trigger() returns only when the
    // box has gone. The short interval is set inside the handler, so the time-out cannot come
    // before the box is open.
    auto driver = cvn::test::whenModal([&](QWidget *w) {
        aboutShown = true;
        // The user walks away from the About box.
        form->inactivityTimeout().setInterval(30);
        ASSERT_TRUE(waitUntil([&]() { return !w->isVisible(); }, 3000));
    });
    child<QAction>(form.get(), "mnuAbout")->trigger();
    // The About box's loop has ended; the handler resuming here finds the run over.
    EXPECT_TRUE(aboutShown);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
    EXPECT_TRUE(form->session().finished());
    // The finished session gives back no value, and the count of 0 shows that the call was not
    // passed on to the server.
    EXPECT_FALSE(form->session().guardedCall(s("QXKT1 GETPT")).has_value());
    EXPECT_EQ(rig.calls().count(s("QXKT1 GETPT")), 0);
}

TEST(Timeout, CountdownDialogCountsFromTwentyAndCanBeLeft)
{
    TfrmTimeout dialog;
    EXPECT_EQ(dialog.windowTitle(), s("CVN Timeout"));
    EXPECT_EQ(dialog.lblCount->text(), s("20"));
    EXPECT_EQ(dialog.cmdContinue->text(), s("Don't Close CVN"));
    // The first tick comes after 5000 ms and switches the timer to 1000 ms. At those intervals the
    // twenty ticks from 20 to 0 take 5 + 19 = 24 seconds.
    EXPECT_EQ(dialog.timCountDown->interval(), 5000);
    dialog.show();
    dialog.timCountDownTimer();
    EXPECT_EQ(dialog.lblCount->text(), s("19"));
    EXPECT_EQ(dialog.timCountDown->interval(), 1000);
    // One tick has been made above, so nineteen more bring 19 down to 0.
    for (int i = 0; i < 19; ++i)
        dialog.timCountDownTimer();
    EXPECT_EQ(dialog.lblCount->text(), s("0"));
    EXPECT_FALSE(dialog.isVisible());
    // A timer still running here would go on ticking in a closed dialog.
    EXPECT_FALSE(dialog.timCountDown->isActive());
    EXPECT_FALSE(dialog.continued());

    // The button and Escape both keep the program open.
    for (const bool escape : {false, true}) {
        // Run blocks in its own modal loop, so the key or click must be arranged beforehand.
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

// One state of the Edit menu: focus prepares a control and returns it, and the four flags say
// which items must then be enabled.
struct EditCase
{
    const char *name;
    std::function<QWidget *(TfrmCorvane &, QWidget &scratch)> focus;
    bool undo, cut, copy, paste;
};

TEST(EditMenu, ItemsFollowTheFocusedControl)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    // Scratch controls inside the window, on the Utilities page.
    child<QTabWidget>(form.get(), "pcMain")
        ->setCurrentWidget(child<TfraUtilities>(form.get(), "tsSTAT"));
    // Made before form->show(), which shows them together with their page; the page owns them and
    // deletes them.
    auto *edit = new QLineEdit(child<TfraUtilities>(form.get(), "tsSTAT"));
    auto *memo = new QPlainTextEdit(child<TfraUtilities>(form.get(), "tsSTAT"));
    memo->setPlainText(s("read only text"));
    memo->setReadOnly(true);
    edit->setGeometry(300, 10, 100, 22);
    memo->setGeometry(300, 40, 100, 60);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Filled on purpose, so that Paste being off in a row comes from the control and not from an
    // empty clipboard.
    QApplication::clipboard()->setText(s("clip"));

    // The rows run in order and build on each other: "selected text" selects the "abc" typed by
    // the row before, which also leaves something to undo.
    const EditCase cases[] = {
        {"button",
         [](TfrmCorvane &f, QWidget &) -> QWidget * { return child<QPushButton>(&f, "btnUnlock"); },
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
         [](TfrmCorvane &f, QWidget &) -> QWidget * {
             return child<TQXComboBox>(&f, "cbxIndic")->editBox();
         },
         false, false, false, false},
    };
    QWidget scratch;
    for (const EditCase &c : cases) {
        QWidget *target = c.focus(*form, scratch);
        target->setFocus();
        ASSERT_TRUE(waitUntil([target]() { return target->hasFocus(); })) << c.name;
        // Emitting the signal runs the code that enables the items without popping up a menu, so
        // the focus stays on the control under test.
        Q_EMIT child<QMenu>(form.get(), "mnuEdit")->aboutToShow();
        EXPECT_EQ(child<QAction>(form.get(), "mnuUndo")->isEnabled(), c.undo) << c.name;
        EXPECT_EQ(child<QAction>(form.get(), "mnuCut")->isEnabled(), c.cut) << c.name;
        EXPECT_EQ(child<QAction>(form.get(), "mnuCopy")->isEnabled(), c.copy) << c.name;
        EXPECT_EQ(child<QAction>(form.get(), "mnuPaste")->isEnabled(), c.paste) << c.name;
    }

    // The items act on the control the menu was opened on.
    edit->setFocus();
    edit->selectAll();
    Q_EMIT child<QMenu>(form.get(), "mnuEdit")->aboutToShow();
    // The edit holds "abc". Cut empties it and replaces "clip" on the clipboard, two pastes give
    // "abcabc", and one undo takes back just the second paste.
    child<QAction>(form.get(), "mnuCut")->trigger();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), s("abc"));
    child<QAction>(form.get(), "mnuPaste")->trigger();
    child<QAction>(form.get(), "mnuPaste")->trigger();
    EXPECT_EQ(edit->text(), s("abcabc"));
    child<QAction>(form.get(), "mnuUndo")->trigger();
    EXPECT_EQ(edit->text(), s("abc"));
    form->close();
}

TEST(About, ShowsTheProgramsVersionBlockAndCrc)
{
    const QString exe = s(CORVANE_PROGRAM_EXE);
    TfrmAboutCVN box(exe);
    EXPECT_EQ(box.windowTitle(), s("About Corvane"));
    EXPECT_EQ(box.lblCRC->text(), cvn::crcText(FileCrc32(exe)));
    // Without this the comparison above could pass on two zero values, which is what an unreadable
    // program file gives, as the missing path below shows.
    EXPECT_NE(FileCrc32(exe), 0U);
    EXPECT_EQ(box.lblProductName->text(), s("Corvane"));
    EXPECT_EQ(box.lblInternalName->text(), s("Corvane"));
    EXPECT_EQ(box.lblOriginalFileName->text(), s("corvane"));
    EXPECT_TRUE(box.lblCompanyName->text().startsWith(s("Developed by the ")));
    // The prefix is 17 characters long, so a longer text means that a name follows it.
    EXPECT_GT(box.lblCompanyName->text().size(), 17);
    // Checks the form of the date and not its value, which differs from build to build.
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
    auto driver = cvn::test::whenModal([&caption](QWidget *w) {
        // Copied out because the box is gone when trigger() returns. If no box opened, caption
        // stays empty and the last check fails.
        caption = w->windowTitle();
        auto *ok = w->findChild<QPushButton *>(s("cmdOK"));
        ASSERT_TRUE(ok);
        ok->click();
    });
    child<QAction>(form.get(), "mnuAbout")->trigger();
    EXPECT_EQ(caption, s("About Corvane"));
}

} // namespace

namespace {

TEST(Splash, ShowsTheVersionAndClosesOnTheFirstActivation)
{
    // Created with new because the main window disposes of it after setSplash; a local object
    // would be destroyed twice.
    auto *splash = new TfrmSplashCVN(corvane_test::s("1.2.3.0"));
    EXPECT_EQ(splash->windowTitle(), corvane_test::s("Corvane Splash Screen"));
    EXPECT_EQ(splash->lblTitle->text(), corvane_test::s("Corvane Flow Sheet"));
    EXPECT_EQ(splash->lblVersion->text(), corvane_test::s("version 1.2.3.0"));
    // The title's accessible name includes the version, so a screen reader speaks both when the
    // title takes the focus.
    EXPECT_EQ(splash->lblTitle->accessibleName(),
              corvane_test::s("Corvane Flow Sheet version 1.2.3.0"));
    splash->show();
    EXPECT_TRUE(waitUntil([splash]() { return splash->lblTitle->hasFocus(); }));

    corvane_test::CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    // Turns null when the splash is destroyed, so the wait below proves deletion and not mere
    // hiding. The raw pointer must not be used after that.
    QPointer<QWidget> watched(splash);
    form->setSplash(splash);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(waitUntil([&watched]() { return watched.isNull(); }));
    form->close();
}

} // namespace
