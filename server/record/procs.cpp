// The patient's anticoagulation record as the program loads it at start-up, with the
// chart lock the program checks before it shows anything of the record.
#include "server/record/procs.h"

#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/recordstore.h"

namespace cvn::srv {

namespace {

// The record is read as it stands: the encounter date the program sends names the visit
// it is about to enter, which does not change the stored record.
Outcome anticoagData(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    ClinicStore clinics(*env.store);
    if (id == 0 || !clinics.patient(id))
        return Outcome::fail(u"There is no patient with the number " + env.param(0) + u'.');
    RecordStore records(*env.store);
    return Outcome::result(
        anticoagDataLines(records.record(id), chartLockFlag(clinics, id, env.session)));
}

} // namespace

void registerRecordProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXKT1 ACDATA"), anticoagData}));
}

} // namespace cvn::srv
