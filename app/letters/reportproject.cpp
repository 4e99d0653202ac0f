#include "app/letters/reportproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_LOGGING_CATEGORY(lcReport, "corvane.report")

namespace cvn {

namespace {

const QRegularExpression &fieldPattern()
{
    // {{name}} is the value; {{?name}} the value as a line of its own, left out when empty.
    static const QRegularExpression pattern(QStringLiteral(R"(\{\{(\??)([A-Za-z0-9_]+)\}\})"));
    return pattern;
}

const QRegularExpression &reportPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(<meta\s+name="report"\s+content="([^"]*)")re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A text value as the page shows it: escaped, its line breaks and runs of blanks kept.
QString asHtml(const QString &value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br/>"));
    return QStringLiteral("<span style=\"white-space: pre-wrap;\">") + html
        + QStringLiteral("</span>");
}

} // namespace

QString ReportProject::resolveFolder(const QString &folder)
{
    if (QDir::isAbsolutePath(folder))
        return folder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(folder);
}

void ReportProject::setProjectFile(const QString &folder, const QString &fileName)
{
    close();
    m_file = QDir(resolveFolder(folder)).filePath(fileName);
}

void ReportProject::clearParameters()
{
    m_parameters.clear();
}

bool ReportProject::open()
{
    m_open = false;
    m_error.clear();
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("The letter template %1 cannot be read: %2")
                      .arg(QDir::toNativeSeparators(m_file), file.errorString());
        return false;
    }
    m_source = QString::fromUtf8(file.readAll());
    const QRegularExpressionMatch match = reportPattern().match(m_source);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("The letter template %1 names no report.")
                      .arg(QDir::toNativeSeparators(m_file));
        return false;
    }
    m_report = match.captured(1);
    m_open = true;
    return true;
}

void ReportProject::close()
{
    m_open = false;
    m_source.clear();
    m_report.clear();
}

void ReportProject::setParameter(const QString &name, const QString &value)
{
    for (auto &p : m_parameters) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    m_parameters.append({name, value});
}

QStringList ReportProject::fieldNames() const
{
    QStringList names;
    auto it = fieldPattern().globalMatch(m_source);
    while (it.hasNext()) {
        const QString name = it.next().captured(2);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString ReportProject::fill(const QString &reportName)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("The letter template %1 is not open.")
                      .arg(QDir::toNativeSeparators(m_file));
        return {};
    }
    if (reportName != m_report) {
        m_error = QStringLiteral("The letter template %1 holds no report \"%2\".")
                      .arg(QDir::toNativeSeparators(m_file), reportName);
        return {};
    }
    const QStringList names = fieldNames();
    for (const auto &p : std::as_const(m_parameters)) {
        if (names.contains(p.first))
            continue;
        const QString line = QStringLiteral("%1: report %2 has no field \"%3\"")
                                 .arg(QFileInfo(m_file).fileName(), reportName, p.first);
        if (!m_log.contains(line)) {
            m_log.append(line);
            // The category's own stream: clang rejects the variadic macro with no format.
            if (lcReport().isInfoEnabled())
                QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, lcReport().categoryName())
                        .info()
                        .noquote()
                    << line;
        }
    }
    QString out;
    qsizetype last = 0;
    auto it = fieldPattern().globalMatch(m_source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(m_source).mid(last, m.capturedStart() - last);
        const QString name = m.captured(2);
        QString value;
        for (const auto &p : std::as_const(m_parameters)) {
            if (p.first == name) {
                value = p.second;
                break;
            }
        }
        if (m.capturedLength(1) == 0)
            out += asHtml(value);
        else if (!value.trimmed().isEmpty()) // an address line may hold only its blanks
            out += asHtml(value) + QStringLiteral("<br/>");
        last = m.capturedEnd();
    }
    out += QStringView(m_source).mid(last);
    return out;
}

FilledReport FillReport(ReportProject &project, const QString &folder, const QString &fileName,
                        const QString &reportName, const QList<QPair<QString, QString>> &fields)
{
    FilledReport out;
    project.setProjectFile(folder, fileName);
    project.clearParameters();
    if (!project.open()) {
        out.error = project.error();
        return out;
    }
    for (const auto &f : fields)
        project.setParameter(f.first, f.second);
    out.html = project.fill(reportName);
    out.error = project.error();
    project.close();
    return out;
}

} // namespace cvn
