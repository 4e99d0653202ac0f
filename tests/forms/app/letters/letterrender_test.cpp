// Both shipped letters filled, laid out on a Letter page and saved as PDF.
#include "app/letters/lettertext.h"
#include "app/letters/reportengine.h"
#include "app/letters/reportproject.h"
#include "common/workstation.h"
#include "pdf_tools.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cvn;

namespace {

// Supplies the clinic, patient and INR details that the tests in this file put into either letter.
// The INR date is text, while today is a QDate. A change here has to be carried into the expected
// strings of the tests.
LetterValues sampleValues()
{
    LetterValues v;
    v.LetterHeading = QStringLiteral("Riverside Anticoagulation Clinic");
    v.SiteAddress1 = QStringLiteral("100 River Road");
    v.SiteAddress3 = QStringLiteral("Springfield, IL 62701");
    v.ClinicFax = QStringLiteral("(217) 555-0199");
    v.ClinicPhone = QStringLiteral("(217) 555-0100");
    v.TollFreePhone = QStringLiteral("1-800-555-0100");
    v.LetterClinicName = QStringLiteral("Anticoagulation Clinic");
    v.LetterSigner = QStringLiteral("Pat Nurse, RN");
    v.LetterSignerTitle = QStringLiteral("Anticoagulation Nurse");
    // The apostrophe, ampersand and angle brackets test the escaping. Put into HTML as they stand,
    // "<Sons>" would be read as a tag and vanish from the text, so the tests look for the whole
    // name as typed.
    v.LetterName = QStringLiteral("Ann O'Brien & <Sons>");
    v.adr1 = QStringLiteral("12 Elm Street");
    v.adr4 = QStringLiteral("Springfield, IL 62704");
    // Month, day and two-digit year: the visit letter must turn this into "Monday, December 21,
    // 2026".
    v.inrDate = QStringLiteral("12/21/26");
    v.inrValue = QStringLiteral("2.6");
    v.appointmentSentence = QStringLiteral("Monday, January 4, 2027 in the afternoon.");
    v.today = QDate(2026, 12, 22);
    return v;
}

// Opens one template file, hands over the field values and returns the filled report as HTML. When
// the template can't be opened, the failure is recorded and an empty string comes back, so the
// caller runs on with no text. ADD_FAILURE is used because the fatal ASSERT macros need a function
// returning void.
QString filled(const QString &file, const QString &report, const ReportFields &fields,
               QStringList *log = nullptr)
{
    ReportProject project;
    project.setProjectFile(QStringLiteral(CORVANE_LETTER_TEMPLATES), file);
    if (!project.open()) {
        ADD_FAILURE() << project.error().toStdString();
        return {};
    }
    for (const auto &f : fields)
        project.setParameter(f.first, f.second);
    const QString html = project.fill(report);
    // Copied while the project is still open, so the caller's list does not depend on what close()
    // does. Callers that pass no list skip this.
    if (log)
        *log = project.log();
    project.close();
    return html;
}

// The laid-out page as the PDF gets it; a PNG of it when CORVANE_LETTER_SHOTS names a folder.
void checkOnePage(const QString &html, const char *shotName, QString *text)
{
    QTemporaryDir dir;
    // The layout needs a paint device to measure against, and this writer stands for the real PDF.
    // It is declared after the folder and so destroyed before it, which lets go of the file before
    // the folder is deleted.
    QPdfWriter pdf(dir.filePath(QStringLiteral("probe.pdf")));
    QTextDocument document;
    layoutReport(document, html, pdf);
    // Not fatal, so the text still reaches the caller and its own checks run even if the letter
    // spills onto a second page.
    EXPECT_EQ(document.pageCount(), 1) << shotName;
    *text = document.toPlainText();
    const QByteArray shots = qgetenv("CORVANE_LETTER_SHOTS");
    if (!shots.isEmpty()) {
        const QSizeF page = document.pageSize();
        // The image has twice the page's width and height, and the painter is scaled to match: a
        // page 600 units wide becomes 1200 pixels wide. The two factors must stay equal, or the
        // page would be cut off or leave a blank margin.
        QImage image(page.toSize() * 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(2, 2);
        paintReportPage(painter, document, 0);
        // Painting has to be finished before the image is written out.
        painter.end();
        image.save(QString::fromLocal8Bit(shots) + u'/' + QLatin1String(shotName));
    }
}

} // namespace

TEST(LetterRender, CompletedVisitLetterHoldsTheNameAndTheDosingTable)
{
    // The expected sentences hold English day and month names, so the locale is fixed for as long
    // as this object lives, whatever the machine is set to.
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    CompletedVisitValues c;
    // Seven entries, Sunday first. The milligrams below are the tablets times the pill strength of
    // 5: 1.5 tablets give 7.5 mg and 0.5 gives 2.5 mg. Change the lists together.
    c.tablets = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("1"),
                 QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("1"),
                 QStringLiteral("1")};
    c.milligrams = {QStringLiteral("5"), QStringLiteral("7.5"), QStringLiteral("5"),
                    QStringLiteral("5"), QStringLiteral("2.5"), QStringLiteral("5"),
                    QStringLiteral("5")};
    c.pillStrength = QStringLiteral("5");
    const LetterTexts texts = NoMedChangeTexts();
    // The extra line makes the letter longer, and checkOnePage() still expects it to fit on one
    // page.
    c.AddText = texts.LetterText1 + QStringLiteral("\nAvoid large changes in green vegetables.");
    c.LetterText2 = texts.LetterText2;
    c.ProviderName = QStringLiteral("Dr. Quinn");
    QStringList log;
    const QString html = filled(QStringLiteral("CVisit.rav"), QStringLiteral("VComp"),
                                CompletedVisitFields(sampleValues(), c), &log);
    // Filling must leave nothing in the log; if it does, the entries are printed with the failure.
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    QString text;
    checkOnePage(html, "CVisit.png", &text);
    EXPECT_TRUE(text.contains(QStringLiteral("Ann O'Brien & <Sons>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Riverside Anticoagulation Clinic")));
    // The run of spaces counts. Rich text folds ordinary spaces into one, so this holds only if
    // the letter keeps them, for example as no-break spaces, which toPlainText() gives back as
    // plain ones.
    EXPECT_TRUE(text.contains(QStringLiteral("FAX:      (217) 555-0199")));
    EXPECT_TRUE(text.contains(QStringLiteral("Your last INR was 2.6 taken on Monday, December 21, "
                                             "2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("(using a 5 mg tablet)")));
    // Tablets are printed with fraction signs, so 1.5 becomes 1½, while the milligrams keep their
    // decimals, as in 7.5 below.
    EXPECT_TRUE(text.contains(QString::fromUtf8("1½")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("½")));
    EXPECT_TRUE(text.contains(QStringLiteral("7.5")));
    EXPECT_TRUE(text.contains(QStringLiteral("January 4, 2027 in the afternoon.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pat Nurse, RN")));
    // A double brace in the finished text would be a field left unfilled.
    EXPECT_FALSE(text.contains(QStringLiteral("{{")));
}

TEST(LetterRender, MissedAppointmentLetterAsksThePatientToCall)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    MissedAppointmentValues m;
    m.missedDate = QDate(2026, 12, 21);
    // Two lines, of which the test looks for the second: text after the line break must reach the
    // letter too.
    m.instructions = QStringLiteral("Keep taking your usual dose.\nBring your pill bottle.");
    QStringList log;
    const QString html = filled(QStringLiteral("MAppt.rav"), QStringLiteral("rptNoShow"),
                                MissedAppointmentFields(sampleValues(), m), &log);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    QString text;
    checkOnePage(html, "MAppt.png", &text);
    EXPECT_TRUE(text.contains(QStringLiteral("Please call")));
    EXPECT_TRUE(text.contains(QStringLiteral("Monday, December 21, 2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bring your pill bottle.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ann O'Brien & <Sons>")));
}

TEST(LetterRender, SavedPdfIsAPdfFile)
{
    QTemporaryDir dir;
    // Default values are enough here, since only the file format is checked and not the wording.
    const QString html = filled(QStringLiteral("MAppt.rav"), QStringLiteral("rptNoShow"),
                                MissedAppointmentFields(sampleValues(), {}));
    const QString path = dir.filePath(QStringLiteral("letter.pdf"));
    // Fatal, because the rest of the test reads this file.
    ASSERT_TRUE(saveReportPdf(html, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // One Letter-size page (612 x 792 points), the text in the fonts embedded.
    EXPECT_TRUE(pdf.contains("/Count 1")) << pdf.left(2000).toStdString();
    // Compared as raw bytes, so the six decimals must match the way Qt writes them. The size is
    // 8.5 by 11 inches at 72 points to the inch.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 612.000000 792.000000]"));
    EXPECT_TRUE(pdf.contains("DejaVu"));
    // The folder does not exist: saving has to report false instead of succeeding or creating it.
    EXPECT_FALSE(saveReportPdf(html, dir.filePath(QStringLiteral("no/such/dir/letter.pdf"))));
}

namespace {

// Differs from the first test's dose on Saturday: 2.25 tablets times 5 mg is 11.25 mg, which
// brings in the quarter sign, 2¼.
CompletedVisitValues sampleVisit()
{
    CompletedVisitValues c;
    c.tablets = {QStringLiteral("1"),   QStringLiteral("1.5"), QStringLiteral("1"),
                 QStringLiteral("1"),   QStringLiteral("0.5"), QStringLiteral("1"),
                 QStringLiteral("2.25")};
    c.milligrams = {QStringLiteral("5"),    QStringLiteral("7.5"), QStringLiteral("5"),
                    QStringLiteral("5"),    QStringLiteral("2.5"), QStringLiteral("5"),
                    QStringLiteral("11.25")};
    c.pillStrength = QStringLiteral("5");
    c.AddText = NoMedChangeTexts().LetterText1;
    c.LetterText2 = NoMedChangeTexts().LetterText2;
    c.ProviderName = QStringLiteral("Dr. Quinn");
    return c;
}

// The words of the first line of the laid-out text that begins with the word given.
QStringList rowOf(const QString &layoutText, const QString &first)
{
    // Folding the white space turns the padded columns into single words, so each table cell
    // becomes one list entry. The first word must match whole. If no line matches, the empty list
    // makes the caller's comparison fail.
    for (const QString &line : layoutText.split(u'\n')) {
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.first() == first)
            return words;
    }
    return {};
}

} // namespace

// Each letter saved as PDF and read back by poppler as a reader of the file would: the
// patient's name, the dosing table row by row, the INR sentence, the missed date. With
// CORVANE_LETTER_SHOTS naming a folder, the PDF pages are also turned into PNG there.
TEST(LetterRender, EachLetterAsPdfReadsBackItsNameDosingAndInr)
{
    if (!cvn::test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    MissedAppointmentValues missed;
    missed.missedDate = QDate(2026, 12, 21);
    missed.instructions = QStringLiteral("Keep taking your usual dose.\nBring your pills.");
    // The file name has no extension because it also names the saved PDF and the picture. The
    // fields are built here, after the locale is fixed, so dates formatted at this point come out
    // in English.
    const struct
    {
        const char *file;
        const char *report;
        ReportFields fields;
    } letters[] = {
        {"CVisit", "VComp", CompletedVisitFields(sampleValues(), sampleVisit())},
        {"MAppt", "rptNoShow", MissedAppointmentFields(sampleValues(), missed)},
    };
    QTemporaryDir dir;
    for (const auto &letter : letters) {
        SCOPED_TRACE(letter.file);
        const QString html = filled(QLatin1String(letter.file) + QStringLiteral(".rav"),
                                    QLatin1String(letter.report), letter.fields);
        const QString pdf = dir.filePath(QLatin1String(letter.file) + QStringLiteral(".pdf"));
        ASSERT_TRUE(saveReportPdf(html, pdf));
        const QString text = cvn::test::pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        // A sentence may wrap in the PDF, so it is searched for in text with its line breaks
        // folded to spaces. The table rows need the unfolded text.
        const QString flowing = text.simplified();
        // pdftotext ends each page with a form feed. It must be counted in the raw text, as
        // simplified() turns form feeds into spaces.
        EXPECT_EQ(text.count(u'\f'), 1) << "one page";
        EXPECT_TRUE(flowing.contains(QStringLiteral("Dear Ann O'Brien & <Sons>")))
            << flowing.toStdString();
        EXPECT_TRUE(flowing.contains(QStringLiteral("12 Elm Street")));
        EXPECT_TRUE(flowing.contains(QStringLiteral("Riverside Anticoagulation Clinic")));
        if (QLatin1String(letter.file) == QLatin1String("CVisit")) {
            EXPECT_EQ(rowOf(text, QStringLiteral("Sunday")),
                      (QStringList {QStringLiteral("Sunday"), QStringLiteral("Monday"),
                                    QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                    QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                    QStringLiteral("Saturday")}))
                << text.toStdString();
            // One word for the label and seven for the days, in the order of the heading row.
            EXPECT_EQ(rowOf(text, QStringLiteral("Tablets")),
                      QString::fromUtf8("Tablets 1 1½ 1 1 ½ 1 2¼").split(u' '));
            EXPECT_EQ(rowOf(text, QStringLiteral("mg")),
                      QStringLiteral("mg 5 7.5 5 5 2.5 5 11.25").split(u' '));
            EXPECT_TRUE(flowing.contains(QStringLiteral("Your last INR was 2.6 taken on Monday, "
                                                        "December 21, 2026")))
                << flowing.toStdString();
            EXPECT_TRUE(flowing.contains(QStringLiteral("(using a 5 mg tablet)")));
        } else {
            EXPECT_TRUE(flowing.contains(QStringLiteral("Monday, December 21, 2026")));
            EXPECT_TRUE(flowing.contains(QStringLiteral("Bring your pills.")));
            EXPECT_TRUE(flowing.contains(QStringLiteral("Please call")));
        }
        const QString shots = qEnvironmentVariable("CORVANE_LETTER_SHOTS");
        if (!shots.isEmpty()) {
            // The "-pdf" ending keeps these pictures from overwriting CVisit.png and MAppt.png,
            // which checkOnePage() saves in the same folder.
            EXPECT_TRUE(cvn::test::pdfToPng(
                pdf, QDir(shots).filePath(QLatin1String(letter.file) + QStringLiteral("-pdf"))));
        }
    }
}

namespace {

// Answers the next "Output Options" dialog with the destination named (objectName).
void answerOutputOptions(const char *destination, bool accept)
{
    // Must be set up before execute(), which blocks while its dialog is open. The timer fires once
    // an event loop runs, and here that is the dialog's own.
    QTimer::singleShot(0, [destination, accept]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != QStringLiteral("Output Options")) {
            ADD_FAILURE() << "no Output Options dialog";
            // A dialog with another title is closed as well, as otherwise the test would hang in
            // it.
            if (dialog)
                dialog->reject();
            return;
        }
        // A missing button is recorded as a failure, but the dialog is still answered below so
        // that the test can go on.
        if (auto *choice = dialog->findChild<QRadioButton *>(QLatin1String(destination)))
            choice->click();
        else
            ADD_FAILURE() << destination;
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

TEST(LetterRender, OutputOptionsSavesThePdfOrCancels)
{
    QTemporaryDir dir;
    const QString html = filled(QStringLiteral("CVisit.rav"), QStringLiteral("VComp"),
                                CompletedVisitFields(sampleValues(), {}));
    const QString path = dir.filePath(QStringLiteral("visit.pdf"));
    ReportRunner runner;
    int asked = 0;
    // Stands in for the file dialog and counts how often a path is asked for.
    runner.setPdfFilePicker([&](QWidget *) {
        ++asked;
        return path;
    });

    answerOutputOptions("rbPdf", true);
    EXPECT_TRUE(runner.execute(html, nullptr));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(path));

    // Without this the file from the first run would still be there, and the last check could not
    // tell whether cancelling wrote one.
    QFile::remove(path);
    answerOutputOptions("rbPdf", false);
    EXPECT_FALSE(runner.execute(html, nullptr));
    // Still one: cancelling ends before a file name is asked for.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(path));
}
