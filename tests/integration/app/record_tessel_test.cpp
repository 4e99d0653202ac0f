// The patient's whole record as start-up loads it from a real tessel-server on a temporary
// demo database: the ten-year patient's header, chart, figures, preferences and flowsheet,
// and the new patient's pages. Screenshots of each page with CORVANE_SCREENSHOT_DIR set.
#include "controls/inrchart.h"
#include "controls/qn508statictext.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class RecordTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    static void shootPages(TfrmCorvane &form, const char *who)
    {
        const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        auto *pages = child<QTabWidget>(&form, "pcMain");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QTest::qWait(30);
            form.grab().save(
                QDir(dir).filePath(s(who) + u'-' + pages->widget(i)->objectName() + s(".png")));
        }
    }
};

TEST_F(RecordTessel, TheTenYearPatientsWholeRecordIsShown)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const cvn::RunValues &v = form->runValues();

    // The header: the INR of the visit, its colour against the goal, the contact data.
    EXPECT_FALSE(form->session().visitInrValue().isEmpty());
    EXPECT_FALSE(child<TQN508StaticText>(form.get(), "lblINRval")->text().isEmpty());
    EXPECT_FALSE(child<QLabel>(form.get(), "lblSadr1")->text().trimmed().isEmpty());
    EXPECT_TRUE(child<QLabel>(form.get(), "lblHfone")->text().startsWith(s("Home Phone: ")));
    EXPECT_TRUE(form->chartTitle().startsWith(s("INR  (Goal: ")));

    // The chart holds the history, and the figures were read.
    EXPECT_GE(child<cvn::InrChart>(form.get(), "chrtINR")->count(), 900);
    EXPECT_TRUE(child<TQN508StaticText>(form.get(), "lblPCgoal")->text().endsWith(u'%'));
    EXPECT_TRUE(child<TQN508StaticText>(form.get(), "lblRSR")->text().endsWith(u'%'));

    // The flowsheet: every visit a row, the recent INRs sent with the outside INRs.
    auto *grid = child<QTableView>(form.get(), "stgAC");
    EXPECT_EQ(grid->model()->rowCount(), 500);

    // The encounter group names the code it files: the indication's, captioned as the
    // clinic's automatic primary indication makes it the additional one.
    EXPECT_EQ(child<TQN508StaticText>(form.get(), "lblICDPrimCode")->caption(),
              child<QLineEdit>(form.get(), "edtICD9")->text());
    EXPECT_FALSE(child<QLineEdit>(form.get(), "edtICD9")->text().isEmpty());
    EXPECT_EQ(child<QLabel>(form.get(), "lblICDPrim")->text(),
              child<QLabel>(form.get(), "lblIndication")->text());

    // The run values the later steps read.
    EXPECT_GT(v.PillStrength, 0.0f);
    EXPECT_FALSE(v.LetterName.isEmpty());
    EXPECT_FALSE(v.SignedAgreement.isEmpty());
    shootPages(*form, "ten-year");
    form->close();
}

TEST_F(RecordTessel, ANewPatientGetsTheInstructionsAndADefaultDosing)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = start("D=1003");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->runValues().IsNewPatient);
    EXPECT_TRUE(child<QWidget>(form.get(), "pnlNewPt")->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "memNewPtInst")->toPlainText().split(u'\n').size(),
              16);
    EXPECT_GT(form->runValues().PillStrength, 0.0f);
    EXPECT_FALSE(child<QAbstractButton>(form.get(), "ckbTWD")->isChecked());
    // The flowsheet page tells a new patient it has no entries yet.
    boxes.allowUnexpected();
    shootPages(*form, "new-patient");
    form->close();
}

} // namespace
