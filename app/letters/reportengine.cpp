/*
 * Sends a filled HTML page to a printer, an on-screen preview or a PDF file. ReportRunner::execute
 * lets TOutputOptions ask for the destination and adjust the printer, then branches on the answer.
 * The three routes meet in printReport, where layoutReport breaks the text into pages for the
 * device and paintReportPage then draws them one at a time. Layout has to come first, because
 * painting reads the page count and page size from the laid-out document.
 */
#include "app/letters/reportengine.h"

#include "app/record/pagewidgets.h"
#include "controls/qn508accessibilitymanager.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cvn {

namespace {

const QString kJobTitle = QStringLiteral("ReportPrinter Report");

void setLetterPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
}

// Page by page, so that "Report Status" can say which page is on its way.
void printReport(const QString &html, QPrinter &printer,
                 const std::function<void(int page)> &pageStarted = {})
{
    QTextDocument document;
    layoutReport(document, html, printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The document is laid out in screen pixels, so the painter is enlarged to device dots: 1200
    // dpi over 96 gives 12.5. Resolution and fallback must match those in layoutReport, or the
    // text would no longer fit the page it was broken for.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    painter.scale(printer.logicalDpiX() / dpi, printer.logicalDpiY() / dpi);
    for (int i = 0; i < document.pageCount(); ++i) {
        // begin() has already opened the first page; asking for one here too would put a blank
        // sheet in front.
        if (i > 0)
            printer.newPage();
        if (pageStarted)
            pageStarted(i + 1);
        paintReportPage(painter, document, i);
    }
    painter.end();
}

// "Report Status" while a report goes out, with the page it is at.
class ReportStatus
{
public:
    // The range 0 to 0 shows a busy bar instead of a percentage. There is no cancel button because
    // printReport cannot be stopped midway.
    ReportStatus(QWidget *parent, const QString &pageText)
        : m_dialog(QStringLiteral("Report Status"), QString(), 0, 0, parent)
        , m_pageText(pageText)
    {
        m_dialog.setWindowTitle(QStringLiteral("Report Status"));
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
    }
    void pageStarted(int page)
    {
        // replace() changes the string it works on, so a copy is used and m_pageText keeps its %p
        // for the next page.
        m_dialog.setLabelText(
            QString(m_pageText).replace(QStringLiteral("%p"), QString::number(page)));
        m_dialog.show();
        // Painting holds up the event loop, so events are run here to let the new label appear.
        // User input is left out so that no click starts something else in the middle of a report.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressDialog m_dialog;
    QString m_pageText;
};

} // namespace

void paintReportPage(QPainter &painter, const QTextDocument &document, int page)
{
    const QSizeF size = document.pageSize();
    painter.save();
    // The document is one tall strip: with pages 965 high, page 2 (counted from 0) is moved up by
    // 1930 to bring its top to the origin. save() and restore() keep these shifts from adding up.
    painter.translate(0, -page * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    // The context's clip lets the layout pass over text outside the page; the painter's clip cuts
    // off whatever still crosses the edge.
    context.clip = QRectF(QPointF(0, page * size.height()), size);
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

void layoutReport(QTextDocument &document, const QString &html, QPagedPaintDevice &device)
{
    // The page layout must be set before paintRect() is read below, as the text area follows from
    // it: 8.5 inches less two 15 mm margins leaves about 7.32 inches, or some 703 pixels at 96
    // dpi.
    setLetterPage(device);
    document.setHtml(html);
    // QTextDocument lays out in screen pixels and print() scales them to the device, so the
    // page rectangle is given at the screen's logical resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const QRectF page = device.pageLayout().paintRect(QPageLayout::Inch);
    document.setPageSize(page.size() * dpi);
    // The device's margins already surround the text; the document's default margin would be added
    // to them.
    document.setDocumentMargin(0);
}

void showReportPreview(QPrinter &printer, QWidget *parent,
                       const std::function<void(QPrinter *, QWidget *preview)> &paint)
{
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Report Preview"));
    if (auto *view = preview.findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
    }
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint, &preview](QPrinter *target) { paint(target, &preview); });
    preview.exec();
}

bool saveReportPdf(const QString &html, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    // Set outright, because a file name selects PDF by itself only when it ends in .pdf.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(kJobTitle);
    printer.setCreator(QStringLiteral("Corvane"));
    printReport(html, printer);
    return printer.printerState() != QPrinter::Error && QFileInfo::exists(path);
}

TOutputOptions::TOutputOptions(QPrinter &printer, QWidget *parent)
    : QDialog(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("TOutputOptions"));
    setWindowTitle(QStringLiteral("Output Options"));
    auto *layout = new QVBoxLayout(this);
    rbPrinter = named(new QRadioButton(QStringLiteral("&Printer"), this), "rbPrinter");
    rbPreview = named(new QRadioButton(QStringLiteral("Pre&view"), this), "rbPreview");
    rbPdf = named(new QRadioButton(QStringLiteral("PDF &file"), this), "rbPdf");
    rbPrinter->setChecked(true);
    auto *setup = named(new QPushButton(QStringLiteral("&Setup..."), this), "btnSetup");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(rbPrinter);
    layout->addWidget(rbPreview);
    layout->addWidget(rbPdf);
    layout->addWidget(setup, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    // Accepted choices go straight into the caller's printer, which is held by reference and must
    // outlive this dialog, so the result of exec() is not needed.
    connect(setup, &QPushButton::clicked, this, [this]() {
        QPrintDialog dialog(&m_printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.exec();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(buttons, QStringLiteral("Buttons"));
    access->setHint(rbPrinter, QStringLiteral("Print the report on the printer"));
    access->setHint(rbPreview,
                    QStringLiteral("Show the report on screen; it can be printed from there"));
    access->setHint(rbPdf, QStringLiteral("Save the report as a PDF file"));
    access->setHint(setup, QStringLiteral("Choose the printer and its settings"));
    rbPrinter->setFocus(Qt::OtherFocusReason);
}

TOutputOptions::Destination TOutputOptions::destination() const
{
    if (rbPreview->isChecked())
        return Destination::Preview;
    if (rbPdf->isChecked())
        return Destination::PdfFile;
    return Destination::Printer;
}

bool ReportRunner::execute(const QString &html, QWidget *parent)
{
    // Cleared first, so that after a false result an empty error() means the user cancelled and a
    // text means the output failed.
    m_error.clear();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kJobTitle);
    TOutputOptions options(printer, parent);
    if (options.exec() != QDialog::Accepted)
        return false;
    switch (options.destination()) {
    case TOutputOptions::Destination::Printer: {
        ReportStatus status(parent, QStringLiteral("Printing page %p"));
        printReport(html, printer, [&status](int page) { status.pageStarted(page); });
        if (printer.printerState() == QPrinter::Error) {
            m_error = QStringLiteral("The letter could not be printed.");
            return false;
        }
        return true;
    }
    case TOutputOptions::Destination::Preview: {
        // Runs each time the preview asks for its pages; the status window lives only for that one
        // painting.
        showReportPreview(printer, parent, [&html](QPrinter *target, QWidget *preview) {
            ReportStatus status(preview, QStringLiteral("Generating page %p"));
            printReport(html, *target, [&status](int page) { status.pageStarted(page); });
        });
        return true;
    }
    // saveReportPdf makes its own printer, so choices made under "Setup" do not reach the PDF.
    case TOutputOptions::Destination::PdfFile: {
        const QString path = m_pickPdf
            ? m_pickPdf(parent)
            : QFileDialog::getSaveFileName(parent, QStringLiteral("Save Letter as PDF"), {},
                                           QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty())
            return false;
        if (!saveReportPdf(html, path)) {
            m_error = QStringLiteral("The letter could not be saved as %1.").arg(path);
            return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace cvn
