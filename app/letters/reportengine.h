// The report engine's printing part: "Output Options" (printer with its set-up, preview or
// a PDF file), the page laid out by QTextDocument, printed as "ReportPrinter Report".
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QRadioButton;
class QTextDocument;

namespace cvn {

// The filled page laid out for a printer or a PDF page size (Letter, portrait).
void layoutReport(QTextDocument &document, const QString &html, QPagedPaintDevice &device);
// One laid-out page painted at the layout's resolution (the printer scales the painter;
// the page comes out as it does on paper).
void paintReportPage(QPainter &painter, const QTextDocument &document, int page);
// The filled page saved as a PDF file; false when the file cannot be written.
bool saveReportPdf(const QString &html, const QString &path);

// The engine's modal preview ("Report Preview", zoom 100 %, printing allowed from it); paint
// draws the pages onto the printer the preview gives, each time it asks.
void showReportPreview(QPrinter &printer, QWidget *parent,
                       const std::function<void(QPrinter *, QWidget *preview)> &paint);

class TOutputOptions : public QDialog
{
    Q_OBJECT

public:
    enum class Destination { Printer, Preview, PdfFile };

    explicit TOutputOptions(QPrinter &printer, QWidget *parent = nullptr);
    Destination destination() const;

private:
    QPrinter &m_printer;
    QRadioButton *rbPrinter = nullptr;
    QRadioButton *rbPreview = nullptr;
    QRadioButton *rbPdf = nullptr;
};

// Executes a filled report: asks for the output, then prints, previews or saves it. The
// file name is asked through pickPdfFile (a file dialog unless a test injects one).
class ReportRunner
{
public:
    using PdfFilePicker = std::function<QString(QWidget *parent)>;
    void setPdfFilePicker(PdfFilePicker picker) { m_pickPdf = std::move(picker); }
    // False when the user cancelled or the output failed (error() says why).
    bool execute(const QString &html, QWidget *parent);
    QString error() const { return m_error; }

private:
    PdfFilePicker m_pickPdf;
    QString m_error;
};

} // namespace cvn
