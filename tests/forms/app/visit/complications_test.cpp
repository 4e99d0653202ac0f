// The complications page in the window, driven by the keyboard: the code the boxes keep,
// the comment box, filing the complications alone (what is sent, the chart released once,
// the end of the run), filing them with the visit, cancelling, and a failing server. With
// CORVANE_SCREENSHOT_DIR set, the page is saved while it is being filled in.
#include "app/visit/fraComplications.h"
#include "app/visit/fraEnterInfo.h"
#include "common/clock.h"
#include "corvane_rig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

const QDateTime kNow(QDate(2026, 12, 22), QTime(9, 30));

void press(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

void pressTimes(Qt::Key key, int times)
{
    for (int i = 0; i < times; ++i)
        press(key);
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

struct ComplicationsPage
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;
    TfraComplications *page = nullptr;

    // Starts the window and opens the page from the View menu with the focus on its first
    // box.
    void open(const char *patient = "D=123")
    {
        form = rig.start(patient);
        ASSERT_FALSE(form->startupEnded());
        cvn::test::show(*form);
        child<QAction>(form.get(), "Complications1")->trigger();
        page = child<TfraComplications>(form.get(), "tsComplications");
        ASSERT_EQ(child<QTabWidget>(form.get(), "pcInfo")->currentWidget(), page);
        ASSERT_TRUE(page->isVisible());
        check("ckbMCDeath")->setFocus(Qt::TabFocusReason);
        rig.server.clearRequests();
    }
    QCheckBox *check(const char *name) const { return child<QCheckBox>(form.get(), name); }
    QWidget *widget(const char *name) const { return child<QWidget>(form.get(), name); }
    int code() const { return form->runValues().ComplicationCode; }
    QWidget *infoPage() const { return child<QTabWidget>(form.get(), "pcInfo")->currentWidget(); }
    void shoot(const char *name) const
    {
        cvn::test::saveScreenshot(*form, s("corvane-") + s(name) + s(".png"));
    }
};

// Death, the transfusion box and a minor bleed, chosen with Tab and Space: code 12 and the
// text in the documented order; unchecking goes back down, never below 0.
TEST(ComplicationsPage, BoxesChosenByKeyKeepTheCodeAndTheText)
{
    cvn::FixedClock clock(kNow);
    ComplicationsPage p;
    p.open();
    press(Qt::Key_Space); // Death
    pressTimes(Qt::Key_Tab, 4);
    EXPECT_EQ(focusName(), s("ckbMCtran"));
    press(Qt::Key_Space);
    pressTimes(Qt::Key_Tab, 2);
    EXPECT_EQ(focusName(), s("ckbMinorC"));
    press(Qt::Key_Space);
    EXPECT_EQ(p.code(), 12);
    const cvn::ComplicationEntry entry = p.page->entry();
    EXPECT_EQ(entry.code, 12);
    EXPECT_EQ(entry.text, s("MB:Death^MB:Requiring transfusion of 2 or more units^Minor Bleed^"));
    EXPECT_EQ(entry.date, kNow.date());
    EXPECT_EQ(cvn::complicationItem(entry),
              s("12|12/22/26^MB:Death^MB:Requiring transfusion of 2 or more units^Minor Bleed^"));
    // Nothing asked for the comment.
    EXPECT_FALSE(p.check("ckbCC")->isChecked());
    EXPECT_FALSE(p.widget("gbxComments")->isVisible());

    press(Qt::Key_Space); // the minor bleed off again
    EXPECT_EQ(p.code(), 2);
    EXPECT_EQ(p.page->entry().text, s("MB:Death^MB:Requiring transfusion of 2 or more units^"));
    EXPECT_TRUE(p.boxes.shown().isEmpty());
    p.form->close();
}

// The comment box with nothing to comment on is refused and unchecked again; with a major
// bleed it opens the comments and takes the focus. The comment goes with the text only while
// ckbCC is checked, and the memo keeps it when ckbCC is unchecked.
TEST(ComplicationsPage, TheCommentNeedsAComplication)
{
    cvn::FixedClock clock(kNow);
    ComplicationsPage p;
    p.open();
    // Tab visits the page's controls in reading order (the date picker's fields one by
    // one); the hidden comments are skipped.
    QStringList visited {focusName()};
    for (int i = 0; i < 20 && visited.last() != s("btnXComp"); ++i) {
        press(Qt::Key_Tab);
        if (focusName() != visited.last())
            visited.append(focusName());
    }
    EXPECT_EQ(visited,
              (QStringList {s("ckbMCDeath"), s("ckbMCR"), s("ckbMCH"), s("ckbMChgb"),
                            s("ckbMCtran"), s("ckbMCother"), s("ckbMinorC"), s("ckbTT"),
                            s("dtpComp"), s("ckbCC"), s("btnFileC"), s("btnCCom"), s("btnXComp")}));
    p.check("ckbCC")->setFocus(Qt::TabFocusReason);
    p.boxes.expect(s("Please select a complication to comment on."));
    press(Qt::Key_Space);
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("Select Complication"));
    EXPECT_EQ(p.boxes.shown()[0].flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_FALSE(p.check("ckbCC")->isChecked());
    EXPECT_FALSE(p.widget("gbxComments")->isVisible());
    EXPECT_EQ(p.code(), 0);

    // "Other" checks the comment box by itself and opens the comments.
    p.check("ckbMCother")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(p.code(), 1);
    EXPECT_TRUE(p.check("ckbCC")->isChecked());
    EXPECT_TRUE(p.widget("gbxComments")->isVisible());
    EXPECT_EQ(focusName(), s("memMCother"));
    QTest::keyClicks(QApplication::focusWidget(), s("GI bleed"));
    EXPECT_EQ(p.page->entry().text, s("C:GI bleed^"));
    // With a comment written, unchecking "Other" keeps the comment box.
    p.check("ckbMCother")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(p.code(), 0);
    EXPECT_TRUE(p.check("ckbCC")->isChecked());
    // Unchecked by the user, the comments hide and leave the text; the memo keeps it.
    press(Qt::Key_Space); // "Other" again
    p.check("ckbCC")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_FALSE(p.widget("gbxComments")->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(p.form.get(), "memMCother")->toPlainText(), s("GI bleed"));
    EXPECT_EQ(p.page->entry().text, QString());
    EXPECT_EQ(p.code(), 1);
    p.form->close();
}

// A thrombotic event alone, explained and filed alone: "QXKT3 COMPENT" gets exactly the
// documented parameters, then the chart is released once (closing does not release it
// again) and the run ends.
TEST(ComplicationsPage, FilingAloneSendsTheEntryReleasesTheChartOnceAndEnds)
{
    cvn::FixedClock clock(kNow);
    ComplicationsPage p;
    p.open();
    p.check("ckbTT")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(p.code(), 100);
    EXPECT_TRUE(p.check("ckbCC")->isChecked());
    EXPECT_EQ(focusName(), s("memMCother"));
    QTest::keyClicks(QApplication::focusWidget(), s("DVT left leg"));
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), s("seen in ED"));
    // The date three days back, by key: the day field of the date picker.
    p.widget("dtpComp")->setFocus(Qt::TabFocusReason);
    pressTimes(Qt::Key_Right, 1);
    auto *date = child<QDateEdit>(p.form.get(), "dtpComp");
    date->setCurrentSection(QDateTimeEdit::DaySection);
    pressTimes(Qt::Key_Down, 3);
    EXPECT_EQ(date->date(), QDate(2026, 12, 19));
    p.shoot("tsComplications-editing");

    p.boxes.expect(s("This will file JUST the complications report and exit."), IDOK);
    child<QPushButton>(p.form.get(), "btnFileC")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("File Complications Only"));
    EXPECT_EQ(p.boxes.shown()[0].flags & (MB_TYPEMASK | MB_ICONMASK),
              unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(p.rig.parametersOf(s("QXKT3 COMPENT")),
              (QStringList {s("123"), s("63"), s("100"),
                            s("Thrombotic event^C:DVT left leg^C:seen in ED^^         entered: "
                              "12/22/26 -DU"),
                            s("12/19/26")}));
    EXPECT_EQ(p.rig.calls(), (QStringList {s("QXKT3 COMPENT"), s("QXKT1 UNLOCK")}));
    EXPECT_EQ(p.rig.parametersOf(s("QXKT1 UNLOCK")), QStringList {s("123")});
    EXPECT_FALSE(p.form->isVisible());
    p.form->close();
    EXPECT_EQ(p.rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

// Nothing to file, or the question answered Cancel: nothing is sent and the run goes on.
TEST(ComplicationsPage, FilingAloneAsksFirstAndNeedsSomethingToFile)
{
    ComplicationsPage p;
    p.open();
    auto *fileAlone = child<QPushButton>(p.form.get(), "btnFileC");
    EXPECT_TRUE(fileAlone->isEnabled());
    p.boxes.expect(s("Nothing to file."));
    fileAlone->click();
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("No Changes Made"));
    EXPECT_EQ(p.boxes.shown()[0].flags & MB_ICONMASK, unsigned(MB_ICONINFORMATION));

    press(Qt::Key_Space); // Death
    p.boxes.expect(s("This will file JUST the complications report and exit."), IDCANCEL);
    fileAlone->click();
    EXPECT_EQ(p.boxes.shown().size(), 2);
    EXPECT_TRUE(p.rig.calls().isEmpty());
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_EQ(p.code(), 1);
    p.form->close();
    EXPECT_EQ(p.rig.calls(), QStringList {s("QXKT1 UNLOCK")});
}

// "File on completion" leaves the entry for the visit's completion and shows the entry
// complete page; "Cancel" empties the page, and the code starts again from 0.
TEST(ComplicationsPage, FileOnCompletionAndCancel)
{
    cvn::FixedClock clock(kNow);
    ComplicationsPage p;
    p.open();
    auto *onCompletion = child<QPushButton>(p.form.get(), "btnCCom");
    p.boxes.expect(s("Nothing to file."));
    onCompletion->click();
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("No Changes"));
    EXPECT_EQ(p.boxes.shown()[0].flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(p.infoPage(), p.page);

    press(Qt::Key_Space); // Death
    p.check("ckbTT")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), s("PE"));
    EXPECT_EQ(p.code(), 101);
    onCompletion->click();
    EXPECT_EQ(p.infoPage(), p.widget("tsHidden"));
    EXPECT_EQ(cvn::complicationItem(p.page->entry()),
              s("101|12/22/26^MB:Death^Thrombotic event^C:PE^"));
    EXPECT_TRUE(p.rig.calls().isEmpty());

    child<QAction>(p.form.get(), "Complications1")->trigger();
    child<QPushButton>(p.form.get(), "btnXComp")->click();
    EXPECT_EQ(p.infoPage(), p.widget("tsHidden"));
    EXPECT_EQ(p.code(), 0);
    for (const char *name : {"ckbMCDeath", "ckbMCR", "ckbMCH", "ckbMChgb", "ckbMCtran",
                             "ckbMCother", "ckbMinorC", "ckbTT", "ckbCC"})
        EXPECT_FALSE(p.check(name)->isChecked()) << name;
    EXPECT_TRUE(child<QPlainTextEdit>(p.form.get(), "memMCother")->toPlainText().isEmpty());
    EXPECT_FALSE(p.widget("gbxComments")->isVisibleTo(p.page));
    EXPECT_EQ(cvn::complicationItem(p.page->entry()), QString());

    child<QAction>(p.form.get(), "Complications1")->trigger();
    p.check("ckbTT")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(p.code(), 100);
    EXPECT_TRUE(p.boxes.shown().size() == 1);
    p.form->close();
}

// A new patient has no chart on file: the complications can only go with the visit.
TEST(ComplicationsPage, ANewPatientCannotFileThemAlone)
{
    ComplicationsPage p;
    p.rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    p.boxes.expect(s("Add patient to file and continue?"), IDYES);
    p.open();
    EXPECT_FALSE(child<QPushButton>(p.form.get(), "btnFileC")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(p.form.get(), "btnCCom")->isEnabled());
    press(Qt::Key_Space);
    child<QPushButton>(p.form.get(), "btnCCom")->click();
    EXPECT_EQ(p.infoPage(), p.widget("tsHidden"));
    p.form->close();
}

// A refused filing is told and leaves the page as it was, with the chart still held (and
// released at close); a lost connection ends the run without a call on the dead line.
TEST(ComplicationsPage, AFailedFilingLeavesThePageAsItWas)
{
    for (const CallFailure &c : kCallFailures) {
        SCOPED_TRACE(c.name);
        ComplicationsPage p;
        p.rig.server.answer(s("QXKT3 COMPENT"), c.reply({s("1")}));
        p.form = p.rig.start();
        ASSERT_FALSE(p.form->startupEnded());
        CorvaneRig::showWithShortLimit(*p.form);
        p.form->activateWindow();
        child<QAction>(p.form.get(), "Complications1")->trigger();
        p.page = child<TfraComplications>(p.form.get(), "tsComplications");
        p.rig.server.clearRequests();
        p.check("ckbMCDeath")->click();

        p.boxes.expect(s("This will file JUST the complications report and exit."), IDOK);
        p.boxes.expect(s(c.text));
        child<QPushButton>(p.form.get(), "btnFileC")->click();
        ASSERT_EQ(p.boxes.shown().size(), 2);
        EXPECT_EQ(p.boxes.shown()[1].caption, s(c.caption));
        EXPECT_EQ(p.rig.calls().count(s("QXKT1 UNLOCK")), 0);
        EXPECT_EQ(p.form->isVisible(), !c.ends);
        EXPECT_EQ(p.code(), 1);
        EXPECT_TRUE(p.check("ckbMCDeath")->isChecked());
        QTest::qWait(500);
        p.form->close();
        EXPECT_EQ(p.rig.calls().count(s("QXKT1 UNLOCK")), c.ends ? 0 : 1);
    }
}

} // namespace
