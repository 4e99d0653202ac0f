#include "server/core/brokerprocs.h"

#include "server/core/procedures.h"
#include "server/core/scramble.h"
#include "server/core/store.h"

namespace cvn::srv {

namespace {

Outcome createContext(CallEnv &env)
{
    QString name;
    if (!unscramble(env.param(0), name))
        return Outcome::fail(QStringLiteral("The context name could not be read."));
    // A failed attempt leaves no context open, as the client assumes.
    env.session.context.clear();
    if (name.isEmpty())
        return Outcome::result({QStringLiteral("1")});
    if (!env.session.signedOn())
        return Outcome::fail(u"The user does not have access to option " + name
                             + u": nobody is signed on.");
    if (!env.store->contextExists(name))
        return Outcome::fail(u"Option " + name + u" is not known to this server.");
    if (!env.store->mayUseContext(env.session.duz, name))
        return Outcome::fail(u"The user does not have access to option " + name
                             + u". Ask the clinic's Tessel administrator to assign it to you.");
    env.session.context = name;
    return Outcome::result({QStringLiteral("1")});
}

} // namespace

void registerBrokerProcedures(ProcedureRegistry &registry)
{
    // The name is scrambled like a code but is no secret; it stays out of the log all the
    // same so that the log never shows scrambled text.
    registry.add({QStringLiteral("ZRQ CREATE CONTEXT"), createContext, Access::Open, true});
    registry.add({QStringLiteral("ZRQ GET BROKER INFO"),
                  [](CallEnv &env) {
                      return Outcome::result({QString::number(env.config.brokerTimeoutSeconds)});
                  },
                  Access::Open, false, false});
    registry.add({QStringLiteral("ZRQ IM HERE"),
                  [](CallEnv &) { return Outcome::result({QStringLiteral("1")}); }, Access::Open,
                  false, false});
}

} // namespace cvn::srv
