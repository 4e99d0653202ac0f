/*
 * Computes the clinic reports in two stages. The ReportStore methods each run one SQL query and
 * return plain structs; the functions ending in Lines format those structs as text and never touch
 * the database. The day count typed for a report is checked by reportDays, and whether a visit was
 * in goal is judged by inrAgainstGoal, in C++ and not in SQL. The three queries each spell out the
 * same test for an active patient (clinic, active = 1, complexity <> 2), so a change to it has to
 * be made in all three or the reports will count different patients.
 */
#include "server/reports/reportstore.h"

#include "server/core/dates.h"

#include <algorithm>
#include <cmath>

namespace cvn::srv {

// Version 13: a clinic's patients are read by clinic, and the clinic load by next draw
// day. The visits are read through flowsheet_visits_by_patient (version 12).
const char *reportSchema()
{
    // The second index is partial: it holds only records with a next draw day. SQLite uses such an
    // index only when the query's own condition implies the index's, which is why dueByDay keeps
    // its IS NOT NULL test beside the BETWEEN.
    return R"sql(
CREATE INDEX clinic_patients_by_clinic ON clinic_patients(clinic_id);
CREATE INDEX anticoag_records_by_next_draw ON anticoag_records(next_draw_day)
    WHERE next_draw_day IS NOT NULL;
)sql";
}

// Each refusal sets why and returns nullopt; on success why is left as it was. " 30 " gives 30,
// "0" and "1000" get their own messages, and "-5" or "2.5" is refused as not a whole number.
std::optional<int> reportDays(const QString &text, QString &why)
{
    const QString t = text.trimmed();
    const auto refuse = [&why](const QString &what) -> std::optional<int> {
        why = what;
        return std::nullopt;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("Enter the number of days (1 to 999) for the report."));
    // The length limit keeps toInt from overflowing, so its result needs no check. Seven digits or
    // more are therefore reported as not a whole number instead of as more than 999. Leading zeros
    // are fine: "000030" is 30.
    bool digits = t.size() <= 6;
    for (QChar c : t)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return refuse(u"The number of days \"" + t
                      + u"\" is not a whole number; enter 1 to 999 days.");
    const int days = t.toInt();
    if (days < 1)
        return refuse(QStringLiteral("The number of days is 0; enter 1 to 999 days."));
    if (days > kMaxReportDays)
        return refuse(u"The number of days " + t + u" is more than 999; enter 1 to 999 days.");
    return days;
}

namespace {

// Shows only the last four characters of the number; right(4) returns the whole text when it is
// shorter.
QString patientLabel(const QString &name, const QString &ssn)
{
    return name + u" (" + ssn.right(4) + u')';
}

// A number as INRs and goals are written ("2.4", "3", ".5"). Plain digits with at most one
// point are read here, in tenths and hundredths exactly as the general reader would round
// them; anything else goes to the general reader. A clinic's report reads one INR and one
// goal per patient, and the general reader costs more than the rest of the report.
bool number(QStringView text, double &out)
{
    // Digits are gathered as one integer and the point only remembered as a count of decimals; -1
    // means no point yet. "2.4" ends as digits 24, decimals 1, and 24 / 10 gives 2.4.
    qint64 digits = 0;
    int decimals = -1, count = 0;
    for (QChar c : text) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else if (c >= u'0' && c <= u'9' && count < 15) {
            digits = digits * 10 + (c.unicode() - u'0');
            ++count;
            if (decimals >= 0)
                ++decimals;
        } else {
            bool ok = false;
            out = text.toDouble(&ok);
            return ok && std::isfinite(out);
        }
    }
    // Empty text and a lone "." end here: no digit was seen.
    if (count == 0)
        return false;
    // Powers of ten up to 1e15 are exact in a double, so the one division below is the only
    // rounding. At most 15 decimals can be counted, so the index stays within the table.
    static const double kScale[] = {1,   10,  100,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    out = static_cast<double>(digits) / kScale[std::max(decimals, 0)];
    return true;
}

// "2.0-3.0": two numbers joined by "-".
bool goalBounds(QStringView goal, double &low, double &high)
{
    // The search starts at the second character, so a leading "-" is not taken for the separator.
    // "2.0-3.0" splits at index 3. On false, low may already have been written.
    const qsizetype dash = goal.indexOf(u'-', 1);
    return dash > 0 && number(goal.left(dash), low) && number(goal.mid(dash + 1), high);
}

} // namespace

// The value is read before the goal: an unusable INR is None even when the goal is missing, and a
// usable one without a readable goal is OutOfGoal. "3.0" against "2.0-3.0" is InGoal; "<0.8" is
// OutOfGoal whatever the goal.
InrKind inrAgainstGoal(const QString &inr, const QString &goal)
{
    const QStringView t = QStringView(inr).trimmed();
    const bool qualified = t.startsWith(u'<') || t.startsWith(u'>');
    double value = 0;
    if (!number(qualified ? t.mid(1) : t, value) || value < 0 || value == 999)
        return InrKind::None;
    if (qualified)
        return InrKind::OutOfGoal;
    double low = 0, high = 0;
    if (!goalBounds(goal, low, high))
        return InrKind::OutOfGoal;
    return value >= low && value <= high ? InrKind::InGoal : InrKind::OutOfGoal;
}

// INDEXED BY makes SQLite refuse the statement if that index is missing or cannot serve the
// subquery, so the subquery's conditions must keep matching the index. Of two visits on the same
// day the one with the higher id is taken.
GoalReport ReportStore::percentInGoal(qint64 clinicId, const QDate &from, const QDate &to)
{
    // One probe of the covering partial index per patient gives the last visit's day, INR
    // and goal in one text (none of them holds "^"), so no entry row is read; the names
    // are read only for the patients listed.
    Statement st(m_db,
                 "SELECT (SELECT v.day || '^' || v.inr || '^' || v.goal FROM flowsheet_entries v "
                 "INDEXED BY flowsheet_visits_by_patient WHERE v.patient_id = c.patient_id "
                 "AND v.in_progress = 0 AND v.deleted = 0 AND v.day BETWEEN ?2 AND ?3 "
                 "ORDER BY v.day DESC, v.id DESC LIMIT 1), "
                 "c.patient_id, p.name, p.ssn, r.goal_low, r.goal_high "
                 "FROM clinic_patients c JOIN patients p ON p.id = c.patient_id "
                 "JOIN anticoag_records r ON r.patient_id = c.patient_id "
                 "WHERE c.clinic_id = ?1 AND p.active = 1 AND r.complexity <> 2");
    st.bind(1, clinicId).bindDay(2, from).bindDay(3, to);
    GoalReport out;
    while (st.next()) {
        if (st.isNull(0))
            continue; // no visit in the period
        const QString visit = st.text(0);
        // For "D^2.4^2.0-3.0", with D a ten-character day, first is 10 and second is 14, which
        // leaves "2.4" as the INR and "2.0-3.0" as the goal.
        const qsizetype first = visit.indexOf(u'^'), second = visit.indexOf(u'^', first + 1);
        LastVisit v;
        v.inr = visit.mid(first + 1, second - first - 1);
        v.goal = visit.mid(second + 1);
        // The goal filed with the visit, or the record's when the visit has none.
        double low = 0, high = 0;
        if (!goalBounds(v.goal, low, high))
            v.goal = st.text(4).isEmpty() ? QString() : st.text(4) + u'-' + st.text(5);
        v.kind = inrAgainstGoal(v.inr, v.goal);
        // Every patient with a visit is counted here, also one whose INR is None. Such a visit
        // goes to notAtGoal and so lowers the percentage.
        ++out.visited;
        if (v.kind == InrKind::InGoal) {
            ++out.inGoal;
            continue;
        }
        v.patientId = st.integer(1);
        v.name = st.text(2);
        v.ssn = st.text(3);
        v.day = dayOfIso(visit.left(first));
        out.notAtGoal.append(v);
    }
    return out;
}

// Both end days are included, and the rows come back in day order from the query, which
// clinicLoadLines relies on since it does not sort.
QList<DayLoad> ReportStore::dueByDay(qint64 clinicId, const QDate &from, const QDate &to)
{
    Statement st(m_db,
                 "SELECT r.next_draw_day, count(*) FROM anticoag_records r "
                 "JOIN clinic_patients c ON c.patient_id = r.patient_id "
                 "JOIN patients p ON p.id = r.patient_id "
                 "WHERE r.next_draw_day IS NOT NULL AND r.next_draw_day BETWEEN ?2 AND ?3 "
                 "AND c.clinic_id = ?1 AND r.complexity <> 2 AND p.active = 1 "
                 "GROUP BY r.next_draw_day ORDER BY r.next_draw_day");
    st.bind(1, clinicId).bindDay(2, from).bindDay(3, to);
    QList<DayLoad> out;
    while (st.next())
        out.append({dayOfIso(st.text(0)), static_cast<int>(st.integer(1))});
    return out;
}

// A visit on the day since itself counts as a visit, so that patient is not listed. For a patient
// with no visit at all max(v.day) is NULL, and lastVisit is built from the text of that.
QList<LostPatient> ReportStore::withoutVisitSince(qint64 clinicId, const QDate &since)
{
    // One probe per patient for a visit since the day; the newest visit is read only for
    // the patients listed.
    Statement st(m_db,
                 "SELECT p.id, p.name, p.ssn, (SELECT max(v.day) FROM flowsheet_entries v "
                 "WHERE v.patient_id = c.patient_id AND v.in_progress = 0 AND v.deleted = 0) "
                 "FROM clinic_patients c JOIN patients p ON p.id = c.patient_id "
                 "JOIN anticoag_records r ON r.patient_id = c.patient_id "
                 "WHERE c.clinic_id = ?1 AND p.active = 1 AND r.complexity <> 2 "
                 "AND NOT EXISTS (SELECT 1 FROM flowsheet_entries s WHERE s.patient_id = "
                 "c.patient_id AND s.in_progress = 0 AND s.deleted = 0 AND s.day >= ?2) "
                 "ORDER BY p.name, p.id");
    st.bind(1, clinicId).bindDay(2, since);
    QList<LostPatient> out;
    while (st.next())
        out.append({st.integer(0), st.text(1), st.text(2), dayOfIso(st.text(3))});
    return out;
}

QStringList percentInGoalLines(const GoalReport &report)
{
    // Returns one blank line, not an empty list, and avoids dividing by zero below.
    if (report.visited == 0)
        return {QString()};
    // Sorts pointers into report.notAtGoal, so no LastVisit is copied and the caller's report
    // stays unchanged. Equal names are ordered by patient id, which keeps the output the same from
    // run to run.
    QList<const LastVisit *> listed;
    listed.reserve(report.notAtGoal.size());
    for (const LastVisit &v : report.notAtGoal)
        listed.append(&v);
    std::sort(listed.begin(), listed.end(), [](const LastVisit *a, const LastVisit *b) {
        return a->name != b->name ? a->name < b->name : a->patientId < b->patientId;
    });
    // The first line is the bare percentage, rounded to a whole number with halves upwards: 7 of 9
    // gives 78, and 1 of 8 (12.5) gives 13.
    QStringList out {QString::number(std::lround(100.0 * static_cast<double>(report.inGoal)
                                                 / static_cast<double>(report.visited)))};
    out.reserve(listed.size() + 1);
    for (const LastVisit *v : std::as_const(listed)) {
        QString line = patientLabel(v->name, v->ssn) + u"  " + shortDate(v->day) + u"  ";
        if (v->kind == InrKind::None)
            line += QStringLiteral("no INR");
        else
            line += u"INR " + v->inr.trimmed()
                + (v->goal.isEmpty() ? QStringLiteral(" (no goal on file)")
                                     : u" (goal " + v->goal + u')');
        out.append(line);
    }
    return out;
}

QStringList clinicLoadLines(const QList<DayLoad> &days)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), hence the - 1. An invalid date would give 0,
    // so each day passed in must be valid.
    static const char16_t *const kWeekdays[] = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                u"Fri", u"Sat", u"Sun"};
    QStringList out;
    for (const DayLoad &d : days)
        out.append(shortDate(d.day) + u"  " + QString::fromUtf16(kWeekdays[d.day.dayOfWeek() - 1])
                   + u"  " + QString::number(d.patients));
    return out;
}

// The days are counted from the last visit to the today passed in, not to the system clock's day:
// a visit on the 1st read on the 31st is 30 days ago.
QStringList lostToFollowUpLines(const QList<LostPatient> &patients, const QDate &today)
{
    QStringList out;
    for (const LostPatient &p : patients)
        out.append(patientLabel(p.name, p.ssn) + u"  "
                   + (p.lastVisit.isValid() ? u"last visit " + shortDate(p.lastVisit) + u" ("
                              + QString::number(p.lastVisit.daysTo(today)) + u" days ago)"
                                            : QStringLiteral("no visit on file")));
    return out;
}

} // namespace cvn::srv
