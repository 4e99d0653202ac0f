// Both letters from the demo after a visit, through the real report engine and the shipped
// templates beside the program (the demo clinic's "letters/"): the completed-visit letter
// saved as PDF through "Output Options" (the file named as the file dialog would) and read
// back with pdftotext, the missed-appointment letter shown in "Report Preview". With
// CORVANE_SCREENSHOT_DIR set, the PDF's page is turned into PNG there and the preview is saved.
#include "app/letters/letterpanels.h"
#include "app/letters/lettertext.h"
#include "app/notes/notetext.h"
#include "app/visit/fraDosing.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_tessel.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "pdf_tools.h"
#include "widget_steps.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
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

class LettersTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    static void press(QWidget *w, Qt::Key key = Qt::Key_Space)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << qPrintable(w->objectName());
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    static QString shotDir() { return qEnvironmentVariable("CORVANE_SCREENSHOT_DIR"); }
};

// A weekday two weeks or more ahead (after the demo record's own next draw).
QDate nextWeekday()
{
    QDate d = cvn::today().addDays(14);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d;
}

TEST_F(LettersTessel, BothLettersOfADemoVisitPrintWithTheVisitsValues)
{
    if (!cvn::test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the record's own announcements
    std::unique_ptr<TfrmCorvane> form = shown("D=1001");
    ASSERT_TRUE(form && !form->startupEnded());
    ASSERT_EQ(form->siteParameters().ReportTemplateFolder, s("letters/"));
    ASSERT_TRUE(form->runValues().NextDrawDateTime.isValid());
    const cvn::NoteDosing dosing =
        child<TfraEnterInfo>(form.get(), "tsInfo")->dosing().noteDosing();
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
    child<QDateEdit>(form.get(), "dtpNextApp")->setDate(nextWeekday());

    // The completed-visit letter, no medication change, saved as PDF.
    press(child<QPushButton>(form.get(), "btnCV"));
    press(child<QRadioButton>(form.get(), "rbNoMC"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("letter-1001.pdf"));
    // The file is named as the file dialog would name it.
    child<TfraExit>(form.get(), "tsExit")->letters().setPdfFilePicker([&pdf](QWidget *) {
        return pdf;
    });
    auto options = cvn::test::whenModal([&](QWidget *w) {
        ASSERT_EQ(w->windowTitle(), s("Output Options"));
        child<QRadioButton>(w, "rbPdf")->click();
        qobject_cast<QDialog *>(w)->accept();
    });
    press(child<QPushButton>(form.get(), "btnCVL"));
    ASSERT_TRUE(options->ran());
    ASSERT_TRUE(waitUntil([&pdf]() { return QFile::exists(pdf); }));

    const QString text = cvn::test::pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const QString flowing = text.simplified();
    EXPECT_EQ(text.count(u'\f'), 1);
    EXPECT_TRUE(flowing.contains(u"Dear " + form->runValues().LetterName)) << qPrintable(flowing);
    EXPECT_TRUE(flowing.contains(form->siteParameters().LetterHeading));
    QStringList tablets {s("Tablets")};
    QStringList mg {s("mg")};
    for (int day = 0; day < 7; ++day) {
        tablets << cvn::LetterTablets(dosing.tablets.at(day));
        mg << dosing.mg.at(day);
    }
    EXPECT_TRUE(flowing.contains(tablets.join(u' '))) << qPrintable(text);
    EXPECT_TRUE(flowing.contains(mg.join(u' '))) << qPrintable(text);
    const QString inrDate = form->session().visitInrDate();
    if (!inrDate.isEmpty()) {
        EXPECT_TRUE(flowing.contains(u"Your last INR was " + form->session().visitInrValue()
                                     + u" taken on "
                                     + cvn::longDateText(cvn::readShortDate(inrDate))))
            << qPrintable(flowing);
    }
    EXPECT_TRUE(flowing.contains(cvn::longDateText(nextWeekday())));
    if (!shotDir().isEmpty())
        cvn::test::pdfToPng(pdf, QDir(shotDir()).filePath(s("letter-1001-completed-visit")));

    // The missed-appointment letter in the preview: one page, then closed. The window has
    // the keyboard again once the dialogs are gone.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    press(child<QPushButton>(form.get(), "btnMA"));
    child<QPlainTextEdit>(form.get(), "memMA")->setPlainText(s("Please call us this week."));
    std::unique_ptr<cvn::test::ModalDriver> preview;
    auto previewOptions = cvn::test::whenModal([&](QWidget *w) {
        preview = cvn::test::whenModal([](QWidget *window) {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(window);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), s("Report Preview"));
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            ASSERT_TRUE(view);
            EXPECT_TRUE(waitUntil([view]() { return view->pageCount() == 1; }));
            EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
            if (!shotDir().isEmpty())
                dialog->grab().save(QDir(shotDir()).filePath(s("letter-1001-missed-preview.png")));
            dialog->reject();
        });
        child<QRadioButton>(w, "rbPreview")->click();
        qobject_cast<QDialog *>(w)->accept();
    });
    press(child<QPushButton>(form.get(), "btnMAPreview"));
    ASSERT_TRUE(previewOptions->ran());
    ASSERT_TRUE(preview && preview->waitUntilRan());
    EXPECT_EQ(form->runValues().ApptAdherenceCode, 3);
    EXPECT_EQ(child<TfraExit>(form.get(), "tsExit")->letterInstructions(),
              QStringList {s("Please call us this week.")});
    for (const auto &b : boxes.shown())
        EXPECT_NE(b.caption, s("Letter Not Printed")) << b.text.toStdString();
    form->close();
}

} // namespace
