/*
 * Sends one ready HTML document to the destination picked in the options dialog: the printer, a
 * preview or a PDF file. execute() shows the dialog first and then branches; printer and preview
 * share printPages(), while the PDF goes through saveReportPdf(). After a false result m_error
 * tells the two cases apart: empty for a cancel, a sentence naming the document for a failure.
 */
#include "app/letters/documentoutput.h"

#include "app/letters/reportengine.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>

namespace cvn {

namespace {

// Every page of the laid-out document onto the printer, at the layout's resolution.
bool printPages(const QString &html, QPrinter &printer)
{
    QTextDocument document;
    layoutReport(document, html, printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Scales from screen dots to printer dots: with a 96 dpi screen and a 1200 dpi printer, one
    // layout unit becomes 12.5 dots.
    painter.scale(printer.logicalDpiX() / dpi, printer.logicalDpiY() / dpi);
    for (int i = 0; i < document.pageCount(); ++i) {
        // begin() has already opened the first page, so a new one is started only before the later
        // ones.
        if (i > 0)
            printer.newPage();
        paintReportPage(painter, document, i);
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

} // namespace

DocumentOutput::DocumentOutput(QString what, QString pdfDialogTitle)
    : m_what(std::move(what))
    , m_pdfDialogTitle(std::move(pdfDialogTitle))
{ }

bool DocumentOutput::execute(const QString &html, QWidget *parent)
{
    // A message left from an earlier run would make a cancel look like a failure.
    m_error.clear();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ReportPrinter Report"));
    TOutputOptions options(printer, parent);
    if (options.exec() != QDialog::Accepted)
        return false;
    switch (options.destination()) {
    case TOutputOptions::Destination::Printer:
        if (!printPages(html, printer)) {
            m_error = QStringLiteral("The %1 could not be printed.").arg(m_what);
            return false;
        }
        return true;
    case TOutputOptions::Destination::Preview: {
        showReportPreview(printer, parent,
                          [&html](QPrinter *target, QWidget *) { printPages(html, *target); });
        return true;
    }
    case TOutputOptions::Destination::PdfFile: {
        const QString path = m_pickPdf
            ? m_pickPdf(parent)
            : QFileDialog::getSaveFileName(parent, m_pdfDialogTitle, {},
                                           QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty())
            return false;
        if (!saveReportPdf(html, path)) {
            m_error = QStringLiteral("The %1 could not be saved as %2.").arg(m_what, path);
            return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace cvn
