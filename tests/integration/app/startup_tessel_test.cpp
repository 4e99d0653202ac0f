// The main window against a real tessel-server on a temporary demo database: start-up to the
// shown window, the chart lock as another user sees it, and the unlock at close.
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class CorvaneTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    // The locked charts as another user (the demo nurse) sees them, through corvane-rpc.
    static QString lockedCharts() { return rpcAsNurse({s("QXKT1 GETPT")}); }

    // Runs one call through the command-line tool with the nurse's own sign-on, apart from the
    // form's connection. Output and error text come back joined, so a failed call shows up in the
    // text that is searched.
    static QString rpcAsNurse(const QStringList &call)
    {
        const cvn::test::ToolRun r =
            server->runRpc(QStringList {s("--context"), s("QXKT ANTICOAGULATION CONTEXT")} + call,
                           s("NURSE1;NURSE1!"));
        EXPECT_TRUE(r.finished);
        return QString::fromUtf8(r.out + r.err);
    }
};

// The lock is looked up from outside twice, with the window open and after close(), since the
// form's own state would not prove what the server holds.
TEST_F(CorvaneTessel, KnownPatientIsLockedWhileTheWindowIsOpen)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->runValues().PatientName, s("HARTWELL,MARGARET"));
    EXPECT_EQ(form->runValues().ProviderName, s("DEMO,CLINICIAN"));
    EXPECT_EQ(form->runValues().FCreateProgress, cvn::ProgressComplete);
    EXPECT_FALSE(child<TQXComboBox>(form.get(), "cbxSite")->text().isEmpty());
    EXPECT_GT(child<TQXComboBox>(form.get(), "cbxIndic")->items().count(), 1);

    EXPECT_TRUE(lockedCharts().contains(s("1001^HARTWELL,MARGARET")));
    form->close();
    EXPECT_FALSE(lockedCharts().contains(s("1001^")));
}

TEST_F(CorvaneTessel, AChartHeldByAnotherUserEndsStartUpAndStaysHeld)
{
    // The demo database must already hold this chart for the nurse; otherwise the last check would
    // prove nothing.
    ASSERT_TRUE(lockedCharts().contains(s("1006^")));
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Chart for WHITFIELD,GEORGE not accessible; in use by DEMO,NURSE."));
    std::unique_ptr<TfrmCorvane> form = start("D=1006");
    EXPECT_TRUE(form->startupEnded());
    // Destroys the form before looking again, so a release in its destructor would be noticed as
    // well.
    form.reset();
    EXPECT_TRUE(lockedCharts().contains(s("1006^")));
}

TEST_F(CorvaneTessel, NewPatientIsAddedWithoutALock)
{
    ScriptedMessageBoxes boxes;
    // Queued before start(), which asks the question while it runs.
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = start("D=1003");
    ASSERT_FALSE(form->startupEnded());
    EXPECT_TRUE(form->runValues().IsNewPatient);
    // The caret ends the record number, so a longer number beginning with 1003 does not match.
    EXPECT_FALSE(lockedCharts().contains(s("1003^")));
    form->close();
}

} // namespace
