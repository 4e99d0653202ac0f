/*
 * Links the main window to the one shared broker by two routes. Plain calls and calls with mixed
 * parameters go through CallRPC, after which a server error already shown becomes a
 * ServerErrorShown exception. The other list calls fill the broker's own parameters and call it
 * directly, so that check has no part in them; they need a live connection first and throw when
 * there is none. Sign-on codes are placed on the broker before connecting and wiped after the
 * attempt.
 */
#include "app/shell/serverlink.h"

#include "app/shell/visitsession.h"
#include "broker/busycursor.h"
#include "broker/rpccall.h"
#include "broker/wsockerror.h"

#include <vector>

namespace cvn {

bool connectWithArguments(const QStringList &arguments, const QString &context)
{
    // The first argument is the program itself, so only the options after it are passed on.
    const bool connected = ConnectToServer(context, arguments.mid(1));
    if (TZEDOvorod *broker = SharedBroker()) {
        // Done after a failed connect too, so the codes do not stay on the broker; they are
        // overwritten with blanks before the string is emptied.
        broker->AccessVerifyCodes.fill(u' ');
        broker->AccessVerifyCodes.clear();
    }
    return connected;
}

std::optional<QString> sharedBrokerLastError()
{
    // What is left to tell after a failed connect: nothing after a cancel or when the user
    // has been told already, so that no message comes twice.
    return ConnectFailureMessage();
}

QStringList callServerProcedure(const QString &procedure, const QStringList &parameters)
{
    std::vector<RPCValue> values;
    values.reserve(static_cast<std::size_t>(parameters.size()));
    for (const QString &parameter : parameters)
        values.emplace_back(parameter);
    CallRPC(procedure, values);
    // Without the throw a caller could not tell a failed call from one that returned no lines.
    if (lastCallEndedInServerError())
        throw ServerErrorShown();
    return RPCResults();
}

QStringList callWithListParameter(const QString &procedure,
                                  const QList<QPair<QString, QString>> &entries)
{
    return callWithLiteralsAndList(procedure, {}, entries);
}

namespace {

// One call on the broker itself, outside the call layer and its log; parameters in order.
QStringList callOnBroker(TZEDOvorod &broker, const QString &procedure,
                         const QList<VisitSession::CallParameter> &parameters)
{
    broker.RemoteProcedure = procedure;
    // Parameters of an earlier call would otherwise remain behind a shorter new set.
    broker.Param.Clear();
    int index = 0;
    for (const VisitSession::CallParameter &p : parameters) {
        TParamRecord &param = broker.Param[index++];
        if (p.isList) {
            param.PType = TParamType::list;
            for (const auto &[subscript, value] : p.entries)
                param.Mult[subscript] = value;
        } else {
            param.PType = TParamType::literal;
            param.Value = p.literal;
        }
    }
    broker.Call();
    return broker.Results;
}

TZEDOvorod &connectedBroker()
{
    TZEDOvorod *broker = SharedBroker();
    // Checked before the broker's parameters are touched; a missing broker and a dropped
    // connection are reported alike.
    if (!broker || !broker->Connected())
        throw makeBrokerError(QStringLiteral("connection lost"), 10057);
    return *broker;
}

} // namespace

QStringList callWithLiteralsAndList(const QString &procedure, const QStringList &literals,
                                    const QList<QPair<QString, QString>> &entries)
{
    BusyCursor busy;
    TZEDOvorod &broker = connectedBroker();
    QList<VisitSession::CallParameter> parameters;
    for (const QString &literal : literals)
        parameters.append(VisitSession::CallParameter::text(literal));
    // The list goes last: with two literals they take Param[0] and Param[1] and the list Param[2].
    // With no literals it is Param[0].
    parameters.append(VisitSession::CallParameter::list(entries));
    return callOnBroker(broker, procedure, parameters);
}

namespace {

// Fills a list parameter with its own subscripts (a string list would be numbered 1, 2, ...).
class ListSupplier : public IRPCParamSupplier
{
public:
    explicit ListSupplier(const QList<QPair<QString, QString>> &entries)
        : m_entries(entries)
    { }
    void FillParam(TParamRecord &param) override
    {
        param.PType = TParamType::list;
        for (const auto &[subscript, value] : m_entries)
            param.Mult[subscript] = value;
    }

private:
    // Held by reference, so the entries must outlive the call; they belong to the caller's
    // parameter list, which does.
    const QList<QPair<QString, QString>> &m_entries;
};

} // namespace

QStringList callWithParameters(const QString &procedure,
                               const QList<VisitSession::CallParameter> &parameters)
{
    std::vector<ListSupplier> suppliers;
    // The reserve is needed for correctness, not only speed: values keeps pointers to these
    // elements, and a reallocation while adding would leave them dangling. The number of
    // parameters is the upper limit, reached when each one is a list.
    suppliers.reserve(static_cast<std::size_t>(parameters.size()));
    std::vector<RPCValue> values;
    values.reserve(static_cast<std::size_t>(parameters.size()));
    for (const VisitSession::CallParameter &p : parameters) {
        if (p.isList) {
            suppliers.emplace_back(p.entries);
            values.emplace_back(static_cast<IRPCParamSupplier *>(&suppliers.back()));
        } else {
            values.emplace_back(p.literal);
        }
    }
    CallRPC(procedure, values);
    if (lastCallEndedInServerError())
        throw ServerErrorShown();
    return RPCResults();
}

QStringList callDirectWithParameters(const QString &procedure,
                                     const QList<VisitSession::CallParameter> &parameters)
{
    BusyCursor busy;
    TZEDOvorod &broker = connectedBroker();
    // Cleared before the call, so that a call that throws does not leave the previous procedure's
    // lines in the broker.
    broker.Results.clear();
    broker.setClearParameters(true);
    broker.setClearResults(true);
    return callOnBroker(broker, procedure, parameters);
}

bool serverConnected()
{
    const TZEDOvorod *broker = SharedBroker();
    return broker && broker->Connected();
}

void setSilentSignonCodes(const QString &accessVerify)
{
    // RPCResults makes the shared broker when there is none yet.
    RPCResults();
    SharedBroker()->AccessVerifyCodes = accessVerify;
}

} // namespace cvn
