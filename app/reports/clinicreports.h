// The three clinic reports of the Utilities page ("QXKT2 ALLGOAL", "QXKT2 PTAPPT",
// "QXKT2 NOACT"): what is sent for the clinic chosen in the header, what the page shows of
// the answer, how the 45-day load's lines are read for its chart, and the printed page.
// The server computes the reports; the program shows the lines as they come.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// The clinic a report runs for, taken from the header's choice when the report runs.
struct ReportClinic
{
    QString number; // the first ";" piece of ClinicLocation, what the server is sent
    QString name; // ClinicName of the chosen clinic, what the titles show
};
ReportClinic reportClinic(const QString &clinicLocation, const QString &clinicName);

// The light-green explanation panels of the report captions: pnlXPC for "Percent in Goal
// last" (also while btnXPC has the focus), pnlCount for the 45-day load, pnlLTF for the
// lost-to-follow-up query. A panel shown hides the one it would cover: pnlXPC and pnlLTF hide
// pnlCount, pnlCount hides pnlXPC; leaving a caption hides its own panel. pnlXPC comes back
// when the mouse leaves the load caption while btnXPC still has the focus.
class ReportHints
{
public:
    enum class Event {
        EnterPercentCaption,
        LeavePercentCaption,
        PercentButtonFocusIn,
        PercentButtonFocusOut,
        EnterLoadCaption,
        LeaveLoadCaption,
        EnterLostCaption,
        LeaveLostCaption,
    };
    void apply(Event event);
    bool percentShown() const { return m_percent; }
    bool loadShown() const { return m_load; }
    bool lostShown() const { return m_lost; }

private:
    void showPercent();
    bool m_percent = false;
    bool m_load = false;
    bool m_lost = false;
    bool m_overPercentCaption = false;
    bool m_percentButtonFocused = false;
};

// The parameters of each procedure: the day field's text as it stands (not checked; the
// server decides about an empty or odd count) and the clinic's number.
QStringList percentInGoalParameters(const QString &daysText, const ReportClinic &clinic);
QStringList clinicLoadParameters(const ReportClinic &clinic);
QStringList lostToFollowUpParameters(const QString &daysText, const ReportClinic &clinic);

// What the percent report shows: lblXPC's text and the lines of memXPC.
struct PercentInGoalDisplay
{
    QString caption;
    QStringList notAtGoal;
};
// Nothing when the server answered no lines (the page then keeps its captions).
std::optional<PercentInGoalDisplay>
percentInGoalDisplay(const QString &clinicName, const QString &daysText, const QStringList &lines);

// lblBOX's title of the two list reports.
QString clinicLoadTitle(const QString &clinicName);
QString lostToFollowUpTitle(const QString &clinicName);
// memTWeek's lines of the lost-to-follow-up report: the answer, or the line that says there
// is nobody.
QStringList lostToFollowUpLines(const QStringList &lines);

// One day of the 45-day load as the chart reads it.
struct DayLoad
{
    QDate date;
    int total = 0;

    bool operator==(const DayLoad &o) const { return date == o.date && total == o.total; }
};

// One line of "QXKT2 PTAPPT" read for the chart. The line must begin with a date, in one of
// these forms:
//   3261222 or 3261222.0900       the server's date (year - 1700, month, day)
//   12/22/2026, 12/22/26          month/day/year, one or two digit month and day
//   2026-12-22                    year-month-day
//   Dec 22, 2026  DEC 22,2026  December 22 2026  Tue Dec 22 2026
//                                 a month name (three letters or whole), optionally after a
//                                 weekday name
//   or the workstation's short date;
// then a separator (blank, tab, "^", ",", ";", ":", "|", "=" or "-") or the end of the line.
// The total is the last number after the date ("12/22/26^TUE^14", "3261222  14 patients"),
// a whole number from 0 to 99999 ("14.0" counts, "14.5" does not). A line without such a
// date or total is not read (nothing): it is printed as text but not charted.
std::optional<DayLoad> readClinicLoadLine(const QString &line);

struct ClinicLoadReading
{
    QList<DayLoad> days; // in date order, one per date (the totals of a repeated date added)
    QStringList unread; // the non-blank lines that were not read, in order
};
ClinicLoadReading readClinicLoad(const QStringList &lines);

// The bars of the chart: every day from the earlier of `from` and the first day read to the
// later of `from` + 44 and the last day read, a day without a line at 0 (the server leaves
// out days without patients). When that span would pass 92 days (dates far off the 45 days
// the report covers) only the days read are charted.
QList<DayLoad> clinicLoadChartDays(const QList<DayLoad> &days, QDate from);

// A report as it ran, kept for printing: the clinic and the time of the run, not those of
// the moment of printing.
struct ReportSnapshot
{
    enum class Kind { PercentInGoal, ClinicLoad, LostToFollowUp };
    Kind kind = Kind::PercentInGoal;
    QString clinicName;
    QDateTime ranAt;
    QString daysText; // the day field's text (percent and lost to follow-up)
    QString caption; // what the page's title showed (lblXPC or lblBOX)
    QStringList lines; // the memo's lines
};

// The printed page: title, clinic, the time of the run, the caption, the lines (as
// received; blanks kept) and, for the 45-day load, the chart image (src of an <img>, e.g. a
// data URL; empty: no chart) and a note of the lines that are not charted.
// The chart's size on the page, in the page's layout pixels (96 to the inch).
constexpr int kClinicLoadChartWidth = 660;
constexpr int kClinicLoadChartHeight = 290;
QString reportTitle(ReportSnapshot::Kind kind);
QString reportPageHtml(const ReportSnapshot &report, const QString &chartSource = {},
                       const QStringList &uncharted = {});

} // namespace cvn
