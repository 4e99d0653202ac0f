#include "app/shell/serverlink.h"

#include "app/shell/visitsession.h"
#include "broker/rpccall.h"

#include <vector>

namespace cvn {

bool ConnectWithArguments(const QStringList &arguments, const QString &context)
{
    const bool connected = ConnectToServer(context, arguments.mid(1));
    if (TZEDOvorod *broker = SharedBroker()) {
        broker->AccessVerifyCodes.fill(u' ');
        broker->AccessVerifyCodes.clear();
    }
    return connected;
}

std::optional<QString> SharedBrokerLastError()
{
    const TZEDOvorod *broker = SharedBroker();
    // An empty text would only show an empty box after the connection's own report.
    if (!broker || broker->RPCBError.isEmpty())
        return std::nullopt;
    return broker->RPCBError;
}

QStringList CallProcedure(const QString &procedure, const QStringList &parameters)
{
    std::vector<RPCValue> values;
    values.reserve(static_cast<std::size_t>(parameters.size()));
    for (const QString &parameter : parameters)
        values.emplace_back(parameter);
    CallRPC(procedure, values);
    if (LastCallEndedInServerError())
        throw ServerErrorShown();
    return RPCResults();
}

bool ServerConnected()
{
    const TZEDOvorod *broker = SharedBroker();
    return broker && broker->Connected();
}

void SetSilentSignonCodes(const QString &accessVerify)
{
    // RPCResults makes the shared broker when there is none yet.
    RPCResults();
    SharedBroker()->AccessVerifyCodes = accessVerify;
}

} // namespace cvn
