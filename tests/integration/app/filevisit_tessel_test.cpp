// The road of one visit through the real window against tessel-server: an established
// veteran's visit with an outside INR, a changed schedule, a local INR ordered and the
// service-connection questions answered, completed, and the next start showing the new
// flowsheet entry with its trailer and the progress note stored and signed; a temp save and its
// restore; a new patient's first visit (entered in the clinic, then known).
#include "app/notes/fCosign.h"
#include "app/shell/runvalues.h"
#include "app/visit/fraDosing.h"
#include "app/visit/fraEnterInfo.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_tessel.h"
#include "encounter/dsndata.h"
#include "encounter/fDSN.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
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

// A weekday a week or more ahead.
QDate nextWeekday()
{
    QDate d = cvn::today().addDays(7);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d;
}

class FileVisitTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    std::unique_ptr<TfrmCorvane> shown(const char *patient)
    {
        std::unique_ptr<TfrmCorvane> form = start(patient);
        EXPECT_FALSE(form->startupEnded());
        if (form->startupEnded())
            return form;
        // Owned by the window, as in the program.
        dsn = new TfrmDSN(
            data,
            [f = form.get()](const QString &procedure, const QStringList &parameters) {
                return f->session().guardedCall(procedure, parameters);
            },
            form.get());
        form->setEncounterDialog(*dsn, data);
        cosign = new TfrmCosign(form->session(), form.get());
        form->setCosignDialog(*cosign);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // Focuses a control as Tab would and presses keys on it through the window.
    static void typeInto(TfrmCorvane &form, QWidget *w, const QString &text)
    {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), text);
        Q_UNUSED(form);
    }
    static void press(QWidget *w, Qt::Key key = Qt::Key_Space)
    {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // An outside INR of today on the outside-lab page.
    static void enterOutsideInr(TfrmCorvane &form, const char *inr, const char *location)
    {
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, "tsInfo"));
        child<QTabWidget>(&form, "pcInfo")->setCurrentWidget(child<QWidget>(&form, "tsOLD"));
        typeInto(form, child<QLineEdit>(&form, "edtNewInr"), s(inr));
        auto *loc = child<QLineEdit>(&form, "edtLoc");
        loc->clear();
        typeInto(form, loc, s(location));
        child<QDateEdit>(&form, "dtpINR")->setDate(cvn::today());
        press(child<QPushButton>(&form, "btnINRClose"));
    }

    // The Exit page: the next draw, a visit type, then the button.
    static void leaveOnExit(TfrmCorvane &form, const char *visitType)
    {
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, "tsExit"));
        child<QDateEdit>(&form, "dtpNextApp")->setDate(nextWeekday());
        if (visitType)
            press(child<QRadioButton>(&form, visitType));
    }

    void typeComment(TfrmCorvane &form, const char *text)
    {
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, "tsInfo"));
        child<QTabWidget>(&form, "pcInfo")->setCurrentWidget(child<QWidget>(&form, "tsNewFSEntry"));
        typeInto(form, child<QPlainTextEdit>(&form, "memNCom"), s(text));
    }

    QString visits(const char *patient)
    {
        const cvn::test::ToolRun run = server->runTool(
            {s("visits"), s("--database"), server->databasePath(), s("--patient"), s(patient)});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        return QString::fromUtf8(run.out);
    }

    static void expectNoFailure(const ScriptedMessageBoxes &boxes)
    {
        for (const auto &b : boxes.shown())
            EXPECT_TRUE(b.caption != u"Error" && b.caption != u"Server Error"
                        && b.caption != u"Visit Not Filed" && b.caption != u"Order Failed!")
                << b.caption.toStdString() << ": " << b.text.toStdString();
    }

    // The interim note composed on the Exit page and submitted with the signature code.
    static void submitInterimNote(TfrmCorvane &form, const char *code)
    {
        child<QTabWidget>(&form, "pcMain")->setCurrentWidget(child<QWidget>(&form, "tsExit"));
        press(child<QPushButton>(&form, "btnInterimNote"));
        ASSERT_TRUE(child<QWidget>(&form, "gbxDC")->isVisible());
        typeInto(form, child<QLineEdit>(&form, "edtSigDC"), s(code));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    QStringList notes(const char *patient)
    {
        const cvn::test::ToolRun run = server->runTool(
            {s("notes"), s("--database"), server->databasePath(), s("--patient"), s(patient)});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        // One line a note, tab-separated ("patient N has no notes" without one).
        QStringList lines;
        for (const QString &line : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts))
            if (line.contains(u'\t'))
                lines.append(line);
        return lines;
    }

    TDSNData data;
    QPointer<TfrmDSN> dsn;
    QPointer<TfrmCosign> cosign;
};

TEST_F(FileVisitTessel, AnEstablishedVeteransVisitIsCompletedAndShownAtTheNextStart)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the record's own announcements
    std::unique_ptr<TfrmCorvane> form = shown("D=1001");
    ASSERT_TRUE(form && !form->startupEnded());
    const int rowsBefore = child<QTableView>(form.get(), "stgAC")->model()->rowCount();
    const QString initials = form->runValues().ProviderInitials;

    enterOutsideInr(*form, "2.7", "City Lab");
    EXPECT_EQ(form->session().visitInrValue(), s("2.7"));
    // The schedule: Sunday two tablets.
    TfraDosing &dosing = child<TfraEnterInfo>(form.get(), "tsInfo")->dosing();
    child<QTabWidget>(form.get(), "pcInfo")
        ->setCurrentWidget(child<QWidget>(form.get(), "tsNewFSEntry"));
    press(child<QPushButton>(form.get(), "btnDD"));
    QTest::keyClicks(QApplication::focusWidget(), s("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    press(child<QPushButton>(form.get(), "btnDD"));
    const QString daily = dosing.filedDosing().dailyMgText();
    typeComment(*form, "INR in range after the holiday.");

    // A local INR for the next draw after all (the outside INR unchecked it).
    leaveOnExit(*form, "rbSoffice");
    // The progress note, submitted with the demo clinician's signature code: created now,
    // signed when the visit is completed.
    const qsizetype notesBefore = notes("1001").size();
    submitInterimNote(*form, "DEMOSIG1");
    ASSERT_GT(form->runValues().NoteDocumentId.toLongLong(), 0);
    EXPECT_FALSE(child<QWidget>(form.get(), "gbxDC")->isVisible());
    auto *inrOrder = child<QCheckBox>(form.get(), "ckbINROrder");
    ASSERT_FALSE(inrOrder->isChecked());
    press(inrOrder);
    ASSERT_TRUE(inrOrder->isChecked());

    // The veteran is asked service connection and military sexual trauma: both No.
    auto driver = cvn::test::whenModal([this](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dsn));
        cvn::test::saveScreenshot(*dsn, s("complete-visit-1001-service-connection.png"));
        press(child<QCheckBox>(dsn.data(), "chkSCNo"));
        press(child<QCheckBox>(dsn.data(), "chkMSTNo"));
        press(child<QPushButton>(dsn.data(), "btnOK"), Qt::Key_Return);
    });
    cvn::test::saveScreenshot(*form, s("complete-visit-1001-exit.png"));
    press(child<QPushButton>(form.get(), "btnComp"));
    EXPECT_TRUE(driver->ran());
    expectNoFailure(boxes);
    // The program ends.
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    EXPECT_TRUE(form->session().finished());
    form.reset();

    const QString listing = visits("1001");
    const QString trailer = u"Next draw: " + cvn::shortDateText(nextWeekday());
    EXPECT_TRUE(listing.contains(u"    INR in range after the holiday."));
    EXPECT_TRUE(listing.contains(trailer)) << listing.right(600).toStdString();
    EXPECT_TRUE(listing.contains(u" -" + initials));
    EXPECT_TRUE(listing.contains(s("order "))) << listing.right(300).toStdString();
    const cvn::test::ToolRun audit =
        server->runTool({s("audit"), s("--database"), server->databasePath()});
    EXPECT_TRUE(QString::fromUtf8(audit.out).contains(s("encounter filed^patient 1001")));
    EXPECT_TRUE(QString::fromUtf8(audit.out).contains(s("visit filed^patient 1001")));
    // The note is stored and signed by its author.
    const QStringList stored = notes("1001");
    ASSERT_EQ(stored.size(), notesBefore + 1);
    const QStringList note = stored.first().split(u'\t');
    EXPECT_EQ(note.value(1), s("signed")) << stored.first().toStdString();
    EXPECT_EQ(note.value(2), s("ANTICOAGULATION INTERIM NOTE"));

    // The next start shows the new entry with its trailer.
    ScriptedMessageBoxes again;
    again.allowUnexpected();
    form = shown("D=1001");
    auto *grid = child<QTableView>(form.get(), "stgAC");
    ASSERT_EQ(grid->model()->rowCount(), rowsBefore + 1);
    bool found = false;
    for (int r = 0; r < grid->model()->rowCount() && !found; ++r)
        for (int c = 0; c < grid->model()->columnCount() && !found; ++c)
            found = grid->model()->index(r, c).data().toString().contains(s("2.7"));
    EXPECT_TRUE(found);
    EXPECT_EQ(form->runValues().LastDailyMg, daily);
    form->close();
}

// A workstation in the C locale writes its short dates as "5 Jan 2027": the header shows the
// server's INR date in that form from the start (as it shows an outside lab's), and the
// visit, its heading and its INR order with the draw time are filed all the same.
TEST_F(FileVisitTessel, AVisitIsCompletedFromAWorkstationInTheCLocale)
{
    cvn::ScopedWorkstationLocale cLocale(QLocale::c());
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the record's own announcements
    std::unique_ptr<TfrmCorvane> form = shown("D=1001");
    ASSERT_TRUE(form && !form->startupEnded());
    auto *headerDate = child<QLabel>(form.get(), "lblINRdt");
    const QString loaded = headerDate->text();
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_TRUE(cvn::readShortDate(loaded).isValid()) << loaded.toStdString();
    EXPECT_EQ(cvn::shortDateText(cvn::readShortDate(loaded)), loaded);

    enterOutsideInr(*form, "2.6", "City Lab");
    EXPECT_EQ(headerDate->text(), cvn::shortDateText(cvn::today()));
    typeComment(*form, "Filed from a C-locale workstation.");
    leaveOnExit(*form, "rbSoffice");
    auto *inrOrder = child<QCheckBox>(form.get(), "ckbINROrder");
    if (!inrOrder->isChecked())
        press(inrOrder);
    ASSERT_TRUE(inrOrder->isChecked());
    auto driver = cvn::test::whenModal([this](QWidget *) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dsn));
        press(child<QCheckBox>(dsn.data(), "chkSCNo"));
        press(child<QCheckBox>(dsn.data(), "chkMSTNo"));
        press(child<QPushButton>(dsn.data(), "btnOK"), Qt::Key_Return);
    });
    press(child<QPushButton>(form.get(), "btnComp"));
    EXPECT_TRUE(driver->ran());
    expectNoFailure(boxes);
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    EXPECT_TRUE(form->session().finished());
    form.reset();

    const QString listing = visits("1001");
    EXPECT_TRUE(listing.contains(u"    Filed from a C-locale workstation."));
    EXPECT_TRUE(listing.contains(u"Next draw: " + cvn::shortDateText(nextWeekday())))
        << listing.right(600).toStdString();
    EXPECT_TRUE(listing.contains(s("order "))) << listing.right(300).toStdString();
}

TEST_F(FileVisitTessel, ATempSaveEndsTheProgramAndIsRestoredAtTheNextStart)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the reminder due today, the draw moved to today
    std::unique_ptr<TfrmCorvane> form = shown("D=1002");
    ASSERT_TRUE(form && !form->startupEnded());
    typeComment(*form, "Called; will come Friday.");
    leaveOnExit(*form, "rbPhoneS");
    press(child<QPushButton>(form.get(), "btnTempSave"));
    expectNoFailure(boxes);
    bool movedToToday = false;
    for (const auto &b : boxes.shown())
        movedToToday = movedToToday || b.caption == u"Next Appointment Date";
    EXPECT_TRUE(movedToToday);
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    form.reset();
    const QString listing = visits("1002");
    EXPECT_TRUE(listing.contains(s("^in progress^")));
    EXPECT_TRUE(listing.contains(s("ENTRY IN PROGRESS - ")));

    ScriptedMessageBoxes again;
    again.allowUnexpected();
    form = shown("D=1002");
    EXPECT_EQ(form->runValues().SavedEntryStatus, s("TEMPSAVE"));
    EXPECT_TRUE(child<QPlainTextEdit>(form.get(), "memNCom")
                    ->toPlainText()
                    .startsWith(s("Called; will come Friday.")));
    form->close();
}

TEST_F(FileVisitTessel, ANewPatientsFirstVisitEntersThePatient)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // "Add patient to file and continue?" is answered Yes
    std::unique_ptr<TfrmCorvane> form = shown("D=1003");
    ASSERT_TRUE(form && !form->startupEnded());
    ASSERT_TRUE(form->runValues().IsNewPatient);
    enterOutsideInr(*form, "1.8", "City Lab");
    typeComment(*form, "Intake visit.");
    // No indication is chosen yet: the visit is filed without encounter data.
    leaveOnExit(*form, nullptr);
    press(child<QCheckBox>(form.get(), "ckbNone"));
    press(child<QPushButton>(form.get(), "btnComp"));
    expectNoFailure(boxes);
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    form.reset();
    EXPECT_TRUE(visits("1003").contains(s("    Intake visit.")));

    // Known now: no question about adding the patient, not new.
    ScriptedMessageBoxes again;
    again.allowUnexpected();
    form = shown("D=1003");
    ASSERT_TRUE(form && !form->startupEnded());
    EXPECT_FALSE(form->runValues().IsNewPatient);
    for (const auto &b : again.shown())
        EXPECT_FALSE(b.text.contains(s("Add patient to file")));
    form->close();
}

// A discharge note filed from the Exit page and the visit completed: the note is stored,
// the patient is inactive at the next start and the visit's trailer says so.
TEST_F(FileVisitTessel, ADischargeNoteAndTheCompletionMakeThePatientInactive)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the record's own announcements, the clinic without team list
    std::unique_ptr<TfrmCorvane> form = shown("D=1004");
    ASSERT_TRUE(form && !form->startupEnded());
    ASSERT_NE(form->runValues().ComplexityLevel, 2);
    const QString initials = form->runValues().ProviderInitials;
    enterOutsideInr(*form, "2.4", "City Lab");
    typeComment(*form, "Moving away.");
    leaveOnExit(*form, nullptr);
    // This clinic files no encounter data, so the visit needs no visit type.
    EXPECT_FALSE(child<QWidget>(form.get(), "ckbNone")->isEnabled());
    const qsizetype notesBefore = notes("1004").size();

    press(child<QPushButton>(form.get(), "btnDCstart"));
    press(child<QCheckBox>(form.get(), "ckbPViol"));
    press(child<QPushButton>(form.get(), "btnDC"));
    ASSERT_TRUE(child<QWidget>(form.get(), "memDCnote")->isVisible());
    typeInto(*form, child<QLineEdit>(form.get(), "edtSigDC"), s("DEMOSIG1"));
    boxes.expect(s("will also inactivate patient from anticoagulation clinic"), IDYES);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_GT(form->runValues().NoteDocumentId.toLongLong(), 0);
    EXPECT_TRUE(child<QCheckBox>(form.get(), "ckbDC")->isChecked());

    press(child<QPushButton>(form.get(), "btnComp"));
    expectNoFailure(boxes);
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    form.reset();
    const QStringList stored = notes("1004");
    ASSERT_EQ(stored.size(), notesBefore + 1);
    EXPECT_EQ(stored.first().split(u'\t').value(1), s("signed")) << stored.first().toStdString();
    EXPECT_TRUE(visits("1004").contains(u"Patient d/c'd from clinic - " + initials));

    ScriptedMessageBoxes again;
    again.allowUnexpected();
    form = shown("D=1004");
    ASSERT_TRUE(form && !form->startupEnded());
    EXPECT_EQ(form->runValues().ComplexityLevel, 2);
    EXPECT_EQ(child<QWidget>(form.get(), "lblComplex")->property("text").toString(),
              s("Inactive Patient"));
    EXPECT_TRUE(child<QCheckBox>(form.get(), "ckbDC")->isChecked());
    form->close();
}

} // namespace
