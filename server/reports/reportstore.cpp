#include "server/reports/reportstore.h"

#include "server/core/dates.h"

#include <algorithm>
#include <cmath>

namespace cvn::srv {

// Version 13: a clinic's patients are read by clinic, and the clinic load by next draw
// day. The visits are read through flowsheet_visits_by_patient (version 12).
const char *reportSchema()
{
    return R"sql(
CREATE INDEX clinic_patients_by_clinic ON clinic_patients(clinic_id);
CREATE INDEX anticoag_records_by_next_draw ON anticoag_records(next_draw_day)
    WHERE next_draw_day IS NOT NULL;
)sql";
}

std::optional<int> reportDays(const QString &text, QString &why)
{
    const QString t = text.trimmed();
    const auto refuse = [&why](const QString &what) -> std::optional<int> {
        why = what;
        return std::nullopt;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("Enter the number of days (1 to 999) for the report."));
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

QString patientLabel(const QString &name, const QString &ssn)
{
    return name + u" (" + ssn.right(4) + u')';
}

bool number(const QString &text, double &out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// "2.0-3.0": two numbers joined by "-".
bool goalBounds(const QString &goal, double &low, double &high)
{
    const qsizetype dash = goal.indexOf(u'-', 1);
    return dash > 0 && number(goal.left(dash), low) && number(goal.mid(dash + 1), high);
}

} // namespace

InrKind inrAgainstGoal(const QString &inr, const QString &goal)
{
    const QString t = inr.trimmed();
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

QList<LastVisit> ReportStore::lastVisits(qint64 clinicId, const QDate &from, const QDate &to)
{
    // One probe of the partial index per patient: the newest completed, undeleted visit in
    // the period.
    Statement st(m_db,
                 "SELECT p.id, p.name, p.ssn, f.day, f.inr, f.goal, r.goal_low, r.goal_high "
                 "FROM clinic_patients c JOIN patients p ON p.id = c.patient_id "
                 "JOIN anticoag_records r ON r.patient_id = c.patient_id "
                 "JOIN flowsheet_entries f ON f.id = (SELECT v.id FROM flowsheet_entries v "
                 "WHERE v.patient_id = c.patient_id AND v.in_progress = 0 AND v.deleted = 0 "
                 "AND v.day BETWEEN ?2 AND ?3 ORDER BY v.day DESC, v.id DESC LIMIT 1) "
                 "WHERE c.clinic_id = ?1 AND p.active = 1 AND r.complexity <> 2");
    st.bind(1, clinicId).bindDay(2, from).bindDay(3, to);
    QList<LastVisit> out;
    while (st.next()) {
        LastVisit v;
        v.patientId = st.integer(0);
        v.name = st.text(1);
        v.ssn = st.text(2);
        v.day = dayOfIso(st.text(3));
        v.inr = st.text(4);
        v.goal = st.text(5);
        // The goal filed with the visit, or the record's when the visit has none.
        double low = 0, high = 0;
        if (!goalBounds(v.goal, low, high))
            v.goal = st.text(6).isEmpty() ? QString() : st.text(6) + u'-' + st.text(7);
        out.append(v);
    }
    return out;
}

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

QStringList percentInGoalLines(const QList<LastVisit> &visits)
{
    if (visits.isEmpty())
        return {QString()};
    QList<const LastVisit *> notAtGoal;
    for (const LastVisit &v : visits)
        if (inrAgainstGoal(v.inr, v.goal) != InrKind::InGoal)
            notAtGoal.append(&v);
    std::sort(notAtGoal.begin(), notAtGoal.end(), [](const LastVisit *a, const LastVisit *b) {
        return a->name != b->name ? a->name < b->name : a->patientId < b->patientId;
    });
    const qsizetype inGoal = visits.size() - notAtGoal.size();
    QStringList out {QString::number(
        std::lround(100.0 * static_cast<double>(inGoal) / static_cast<double>(visits.size())))};
    for (const LastVisit *v : std::as_const(notAtGoal)) {
        QString line = patientLabel(v->name, v->ssn) + u"  " + shortDate(v->day) + u"  ";
        if (inrAgainstGoal(v->inr, v->goal) == InrKind::None)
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
    static const char16_t *const kWeekdays[] = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                u"Fri", u"Sat", u"Sun"};
    QStringList out;
    for (const DayLoad &d : days)
        out.append(shortDate(d.day) + u"  " + QString::fromUtf16(kWeekdays[d.day.dayOfWeek() - 1])
                   + u"  " + QString::number(d.patients));
    return out;
}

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
