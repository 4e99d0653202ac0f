// The main window's procedures over the program's call layer (the shared broker): the
// connection with the application context, literal-parameter calls and security keys.
#pragma once

#include "app/shell/visitsession.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// ConnectToServer with the command line's options (arguments: program first).
bool connectWithArguments(const QStringList &arguments, const QString &context);
// What start-up tells after a failed connect (nothing after a cancel, or when the user
// has been told already).
std::optional<QString> sharedBrokerLastError();
// CallRPC with literal text parameters; the result lines. Broker errors are thrown, and a
// server error that the call layer has shown as ServerErrorShown (there is no result).
QStringList callServerProcedure(const QString &procedure, const QStringList &parameters);
// A procedure with one list parameter, called on the shared broker directly (with the
// hourglass, not in the call log); the result lines. Broker errors are thrown.
QStringList callWithListParameter(const QString &procedure,
                                  const QList<QPair<QString, QString>> &entries);
// A procedure with literal and list parameters through the call layer (the call log, the
// hourglass, a server error shown as ServerErrorShown); the result lines.
QStringList callWithParameters(const QString &procedure,
                               const QList<VisitSession::CallParameter> &parameters);
// The same with literal parameters before the list (a document's number and its fields).
QStringList callWithLiteralsAndList(const QString &procedure, const QStringList &literals,
                                    const QList<QPair<QString, QString>> &entries);
// A procedure with literal and list parameters in their order, called on the shared broker
// directly (with the hourglass, not in the call log): the last results are cleared first and
// the broker clears parameters and results on each call. Broker errors are thrown.
QStringList callDirectWithParameters(const QString &procedure,
                                     const QList<VisitSession::CallParameter> &parameters);
// Whether the shared broker is still connected.
bool serverConnected();

// Access and verify code ("access;verify") for a silent sign-on of the shared broker; the
// broker forgets them once it is connected.
void setSilentSignonCodes(const QString &accessVerify);

} // namespace cvn
