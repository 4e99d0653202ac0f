// The INR entry on records loaded from a real tessel-server: the patient drawn at an outside
// lab starts on the outside-lab page with the lab's location and numbers, and a new outside
// INR typed there becomes the visit's; a new patient's first outside INR does too.
#include "app/visit/inrentry.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

// Each test scripts the message boxes, starts the main form for one patient, types an outside INR
// through enterTodaysInr, and then compares labels, run values and session values with what was
// typed. Widgets are found by object name, so renaming one breaks these tests at run time, not at
// compile time. The boxes object is declared before the form, so it is in place during start and
// outlives the form.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class InrEntryTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    // Shows the window on the Enter Information tab and types an outside INR of today.
    static void enterTodaysInr(TfrmCorvane &form, const char *inr, const char *location)
    {
        form.show();
        form.activateWindow();
        // A failed ASSERT leaves only this helper; the calling test still runs on to its own
        // checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Both the outer and the inner page must be current first, because a field on a hidden
        // page cannot take the focus.
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, "tsInfo"));
        child<QTabWidget>(&form, "pcInfo")->setCurrentWidget(child<QWidget>(&form, "tsOLD"));
        for (const auto &[name, keys] :
             {std::pair {"edtNewInr", inr}, std::pair {"edtLoc", location}}) {
            auto *edit = child<QLineEdit>(&form, name);
            // An empty string leaves the field as loaded: the first test passes "" so that the
            // location already filled in stays.
            if (!*keys)
                continue;
            edit->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
            // End drops any selection and moves the cursor behind existing text, so the keys
            // append to it.
            QTest::keyClick(form.windowHandle(), Qt::Key_End);
            for (char c : std::string(keys))
                QTest::keyClick(form.windowHandle(), c);
        }
        child<QDateEdit>(&form, "dtpINR")->setDate(cvn::today());
        child<QPushButton>(&form, "btnINRClose")->click();
    }
};

TEST_F(InrEntryTessel, ThePatientDrawnOutsideStartsOnTheOutsideLab)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the bad address is announced
    std::unique_ptr<TfrmCorvane> form = start("D=1008");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(child<QTabWidget>(form.get(), "pcInfo")->currentWidget()->objectName(), s("tsOLD"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtLoc")->text(), s("Naples Community Lab"));
    EXPECT_FALSE(child<QLineEdit>(form.get(), "edtLPhone")->text().isEmpty());
    // Read before the entry, since the typed 2.85 takes the visit's place and this value must then
    // turn up as PreviousINRValue.
    const QString before = form->session().visitInrValue();

    enterTodaysInr(*form, "2.85", "");
    EXPECT_EQ(child<QLabel>(form.get(), "lblINRval")->text(), s("2.85"));
    EXPECT_EQ(child<QLabel>(form.get(), "lblINRdt")->text(), cvn::shortDateText(cvn::today()));
    EXPECT_EQ(form->runValues().PreviousINRValue, before);
    EXPECT_FALSE(child<QAbstractButton>(form.get(), "ckbINROrder")->isChecked());
    EXPECT_EQ(child<QTabWidget>(form.get(), "pcInfo")->currentWidget()->objectName(),
              s("tsNewFSEntry"));
    EXPECT_EQ(child<QLabel>(form.get(), "lblNINRval")->text(), s("2.85"));
    form->close();
}

TEST_F(InrEntryTessel, ANewPatientsFirstOutsideInrIsTheVisits)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = start("D=1003");
    ASSERT_FALSE(form->startupEnded());
    EXPECT_TRUE(form->session().visitInrValue().isEmpty());
    enterTodaysInr(*form, "1.9", "City Lab");
    EXPECT_EQ(child<QLabel>(form.get(), "lblINRval")->text(), s("1.9"));
    // With no earlier INR there is nothing to move into the previous values, so the date stays
    // zero.
    EXPECT_TRUE(cvn::isZeroDate(form->runValues().PreviousINRDate));
    EXPECT_TRUE(child<QWidget>(form.get(), "btnYHx")->isHidden());
    form->close();
}

} // namespace
