// The cosigner dialog and the consult panel against a real tessel-server on a temporary demo
// database, driven with keys: the demo nurse's intake note needs a cosigner and the dialog
// offers her default cosigner; her lab orders go under the provider she picks; a rule given
// with "tessel-server cosign require" takes effect for the next note; the new patient's two
// pending consults are offered and one is completed, as "tessel-server consult list" shows.
// Only this server's cosigner and consult procedures are used here (the note's own
// procedures belong to the notes). With CORVANE_SCREENSHOT_DIR set, the dialog is saved.
#include "app/notes/cosigner.h"
#include "app/notes/fCosign.h"
#include "app/notes/fraConsult.h"
#include "controls/qxlistbox.h"
#include "corvane_tessel.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

class CosignTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    std::unique_ptr<TfrmCorvane> startAs(const char *codes, const char *patient)
    {
        cvn::setSilentSignonCodes(s(codes));
        return std::make_unique<TfrmCorvane>(cvn::makeServices(
            {s("corvane"), s("S=127.0.0.1"), s("P=") + server->portText(), s(patient)}));
    }
    QString check(TfrmCorvane &form, TfrmCosign &dialog, int purpose)
    {
        form.session().values().CosignPurpose = purpose;
        std::optional<QString> answer = form.session().guarded([&]() {
            return cvn::CheckCosigner(form.session(), s("ANTICOAGULATION INTAKE NOTE"),
                                      dialog.dialogHook());
        });
        return answer.value_or(s("failed"));
    }
    QString tool(const QStringList &args)
    {
        const cvn::test::ToolRun run =
            server->runTool(args + QStringList {s("--database"), server->databasePath()});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        return QString::fromUtf8(run.out);
    }
    QString duzOf(const char *name)
    {
        for (const QString &line : tool({s("user"), s("list")}).split(u'\n')) {
            if (line.section(u'\t', 1, 1) == s(name))
                return line.section(u'\t', 0, 0);
        }
        ADD_FAILURE() << "no user " << name;
        return {};
    }
};

TEST_F(CosignTessel, TheNursesNoteAndOrdersNeedAProvider)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = startAs("NURSE1;NURSE1!", "D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    TfrmCosign dialog(form->session(), form.get());
    const QString clinician = duzOf("DEMO,CLINICIAN");
    const QString traveler = duzOf("DEMO,TRAVELER");

    // The intake note: her default cosigner is searched and selected. No note exists here,
    // so cancelling deletes nothing.
    auto noteDriver = cvn::test::whenModal([&](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(dialog.windowTitle(), s("Choose a Co-signer:"));
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtCoSign")->text(), s("DEMO,CLINICIAN"));
        auto *list = child<TQXListBox>(&dialog, "lbCoSign");
        EXPECT_EQ(list->items().toStringList(),
                  QStringList {clinician + s("^DEMO,CLINICIAN^PHYSICIAN")});
        EXPECT_EQ(list->itemIndex(), 0);
        cvn::test::saveScreenshot(dialog, s("cosigner-dialog-tessel.png"));
        QTest::keyClick(focused(), Qt::Key_Escape);
    });
    EXPECT_EQ(check(*form, dialog, cvn::CosignNote), s("1"));
    EXPECT_TRUE(noteDriver->ran());

    // Her orders: she holds none of the ordering keys, so she picks the provider.
    QStringList placed;
    dialog.setPlaceOrders([&placed](const QString &provider) { placed.append(provider); });
    auto orderDriver = cvn::test::whenModal([&](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(dialog.windowTitle(), s("Choose a Provider for the Order(s)."));
        child<QLineEdit>(&dialog, "edtCoSign")->clear();
        QTest::keyClicks(focused(), s("demo,trav"));
        EXPECT_EQ(child<TQXListBox>(&dialog, "lbCoSign")->items().toStringList(),
                  QStringList {traveler + s("^DEMO,TRAVELER^PHYSICIAN")});
        QTest::keyClick(focused(), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    EXPECT_EQ(check(*form, dialog, cvn::CosignOrders), s("1"));
    EXPECT_EQ(placed, QStringList {traveler});
    EXPECT_EQ(form->session().values().CosignerId, traveler);
    EXPECT_TRUE(boxes.shown().isEmpty());
    form->close();
}

TEST_F(CosignTessel, ARuleGivenOnTheCommandLineTakesEffect)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = startAs("DEMO1;DEMO1!", "D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    TfrmCosign dialog(form->session(), form.get());
    // The clinician signs his notes alone.
    EXPECT_EQ(check(*form, dialog, cvn::CosignNote), s("0"));
    EXPECT_EQ(tool({s("cosign"), s("require"), s("--title"), s("Anticoagulation Intake Note"),
                    s("--user"), s("DEMO,CLINICIAN")}),
              s("done\n"));
    // Now he needs a cosigner; he has no default one, so the list is empty until he types.
    auto driver = cvn::test::whenModal([&](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(child<TQXListBox>(&dialog, "lbCoSign")->items().count(), 0);
        QTest::keyClicks(focused(), s("demo,tra"));
        EXPECT_EQ(child<TQXListBox>(&dialog, "lbCoSign")->items().count(), 1);
        QTest::keyClick(focused(), Qt::Key_Escape);
    });
    EXPECT_EQ(check(*form, dialog, cvn::CosignNote), s("1"));
    EXPECT_TRUE(tool({s("cosign"), s("list")})
                    .contains(s("ANTICOAGULATION INTAKE NOTE\t") + duzOf("DEMO,CLINICIAN")));
    EXPECT_EQ(tool({s("cosign"), s("waive"), s("--title"), s("ANTICOAGULATION INTAKE NOTE"),
                    s("--user"), s("DEMO,CLINICIAN")}),
              s("done\n"));
    EXPECT_EQ(check(*form, dialog, cvn::CosignNote), s("0"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    form->close();
}

TEST_F(CosignTessel, TheNewPatientsPendingConsultIsCompletedWithTheNote)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Patient is NOT in Anticoagulation database."), IDYES);
    std::unique_ptr<TfrmCorvane> form = startAs("DEMO1;DEMO1!", "D=1013");
    ASSERT_FALSE(form->startupEnded());
    EXPECT_TRUE(form->runValues().IsNewPatient);
    form->show();
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *panel = child<TfraConsult>(form.get(), "pnlConsult");
    QSignalSpy closing(panel, &TfraConsult::closeRequested);
    // The signed intake note of this visit (its number as the notes would give it).
    form->session().values().NoteDocumentId = s("4711");

    boxes.expect(s("There are pending anticoagulation consults."), IDYES);
    boxes.expect(s("Consult completed; alert sent."));
    panel->checkPendingConsults();
    ASSERT_TRUE(panel->isVisible());
    auto *list = child<QListWidget>(panel, "lbxConsult");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().contains(s("INR monitoring after discharge")));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    child<QPushButton>(panel, "btnConsult")->setFocus();
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(form->session().values().NoteDocumentId.isEmpty());

    const QStringList consults =
        tool({s("consult"), s("list"), s("--patient"), s("1013")}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(consults.size(), 2);
    EXPECT_TRUE(consults[0].contains(s("\tpending\t"))) << consults[0].toStdString();
    EXPECT_TRUE(consults[1].contains(s("completed with note 4711 by ") + duzOf("DEMO,CLINICIAN")))
        << consults[1].toStdString();
    EXPECT_TRUE(tool({s("audit")}).contains(s("consult completed^2 with note 4711")));
    form->close();
}

} // namespace
