// The clinic reports the program shows as they come: the clinic is the first ";" piece of
// the program's clinic location, the days what the user typed. A day count that is no
// whole number from 1 to 999 is answered with one line saying so, which the program shows
// in place of the report (for percent in goal after an empty first line, the place of the
// percentage). Every procedure here reads only.
#include "server/reports/procs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/reports/reportstore.h"

namespace cvn::srv {

namespace {

// The 45 days of the clinic load: today and the 44 after it.
constexpr int kLoadDays = 45;

std::optional<qint64> clinicOf(CallEnv &env, const QString &text, QString &why)
{
    const qint64 id = leadingNumber(text.trimmed(), u';');
    if (id == 0 || !ClinicStore(*env.store).clinic(id)) {
        why = u"There is no clinic with the number \"" + text.section(u';', 0, 0) + u"\".";
        return std::nullopt;
    }
    return id;
}

Outcome percentInGoal(CallEnv &env)
{
    QString why;
    const std::optional<qint64> clinic = clinicOf(env, env.param(1), why);
    if (!clinic)
        return Outcome::fail(why);
    const std::optional<int> days = reportDays(env.param(0), why);
    if (!days)
        return Outcome::result({QString(), why});
    const QDate today = clinicNow(*env.store, env.config).date();
    return Outcome::result(percentInGoalLines(
        ReportStore(*env.store).percentInGoal(*clinic, today.addDays(-*days), today)));
}

Outcome clinicLoad(CallEnv &env)
{
    QString why;
    const std::optional<qint64> clinic = clinicOf(env, env.param(0), why);
    if (!clinic)
        return Outcome::fail(why);
    const QDate today = clinicNow(*env.store, env.config).date();
    return Outcome::result(clinicLoadLines(
        ReportStore(*env.store).dueByDay(*clinic, today, today.addDays(kLoadDays - 1))));
}

Outcome lostToFollowUp(CallEnv &env)
{
    QString why;
    const std::optional<qint64> clinic = clinicOf(env, env.param(1), why);
    if (!clinic)
        return Outcome::fail(why);
    const std::optional<int> days = reportDays(env.param(0), why);
    if (!days)
        return Outcome::result({why});
    const QDate today = clinicNow(*env.store, env.config).date();
    return Outcome::result(lostToFollowUpLines(
        ReportStore(*env.store).withoutVisitSince(*clinic, today.addDays(-*days)), today));
}

} // namespace

void registerReportProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXKT2 ALLGOAL"), percentInGoal}));
    registry.add(readsOnly({QStringLiteral("QXKT2 PTAPPT"), clinicLoad}));
    registry.add(readsOnly({QStringLiteral("QXKT2 NOACT"), lostToFollowUp}));
}

} // namespace cvn::srv
