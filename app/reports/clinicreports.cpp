/*
 * Builds the requests of three clinic reports, words their answers and lays out the printed page.
 * The 45-day load takes the longest way: readClinicLoad reads the lines through readClinicLoadLine
 * and leadingDate and adds up the totals per date, clinicLoadChartDays fills the gaps to give the
 * chart its bars, and reportPageHtml takes the finished chart as an image source together with the
 * lines that could not be read. ReportHints is apart from this: it keeps which explanation panel
 * shows, and changes only by the events given to apply.
 */
#include "app/reports/clinicreports.h"

#include "common/clock.h"
#include "common/pieces.h"
#include "common/workstation.h"

#include <QMap>
#include <QRegularExpression>

#include <cmath>

namespace cvn {

namespace {

const QString kNoPatientLost = QStringLiteral("No patient lost to follow-up noted");

// What may follow a date on a load line.
const QString kAfterDate = QStringLiteral(R"((?=$|[\s^,;:|=\-]))");

// The index (1..12) of an English month name or its abbreviation of three letters or more
// ("Dec", "DECEMBER", "Sept"); 0 for anything else.
int monthOfName(const QString &word)
{
    static const char *const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    // The minimum of three letters makes a prefix point to one month: "ju" would fit June and
    // July, "jun" only June.
    for (int i = 0; i < 12; ++i) {
        if (QString::fromLatin1(names[i]).startsWith(w))
            return i + 1;
    }
    return 0;
}

bool isWeekdayName(const QString &word)
{
    static const char *const names[] = {"monday", "tuesday",  "wednesday", "thursday",
                                        "friday", "saturday", "sunday"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return false;
    for (const char *name : names) {
        if (QString::fromLatin1(name).startsWith(w))
            return true;
    }
    return false;
}

// The date a load line begins with, and where the rest of the line starts.
struct LeadingDate
{
    QDate date;
    // Index into the whole line; the total is searched from here, so that the date's own digits
    // are not taken for it.
    qsizetype restFrom = 0;
};

std::optional<LeadingDate> leadingDate(const QString &line)
{
    // The closing lookahead uses up nothing, so the separator stays in the rest of the line, and
    // it keeps eight digits in a row from passing as a seven-digit date.
    static const QRegularExpression server(QStringLiteral(R"(^\s*(\d{3})(\d{2})(\d{2})(?:\.\d*)?)")
                                           + kAfterDate);
    static const QRegularExpression mdy(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}|\d{2}))")
                                        + kAfterDate);
    static const QRegularExpression iso(QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2}))")
                                        + kAfterDate);
    static const QRegularExpression named(
        QStringLiteral(
            R"(^\s*(?:([A-Za-z]{3,9})\.?,?\s+)?([A-Za-z]{3,9})\.?\s+(\d{1,2}),?\s*(\d{4}))")
        + kAfterDate);
    static const QRegularExpression firstToken(QStringLiteral(R"(^\s*([^\s^]+))"));

    // The forms are tried in turn and the first that fits decides: 3261222 gives 1700 + 326 =
    // 2026, month 12, day 22, while 3261322 has no valid month and ends the reading with nothing,
    // without a try at the other forms.
    QRegularExpressionMatch m = server.match(line);
    if (m.hasMatch()) {
        const QDate d(1700 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<LeadingDate>({d, m.capturedEnd(0)}) : std::nullopt;
    }
    m = mdy.match(line);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // The count of digits decides, not the value: "26" is expanded with today's year as the
        // reference, "2026" stands as it is.
        if (m.capturedLength(3) == 2)
            year = expandTwoDigitYear(year, today().year());
        const QDate d(year, m.captured(1).toInt(), m.captured(2).toInt());
        return d.isValid() ? std::optional<LeadingDate>({d, m.capturedEnd(0)}) : std::nullopt;
    }
    m = iso.match(line);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<LeadingDate>({d, m.capturedEnd(0)}) : std::nullopt;
    }
    m = named.match(line);
    if (m.hasMatch()) {
        const int month = monthOfName(m.captured(2));
        // The pattern accepts any word of three to nine letters in either place, so both are
        // checked here; whether the weekday agrees with the date is not.
        if (month == 0 || (m.capturedLength(1) > 0 && !isWeekdayName(m.captured(1))))
            return std::nullopt;
        const QDate d(m.captured(4).toInt(), month, m.captured(3).toInt());
        return d.isValid() ? std::optional<LeadingDate>({d, m.capturedEnd(0)}) : std::nullopt;
    }
    // The workstation's own short date, as a clinic server in its region may write it.
    m = firstToken.match(line);
    if (m.hasMatch()) {
        QString token = m.captured(1);
        qsizetype end = m.capturedEnd(1);
        // A trailing separator of the list ("12.22.26," or "22.12.26:") is not part of it.
        while (!token.isEmpty() && QStringLiteral(",;:|=").contains(token.back())) {
            token.chop(1);
            // end moves back with the token, so that it still marks where the date stops: for
            // "12.22.26," it goes from 9 to 8.
            --end;
        }
        const QDate d = readShortDate(token);
        if (d.isValid())
            return LeadingDate {d, end};
    }
    return std::nullopt;
}

// Each line is escaped by itself and joined with a line feed, which the pre-wrap style of the page
// turns into a visible break.
QString escapedLines(const QStringList &lines)
{
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString &line : lines)
        escaped.append(line.toHtmlEscaped());
    return escaped.join(u'\n');
}

} // namespace

void ReportHints::showPercent()
{
    m_percent = true;
    m_load = false;
}

// The percent panel has two holders, the mouse over its caption and the focus on its button, each
// kept in its own flag. That way the panel can come back: focus in shows it, entering the load
// caption hides it, leaving that caption shows it again because m_percentButtonFocused is still
// set.
void ReportHints::apply(Event event)
{
    switch (event) {
    case Event::EnterPercentCaption:
        m_overPercentCaption = true;
        showPercent();
        break;
    case Event::PercentButtonFocusIn:
        m_percentButtonFocused = true;
        showPercent();
        break;
    case Event::LeavePercentCaption:
        m_overPercentCaption = false;
        m_percent = m_percentButtonFocused;
        break;
    case Event::PercentButtonFocusOut:
        m_percentButtonFocused = false;
        m_percent = m_overPercentCaption;
        break;
    case Event::EnterLoadCaption:
        m_load = true;
        m_percent = false;
        break;
    case Event::LeaveLoadCaption:
        m_load = false;
        if (m_percentButtonFocused)
            showPercent();
        break;
    case Event::EnterLostCaption:
        m_lost = true;
        m_load = false;
        break;
    case Event::LeaveLostCaption:
        m_lost = false;
        break;
    }
}

ReportClinic reportClinic(const QString &clinicLocation, const QString &clinicName)
{
    return {Piece(clinicLocation, u';', 1), clinicName};
}

QStringList percentInGoalParameters(const QString &daysText, const ReportClinic &clinic)
{
    return {daysText, clinic.number};
}

QStringList clinicLoadParameters(const ReportClinic &clinic)
{
    return {clinic.number};
}

QStringList lostToFollowUpParameters(const QString &daysText, const ReportClinic &clinic)
{
    return {daysText, clinic.number};
}

std::optional<PercentInGoalDisplay>
percentInGoalDisplay(const QString &clinicName, const QString &daysText, const QStringList &lines)
{
    // Past this test first() is allowed. An empty first line is a different answer: it gives the
    // "No Activity" caption.
    if (lines.isEmpty())
        return std::nullopt;
    PercentInGoalDisplay display;
    display.caption = clinicName + QStringLiteral(": ");
    if (!lines.first().isEmpty())
        display.caption +=
            lines.first() + QStringLiteral("% Last ") + daysText + QStringLiteral(" days.");
    else
        display.caption +=
            QStringLiteral("No Activity Last ") + daysText + QStringLiteral(" days.");
    // The first line has gone into the caption, so the list starts at the second; it is empty if
    // there is none.
    display.notAtGoal = lines.mid(1);
    return display;
}

QString clinicLoadTitle(const QString &clinicName)
{
    return clinicName + QStringLiteral(": Forty-five Day Clinic Load");
}

QString lostToFollowUpTitle(const QString &clinicName)
{
    return clinicName + QStringLiteral(": Patients Lost to Follow-Up");
}

QStringList lostToFollowUpLines(const QStringList &lines)
{
    return lines.isEmpty() ? QStringList {kNoPatientLost} : lines;
}

std::optional<DayLoad> readClinicLoadLine(const QString &line)
{
    const std::optional<LeadingDate> date = leadingDate(line);
    if (!date)
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral(R"(\d+(?:\.\d+)?)"));
    QString last;
    // Each match overwrites the one before, so the last number wins: in "3261222^ROOM 4^14" first
    // 4, then 14.
    for (QRegularExpressionMatchIterator it = number.globalMatch(line, date->restFrom);
         it.hasNext();)
        last = it.next().captured(0);
    if (last.isEmpty())
        return std::nullopt;
    const double total = last.toDouble();
    // The limit is checked before the cast to int, since a run of digits may be far beyond what an
    // int holds.
    if (total != std::floor(total) || total > 99999)
        return std::nullopt;
    return DayLoad {date->date, static_cast<int>(total)};
}

ClinicLoadReading readClinicLoad(const QStringList &lines)
{
    // The map gives both promises of the result: its keys come out in date order, and a date met
    // twice, with 8 and 6, ends as one entry of 14.
    QMap<QDate, int> totals;
    ClinicLoadReading reading;
    for (const QString &line : lines) {
        if (const std::optional<DayLoad> day = readClinicLoadLine(line))
            totals[day->date] += day->total;
        else if (!line.trimmed().isEmpty())
            reading.unread.append(line);
    }
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        reading.days.append({it.key(), it.value()});
    return reading;
}

QList<DayLoad> clinicLoadChartDays(const QList<DayLoad> &days, QDate from)
{
    // firstKey() and lastKey() below need a filled map; and where no day was read there is no
    // chart to fill with 45 empty slots.
    if (days.isEmpty())
        return {};
    QMap<QDate, int> totals;
    for (const DayLoad &d : days)
        totals[d.date] += d.total;
    const QDate first = std::min(from, totals.firstKey());
    const QDate last = std::max(from.addDays(44), totals.lastKey());
    QList<DayLoad> bars;
    // Both ends count, hence the + 1. A day 10 before `from` gives 10 + 45 = 55 bars with the gaps
    // filled; one 60 before would give 105, so only the days read are returned.
    if (first.daysTo(last) + 1 > 92) {
        for (auto it = totals.cbegin(); it != totals.cend(); ++it)
            bars.append({it.key(), it.value()});
        return bars;
    }
    for (QDate d = first; d <= last; d = d.addDays(1))
        bars.append({d, totals.value(d)});
    return bars;
}

QString reportTitle(ReportSnapshot::Kind kind)
{
    switch (kind) {
    case ReportSnapshot::Kind::PercentInGoal:
        return QStringLiteral("Percent in Goal");
    case ReportSnapshot::Kind::ClinicLoad:
        return QStringLiteral("Forty-five Day Clinic Load");
    case ReportSnapshot::Kind::LostToFollowUp:
        return QStringLiteral("Patients Lost to Follow-Up");
    }
    return {};
}

QString reportPageHtml(const ReportSnapshot &report, const QString &chartSource,
                       const QStringList &uncharted)
{
    using Kind = ReportSnapshot::Kind;
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head>"
                                  "<body style=\"font-size:10pt\">");
    html += QStringLiteral("<h2 style=\"margin-bottom:4px\">%1</h2>")
                .arg(reportTitle(report.kind).toHtmlEscaped());
    // The three texts go in with one arg call, so that a "%2" inside the clinic's name is not
    // taken for a place to fill.
    html += QStringLiteral("<p style=\"margin-top:0\">Clinic: %1<br>Run %2 at %3</p>")
                .arg(report.clinicName.toHtmlEscaped(),
                     longDateText(report.ranAt.date()).toHtmlEscaped(),
                     longTimeText(report.ranAt.time()).toHtmlEscaped());
    html += QStringLiteral("<p><b>%1</b></p>").arg(report.caption.toHtmlEscaped());

    QString heading;
    switch (report.kind) {
    case Kind::PercentInGoal:
        heading = QStringLiteral("Patients not at goal at last visit (or no last INR):");
        break;
    case Kind::ClinicLoad:
        if (!chartSource.isEmpty())
            html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                        .arg(chartSource.toHtmlEscaped())
                        .arg(kClinicLoadChartWidth)
                        .arg(kClinicLoadChartHeight);
        if (!uncharted.isEmpty())
            html += QStringLiteral("<p><i>%1 not charted (no date and total read): %2</i></p>")
                        .arg(uncharted.size() == 1
                                 ? QStringLiteral("1 line is")
                                 : QStringLiteral("%1 lines are").arg(uncharted.size()),
                             uncharted.join(QStringLiteral("; ")).toHtmlEscaped());
        heading = QStringLiteral("Date / Total Patients");
        break;
    case Kind::LostToFollowUp:
        heading = QStringLiteral("Active patients with no flow sheet activity over the last %1 "
                                 "days:")
                      .arg(report.daysText);
        break;
    }
    // Escaping the finished heading here covers the free text of the days field as well.
    html += QStringLiteral("<p><b>%1</b></p>").arg(heading.toHtmlEscaped());
    // The lines as the server sent them, blanks and empty lines kept; a long line wraps.
    html += QStringLiteral("<div style=\"white-space:pre-wrap; font-family:monospace\">%1</div>")
                .arg(escapedLines(report.lines));
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace cvn
