// The clinics: the list the clinic box offers, each clinic's parameter record, the
// indications for care, and the encounter a visit is filed against in a clinic.
#include "server/clinicstore.h"
#include "server/procedures.h"
#include "server/store.h"

namespace cvn::srv {

namespace {

// The first line is the number of clinics and one "name^id;location" line follows for each, so a
// reader can take the count and then that many lines. With no clinics the lone "0" is the same
// count with nothing after it.
Outcome clinicList(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const QList<ClinicRecord> all = clinics.clinics();
    if (all.isEmpty())
        return Outcome::result({QStringLiteral("0")});
    QStringList lines {QString::number(all.size())};
    for (const ClinicRecord &c : all)
        lines.append(c.name + u'^' + c.locationText());
    return Outcome::result(lines);
}

Outcome parameterRecord(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    // The clinic arrives in the "id;location" form that clinicList hands out, so "12;ANTICOAG
    // CLINIC" is looked up as 12.
    const qint64 clinicId = leadingNumber(env.param(0), u';');
    const std::optional<QStringList> lines =
        clinicId > 0 ? clinics.parameterLines(clinicId) : std::nullopt;
    // A clinic without a record, or a number that is not positive, gets one line of 17 carets: 18
    // empty pieces, not a failure.
    if (!lines)
        return Outcome::result({QString(17, u'^')});
    return Outcome::result(*lines);
}

Outcome indicationList(CallEnv &env)
{
    QDate day = dayOfServerDate(env.param(0));
    // The day picks the code system: 30 September 2015 lists the ICD-9-CM indications, 1 October
    // 2015 the ICD-10-CM ones. A missing or unreadable date counts as the clinic's today.
    if (!day.isValid())
        day = clinicNow(*env.store, env.config).date();
    ClinicStore clinics(*env.store);
    const QStringList lines = clinics.indications(codeSystemOn(day));
    if (lines.isEmpty())
        return Outcome::result({QStringLiteral("0")});
    return Outcome::result(lines);
}

Outcome appointmentMatch(CallEnv &env)
{
    bool ok = false;
    const qint64 patientId = env.param(0).trimmed().toLongLong(&ok);
    const qint64 clinicId = leadingNumber(env.param(1), u';');
    const QDateTime now = clinicNow(*env.store, env.config);
    ClinicStore clinics(*env.store);
    std::optional<QDateTime> appointment;
    // Bad numbers skip the lookup and still get the current clinic time, exactly as a day without
    // an appointment does.
    if (ok && patientId > 0 && clinicId > 0)
        appointment = clinics.firstAppointmentOn(patientId, clinicId, now.date());
    return Outcome::result({serverDateTime(appointment ? *appointment : now)});
}

} // namespace

void registerClinicProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKTSET GETCLINS"), clinicList});
    registry.add({QStringLiteral("QXKTSET GET"), parameterRecord});
    registry.add({QStringLiteral("QXKTSET INDICS"), indicationList});
    registry.add({QStringLiteral("QXKT APPTMTCH"), appointmentMatch});
}

} // namespace cvn::srv
