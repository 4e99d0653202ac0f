// Every documented control of the main window's frames is there, visible on its page, inside
// the window and not squeezed below what its text needs. With CORVANE_SCREENSHOT_DIR set,
// each page is also saved as an image there for a look by eye. Extend the tables as the
// frames gain controls.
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

    const struct
    {
        const char *page; // the tab shown first
        std::function<void()> prepare; // what the user does to bring the controls up
        QStringList controls;
    } frames[] = {
        {"tsDem",
         {},
         {s("lblPname"), s("lblSSN"), s("lblINRcap"), s("lblINRval"), s("lblINRdt"), s("lblSite"),
          s("cbxSite"), s("lblIndication"), s("cbxIndic"), s("lblICD9"), s("edtICD9"), s("lblGoal"),
          s("cbxINRGoal"), s("gbxContactInfo")}},
        {"tsDem",
         [&form]() { child<QComboBox>(form.get(), "cbxINRGoal")->setCurrentIndex(3); },
         {s("gbxINRset"), s("edtMin"), s("edtMax"), s("btnNGOK"), s("btnNGClose")}},
        {"tsInfo",
         {},
         {s("pcInfo"), s("lblNdate"), s("lblNINRval"), s("lblNidate"), s("lblNTWDval")}},
        {"tsSTAT",
         [&form]() { child<QPushButton>(form.get(), "btnUnlock")->click(); },
         {s("lblUnlock"), s("btnUnlock"), s("pnlPtLookUp"), s("qxbxPTlU"), s("btnUnlockRec"),
          s("btnCancelUnlock")}},
    };
    for (const auto &frame : frames) {
        SCOPED_TRACE(frame.page);
        pages->setCurrentWidget(child<QWidget>(form.get(), frame.page));
        if (frame.prepare)
            frame.prepare();
        QTest::qWait(20);
        cvn::test::checkWindowLayout(*form, s("corvane-") + s(frame.page), frame.controls);
    }
    child<QPushButton>(form.get(), "btnNGClose")->click();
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
