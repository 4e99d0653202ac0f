// The service-connection dialog against a real tessel-server on a temporary demo database:
// a demo veteran's disabilities and questions as the program shows them, answered with keys,
// and the encounter filed with "QXKTX DSNSET" as the server's audit trail records it; a
// patient without veteran data is asked nothing. With CORVANE_SCREENSHOT_DIR set, the veteran's
// dialog is saved there.
#include "corvane_tessel.h"
#include "encounter/fDSN.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class DsnTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    // The dialog keeps a reference to form in its call function and is also form's Qt child, while
    // the returned unique_ptr owns it too. The dialog must therefore be destroyed before the
    // window, or it would be deleted twice; the tests ensure this by declaring dsn after form.
    std::unique_ptr<TfrmDSN> dialogFor(TfrmCorvane &form)
    {
        return std::make_unique<TfrmDSN>(
            data,
            [&form](const QString &procedure, const QStringList &parameters) {
                return form.session().guardedCall(procedure, parameters);
            },
            &form);
    }

    // Shared between the dialog, which is built on it, and the test, which reads the answers back
    // from it and files them. GoogleTest builds a new fixture for each test, so no answers carry
    // over.
    TDSNData data;
};

TEST_F(DsnTessel, AVeteransAnswersAreFiledWithTheEncounter)
{
    // Stands before start() so that boxes raised during startup are recorded too; none is
    // expected, which the isEmpty() check near the end relies on.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1004");
    ASSERT_FALSE(form->startupEnded());
    std::unique_ptr<TfrmDSN> dsn = dialogFor(*form);
    const cvn::RunValues &v = form->runValues();
    const cvn::SiteParameters &site = form->session().site();
    ASSERT_TRUE(dsn->initialize(v.PatientId, v.EncounterDate, site.FaceToFaceLocation));
    EXPECT_EQ(child<QPlainTextEdit>(dsn.get(), "memSvcConn")->toPlainText(),
              s("Service Connected: 70%\nTRAUMATIC ARTHRITIS (50% SC)\n"
                "LOSS OF MOTION OF THUMB (20% SC)"));
    const TSCConditions &c = dsn->SCConditions();
    EXPECT_TRUE(c.AskAny && c.SCAllow && c.AOAllow && c.AODflt && c.CVAllow);
    EXPECT_FALSE(c.IRAllow || c.ECAllow || c.MSTAllow || c.HNCAllow || c.SHDAllow);

    // SC Yes (the first box) closes Agent Orange; the combat-veteran question starts as Yes.
    auto driver = cvn::test::whenModal([&dsn](QWidget *) {
        // Runs while showUntilAnswered() below is blocking, so it has to be set up before that
        // call. A failed ASSERT here leaves only this lambda, not the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dsn.get()));
        // Relies on the dialog opening with the focus on the SC Yes box, since the key goes to
        // whatever has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        cvn::test::saveScreenshot(*dsn, s("service-connection-1004.png"));
        EXPECT_FALSE(child<QCheckBox>(dsn.get(), "chkAOYes")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(dsn.get(), "chkCVYes")->isChecked());
        child<QPushButton>(dsn.get(), "btnOK")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(dsn->showUntilAnswered());
    // Pieces are name~answer, joined by ^. SC~1 is the Yes given with Space and CV~1 the preset
    // Yes that was left alone; AO stays empty although AODflt was set, because SC Yes disabled it.
    EXPECT_EQ(data.GetSCString(), s("^SC~1^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~"));

    cvn::DSNSetValues visit;
    visit.PatientId = v.PatientId;
    visit.ProviderId = v.ProviderId;
    visit.EncounterExtraItem = site.EncounterExtraItem;
    visit.VisitTypeCode = site.VisitCodeSubsequentOffice;
    visit.IndicationCode = s("Z95.2");
    visit.EncounterLocation = site.FaceToFaceLocation;
    visit.EncounterDate = v.EncounterDate;
    visit.ServiceCategory = s("A");
    visit.IndicationText = s("Presence of prosthetic heart valve (mechanical)");
    EXPECT_TRUE(form->session().guardedAction(
        [&]() { cvn::fileEncounterData(form->session().procedureCall(), visit, data); }));
    EXPECT_TRUE(boxes.shown().isEmpty());
    form->close();

    // The tool reads the same database file as the server, so the check sees what was stored
    // rather than what the window reports.
    const cvn::test::ToolRun audit =
        server->runTool({s("audit"), s("--database"), server->databasePath()});
    ASSERT_EQ(audit.status, 0) << audit.err.constData();
    EXPECT_TRUE(QString::fromUtf8(audit.out).contains(s("encounter filed^patient 1004 encounter")))
        << audit.out.constData();
}

TEST_F(DsnTessel, APatientWithoutVeteranDataIsAskedNothing)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1002");
    ASSERT_FALSE(form->startupEnded());
    std::unique_ptr<TfrmDSN> dsn = dialogFor(*form);
    ASSERT_TRUE(dsn->initialize(form->runValues().PatientId, form->runValues().EncounterDate,
                                form->session().site().FaceToFaceLocation));
    // With AskAny false the test never calls showUntilAnswered(), so no modal driver is needed.
    EXPECT_FALSE(dsn->SCConditions().AskAny);
    EXPECT_EQ(child<QPlainTextEdit>(dsn.get(), "memSvcConn")->toPlainText(),
              s("No service-connection data on file."));
    form->close();
}

} // namespace
