// The cosigner dialog driven with keys as a user does, against the scripted server: the
// search while typing, Enter taking the first line, the cosigner assigned to the note or the
// note deleted on cancel, and the provider of lab orders; and the pending-consult panel of
// the "Exit" page. With CORVANE_SCREENSHOT_DIR set, the dialog and the panel are saved.
#include "app/notes/cosigner.h"
#include "app/notes/fCosign.h"
#include "app/notes/fraConsult.h"
#include "controls/qxlistbox.h"
#include "corvane_rig.h"
#include "modal_driver.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;
using Reply = ScriptedServer::Reply;

// Provider number, name and title, parted by carets. Both names begin with "CLI", so a search for
// those three letters finds two lines, while the full "CLINICIAN,DEMO" finds one.
const QStringList kClinicians {s("44^CLINICIAN,DEMO^PHYSICIAN"),
                               s("45^CLINTON,ROSE^NURSE PRACTITIONER")};

// "QXWTPP GETCOS" answers the providers whose names begin with the search text.
void answerSearch(ScriptedServer &server)
{
    // The second caret piece of a line is the name, and it is compared with the first parameter of
    // the call. The comparison minds case, so a search sent in lower case would find nobody.
    server.answer(s("QXWTPP GETCOS"), [](const ScriptedServer::Request &r) {
        QStringList found;
        for (const QString &line : kClinicians) {
            if (line.section(u'^', 1, 1).startsWith(r.literal(0)))
                found.append(line);
        }
        return Reply::ofLines(found);
    });
}

void screenshot(QWidget *w, const char *file)
{
    cvn::test::saveScreenshot(*w, s(file));
}

// Asked again for each key, so that keys go where a user's typing would go at that moment and not
// to a widget chosen by the test.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Holds the scripted server, the main form and the cosigner dialog. The order of the members
// matters: they are destroyed from last to first, so the dialog goes before the form that is its
// parent. The other way round, the form would delete the dialog and the unique_ptr would delete it
// again.
struct CosignRig
{
    CorvaneRig rig;
    std::unique_ptr<TfrmCorvane> form;
    std::unique_ptr<TfrmCosign> dialog;

    // The replies are in place before the program starts, so calls made while starting find them.
    // They describe the plain case: a cosigner is needed, there is no default one, and both update
    // and deletion succeed. A test that needs another course answers the same call again.
    CosignRig()
    {
        answerSearch(rig.server);
        rig.server.answer(s("DQM REQUIRES COSIGNATURE"), {s("1")});
        rig.server.answer(s("QXWTPP GETDCOS"), QStringList {});
        rig.server.answer(s("DQM UPDATE RECORD"), {s("4711")});
        rig.server.answer(s("DQM DELETE RECORD"), {s("0")});
        form = rig.start();
        form->show();
        dialog = std::make_unique<TfrmCosign>(form->session(), form.get());
        form->session().values().NoteDocumentId = s("4711");
    }
    cvn::RunValues &values() { return form->session().values(); }
    // Runs the cosigner check on the rig's own dialog, reached through its hook. When the dialog
    // opens, this does not return until it is closed, so the modal driver has to be set up first.
    QString check(int purpose)
    {
        values().CosignPurpose = purpose;
        return cvn::CheckCosigner(form->session(), s("ANTICOAGULATION INTAKE NOTE"),
                                  dialog->dialogHook());
    }
    QLineEdit *edit() { return child<QLineEdit>(dialog.get(), "edtCoSign"); }
    TQXListBox *list() { return child<TQXListBox>(dialog.get(), "lbCoSign"); }
    QPushButton *ok() { return child<QPushButton>(dialog.get(), "butCoSign"); }
    QPushButton *cancel() { return child<QPushButton>(dialog.get(), "butXCoSign"); }
};

TEST(CosignDialog, TypingSearchesAndEnterTakesTheFirstLineThenAssignsIt)
{
    CosignRig r;
    ScriptedMessageBoxes boxes;
    // These steps run while check() below waits on the dialog. An ASSERT in here leaves only the
    // lambda, not the test.
    auto driver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        EXPECT_EQ(r.dialog->windowTitle(), s("Choose a Co-signer:"));
        EXPECT_EQ(child<QLabel>(r.dialog.get(), "pnlTop")->text(),
                  s("You must choose a co-signer before signing this document."));
        EXPECT_EQ(r.cancel()->text(), s("&Cancel Note"));
        // No default cosigner: nothing listed until a name is typed.
        EXPECT_EQ(r.list()->items().count(), 0);
        EXPECT_EQ(focused(), r.edit());
        EXPECT_FALSE(r.ok()->isEnabled());

        QTest::keyClicks(focused(), s("clini"));
        // Five letters: the search is the first three in upper case.
        EXPECT_EQ(r.rig.server.requestsOf(s("QXWTPP GETCOS")).last().params.value(0).value,
                  s("CLI"));
        EXPECT_EQ(r.rig.server.requestsOf(s("QXWTPP GETCOS")).last().params.value(1).value, s("1"));
        EXPECT_EQ(r.list()->items().toStringList(), kClinicians);
        // The number is kept out of sight: the user sees the name and the title with a tab between
        // them.
        EXPECT_EQ(r.list()->displayText(0), s("CLINICIAN,DEMO\tPHYSICIAN"));
        // A search selects nothing by itself, which is the starting point for the Enter key below.
        EXPECT_EQ(r.list()->itemIndex(), -1);
        screenshot(r.dialog.get(), "cosigner-dialog.png");

        // Enter with nothing selected takes the first line; the list stays as it was.
        const int searches = r.rig.server.requestsOf(s("QXWTPP GETCOS")).size();
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(r.edit()->text(), s("CLINICIAN,DEMO"));
        EXPECT_EQ(r.values().CosignerId, s("44"));
        EXPECT_EQ(r.values().SelectedCosignerLine, kClinicians.first());
        EXPECT_TRUE(r.ok()->isEnabled());
        EXPECT_EQ(r.rig.server.requestsOf(s("QXWTPP GETCOS")).size(), searches);
        // A second Enter is OK.
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    // The answer is "1" here, where a cosigner had to be chosen, and "0" in the test of the key
    // holder, who is not asked.
    EXPECT_EQ(r.check(cvn::CosignNote), s("1"));
    // If the dialog had not opened, the checks inside the driver would have been skipped without a
    // failure.
    EXPECT_TRUE(driver->ran());
    EXPECT_FALSE(r.dialog->isVisible());
    const QList<ScriptedServer::Request> updates = r.rig.server.requestsOf(s("DQM UPDATE RECORD"));
    ASSERT_EQ(updates.size(), 1);
    ASSERT_EQ(updates[0].params.size(), 2);
    EXPECT_EQ(updates[0].params[0].kind, 0);
    EXPECT_EQ(updates[0].params[0].value, s("4711"));
    // The first parameter is the plain note number, while this one is a list of pairs. The chosen
    // provider, 44, travels under "(1208)". The whole list is compared, so the order of the pairs
    // counts.
    EXPECT_EQ(updates[0].params[1].kind, 2);
    EXPECT_EQ(updates[0].params[1].entries,
              (QList<QPair<QString, QString>> {{s("(1202)"), s("63")}, {s("(1208)"), s("44")}}));
    EXPECT_EQ(r.values().NoteDocumentId, s("4711"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(r.rig.calls().count(s("DQM DELETE RECORD")), 0);
}

TEST(CosignDialog, TheDefaultCosignerStartsSelectedAndAClickTakesAnother)
{
    CosignRig r;
    // The name comes in mixed case. The dialog still shows it so, but searches for all of it in
    // upper case, which finds just the one line.
    r.rig.server.answer(s("QXWTPP GETDCOS"), {s("44^Clinician,Demo")});
    // The server refuses the cosigner: the user is sent to the note in Calyx.
    r.rig.server.answer(s("DQM UPDATE RECORD"), {s("0^not a provider")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Unrecognized co-signer.\r\nPlease check in Calyx"));
    auto driver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        EXPECT_EQ(r.edit()->text(), s("Clinician,Demo"));
        EXPECT_EQ(r.list()->items().count(), 1);
        EXPECT_EQ(r.list()->itemIndex(), 0);
        // The default line is selected but not yet taken: the number is set only once the user
        // picks a line.
        EXPECT_TRUE(r.values().CosignerId.isEmpty());
        // The name box is cleared and a new one typed; the list follows the typing.
        r.edit()->selectAll();
        QTest::keyClick(focused(), Qt::Key_Delete);
        QTest::keyClicks(focused(), s("clint"));
        // Both lines are listed although "clint" fits only one, because the search sends just the
        // first three letters, "CLI".
        ASSERT_EQ(r.list()->items().count(), 2);
        // visualRect() gives its result in the coordinates of the viewport, so the click has to go
        // to the viewport and not to the list itself.
        const QRect second = r.list()->visualRect(r.list()->model()->index(1, 0));
        QTest::mouseClick(r.list()->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(r.values().CosignerId, s("45"));
        EXPECT_EQ(r.edit()->text(), s("CLINTON,ROSE"));
        ASSERT_TRUE(r.ok()->isEnabled());
        r.ok()->setFocus();
        QTest::keyClick(focused(), Qt::Key_Space);
    });
    r.check(cvn::CosignNote);
    EXPECT_EQ(r.rig.server.requestsOf(s("QXWTPP GETCOS")).first().params.value(0).value,
              s("CLINICIAN,DEMO"));
    // The second pair holds the cosigner: 45 from the clicked line, not the default 44.
    EXPECT_EQ(r.rig.server.requestsOf(s("DQM UPDATE RECORD")).last().params[1].entries.value(1),
              (QPair<QString, QString> {s("(1208)"), s("45")}));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST(CosignDialog, OkWithoutAChoiceAsksForOneAndTheDialogStays)
{
    CosignRig r;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("No cosigner is selected."));
    auto driver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        // OK is enabled only after a choice; a click on the empty list takes nothing.
        r.ok()->setEnabled(true);
        // With nothing chosen, OK shows the box expected above and leaves the dialog open.
        r.ok()->click();
        EXPECT_TRUE(r.dialog->isVisible());
        QTest::keyClicks(focused(), s("zzz"));
        EXPECT_EQ(r.list()->items().count(), 0);
        // Enter on an empty list leaves what was typed.
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(r.edit()->text(), s("zzz"));
        EXPECT_FALSE(r.ok()->isEnabled());
        // Closes the dialog without its OK button, so that check() can return. No cosigner was
        // taken, so the update must still not be sent.
        r.dialog->done(QDialog::Accepted);
    });
    r.check(cvn::CosignNote);
    EXPECT_EQ(r.rig.calls().count(s("DQM UPDATE RECORD")), 0);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().value(0).caption, s("Select Cosigner"));
}

// A line that names no provider closes nothing: the note would stay without the cosigner
// it needs.
TEST(CosignDialog, ALineWithoutAProviderIsRefusedAndTheDialogStays)
{
    CosignRig r;
    // The line looks like a provider but carries the number 0.
    r.rig.server.answer(s("QXWTPP GETCOS"), {s("0^NO MATCHING PROVIDER")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Unrecognized selection.\r\nPlease click on the provider who will cosign"));
    auto driver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        QTest::keyClicks(focused(), s("xyz"));
        QTest::keyClick(focused(), Qt::Key_Return);
        // The first Enter takes the line as it is, zero included. It is the second Enter, standing
        // for OK, that brings up the box and keeps the dialog open.
        EXPECT_EQ(r.values().CosignerId, s("0"));
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_TRUE(r.dialog->isVisible());
        r.dialog->done(QDialog::Accepted);
    });
    r.check(cvn::CosignNote);
    EXPECT_EQ(r.rig.calls().count(s("DQM UPDATE RECORD")), 0);
    EXPECT_EQ(boxes.shown().value(0).caption, s("Select Cosigner"));
}

TEST(CosignDialog, CancellingTheNoteCosignerDeletesTheNote)
{
    // A reply of "0" means the note was deleted. Otherwise the text after the caret is the reason,
    // and it is shown to the user behind "Unable to delete note: ". A null box means that no
    // message is expected.
    const struct
    {
        const char *name;
        QStringList answer;
        const char *box;
    } cases[] = {
        {"deleted", {s("0")}, nullptr},
        {"refused",
         {s("1^The note has been signed.")},
         "Unable to delete note: The note has been signed."},
    };
    for (const auto &c : cases) {
        // A new rig for each case, because cancelling empties the note number and the calls are
        // counted from the start.
        CosignRig r;
        r.rig.server.answer(s("DQM DELETE RECORD"), c.answer);
        ScriptedMessageBoxes boxes;
        if (c.box)
            boxes.expect(s(c.box));
        auto driver = cvn::test::whenModal([&r](QWidget *) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
            // Space presses the button that has the focus, so this is cancelling from the
            // keyboard.
            r.cancel()->setFocus();
            QTest::keyClick(focused(), Qt::Key_Space);
        });
        r.check(cvn::CosignNote);
        EXPECT_EQ(r.rig.parametersOf(s("DQM DELETE RECORD")), QStringList {s("4711")}) << c.name;
        // Either way the visit completes without a note.
        EXPECT_TRUE(r.values().NoteDocumentId.isEmpty()) << c.name;
        EXPECT_EQ(r.rig.calls().count(s("DQM UPDATE RECORD")), 0) << c.name;
        if (c.box) {
            EXPECT_EQ(boxes.shown().value(0).caption, s("Deletion not Permitted"));
        }
    }
}

TEST(CosignDialog, OrdersArePlacedUnderTheChosenProvider)
{
    CosignRig r;
    // The user holds none of the keys that let him order alone.
    r.rig.server.answer(s("QXWU HASKEY"), {s("0")});
    QStringList placed;
    // Records the provider number handed over in place of placing real orders. One entry in the
    // list means that the orders were placed once.
    r.dialog->setPlaceOrders([&placed](const QString &provider) { placed.append(provider); });
    auto driver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        EXPECT_EQ(r.dialog->windowTitle(), s("Choose a Provider for the Order(s)."));
        EXPECT_EQ(r.cancel()->text(), s("&Cancel Order"));
        QTest::keyClicks(focused(), s("clin"));
        // The first Enter takes the first line, provider 44, and the second is OK.
        QTest::keyClick(focused(), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    EXPECT_EQ(r.check(cvn::CosignOrders), s("1"));
    EXPECT_EQ(placed, QStringList {s("44")});
    EXPECT_EQ(r.values().CosignerId, s("44"));
    // Choosing a provider for orders leaves the note alone: it is neither updated nor deleted.
    EXPECT_EQ(r.rig.calls().count(s("DQM UPDATE RECORD")), 0);
    EXPECT_EQ(r.rig.calls().count(s("DQM DELETE RECORD")), 0);

    // Cancelling places nothing and deletes nothing.
    placed.clear();
    auto cancelDriver = cvn::test::whenModal([&r](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.dialog.get()));
        // Escape cancels. For a note that would delete it, but for orders the note number must
        // survive.
        QTest::keyClick(focused(), Qt::Key_Escape);
    });
    r.check(cvn::CosignOrders);
    EXPECT_TRUE(placed.isEmpty());
    EXPECT_EQ(r.rig.calls().count(s("DQM DELETE RECORD")), 0);
    EXPECT_EQ(r.values().NoteDocumentId, s("4711"));
}

TEST(CosignDialog, AKeyHolderNeverSeesTheDialogForOrders)
{
    CosignRig r;
    // Just one of the keys is held, and that is enough to order alone.
    r.rig.server.answer(s("QXWU HASKEY"), [](const ScriptedServer::Request &req) {
        return Reply::ofLines({req.literal(0) == u"QXES" ? s("1") : s("0")});
    });
    // No modal driver is set up, since no dialog may open. The default cosigner is not asked for
    // either.
    EXPECT_EQ(r.check(cvn::CosignOrders), s("0"));
    EXPECT_FALSE(r.dialog->isVisible());
    EXPECT_EQ(r.rig.calls().count(s("QXWTPP GETDCOS")), 0);
}

// Starts the program with the given pending consults and brings up the page that holds the panel.
// The panel pointer is only borrowed: the widget belongs to the form.
struct ConsultRig
{
    CorvaneRig rig;
    std::unique_ptr<TfrmCorvane> form;
    TfraConsult *panel = nullptr;

    explicit ConsultRig(const QStringList &consults)
    {
        rig.server.answer(s("QXKTX CONSULT"), consults);
        rig.server.answer(s("QXKT CONCOMP"), {s("1")});
        form = rig.start();
        form->show();
        auto *pages = child<QTabWidget>(form.get(), "pcMain");
        // A widget on a page that is not current counts as hidden, so without this the isVisible()
        // checks on the panel would fail.
        pages->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
        form->activateWindow();
        // The focus checks need an active window, as focusWidget() is null without one. EXPECT is
        // used because the ASSERT macros don't work in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        panel = child<TfraConsult>(form.get(), "pnlConsult");
        // The consults are offered once the start note was signed at completion.
        form->session().values().NoteDocumentId = s("4711");
        form->session().values().NoteSigned = true;
    }
};

// Date, consult number, title and reason, parted by carets. The list shows all but the number,
// with three spaces between the parts: "12/15/26   ANTICOAGULATION CONSULT   Dose review".
const QStringList kTwoConsults {s("12/01/26^501^ANTICOAGULATION CONSULT^New warfarin start"),
                                s("12/15/26^502^ANTICOAGULATION CONSULT^Dose review")};

TEST(ConsultPanel, NoLeavesTheProgramOpenWithNoPanel)
{
    ConsultRig r(kTwoConsults);
    ScriptedMessageBoxes boxes;
    // IDNO is the answer the scripted box gives to the question.
    boxes.expect(s("There are pending anticoagulation consults."), IDNO);
    QSignalSpy closing(r.panel, &TfraConsult::closeRequested);
    r.panel->checkPendingConsults();
    EXPECT_FALSE(r.panel->isVisible());
    // Answering No only hides the offer. The consults are still pending, and no closing is asked
    // for.
    EXPECT_TRUE(r.panel->consultsPending());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(boxes.shown().value(0).caption, s("Pending Consult(s)"));
    EXPECT_EQ(r.rig.parametersOf(s("QXKTX CONSULT")),
              (QStringList {s("123"), r.form->session().site().ConsultService}));
    EXPECT_TRUE(r.form->isVisible());
}

TEST(ConsultPanel, WithTwoConsultsOkAsksForOneThenResolvesIt)
{
    ConsultRig r(kTwoConsults);
    // Three boxes in the order they come up: the question, the reminder to highlight a consult,
    // and the success message.
    ScriptedMessageBoxes boxes;
    boxes.expect(s("There are pending anticoagulation consults."), IDYES);
    boxes.expect(s("Please highlight consult to complete"));
    boxes.expect(s("Consult completed; alert sent."));
    QSignalSpy closing(r.panel, &TfraConsult::closeRequested);
    r.panel->checkPendingConsults();
    ASSERT_TRUE(r.panel->isVisible());
    auto *list = child<QListWidget>(r.panel, "lbxConsult");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), s("12/15/26   ANTICOAGULATION CONSULT   Dose review"));
    EXPECT_EQ(QApplication::focusWidget(), list);
    screenshot(r.form.get(), "consult-panel.png");

    // None highlighted: only the box.
    child<QPushButton>(r.panel, "btnConsult")->click();
    EXPECT_EQ(boxes.shown().value(1).caption, s("Choose Consult"));
    EXPECT_TRUE(r.panel->isVisible());
    // Until a consult is highlighted nothing goes to the server, and the panel stays open for
    // another try.
    EXPECT_EQ(r.rig.calls().count(s("QXKT CONCOMP")), 0);
    EXPECT_EQ(closing.count(), 0);

    // Down to the second consult, then OK.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // The first Down only reaches row 0, as no row was current before, so a second one is needed
    // for row 1.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 1);
    child<QPushButton>(r.panel, "btnConsult")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // 502 is the number of the second consult, which the list does not show, followed by the note
    // number.
    EXPECT_EQ(r.rig.parametersOf(s("QXKT CONCOMP")), (QStringList {s("502"), s("4711"), s("63")}));
    EXPECT_FALSE(r.panel->isVisible());
    // Once the consult is completed the note number is emptied; after a failure it is kept.
    EXPECT_TRUE(r.form->session().values().NoteDocumentId.isEmpty());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(boxes.shown().value(2).caption, s("Consult Complete"));
}

TEST(ConsultPanel, OneConsultIsTakenAndAFailureKeepsTheNote)
{
    // With a single consult there is no need to highlight it: OK takes it at once, and 501 is
    // sent.
    ConsultRig r({kTwoConsults.first()});
    // Replaces the rig's "1", so that the server reports a failure.
    r.rig.server.answer(s("QXKT CONCOMP"), {s("0")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("There are pending anticoagulation consults."), IDYES);
    boxes.expect(s("Unable to complete consult."));
    QSignalSpy closing(r.panel, &TfraConsult::closeRequested);
    r.panel->checkPendingConsults();
    child<QPushButton>(r.panel, "btnConsult")->click();
    EXPECT_EQ(r.rig.parametersOf(s("QXKT CONCOMP")).value(0), s("501"));
    EXPECT_EQ(boxes.shown().value(1).caption, s("Consult Incomplete"));
    EXPECT_EQ(r.form->session().values().NoteDocumentId, s("4711"));
    // The panel asks to close after a failure too.
    EXPECT_EQ(closing.count(), 1);
}

TEST(ConsultPanel, CancelEndsWithoutResolvingAndNoConsultsAskNothing)
{
    ConsultRig r(kTwoConsults);
    ScriptedMessageBoxes boxes;
    boxes.expect(s("There are pending anticoagulation consults."), IDYES);
    QSignalSpy closing(r.panel, &TfraConsult::closeRequested);
    r.panel->checkPendingConsults();
    child<QPushButton>(r.panel, "btnCanCon")->click();
    EXPECT_FALSE(r.panel->isVisible());
    // Cancelling empties the note number as success does, though no consult was completed.
    EXPECT_TRUE(r.form->session().values().NoteDocumentId.isEmpty());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(r.rig.calls().count(s("QXKT CONCOMP")), 0);

    // With an empty reply checkPendingConsults() must neither ask anything nor show the panel.
    ConsultRig none(QStringList {});
    none.panel->checkPendingConsults();
    EXPECT_FALSE(none.panel->consultsPending());
    EXPECT_FALSE(none.panel->isVisible());
}

} // namespace
