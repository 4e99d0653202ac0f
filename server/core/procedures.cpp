/*
 * Looks procedures up by name, decides whether a session may call one, and runs it.
 * registerAllProcedures fills the registry at start; a call then goes from find, whose result may
 * be null, into callProcedure, which asks refusal first and runs the handler only when no reason
 * comes back. Handlers read their parameters through CallEnv, and secret ones are wiped when the
 * call ends.
 */
#include "server/core/procedures.h"

#include "server/core/brokerprocs.h"
#include "server/core/database.h"
#include "server/documents/cosignprocs.h"
#include "server/documents/procs.h"
#include "server/encounter/dsnprocs.h"
#include "server/encounter/lexiconprocs.h"
#include "server/patient/procs.h"
#include "server/record/headingprocs.h"
#include "server/record/procs.h"
#include "server/reports/procs.h"
#include "server/signon/procs.h"
#include "server/visit/procs.h"

#include <QtGlobal>

namespace cvn::srv {

QString CallEnv::param(int i) const
{
    const Param *p = paramAt(i);
    if (!p)
        return {};
    // A list without entries gives empty text, the same as an absent parameter.
    if (p->kind == ParamKind::List || p->kind == ParamKind::Global)
        return p->entries.isEmpty() ? QString() : p->entries.first().second;
    return p->value;
}

const Param *CallEnv::paramAt(int i) const
{
    return (i >= 0 && i < request.params.size()) ? &request.params.at(i) : nullptr;
}

void ProcedureRegistry::add(Procedure procedure)
{
    if (m_procedures.contains(procedure.name))
        qFatal("procedure registered twice: %s", qPrintable(procedure.name));
    // The key is copied out first, because moving the procedure would empty its name.
    const QString name = procedure.name;
    m_procedures.emplace(name, std::move(procedure));
}

// The pointer leads into the hash, and a later add may move the values, so register everything
// before keeping one.
const Procedure *ProcedureRegistry::find(const QString &name) const
{
    auto it = m_procedures.constFind(name);
    return it == m_procedures.constEnd() ? nullptr : &it.value();
}

QStringList ProcedureRegistry::names() const
{
    QStringList out = m_procedures.keys();
    out.sort();
    return out;
}

void registerAllProcedures(ProcedureRegistry &registry)
{
    registerBrokerProcedures(registry);
    registerSignonProcedures(registry);
    registerPatientProcedures(registry);
    registerRecordProcedures(registry);
    registerHeadingProcedures(registry);
    registerDsnProcedures(registry);
    registerLexiconProcedures(registry);
    registerDocumentProcedures(registry);
    registerCosignProcedures(registry);
    registerConsultProcedures(registry);
    registerVisitProcedures(registry);
    registerReportProcedures(registry);
}

QString refusal(const Procedure *procedure, const QString &name, const Session &session)
{
    // The order counts: connection first, then the null check that the access tests below depend
    // on.
    if (!session.connected)
        return QStringLiteral("The connection was not opened with TCPConnect.");
    if (!procedure)
        return u"Remote procedure not registered: " + name;
    if (procedure->access == Access::Open)
        return {};
    if (!session.signedOn())
        return u"Not signed on: sign on before calling " + name + u'.';
    // The context must match exactly, including case.
    if (procedure->access == Access::InContext && session.context != procedure->context)
        return u"Application context has not been created: " + name + u" runs in the context \""
            + procedure->context + u"\".";
    return {};
}

void wipeParams(const Request &request)
{
    // Both value and entries are wiped whatever the kind; const references keep the strings from
    // detaching, so the shared buffer itself is overwritten.
    for (const Param &p : request.params) {
        wipeShared(p.value);
        for (const QPair<QString, QString> &entry : p.entries) {
            wipeShared(entry.first);
            wipeShared(entry.second);
        }
    }
}

Outcome callProcedure(const Procedure *procedure, CallEnv &env)
{
    const QString why = refusal(procedure, env.request.name, env.session);
    if (!why.isEmpty()) {
        // A null procedure cannot say whether its parameters were secret, so they count as secret.
        if (!procedure || procedure->secretParams)
            wipeParams(env.request);
        return Outcome::fail(why);
    }
    // Codes and signatures must not outlive the call in memory that is freed unwiped.
    struct Wiper
    {
        const Procedure *procedure;
        const Request &request;
        // Runs on a normal return, after the catch below, and when another exception leaves the
        // function.
        ~Wiper()
        {
            if (procedure->secretParams)
                wipeParams(request);
        }
    } wiper {procedure, env.request};
    try {
        return procedure->handler(env);
    } catch (const StoreError &e) {
        qWarning("database error in %s: %s", qPrintable(procedure->name), qPrintable(e.message()));
        return Outcome::fail(QStringLiteral("The server could not read or write its database."));
    }
}

} // namespace cvn::srv
