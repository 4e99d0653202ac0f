// "QXKT1 ADDTOP" writes the heading record and its lists into the anticoagulation record
// that "QXKT1 ACDATA" reads back; "QXKT2 REMIND" stores or clears the reminder alone;
// "QXKT1 TERASE" takes a patient off the clinic's team list. Each writes in one transaction with
// its audit row, and refuses a malformed parameter with nothing written.
#include "server/record/headingprocs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/headingstore.h"
#include "server/record/recordstore.h"

#include <algorithm>

namespace cvn::srv {

namespace {

Outcome noPatient(const QString &asked)
{
    return Outcome::fail(u"There is no patient with the number " + asked + u'.');
}

Outcome addHeading(CallEnv &env)
{
    const Param *param = env.paramAt(0);
    if (!param || param->kind != ParamKind::List)
        return Outcome::fail(
            QStringLiteral("The heading is one list parameter with the keys \"0\" to \"8\"."));
    ClinicStore clinics(*env.store);
    RecordStore records(*env.store);
    // The patient first: a heading for nobody is refused before its pieces are read.
    QString patientKey;
    for (const auto &[key, value] : param->entries)
        if (key == u"0")
            patientKey = value;
    const qint64 patient = positiveNumber(patientKey);
    if (patient == 0 || !clinics.patient(patient))
        return noPatient(patientKey);
    HeadingUpdate update;
    const QString why = readHeading(param->entries, records.record(patient),
                                    clinicNow(*env.store, env.config).date(), update);
    if (!why.isEmpty())
        return Outcome::fail(why);
    if (!clinics.clinic(update.clinicId))
        return Outcome::fail(u"There is no clinic with the number "
                             + QString::number(update.clinicId) + u'.');
    const QString refused =
        records.save(sessionActor(env.session), update.record, update.replaceLists);
    if (!refused.isEmpty())
        return Outcome::fail(u"The heading cannot be filed: " + refused + u'.');
    return Outcome::result({QStringLiteral("1")});
}

Outcome eraseFromTeamList(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const qint64 patient = positiveNumber(env.param(0));
    if (patient == 0 || !clinics.patient(patient))
        return noPatient(env.param(0));
    const QString name = env.param(1).trimmed();
    if (name.isEmpty())
        return Outcome::fail(QStringLiteral("The clinic's name is missing."));
    std::optional<ClinicRecord> clinic;
    for (const ClinicRecord &c : clinics.clinics())
        if (c.name == name)
            clinic = c;
    if (!clinic)
        return Outcome::fail(u"There is no clinic named " + name + u'.');
    TeamListStore teams(*env.store);
    if (teams.teamList(clinic->id).isEmpty())
        return Outcome::result(
            {u"0^The clinic " + name + u" has no team list (its \"team list\" parameter)."});
    const bool removed = teams.removePatient(sessionActor(env.session), clinic->id, patient);
    return Outcome::result({removed ? QStringLiteral("1^Taken off the team list.")
                                    : QStringLiteral("1^Not on the team list.")});
}

// "QXKT2 REMIND": patient, the reminder's short date, its lines joined by "^". The reminder
// is kept where the heading keeps it, so "QXKT1 ACDATA" shows it at the next start; no
// text (and no date) clears it.
Outcome setReminder(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const QString asked = env.param(0).trimmed();
    const qint64 patient = positiveNumber(asked);
    if (patient == 0 || !clinics.patient(patient))
        return noPatient(asked);
    const QString dateText = env.param(1).trimmed();
    const QStringList lines = env.param(2).split(u'^');
    const bool clearing = std::all_of(lines.cbegin(), lines.cend(),
                                      [](const QString &l) { return l.trimmed().isEmpty(); });
    QDate day;
    if (!clearing || !dateText.isEmpty()) {
        day = dayOfShortDate(dateText, clinicNow(*env.store, env.config).date());
        if (!day.isValid())
            return Outcome::fail(u"The reminder date \"" + env.param(1)
                                 + u"\" is not a date such as 12/29/26.");
    }
    const QString why =
        RecordStore(*env.store).setReminder(sessionActor(env.session), patient, day, lines);
    if (!why.isEmpty())
        return Outcome::fail(u"The reminder cannot be stored: " + why + u'.');
    return Outcome::result({QStringLiteral("1")});
}

} // namespace

void registerHeadingProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT1 ADDTOP"), addHeading});
    registry.add({QStringLiteral("QXKT1 TERASE"), eraseFromTeamList});
    registry.add({QStringLiteral("QXKT2 REMIND"), setReminder});
}

} // namespace cvn::srv
