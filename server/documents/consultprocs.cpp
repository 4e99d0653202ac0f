// Consults the clinic was asked for: the patient's pending ones for the clinic's consult
// service, and their completion with the note that answers them.
#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/text.h"
#include "server/documents/cosignprocs.h"
#include "server/documents/cosignstore.h"
#include "server/patient/clinicstore.h"

namespace cvn::srv {

namespace {

// "requested^number^service^reason", oldest first.
Outcome pendingConsults(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    if (id == 0 || !ClinicStore(*env.store).patient(id))
        return Outcome::fail(u"There is no patient with the number " + env.param(0) + u'.');
    // A clinic without a consult service has no consults to offer.
    const QString service = env.param(1).trimmed();
    if (service.isEmpty())
        return Outcome::result({});
    QStringList lines;
    for (const ConsultRecord &c : CosignStore(*env.store).pendingConsults(id, service))
        lines.append(shortDate(c.requestedOn) + u'^' + QString::number(c.id) + u'^' + c.service
                     + u'^' + c.reason);
    return Outcome::result(lines);
}

// "1" when the consult is completed with the note; "0^why" when it was not pending.
Outcome completeConsult(CallEnv &env)
{
    const qint64 consultId = positiveNumber(env.param(0));
    if (consultId == 0)
        return Outcome::fail(u"The consult number \"" + env.param(0)
                             + u"\" (parameter 1) is not a whole positive number.");
    const qint64 noteId = positiveNumber(env.param(1));
    if (noteId == 0)
        return Outcome::fail(u"The note number \"" + env.param(1)
                             + u"\" (parameter 2) is not a whole positive number.");
    const qint64 provider = positiveNumber(env.param(2));
    // A consult is completed in the name of the user who signed the note, never another's.
    if (provider == 0 || provider != env.session.duz)
        return Outcome::fail(u"The provider \"" + env.param(2)
                             + u"\" (parameter 3) is not the signed-on user.");
    CosignStore store(*env.store);
    const std::optional<ConsultRecord> c = store.consult(consultId);
    if (!c)
        return Outcome::fail(u"There is no consult with the number " + env.param(0) + u'.');
    if (!store.completeConsult(sessionActor(env.session), consultId, noteId, provider,
                               env.config.clock()))
        return Outcome::result({QStringLiteral("0^The consult is not pending.")});
    return Outcome::result({QStringLiteral("1")});
}

} // namespace

void registerConsultProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXKTX CONSULT"), pendingConsults}));
    registry.add({QStringLiteral("QXKT CONCOMP"), completeConsult});
}

} // namespace cvn::srv
