// The patient at start-up: who the program was started for, whether the anticoagulation
// clinic knows the patient, who the signed-on user is, and the chart lock that keeps a
// second user out of a chart that is open. The clinics: the list the clinic box offers,
// each clinic's parameter record, the indications for care, and the encounter a visit is
// filed against in a clinic.
#include "server/patient/procs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"

namespace cvn::srv {

namespace {

// The clinic the patient is seen in: the patient's own, else the user's, else the first.
qint64 clinicOfPatient(ClinicStore &clinics, const PatientRecord &p, qint64 duz)
{
    if (p.homeClinicId > 0 && clinics.clinic(p.homeClinicId))
        return p.homeClinicId;
    const qint64 own = clinics.userClinic(duz);
    if (own > 0 && clinics.clinic(own))
        return own;
    const QList<ClinicRecord> all = clinics.clinics();
    return all.isEmpty() ? 0 : all.first().id;
}

int ageOn(const QDate &birth, const QDate &day)
{
    if (!birth.isValid())
        return 0;
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

Outcome identifyPatient(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const QString asked = env.param(0).trimmed();
    const qint64 id =
        asked.isEmpty() ? clinics.selectedPatient(env.session.duz) : positiveNumber(asked);
    const std::optional<PatientRecord> p = id > 0 ? clinics.patient(id) : std::nullopt;
    if (!p)
        return Outcome::result({QStringLiteral("0")});
    const QDateTime now = clinicNow(*env.store, env.config);
    const qint64 clinicId = clinicOfPatient(clinics, *p, env.session.duz);
    const std::optional<ClinicRecord> clinic = clinics.clinic(clinicId);
    const std::optional<QDateTime> appointment =
        clinic ? clinics.firstAppointmentOn(p->id, clinicId, now.date()) : std::nullopt;
    const int timeout = env.session.userTimeoutSeconds > 0
        ? env.session.userTimeoutSeconds
        : env.store->intSetting(QStringLiteral("user_timeout"), 300);
    const QStringList pieces {
        QString::number(p->id),
        p->name,
        p->sex,
        p->birthDate.isValid() ? serverDate(p->birthDate) : QString(),
        p->birthDate.isValid() ? QString::number(ageOn(p->birthDate, now.date())) : QString(),
        p->ssn,
        shortDate(now.date()),
        clinic ? clinic->locationText() : QString(),
        QString::number(timeout),
        serverDateTime(appointment ? *appointment : now),
    };
    return Outcome::result({pieces.join(u'^')});
}

Outcome checkPatient(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const qint64 id = positiveNumber(env.param(0));
    const std::optional<PatientRecord> p = id > 0 ? clinics.patient(id) : std::nullopt;
    if (!p)
        return Outcome::fail(u"There is no patient with the number " + env.param(0) + u'.');
    if (clinics.isEnrolled(id))
        return Outcome::result({QStringLiteral("0")});
    // A new patient is entered with an intake note under the clinic's letter heading;
    // without them the clinic cannot take the patient on.
    const qint64 clinicId = clinicOfPatient(clinics, *p, env.session.duz);
    const bool ready = clinicId > 0
        && !clinics.parameter(clinicId, QStringLiteral("intake_note_title")).isEmpty()
        && !clinics.parameter(clinicId, QStringLiteral("letter_heading")).isEmpty();
    return Outcome::result({ready ? QStringLiteral("1") : QStringLiteral("99")});
}

Outcome provider(CallEnv &env)
{
    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    if (!user)
        return Outcome::fail(QStringLiteral("The signed-on user is not on file."));
    return Outcome::result(
        {QString::number(user->duz) + u'^' + user->name + u'^' + initialsOf(user->name)});
}

Outcome lockChart(CallEnv &env)
{
    // "patient^provider". The lock is always the signed-on user's: the provider number
    // the client names is not trusted to say who holds it.
    const QString text = env.param(0);
    const qint64 id = positiveNumber(text.section(u'^', 0, 0));
    ClinicStore clinics(*env.store);
    Session &s = env.session;
    const QString key = sessionKey(s);
    switch (clinics.lockChart(sessionActor(s), id, s.duz, key, s.peer, env.config.clock())) {
    case LockResult::Taken:
        // The lock is live while this session lasts: the unlock utility of another user
        // leaves it alone until the connection is gone.
        if (!s.liveHold)
            s.liveHold = liveSessionHold(key);
        return Outcome::result({QStringLiteral("1")});
    case LockResult::HeldByOther:
        return Outcome::result(
            {u"0^in use by " + clinics.chartLock(id).value_or(ChartLock {}).holderName});
    case LockResult::NoSuchPatient:
        break;
    }
    return Outcome::result({QStringLiteral("0^no such patient")});
}

Outcome unlockChart(CallEnv &env)
{
    // Answers as "QXKT1 LOCK" does: "1" released, "0" not locked, "0^in use by holder" when
    // another user holds it on a connection that is still open.
    ClinicStore clinics(*env.store);
    const qint64 id = positiveNumber(env.param(0));
    switch (clinics.unlockChart(sessionActor(env.session), id, env.session.duz)) {
    case UnlockResult::Released:
        return Outcome::result({QStringLiteral("1")});
    case UnlockResult::HeldByOther:
        return Outcome::result(
            {u"0^in use by " + clinics.chartLock(id).value_or(ChartLock {}).holderName});
    case UnlockResult::NotLocked:
        break;
    }
    return Outcome::result({QStringLiteral("0")});
}

Outcome lockedCharts(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    QStringList lines;
    for (const ChartLock &lock : clinics.chartLocks())
        lines.append(QString::number(lock.patientId) + u'^' + lock.patientName + u'^'
                     + lock.ssn.right(4));
    return Outcome::result(lines);
}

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
    const qint64 clinicId = leadingNumber(env.param(0), u';');
    const std::optional<QStringList> lines =
        clinicId > 0 ? clinics.parameterLines(clinicId) : std::nullopt;
    if (!lines)
        return Outcome::result({QString(17, u'^')});
    return Outcome::result(*lines);
}

Outcome indicationList(CallEnv &env)
{
    QDate day = dayOfServerDate(env.param(0));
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
    const qint64 patientId = positiveNumber(env.param(0));
    const qint64 clinicId = leadingNumber(env.param(1), u';');
    const QDateTime now = clinicNow(*env.store, env.config);
    ClinicStore clinics(*env.store);
    std::optional<QDateTime> appointment;
    if (patientId > 0 && clinicId > 0)
        appointment = clinics.firstAppointmentOn(patientId, clinicId, now.date());
    return Outcome::result({serverDateTime(appointment ? *appointment : now)});
}

} // namespace

void registerPatientProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT PATIENT"), identifyPatient});
    registry.add({QStringLiteral("QXKT1 PTCHECK"), checkPatient});
    registry.add({QStringLiteral("QXKT PROVIDER"), provider});
    registry.add({QStringLiteral("QXKT1 LOCK"), lockChart});
    registry.add({QStringLiteral("QXKT1 UNLOCK"), unlockChart});
    registry.add({QStringLiteral("QXKT1 GETPT"), lockedCharts});
    registry.add({QStringLiteral("QXKTSET GETCLINS"), clinicList});
    registry.add({QStringLiteral("QXKTSET GET"), parameterRecord});
    registry.add({QStringLiteral("QXKTSET INDICS"), indicationList});
    registry.add({QStringLiteral("QXKT APPTMTCH"), appointmentMatch});
}

} // namespace cvn::srv
