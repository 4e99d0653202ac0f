// The flowsheet correction, the reminder and the clinic reports against a real tessel-server
// on a temporary demo database, driven through the window as a clinician does: a correction
// and a deletion that the next start's flowsheet shows, with the earlier values kept in the
// server's history; a reminder stored with "Exit Now?" and announced once on its day, not
// before; and each report of the generated clinic showing what the server computed.
#include "app/flowsheet/fraFlowsheet.h"
#include "app/reports/fraUtilities.h"
#include "common/clock.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_tessel.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "pdf_tools.h"
#include "widget_steps.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A failed ASSERT returns from this helper only. The test is marked as failed, but the caller runs
// on unless it checks for itself; the same holds for push and typeInto.
void press(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

// Focus to the named control, then Space, as a keyboard user presses a button or a box.
void push(QWidget *form, const char *name)
{
    QWidget *w = child<QWidget>(form, name);
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << name;
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
    press(Qt::Key_Space);
}

// With replace the old contents are selected and deleted by keyboard first, so the control sees
// the same edits as from a user. Without it the text is typed into whatever the control already
// holds.
void typeInto(QWidget *form, const char *name, const QString &text, bool replace = true)
{
    QWidget *w = child<QWidget>(form, name);
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
    if (replace) {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
    }
    QTest::keyClicks(w, text);
}

class ClinicWorkTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    // The result lines of a procedure as the demo clinician gets them through corvane-rpc.
    static QStringList rpc(const QStringList &call)
    {
        // The context option has to precede the procedure and its parameters, so the caller passes
        // only those two.
        const cvn::test::ToolRun r =
            server->runRpc(QStringList {s("--context"), s("QXKT ANTICOAGULATION CONTEXT")} + call,
                           s("DEMO1;DEMO1!"));
        // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
        // failed run the lines are still returned, so callers assert on their number or content
        // before relying on them.
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QStringList lines = QString::fromUtf8(r.out).split(u'\n');
        // The output ends with a line break, which split turns into an empty last item. Only empty
        // lines at the end are dropped; those in between stay, so the list can be compared line by
        // line with a memo.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    static void closeAndWait(TfrmCorvane &form)
    {
        form.close();
        EXPECT_TRUE(waitUntil([&form]() { return !form.isVisible(); }));
    }
};

// Holds copies of the cell texts, because the values read before the changes are compared after
// the first form and its grid are gone.
struct Row
{
    QString date, inr, notice, dose;
};

Row gridRow(TfraFlowsheet *page, int row)
{
    const QAbstractItemModel *m = child<QTableView>(page, "stgAC")->model();
    return {m->index(row, 0).data().toString(), m->index(row, 1).data().toString(),
            m->index(row, 2).data().toString(), m->index(row, 3).data().toString()};
}

TEST_F(ClinicWorkTessel, ACorrectionAndADeletionShowAtTheNextStartAndTheServerKeepsTheOldValues)
{
    const char *patient = "D=1001";
    QString correctedEntry;
    QString deletedEntry;
    Row before0;
    Row before1;
    {
        // Declared before the form and so destroyed after it: a message box raised while the form
        // closes or is destroyed still meets the script.
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = shown(patient);
        auto *page = child<TfraFlowsheet>(form.get(), "tsFlow");
        child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page);
        QTest::qWait(20);
        const auto &flow = page->flowsheet();
        // Row 0 is corrected and row 1 deleted, so the patient needs at least two entries.
        ASSERT_GE(flow.FlowEntries.size(), 2);
        before0 = gridRow(page, 0);
        before1 = gridRow(page, 1);
        // The second ^ piece identifies the entry: "a^b^c" gives "b". It is compared after the
        // restart and then handed to the history tool as its entry.
        correctedEntry = flow.FlowEntries.at(0).section(u'^', 1, 1);
        deletedEntry = flow.FlowEntries.at(1).section(u'^', 1, 1);
        auto *grid = child<QTableView>(page, "stgAC");
        // Brings a row into the edit box. The expected message is scripted before the button is
        // pushed, since the box comes up during the push. The click goes to the viewport because
        // visualRect is in viewport coordinates.
        const auto openRow = [&](int row) {
            boxes.expect(s("Select row to edit any or all contents (including COMMENTS)."));
            push(form.get(), "btnEdit");
            const QModelIndex cell = grid->model()->index(row, 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(cell).center());
            ASSERT_TRUE(child<QGroupBox>(page, "gbxEdit")->isVisible());
        };

        // The newest entry: its INR corrected and a comment written.
        openRow(0);
        typeInto(page, "edtEditINR", s("2.7"));
        typeInto(page, "memEDIT", s("INR re-read from the lab slip"));
        boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
        push(page, "btnEditOK");
        EXPECT_FALSE(child<QGroupBox>(page, "gbxEdit")->isVisible());
        EXPECT_EQ(gridRow(page, 0).inr, s("2.7"));

        // The one before: deleted.
        openRow(1);
        // Ticking the delete box is enough to file the deletion, without the OK button. It asks
        // two questions, and they are scripted in the order in which they appear.
        boxes.expect(s("This will delete the flow sheet entry associated with this specific "
                       "date.  OK?"),
                     IDYES);
        boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
        push(page, "ckbEditDel");
        // The deleted entry keeps its row and its date; only INR, notice and dose become empty.
        // The row numbers therefore stay valid for the checks after the restart.
        EXPECT_TRUE(gridRow(page, 1).inr.isEmpty());
        for (const auto &box : boxes.shown())
            EXPECT_NE(box.caption, s("Error")) << box.text.toStdString();
        closeAndWait(*form);
    }

    // The next start reads both changes from the server.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = shown(patient);
    auto *page = child<TfraFlowsheet>(form.get(), "tsFlow");
    const auto &flow = page->flowsheet();
    ASSERT_GE(flow.FlowEntries.size(), 2);
    // The same identifier in the same place shows that the correction changed the entry and did
    // not add a new one above it.
    EXPECT_EQ(flow.FlowEntries.at(0).section(u'^', 1, 1), correctedEntry);
    const Row corrected = gridRow(page, 0);
    EXPECT_EQ(corrected.date, before0.date);
    EXPECT_EQ(corrected.inr, s("2.7"));
    EXPECT_EQ(corrected.notice, before0.notice);
    EXPECT_EQ(corrected.dose, before0.dose);
    // value gives an empty list when row 0 has no comments, so the size check below reports that
    // case before at(0) and at(1) are reached.
    const QStringList comments = flow.FlowComments.value(0);
    ASSERT_GE(comments.size(), 2) << comments.join(u'|').toStdString();
    EXPECT_EQ(comments.at(0), s("INR re-read from the lab slip"));
    EXPECT_TRUE(comments.at(1).startsWith(s("Edited by: "))) << comments.join(u'|').toStdString();
    const Row deleted = gridRow(page, 1);
    EXPECT_EQ(deleted.date, before1.date);
    EXPECT_TRUE(deleted.inr.isEmpty() && deleted.notice.isEmpty() && deleted.dose.isEmpty());
    EXPECT_TRUE(flow.FlowComments.value(1).join(u'\n').contains(s("Entry deleted by: ")));
    closeAndWait(*form);

    // The server kept what each change replaced.
    for (const auto &[entry, oldInr] :
         {std::pair {correctedEntry, before0.inr}, std::pair {deletedEntry, before1.inr}}) {
        // History is read from the database file by the server's own tool, not through the window,
        // so it shows what was stored. Each entry must name the user and still contain the INR
        // noted before the change.
        const cvn::test::ToolRun r =
            server->runTool({s("history"), s("--database"), server->databasePath(), s("--patient"),
                             s("1001"), s("--entry"), entry});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString history = QString::fromUtf8(r.out);
        EXPECT_TRUE(history.contains(s("DEMO,CLINICIAN"))) << history.toStdString();
        EXPECT_TRUE(history.contains(oldInr)) << history.toStdString();
    }
}

TEST_F(ClinicWorkTessel, AReminderStoredWithExitNowIsAnnouncedOnceOnItsDayAndNotBefore)
{
    // A patient without a reminder; his address is flagged, which each start says first.
    const char *patient = "D=1008";
    const QString badAddress = s("Patient has a 'Bad Address Indicator' flag.");
    // Read once for all three starts, so that a run passing midnight still works with one day and
    // the day after it.
    const QDate today = QDate::currentDate();
    {
        // Each start gets its own fixed clock, declared before the form so that it is still in
        // force while the form closes: 9:00, then 9:30 on the same day, then 8:00 on the next.
        cvn::FixedClock clock {QDateTime(today, QTime(9, 0))};
        ScriptedMessageBoxes boxes;
        boxes.expect(badAddress);
        std::unique_ptr<TfrmCorvane> form = shown(patient);
        child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(0);
        push(form.get(), "btnRemind");
        ASSERT_TRUE(child<QWidget>(form.get(), "pnlRemind")->isVisible());
        auto *date = child<QDateEdit>(form.get(), "dtpRemind");
        ASSERT_TRUE(waitUntil([date]() { return date->hasFocus(); }));
        ASSERT_EQ(date->date(), today);
        date->setFocus(Qt::TabFocusReason);
        // Up steps only the current section of the date, so the day has to be chosen first;
        // otherwise the month or the year could change.
        date->setCurrentSection(QDateTimeEdit::DaySection);
        press(Qt::Key_Up);
        ASSERT_EQ(date->date(), today.addDays(1));
        typeInto(form.get(), "memRemind", s("Ask about the dental work"), false);
        boxes.expect(s("Reminder Set"));
        // Yes closes the window from within the program. That is why this block waits for the form
        // to disappear and does not close it itself.
        boxes.expect(s("Do you want to EXIT the program at this time?"), IDYES);
        push(form.get(), "btnRemOK");
        EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
        for (const auto &box : boxes.shown())
            EXPECT_NE(box.caption, s("Error")) << box.text.toStdString();
    }
    const QString announcement = s("Anticoagulation Reminder message for DUBOIS,PIERRE");
    {
        // Today: stored, not due.
        cvn::FixedClock clock {QDateTime(today, QTime(9, 30))};
        ScriptedMessageBoxes boxes;
        boxes.expect(badAddress);
        std::unique_ptr<TfrmCorvane> form = shown(patient);
        // The changed caption proves that the reminder was stored. Without this check, a reminder
        // that was lost would also pass as one not yet due.
        EXPECT_EQ(child<QPushButton>(form.get(), "btnRemind")->text(), s("View &Reminder"));
        for (const auto &box : boxes.shown())
            EXPECT_FALSE(box.text.contains(announcement));
        closeAndWait(*form);
    }
    // Tomorrow: announced at the first activation, not at the next.
    cvn::FixedClock clock {QDateTime(today.addDays(1), QTime(8, 0))};
    ScriptedMessageBoxes boxes;
    boxes.expect(badAddress);
    boxes.expect(announcement);
    std::unique_ptr<TfrmCorvane> form = shown(patient);
    // The address flag is box 0 and the announcement box 1, so both must have been shown before
    // at(1) is read.
    ASSERT_TRUE(waitUntil([&boxes]() { return boxes.shown().size() >= 2; }));
    EXPECT_EQ(boxes.shown().at(1).caption, s("Reminder"));
    EXPECT_TRUE(boxes.shown().at(1).text.contains(s("Ask about the dental work")));
    // Showing another window takes the activation away, and showing the form again gives it back.
    // This second activation must not repeat the announcement, so the count over all boxes stays
    // at 1.
    QWidget other;
    cvn::test::show(other);
    cvn::test::show(*form);
    int announced = 0;
    for (const auto &box : boxes.shown())
        announced += box.text.contains(announcement) ? 1 : 0;
    EXPECT_EQ(announced, 1);
    closeAndWait(*form);
}

TEST_F(ClinicWorkTessel, EachReportOfTheGeneratedClinicShowsWhatTheServerComputed)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = shown("D=1001");
    // The large generated clinic, chosen in the header by its first letter.
    child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(0);
    auto *site = child<TQXComboBox>(form.get(), "cbxSite");
    site->editBox()->setFocus();
    ASSERT_TRUE(waitUntil([site]() { return site->editBox()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), s("L"));
    // The location's first piece must be 31, because the direct calls below ask for L:31. If the
    // letter had chosen another clinic, the window and those calls would report on different
    // patients.
    ASSERT_EQ(form->runValues().ClinicLocation.section(u';', 0, 0), s("31"));
    auto *page = child<TfraUtilities>(form.get(), "tsSTAT");
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page);
    const QString clinic = form->siteParameters().ClinicName;
    const auto memo = [page](const char *name) {
        return child<QPlainTextEdit>(page, name)->toPlainText().split(u'\n');
    };
    const auto caption = [page](const char *name) {
        return child<TQN508StaticText>(page, name)->text();
    };

    // The expected values come from asking the server the same question directly, here for 30 days
    // and clinic 31. The first line is the percentage for the caption, the rest are the lines of
    // the memo.
    const QStringList goal = rpc({s("QXKT2 ALLGOAL"), s("L:30"), s("L:31")});
    ASSERT_GE(goal.size(), 2) << "a clinic of 2,000 has patients out of goal";
    bool number = false;
    // Makes sure that the first line is a number, so that an error text is not accepted as a
    // percentage merely because the window shows the same text.
    goal.first().toDouble(&number);
    ASSERT_TRUE(number) << goal.first().toStdString();
    push(page, "btnXPC");
    EXPECT_EQ(caption("lblXPC"), clinic + s(": ") + goal.first() + s("% Last 30 days."));
    EXPECT_EQ(memo("memXPC"), goal.mid(1));

    const QStringList load = rpc({s("QXKT2 PTAPPT"), s("L:31")});
    ASSERT_GE(load.size(), 20) << "the clinic draws on most weekdays";
    push(page, "btnTWeek");
    EXPECT_EQ(caption("lblBOX"), clinic + s(": Forty-five Day Clinic Load"));
    EXPECT_EQ(memo("memTWeek"), load);
    // Printed to PDF through Output Options: the clinic, its days and the chart of them.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("load.pdf"));
    // Takes the place of the file dialog. The lambda holds pdf by reference, so printing must
    // happen while pdf is still in scope.
    page->setPdfFilePicker([&pdf](QWidget *) { return pdf; });
    {
        // Must be set up before the push: the modal dialog runs its own event loop, and the push
        // does not return until the dialog is closed. The ran check afterwards proves that it
        // appeared at all.
        auto options = cvn::test::whenModal([](QWidget *w) {
            ASSERT_EQ(w->windowTitle(), s("Output Options"));
            child<QRadioButton>(w, "rbPdf")->setChecked(true);
            qobject_cast<QDialog *>(w)->accept();
        });
        push(page, "btnTWeekPrint");
        EXPECT_TRUE(options->ran());
    }
    ASSERT_TRUE(QFile::exists(pdf));
    // The window has the keyboard again once the dialog is gone.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    if (cvn::test::havePdfToText()) {
        // Text taken from a PDF can contain ligatures such as a single "fi" character.
        // Normalization form KC splits them into plain letters, without which the search for the
        // clinic name could miss.
        const QString text = cvn::test::pdfText(pdf).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(text.contains(clinic)) << text.toStdString();
        EXPECT_TRUE(text.contains(load.first().simplified().section(u' ', 0, 0)));
        EXPECT_FALSE(text.contains(s("not charted"))) << "every line of the server is charted";
    }
    if (const QString shots = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        cvn::test::pdfToPng(pdf, QDir(shots).filePath(s("clinic-load-lakeside")));

    typeInto(page, "edtLTF", s("60"));
    const QStringList lost = rpc({s("QXKT2 NOACT"), s("L:60"), s("L:31")});
    ASSERT_FALSE(lost.isEmpty());
    push(page, "btnLost");
    // This report uses the same caption and memo as the clinic load and overwrites them, so the
    // checks of the load have to come before this push.
    EXPECT_EQ(caption("lblBOX"), clinic + s(": Patients Lost to Follow-Up"));
    EXPECT_EQ(memo("memTWeek"), lost);

    // A day count the server cannot use is answered in words, not as a failure.
    typeInto(page, "edtXDays", s("abc"));
    push(page, "btnXPC");
    EXPECT_TRUE(caption("lblXPC").endsWith(s("No Activity Last abc days.")))
        << caption("lblXPC").toStdString();
    // The server's answer to the unusable count still has to reach the memo, and the loop below
    // confirms that no box captioned Error came up during the whole test.
    EXPECT_FALSE(memo("memXPC").join(QString()).isEmpty());
    for (const auto &box : boxes.shown())
        EXPECT_NE(box.caption, s("Error")) << box.text.toStdString();
    closeAndWait(*form);
}

} // namespace
