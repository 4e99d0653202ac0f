// The patient's record as the program loads it at start-up: the last hematocrit, the INR
// history, address and phones, the anticoagulation record with the chart lock the program
// checks before it shows anything, the flowsheet, the outside INRs, percent in goal and
// show rate. Every procedure here reads only.
#include "server/record/procs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"

namespace cvn::srv {

namespace {

Outcome noPatient(const QString &asked)
{
    return Outcome::fail(u"There is no patient with the number " + asked + u'.');
}

// The patient named by parameter 0, remembered as the session's record patient.
std::optional<PatientRecord> patientOf(CallEnv &env, ClinicStore &clinics, const QString &asked)
{
    const qint64 id = positiveNumber(asked);
    std::optional<PatientRecord> p = id > 0 ? clinics.patient(id) : std::nullopt;
    if (p)
        env.session.recordPatient = p->id;
    return p;
}

// The record is read as it stands: the encounter date the program sends names the visit
// it is about to enter, which does not change the stored record; a text that is no
// server date at all is refused, since it shows the caller is confused.
Outcome anticoagData(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    const QString encounter = env.param(1).trimmed();
    if (!encounter.isEmpty() && !dayOfServerDate(encounter).isValid())
        return Outcome::fail(u"The encounter date " + encounter
                             + u" is not a server date such as 3261222.0930.");
    RecordStore records(*env.store);
    return Outcome::result(
        anticoagDataLines(records.record(p->id), chartLockFlag(clinics, p->id, env.session)));
}

Outcome hematocrit(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    return Outcome::result(
        {hematocritLine(HistoryStore(*env.store).newestLabResult(p->id, LabKind::Hematocrit))});
}

Outcome inrHistory(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    return Outcome::result(inrLines(HistoryStore(*env.store).labResults(p->id, LabKind::Inr)));
}

// The temporary address counts from its first to its last day, both included.
bool temporaryAddressInForce(const PatientRecord &p, const QDate &today)
{
    return !p.tempStreet1.isEmpty() && p.tempFrom.isValid() && p.tempTo.isValid()
        && p.tempFrom <= today && today <= p.tempTo;
}

Outcome address(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    // The bad-address flag belongs to the patient, not to one address: it is sent also
    // while the temporary address is in force, so the clinic confirms both.
    const QString bad = p->badAddress ? QStringLiteral("1") : QStringLiteral("0");
    const QStringList pieces = temporaryAddressInForce(*p, clinicNow(*env.store, env.config).date())
        ? QStringList {p->tempStreet1, p->tempStreet2, QString(), p->tempCity,
                       p->tempState,   p->tempZip,     bad,       QStringLiteral(".121")}
        : QStringList {p->street1, p->street2, p->street3, p->city,
                       p->state,   p->zip,     bad,        QString()};
    return Outcome::result({pieces.join(u'^')});
}

Outcome phones(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    // Away at the temporary address the patient is reached at its phone.
    const bool away = temporaryAddressInForce(*p, clinicNow(*env.store, env.config).date())
        && !p->tempPhone.isEmpty();
    return Outcome::result(
        {(away ? p->tempPhone : p->phoneHome) + u'^' + p->phoneWork + u'^' + p->phoneCell});
}

Outcome flowsheet(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    return Outcome::result(flowsheetLines(HistoryStore(*env.store).flowsheet(p->id)));
}

// The program sends only its recent flowsheet INRs ("^^value^date^value^date..."), whose
// first piece is empty: the patient is the one this connection's record load is about.
// A number in the first piece names the patient instead. The INR pairs are not needed:
// every outside result is answered, and the program merges a point it already has.
Outcome outsideInrs(CallEnv &env)
{
    const QString text = env.param(0);
    ClinicStore clinics(*env.store);
    const QString first = text.section(u'^', 0, 0).trimmed();
    qint64 id = env.session.recordPatient;
    if (!first.isEmpty()) {
        const std::optional<PatientRecord> p = patientOf(env, clinics, first);
        if (!p)
            return noPatient(first);
        id = p->id;
    }
    if (id == 0)
        return Outcome::fail(QStringLiteral(
            "No patient for the outside INRs: read the patient's record (\"QXKT INR\") on this "
            "connection first, or give the patient's number before the first \"^\"."));
    return Outcome::result(
        outsideInrLines(HistoryStore(*env.store).labResults(id, LabKind::OutsideInr)));
}

Outcome percentInGoal(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    const QString mode = env.param(1).trimmed();
    if (!mode.isEmpty() && mode != u"1")
        return Outcome::fail(u"The percent-in-goal mode " + mode
                             + u" is neither 1 (stable visits) nor empty (all visits).");
    const std::optional<AnticoagRecord> r = RecordStore(*env.store).record(p->id);
    const QString goal = r && !r->goalLow.isEmpty() ? r->goalLow + u'-' + r->goalHigh : QString();
    return Outcome::result(
        {rateLine(HistoryStore(*env.store).percentInGoal(p->id, mode == u"1", goal), false)});
}

Outcome showRate(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const std::optional<PatientRecord> p = patientOf(env, clinics, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    return Outcome::result({rateLine(HistoryStore(*env.store).showRate(p->id), true)});
}

} // namespace

void registerRecordProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXKT HCT"), hematocrit}));
    registry.add(readsOnly({QStringLiteral("QXKT INR"), inrHistory}));
    registry.add(readsOnly({QStringLiteral("QXKT3 PTADR"), address}));
    registry.add(readsOnly({QStringLiteral("QXKT3 PTFONE"), phones}));
    registry.add(readsOnly({QStringLiteral("QXKT1 ACDATA"), anticoagData}));
    registry.add(readsOnly({QStringLiteral("QXKT1 FLOWTT"), flowsheet}));
    registry.add(readsOnly({QStringLiteral("QXKT1 OUTINR"), outsideInrs}));
    registry.add(readsOnly({QStringLiteral("QXKT1 PCGOAL"), percentInGoal}));
    registry.add(readsOnly({QStringLiteral("QXKT2 SHOWRATE"), showRate}));
    registerComplicationProcedures(registry);
    registerFlowsheetProcedures(registry);
}

} // namespace cvn::srv
