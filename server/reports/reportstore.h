// The clinic-wide reports of the Utilities tab, computed from the stored records and
// flowsheets of one clinic's active patients: percent in goal at the last visit within a
// number of days ("QXKT2 ALLGOAL"), the patients due per day over the next 45 days
// ("QXKT2 PTAPPT"), and the patients without a visit for a number of days ("QXKT2 NOACT").
// A clinic's active patients are those entered in it whose patient entry is active and
// whose anticoagulation record is not discharged (complexity 2); a visit is a completed,
// undeleted flowsheet entry.
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn::srv {

// The indexes the reports read through, schema version 13.
const char *reportSchema();

// The number of days of a report as the program sends it (what the user typed): a whole
// number from 1 to kMaxReportDays, blanks around it allowed. Otherwise the one line the
// program shows instead of the report, in why.
inline constexpr int kMaxReportDays = 999;
std::optional<int> reportDays(const QString &text, QString &why);

// Whether the INR lies within the goal, bounds included. A value with "<" or ">" lies
// outside what the laboratory measured and is out of goal; InrKind::None is a visit
// without a usable INR (empty, not a number, 999).
enum class InrKind { InGoal, OutOfGoal, None };
InrKind inrAgainstGoal(const QString &inr, const QString &goal);

// A patient's last visit within the period, as percent in goal reads it.
struct LastVisit
{
    qint64 patientId = 0;
    QString name;
    QString ssn;
    QDate day;
    QString inr;
    QString goal; // the visit's goal, else the record's ("2.0-3.0"); empty when neither
    InrKind kind = InrKind::None;
};

// Percent in goal: how many patients had a visit in the period, how many of them were in
// goal at the last one, and the last visits of the others.
struct GoalReport
{
    int visited = 0;
    int inGoal = 0;
    QList<LastVisit> notAtGoal; // in no particular order
};

// A patient without a visit in the period.
struct LostPatient
{
    qint64 patientId = 0;
    QString name;
    QString ssn;
    QDate lastVisit; // invalid: no visit on file
};

// Patients due on one day.
struct DayLoad
{
    QDate day;
    int patients = 0;
};

class ReportStore
{
public:
    explicit ReportStore(Store &store)
        : m_db(store.db())
    { }

    // The last visit from..to (days included) of each active patient of the clinic who
    // had one, counted against the goal.
    GoalReport percentInGoal(qint64 clinicId, const QDate &from, const QDate &to);
    // The active patients of the clinic due from..to (their next draw day), per day in
    // order; days without patients are absent.
    QList<DayLoad> dueByDay(qint64 clinicId, const QDate &from, const QDate &to);
    // The active patients of the clinic whose last visit is before since (or who have
    // none), by name.
    QList<LostPatient> withoutVisitSince(qint64 clinicId, const QDate &since);

private:
    Database &m_db;
};

// The lines of the three reports (today is the clinic's day).
QStringList percentInGoalLines(const GoalReport &report);
QStringList clinicLoadLines(const QList<DayLoad> &days);
QStringList lostToFollowUpLines(const QList<LostPatient> &patients, const QDate &today);

} // namespace cvn::srv
