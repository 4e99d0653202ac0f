// The clinic reports on the Utilities page, driven with keys and the mouse against the
// scripted server: what each report sends (the day field as typed, the chosen clinic's
// number), what the page shows, the explanations on hover, the clinic switched in the
// header, a failing server, and a report printed to PDF.
#include "app/reports/fraUtilities.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"
#include "modal_driver.h"
#include "pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace corvane_test;

// The window on the Utilities page, with a second clinic to switch to in the header.
struct ReportsPage
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;
    TfraUtilities *page = nullptr;

    ReportsPage()
    {
        rig.server.answer(
            s("QXKTSET GETCLINS"),
            {s("HEADER"), s("ANTICOAG CLINIC^12;ANTICOAG CLINIC"), s("SOUTH SIDE^14;SOUTH SIDE")});
        rig.server.answer(s("QXKTSET GET"), [](const ScriptedServer::Request &r) {
            return ScriptedServer::Reply::ofLines(
                siteRecord(r.literal(0).startsWith(s("14;")) ? "SOUTH SIDE" : "ANTICOAG CLINIC"));
        });
        form = rig.start();
        EXPECT_FALSE(form->startupEnded());
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        page = child<TfraUtilities>(form.get(), "tsSTAT");
        showPage();
    }
    ~ReportsPage()
    {
        if (form->isVisible())
            form->close();
    }
    void showPage() { child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page); }

    template<typename W>
    W *get(const char *name) const
    {
        return child<W>(page, name);
    }
    QString memo(const char *name) const { return get<QPlainTextEdit>(name)->toPlainText(); }
    QString caption(const char *name) const { return get<TQN508StaticText>(name)->text(); }
    bool focused(const char *name) const
    {
        return QApplication::focusWidget() == get<QWidget>(name);
    }

    // Types a day count into the field as a user does (the old text selected and erased)
    // and runs its report with the keyboard: Tab to the button, Space.
    void typeDaysAndRun(const char *field, const QString &days)
    {
        QLineEdit *edit = get<QLineEdit>(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, days);
        QTest::keyClick(edit, Qt::Key_Tab);
        QWidget *button = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QPushButton *>(button));
        QTest::keyClick(button, Qt::Key_Space);
    }
    void click(const char *button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }

    // The clinic chosen in the header by typing its first letter into the clinic box.
    void chooseClinic(const char *letter)
    {
        child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(0);
        TQXComboBox *site = child<TQXComboBox>(form.get(), "cbxSite");
        site->editBox()->setFocus();
        ASSERT_TRUE(waitUntil([site]() { return site->editBox()->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), s(letter));
        showPage();
    }
};

TEST(ClinicReports, PercentInGoalSendsTheDaysAsTypedAndShowsTheAnswer)
{
    ReportsPage p;
    EXPECT_FALSE(p.get<QScrollArea>("sbxXPC")->isVisible());
    EXPECT_EQ(p.get<QLineEdit>("edtXDays")->text(), s("30"));
    EXPECT_EQ(p.get<QLineEdit>("edtLTF")->text(), s("30"));

    // No visit in the period: the clinic's name and "No Activity", nothing listed. (One
    // empty line travels as a lone CR LF.)
    const QStringList oneEmptyLine {QString(), QString()};
    p.rig.server.answer(s("QXKT2 ALLGOAL"), oneEmptyLine);
    p.typeDaysAndRun("edtXDays", s("14"));
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 ALLGOAL")), (QStringList {s("14"), s("12")}));
    EXPECT_TRUE(p.get<QScrollArea>("sbxXPC")->isVisible());
    EXPECT_TRUE(p.get<QWidget>("pnlPC")->isVisible());
    EXPECT_FALSE(p.get<QWidget>("pnlTWeek")->isVisible());
    EXPECT_EQ(p.caption("lblXPC"), s("ANTICOAG CLINIC: No Activity Last 14 days."));
    EXPECT_EQ(p.memo("memXPC"), QString());
    EXPECT_TRUE(p.focused("lblXPC"));

    // Three lines: the percentage, then two patients, in order. At most three digits are
    // typed; whatever they are goes to the server.
    p.rig.server.answer(s("QXKT2 ALLGOAL"),
                        {s("66.7"), s("SMITH,ANN     INR 1.4"), s("BROWN,BOB     no INR")});
    p.typeDaysAndRun("edtXDays", s("9x12"));
    EXPECT_EQ(p.get<QLineEdit>("edtXDays")->text(), s("9x1"));
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 ALLGOAL")), (QStringList {s("9x1"), s("12")}));
    EXPECT_EQ(p.caption("lblXPC"), s("ANTICOAG CLINIC: 66.7% Last 9x1 days."));
    EXPECT_EQ(p.memo("memXPC"), s("SMITH,ANN     INR 1.4\nBROWN,BOB     no INR"));

    // Entering the list puts the caret at its start, wherever it was left.
    QPlainTextEdit *memo = p.get<QPlainTextEdit>("memXPC");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier);
    ASSERT_TRUE(p.focused("memXPC")) << qPrintable(QApplication::focusWidget()->objectName());
    EXPECT_EQ(memo->textCursor().position(), 0);

    // An empty field is sent empty; an answer of no lines leaves the captions as they were
    // and the list empty.
    p.rig.server.answer(s("QXKT2 ALLGOAL"), QStringList {});
    p.typeDaysAndRun("edtXDays", QString());
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 ALLGOAL")), (QStringList {QString(), s("12")}));
    EXPECT_EQ(p.caption("lblXPC"), s("ANTICOAG CLINIC: 66.7% Last 9x1 days."));
    EXPECT_EQ(p.memo("memXPC"), QString());
    // ... and there is nothing of that run to print.
    EXPECT_FALSE(p.get<QPushButton>("btnXPCPrint")->isEnabled());
}

TEST(ClinicReports, TheLoadAndTheLostListsShowUnderTheirTitles)
{
    ReportsPage p;
    p.rig.server.answer(s("QXKT2 ALLGOAL"), {s("80"), s("SMITH,ANN")});
    p.click("btnXPC");
    ASSERT_TRUE(p.get<QWidget>("pnlPC")->isVisible());

    // The 45-day load after the percent report: the percent panel goes, the list comes.
    p.rig.server.answer(s("QXKT2 PTAPPT"), {s("12/23/26    4"), s("12/28/26    11")});
    QTest::mouseClick(p.get<QPushButton>("btnTWeek"), Qt::LeftButton);
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 PTAPPT")), QStringList {s("12")});
    EXPECT_FALSE(p.get<QWidget>("pnlPC")->isVisible());
    EXPECT_TRUE(p.get<QWidget>("pnlTWeek")->isVisible());
    EXPECT_EQ(p.caption("lblBOX"), s("ANTICOAG CLINIC: Forty-five Day Clinic Load"));
    EXPECT_EQ(p.memo("memTWeek"), s("12/23/26    4\n12/28/26    11"));
    EXPECT_TRUE(p.focused("lblBOX"));
    EXPECT_TRUE(p.get<QPushButton>("btnTWeekPrint")->isEnabled());

    // Lost to follow-up without lines says so; both panels show, the list above, and the
    // percent caption is emptied.
    p.rig.server.answer(s("QXKT2 NOACT"), QStringList {});
    p.typeDaysAndRun("edtLTF", s("60"));
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 NOACT")), (QStringList {s("60"), s("12")}));
    EXPECT_TRUE(p.get<QWidget>("pnlPC")->isVisible());
    EXPECT_TRUE(p.get<QWidget>("pnlTWeek")->isVisible());
    EXPECT_EQ(p.get<QWidget>("pnlTWeek")->geometry(), p.get<QWidget>("pnlPC")->geometry());
    EXPECT_EQ(p.caption("lblXPC"), QString());
    EXPECT_EQ(p.caption("lblBOX"), s("ANTICOAG CLINIC: Patients Lost to Follow-Up"));
    EXPECT_EQ(p.memo("memTWeek"), s("No patient lost to follow-up noted"));
    EXPECT_TRUE(p.focused("lblBOX"));
    // The covered panel's print button is out of the way of the list's (both are Alt+R).
    EXPECT_FALSE(p.get<QPushButton>("btnXPCPrint")->isVisible());

    p.rig.server.answer(s("QXKT2 NOACT"), {s("DOE,JANE  last seen 9/1/26"), s("ROE,RICH")});
    p.click("btnLost");
    EXPECT_EQ(p.memo("memTWeek"), s("DOE,JANE  last seen 9/1/26\nROE,RICH"));
    EXPECT_EQ(p.rig.calls().count(s("QXKT2 NOACT")), 2);
}

// The reports run for the clinic chosen in the header at that moment: its number goes to
// the server and its name heads the results.
TEST(ClinicReports, SwitchingTheClinicInTheHeaderSwitchesTheReports)
{
    ReportsPage p;
    p.rig.server.answer(s("QXKT2 ALLGOAL"), {s("90")});
    p.rig.server.answer(s("QXKT2 PTAPPT"), {s("3261223^5")});
    p.rig.server.answer(s("QXKT2 NOACT"), {s("DOE,JANE")});
    p.click("btnXPC");
    EXPECT_EQ(p.caption("lblXPC"), s("ANTICOAG CLINIC: 90% Last 30 days."));

    p.chooseClinic("S");
    ASSERT_EQ(p.form->runValues().ClinicLocation, s("14;SOUTH SIDE"));
    p.click("btnXPC");
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 ALLGOAL")), (QStringList {s("30"), s("14")}));
    EXPECT_EQ(p.caption("lblXPC"), s("SOUTH SIDE: 90% Last 30 days."));
    p.click("btnTWeek");
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 PTAPPT")), QStringList {s("14")});
    EXPECT_EQ(p.caption("lblBOX"), s("SOUTH SIDE: Forty-five Day Clinic Load"));
    p.click("btnLost");
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 NOACT")), (QStringList {s("30"), s("14")}));
    EXPECT_EQ(p.caption("lblBOX"), s("SOUTH SIDE: Patients Lost to Follow-Up"));

    p.chooseClinic("A");
    ASSERT_EQ(p.form->runValues().ClinicLocation, s("12;ANTICOAG CLINIC"));
    p.click("btnTWeek");
    EXPECT_EQ(p.rig.parametersOf(s("QXKT2 PTAPPT")), QStringList {s("12")});
    EXPECT_EQ(p.caption("lblBOX"), s("ANTICOAG CLINIC: Forty-five Day Clinic Load"));
}

TEST(ClinicReports, ExplanationsShowOverTheirCaptionsAndHideEachOther)
{
    ReportsPage p;
    const auto shown = [&p](const char *name) { return p.get<QLabel>(name)->isVisible(); };
    const auto hover = [&p](const char *name) {
        QWidget *w = p.get<QWidget>(name);
        QTest::mouseMove(w, w->rect().center());
        QApplication::processEvents();
    };
    // Away from every caption first.
    QTest::mouseMove(p.page, QPoint(p.page->width() - 5, p.page->height() - 5));
    EXPECT_FALSE(shown("pnlXPC") || shown("pnlCount") || shown("pnlLTF"));

    hover("lblPercentInGoal");
    ASSERT_TRUE(waitUntil([&]() { return shown("pnlXPC"); }));
    EXPECT_TRUE(p.get<QLabel>("pnlXPC")->text().startsWith(
        s("This looks for the last patient visit within the specified number of DAYS")));
    hover("lbl45DayLoad");
    ASSERT_TRUE(waitUntil([&]() { return shown("pnlCount"); }));
    EXPECT_FALSE(shown("pnlXPC"));
    EXPECT_EQ(p.get<QLabel>("pnlCount")->text(),
              s("Displays date and number of patients scheduled over the next 45 days.  Missing "
                "days have no scheduled patients"));
    hover("lblLTFQuery");
    ASSERT_TRUE(waitUntil([&]() { return shown("pnlLTF"); }));
    EXPECT_FALSE(shown("pnlCount"));
    EXPECT_EQ(p.get<QLabel>("pnlLTF")->text(),
              s("Displays 'active' patients with no flow sheet activity over last n days "
                "(defaults to 30)."));
    QTest::mouseMove(p.page, QPoint(p.page->width() - 5, p.page->height() - 5));
    ASSERT_TRUE(waitUntil([&]() { return !shown("pnlLTF"); }));

    // The percent explanation also stands while its button has the focus.
    p.get<QPushButton>("btnXPC")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(shown("pnlXPC"));
    p.get<QLineEdit>("edtLTF")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(shown("pnlXPC"));
    // Tab goes down the rows, to the unlock row, then into the results.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(p.focused("btnLost"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(p.focused("btnUnlock"));
    for (const char *panel : {"pnlXPC", "pnlCount", "pnlLTF"})
        EXPECT_TRUE(p.page->rect().contains(p.get<QWidget>(panel)->geometry())) << panel;
}

// A failing server under a report button: the user is told once and no result is made up;
// the lost-to-follow-up list does not claim that nobody is lost.
TEST(ClinicReports, AFailingServerShowsNoResult)
{
    for (const CallFailure &c : kCallFailures) {
        for (const char *button : {"btnXPC", "btnTWeek", "btnLost"}) {
            SCOPED_TRACE(std::string(c.name) + " " + button);
            ReportsPage p;
            SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(500));
            for (const char *procedure : {"QXKT2 ALLGOAL", "QXKT2 PTAPPT", "QXKT2 NOACT"})
                p.rig.server.answer(s(procedure), c.reply({QString()}));
            p.boxes.expect(s(c.text));
            p.click(button);
            ASSERT_EQ(p.boxes.shown().size(), 1);
            EXPECT_EQ(p.boxes.shown()[0].caption, s(c.caption));
            EXPECT_EQ(p.form->isVisible(), !c.ends);
            if (c.ends)
                continue;
            EXPECT_EQ(p.memo("memTWeek"), QString());
            EXPECT_EQ(p.memo("memXPC"), QString());
            if (qstrcmp(button, "btnLost") != 0) {
                EXPECT_EQ(p.caption("lblXPC"), s("Percent in Goal:"));
            }
            EXPECT_FALSE(p.get<QPushButton>("btnXPCPrint")->isEnabled());
            EXPECT_FALSE(p.get<QPushButton>("btnTWeekPrint")->isEnabled());
            QTest::qWait(400); // the late answer of a time-out is set aside
        }
    }
}

// "&Find" and the menu bar's "&File" share Alt+F: on this page the key runs the 45-day load
// every time (its underlined letter), and opens no menu; Space on the button runs it too.
TEST(ClinicReports, AltFRunsFindOnThisPage)
{
    ReportsPage p;
    p.rig.server.answer(s("QXKT2 PTAPPT"), {s("3261223^5")});
    for (int press = 1; press <= 2; ++press) {
        p.get<QLineEdit>("edtXDays")->setFocus();
        QTest::keyClick(p.form.get(), Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&p, press]() {
            return p.rig.calls().count(s("QXKT2 PTAPPT")) == press;
        })) << press;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    p.get<QPushButton>("btnTWeek")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(p.rig.calls().count(s("QXKT2 PTAPPT")), 3);
}

// The text of a PDF, through pdftotext (poppler-utils).
// Print..., "PDF file", OK: the report as it ran (its clinic and lines, not those of a later
// clinic choice) in the file the user named.
TEST(ClinicReports, AReportIsSavedAsPdfAsItRan)
{
    ReportsPage p;
    QTemporaryDir dir;
    const QString path = dir.filePath(s("load.pdf"));
    p.page->setPdfFilePicker([&path](QWidget *) { return path; });
    p.rig.server.answer(s("QXKT2 PTAPPT"), {s("3261223^5"), s("3261228^12"), s("closed 12/25")});
    p.click("btnTWeek");
    p.chooseClinic("S");

    const auto choosePdf = [](QWidget *w) {
        ASSERT_EQ(w->windowTitle(), s("Output Options"));
        w->findChild<QRadioButton *>(s("rbPdf"))->setChecked(true);
        qobject_cast<QDialog *>(w)->accept();
    };
    {
        auto driver = cvn::test::whenModal(choosePdf);
        p.click("btnTWeekPrint");
        EXPECT_TRUE(driver->ran());
    }
    ASSERT_TRUE(QFile::exists(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 20000) << "the chart's image is in the file";
    EXPECT_TRUE(p.boxes.shown().isEmpty());

    // A file that cannot be written is told, in the report's words.
    const QString nowhere = dir.filePath(s("missing/folder/load.pdf"));
    p.page->setPdfFilePicker([&nowhere](QWidget *) { return nowhere; });
    p.boxes.expect(s("The report could not be saved as ") + nowhere + s("."));
    {
        auto driver = cvn::test::whenModal(choosePdf);
        p.click("btnTWeekPrint");
        EXPECT_TRUE(driver->ran());
    }
    ASSERT_EQ(p.boxes.shown().size(), 1);
    EXPECT_EQ(p.boxes.shown()[0].caption, s("Clinic Report"));

    // Ligatures ("fi") as the letters they join.
    const QString text = cvn::test::pdfText(path).normalized(QString::NormalizationForm_KC);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(s("Forty-five Day Clinic Load"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(s("Clinic: ANTICOAG CLINIC")));
    EXPECT_FALSE(text.contains(s("SOUTH SIDE")));
    EXPECT_TRUE(text.contains(s("3261228^12")));
    EXPECT_TRUE(text.contains(s("1 line is not charted")));
}

} // namespace
