// The progress-note editor on the Exit page, driven as a user does against the scripted
// server: the clinic note composed and submitted with the signature code (what is sent, the
// call log masked, the page given back), a wrong code refused and emptied, an edited note
// kept when the page is shown again while an unedited one follows the pages, and the
// close-time question signing (the scrambled code) or deleting the note. With
// CORVANE_SCREENSHOT_DIR set, the open editor is saved.
#include "app/notes/fraNoteEditor.h"
#include "broker/scramble.h"
#include "common/clock.h"
#include "exit_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

struct NotePage : ExitPage
{
    void open()
    {
        rig.server.answer(s("DQM UPDATE RECORD"), {s("4711")});
        rig.server.answer(s("DQM SIGN RECORD"), {s("1")});
        rig.server.answer(s("DQM DELETE RECORD"), {s("0")});
        start("0");
        // This visit files no encounter data, so no visit type is needed for a note.
        auto *none = box("ckbNone");
        if (!none->isChecked())
            QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(4, none->height() / 2));
        ASSERT_TRUE(none->isChecked());
        rig.server.clearRequests();
    }
};

TEST(NoteEditor, TheClinicNoteIsComposedSubmittedWithTheCodeAndTheControlsComeBack)
{
    NotePage p;
    p.open();
    p.rig.server.answer(s("QXKT SIGCHECK"), {s("1")});
    EXPECT_TRUE(p.widget("btnComp")->isVisible());
    p.click("btnInterimNote");
    auto *editor = child<TfraNoteEditor>(p.form.get(), "gbxDC");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->title(), s("Interim Progress Note"));
    EXPECT_EQ(child<QLabel>(p.form.get(), "lblNBox")->text(), s("Anticoagulation Clinic Note:"));
    const QStringList lines = p.memo()->toPlainText().split(u'\n');
    EXPECT_EQ(lines.value(0), s("Patient continues to be followed in the ANTICOAG CLINIC"));
    EXPECT_TRUE(lines.contains(s("Primary Indication: ATRIAL FIBRILLATION (ICD-9-CM I48.91)"))
                || lines.contains(s("Primary Indication: ATRIAL FIBRILLATION (ICD-10-CM I48.91)")))
        << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines.contains(s("  INR Target Range: 2.0-3.0")));
    // The page's controls give way to the editor.
    for (const char *hidden : {"pnlLettNote", "gbxLabs", "gbxDSN", "btnTempSave", "btnComp"})
        EXPECT_FALSE(p.widget(hidden)->isVisible()) << hidden;
    EXPECT_EQ(p.button("btnDCsign")->text(), s("&Submit Note"));
    EXPECT_EQ(p.button("btnDC")->text(), s("&Cancel"));
    EXPECT_TRUE(p.memo()->hasFocus());
    EXPECT_EQ(p.code()->echoMode(), QLineEdit::Password);
    p.shoot("note-editor");

    QTest::mouseClick(p.code(), Qt::LeftButton);
    p.type(s("DEMOSIG1"));
    QTest::keyClick(p.code(), Qt::Key_Return);

    const QList<ScriptedServer::Request> check = p.rig.server.requestsOf(s("QXKT SIGCHECK"));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].literal(0), s("DEMOSIG1"));
    const QList<ScriptedServer::Request> created = p.rig.server.requestsOf(s("DQM CREATE RECORD"));
    ASSERT_EQ(created.size(), 1);
    const auto &params = created[0].params;
    ASSERT_EQ(params.size(), 7);
    EXPECT_EQ(params[0].value, s("123"));
    EXPECT_EQ(params[1].value, s("INTERIM"));
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(params[i].value.isEmpty()) << i;
    ASSERT_EQ(params[5].entries.size(), lines.size());
    for (int k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(params[5].entries[k].first, u"\"TEXT\"," + QString::number(k + 1) + u",0");
        // The wire carries an empty list value as SOH.
        const QString sent = cvn::filteredNoteLine(lines[k]);
        EXPECT_EQ(params[5].entries[k].second, sent.isEmpty() ? QString(QChar(1)) : sent);
    }
    EXPECT_TRUE(params[6].value.endsWith(s(";3261222.0930;A"))) << qPrintable(params[6].value);
    EXPECT_EQ(p.form->runValues().NoteDocumentId, s("4711"));

    // The call log shows the signature code as asterisks only.
    QStringList logged;
    for (int i = 0; i < RPCLogCount(); ++i) {
        QStringList entry;
        RPCLogEntry(i, entry);
        logged += entry;
    }
    EXPECT_FALSE(logged.join(u'\n').contains(s("DEMOSIG1")));
    EXPECT_TRUE(logged.contains(s("literal\t********")));

    // The editor closes, the page comes back, one note per visit.
    EXPECT_FALSE(editor->isVisible());
    for (const char *shown : {"pnlLettNote", "gbxLabs", "gbxDSN", "btnTempSave", "btnComp"})
        EXPECT_TRUE(p.widget(shown)->isVisible()) << shown;
    EXPECT_FALSE(p.button("btnIntakeNote")->isEnabled());
    EXPECT_FALSE(p.button("btnInterimNote")->isEnabled());
    EXPECT_TRUE(p.boxes.shown().isEmpty());

    // Closing the window with the note unsigned: Yes signs it with the scrambled code.
    p.rig.server.clearRequests();
    p.boxes.expect(s("You have a progress note, do you want to file it?"), IDYES);
    p.form->close();
    const QList<ScriptedServer::Request> update = p.rig.server.requestsOf(s("DQM UPDATE RECORD"));
    ASSERT_EQ(update.size(), 1);
    EXPECT_EQ(update[0].literal(0), s("4711"));
    const QList<ScriptedServer::Request> sign = p.rig.server.requestsOf(s("DQM SIGN RECORD"));
    ASSERT_EQ(sign.size(), 1);
    EXPECT_EQ(sign[0].literal(0), s("4711"));
    EXPECT_NE(sign[0].literal(1), s("DEMOSIG1"));
    EXPECT_EQ(Decrypt(sign[0].literal(1)), s("DEMOSIG1"));
    EXPECT_TRUE(p.code()->text().isEmpty());
    EXPECT_TRUE(p.rig.server.requestsOf(s("DQM DELETE RECORD")).isEmpty());
}

TEST(NoteEditor, AWrongCodeIsRefusedAndEmptiedAndNothingIsCreated)
{
    NotePage p;
    p.open();
    p.click("btnIntakeNote");
    // The start note of an established patient goes straight to the signature.
    EXPECT_TRUE(p.code()->hasFocus());
    EXPECT_EQ(child<QLabel>(p.form.get(), "lblNBox")->text(), s("Anticoagulation Start Note:"));
    p.type(s("WRONG99"));
    p.boxes.expect(s("Please retype your signature code"));
    p.click("btnDCsign");
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("Invalid Signature Code"));
    EXPECT_TRUE(p.code()->text().isEmpty());
    EXPECT_TRUE(p.code()->hasFocus());
    EXPECT_TRUE(p.rig.server.requestsOf(s("DQM CREATE RECORD")).isEmpty());
    EXPECT_TRUE(child<QWidget>(p.form.get(), "gbxDC")->isVisible());

    // Cancel: the editor closes, the controls come back, nothing is pending at close.
    p.click("btnDC");
    EXPECT_FALSE(child<QWidget>(p.form.get(), "gbxDC")->isVisible());
    EXPECT_TRUE(p.widget("btnComp")->isVisible());
    EXPECT_TRUE(p.button("btnIntakeNote")->hasFocus());
    EXPECT_EQ(p.button("btnDC")->text(), s("&View/Edit"));
    EXPECT_EQ(p.button("btnDCsign")->text(), s("&Sign Note"));
    p.form->close();
    EXPECT_EQ(p.boxes.shown().size(), 1);
}

TEST(NoteEditor, AnEditedNoteIsKeptWhenTheExitPageIsShownAgain)
{
    NotePage p;
    p.open();
    p.click("btnInterimNote");
    const QString risks = s(" Secondary Indication(s)/Risks:");
    EXPECT_FALSE(p.memo()->toPlainText().contains(risks));
    // Unedited: the risks included on the preferences appear when the page is shown again.
    p.tabs()->setCurrentWidget(p.widget("tsUp"));
    child<QCheckBox>(p.form.get(), "ckbIncludeRisksInNote")->setChecked(true);
    p.showExit();
    EXPECT_TRUE(p.memo()->toPlainText().contains(risks + s("\n  Falls")));

    // One character typed: the text stays as the user left it.
    p.memo()->setFocus(Qt::MouseFocusReason);
    p.memo()->moveCursor(QTextCursor::End);
    p.type(s("!"));
    const QString edited = p.memo()->toPlainText();
    p.tabs()->setCurrentWidget(p.widget("tsUp"));
    child<QCheckBox>(p.form.get(), "ckbIncludeRisksInNote")->setChecked(false);
    p.showExit();
    EXPECT_EQ(p.memo()->toPlainText(), edited);
    p.form->close();
}

// The page gives back what it hid for the editor, and only that: the draw group of a
// discharged patient stays hidden after the editor closed (a plain toggle would show it).
TEST(NoteEditor, ControlsHiddenForAnotherReasonStayHiddenAroundTheEditor)
{
    NotePage p;
    p.open();
    p.tabs()->setCurrentWidget(p.widget("tsUp"));
    auto *discharge = child<QCheckBox>(p.form.get(), "ckbDC");
    QTest::mouseClick(discharge, Qt::LeftButton, {}, QPoint(4, discharge->height() / 2));
    ASSERT_TRUE(discharge->isChecked());
    p.showExit();
    ASSERT_FALSE(p.widget("gbxReturnForINR")->isVisible());
    p.click("btnInterimNote");
    EXPECT_FALSE(p.widget("gbxReturnForINR")->isVisible());
    EXPECT_FALSE(p.widget("gbxLabs")->isVisible());
    p.click("btnDC");
    EXPECT_FALSE(p.widget("gbxReturnForINR")->isVisible());
    EXPECT_TRUE(p.widget("gbxLabs")->isVisible());
    EXPECT_TRUE(p.widget("pnlLettNote")->isVisible());
    p.form->close();
}

TEST(NoteEditor, AnEmptyCodeAsksAndNoAtCloseDeletesTheNote)
{
    NotePage p;
    p.open();
    p.click("btnInterimNote");
    p.boxes.expect(s("Would you like to save your note without signing?"), IDYES);
    p.click("btnDCsign");
    EXPECT_EQ(p.boxes.shown().at(0).caption, s("Save Without Signature?"));
    ASSERT_EQ(p.rig.server.requestsOf(s("DQM CREATE RECORD")).size(), 1);
    p.boxes.expect(s("You have a progress note, do you want to file it?"), IDNO);
    p.form->close();
    const QList<ScriptedServer::Request> deleted = p.rig.server.requestsOf(s("DQM DELETE RECORD"));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0].literal(0), s("4711"));
    EXPECT_TRUE(p.rig.server.requestsOf(s("DQM SIGN RECORD")).isEmpty());
}

} // namespace
