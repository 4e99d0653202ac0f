// A ready page (HTML, images as data URLs) sent out through the report engine's "Output
// Options": printer, preview or a PDF file, laid out on the engine's Letter page. Unlike
// ReportRunner, which speaks of the letter, the messages and the file dialog name the
// document that goes out ("report", "Save Report as PDF").
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace cvn {

class DocumentOutput
{
public:
    // `what` is the document's word in messages ("report"), `pdfDialogTitle` the file
    // dialog's caption.
    DocumentOutput(QString what, QString pdfDialogTitle);

    using PdfFilePicker = std::function<QString(QWidget *parent)>;
    // The PDF file's name comes from here instead of a file dialog (tests).
    void setPdfFilePicker(PdfFilePicker picker) { m_pickPdf = std::move(picker); }

    // Asks for the output and sends the page there. False when the user cancelled or the
    // output failed (error() then says why; empty after a cancel).
    bool execute(const QString &html, QWidget *parent);
    QString error() const { return m_error; }

private:
    QString m_what;
    QString m_pdfDialogTitle;
    PdfFilePicker m_pickPdf;
    QString m_error;
};

} // namespace cvn
