// The patient's anticoagulation record as the program loads it at start-up, with the
// chart lock the program checks before it shows anything of the record.
#include "server/clinicstore.h"
#include "server/procedures.h"
#include "server/recordstore.h"
#include "server/store.h"

namespace cvn::srv {

namespace {

// The record is read as it stands: the encounter date the program sends names the visit
// it is about to enter, which does not change the stored record.
Outcome anticoagData(CallEnv &env)
{
    bool ok = false;
    const QString asked = env.param(0).trimmed();
    const qint64 id = asked.toLongLong(&ok);
    ClinicStore clinics(*env.store);
    if (!ok || id <= 0 || !clinics.patient(id))
        return Outcome::fail(u"There is no patient with the number " + env.param(0) + u'.');
    RecordStore records(*env.store);
    return Outcome::result(
        anticoagDataLines(records.record(id), chartLockFlag(clinics, id, env.session)));
}

} // namespace

void registerRecordProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT1 ACDATA"), anticoagData});
}

} // namespace cvn::srv
