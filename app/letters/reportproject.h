// The report engine's widget-free part: a project file (one HTML page naming its report and
// its fields as {{name}}, or {{?name}} for a line of its own that is left out when the value
// is empty or blank, such as an address line), its named text parameters, and the page filled with
// them. Values are text: they are escaped, so a name holding "<" or "&" prints as typed.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cvn {

class ReportProject
{
public:
    // The template file; a relative folder is read beside the program.
    void setProjectFile(const QString &folder, const QString &fileName);
    QString projectFile() const { return m_file; }
    void clearParameters();
    // Reads the project; false with error() set when the file is missing or no report.
    bool open();
    bool isOpen() const { return m_open; }
    void close();
    void setParameter(const QString &name, const QString &value);
    // The report's page with every field filled (a field the program did not set is empty);
    // empty with error() set when the project holds no such report. Parameters the page
    // does not name go into log(), once each.
    QString fill(const QString &reportName);
    QString error() const { return m_error; }
    QStringList log() const { return m_log; }
    // The fields the open page names, in their order.
    QStringList fieldNames() const;

    // Where a relative template folder lives.
    static QString resolveFolder(const QString &folder);

private:
    QString m_file;
    QString m_source;
    QString m_report;
    bool m_open = false;
    QString m_error;
    QStringList m_log;
    QList<QPair<QString, QString>> m_parameters;
};

// A letter's page, or the message that says why there is none.
struct FilledReport
{
    QString html;
    QString error;
};

// The engine's steps for one letter, in order: the project file, the parameters cleared
// (for both letters, so that nothing of an earlier letter is carried into this one), open,
// each field set, the report filled, closed.
FilledReport FillReport(ReportProject &project, const QString &folder, const QString &fileName,
                        const QString &reportName, const QList<QPair<QString, QString>> &fields);

} // namespace cvn
