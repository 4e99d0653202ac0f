// Reading back the PDF files the program writes, as a reader of the file would, with
// poppler's tools: the text (pdftotext -layout, UTF-8) and, for a look by eye, PNG pages.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace cvn::test {

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The file's text with its layout ("\f" between pages); empty when pdftotext is missing or
// cannot read the file.
inline QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess reader;
    reader.start(tool,
                 {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                  QStringLiteral("-")});
    if (!reader.waitForFinished(20000) || reader.exitCode() != 0)
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Writes the first page as <base>.png (pdftoppm); false when the tool is missing or failed.
inline bool pdfToPng(const QString &pdf, const QString &base)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
             QStringLiteral("-singlefile"), pdf, base});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace cvn::test
