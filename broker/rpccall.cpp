/*
 * Runs remote procedure calls through one shared broker and keeps a bounded log of them.
 * ConnectToServer picks a server, signs on and opens the application context, which becomes the
 * base context. CallRPC then turns its values into broker parameters, checks the connection,
 * returns to the base context and makes the logged call, whose answer is read through RPCResults.
 * Broker, contexts, log and hooks share one state object, so a call replaces what the one before
 * it left in the results.
 */
#include "broker/rpccall.h"

#include "broker/busycursor.h"
#include "broker/plainerror.h"
#include "broker/registry.h"
#include "broker/signon.h"
#include "broker/wsockerror.h"
#include "common/clock.h"
#include "common/cp1252.h"
#include "common/msgbox.h"
#include "common/pieces.h"
#include "common/workstation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTime>

#include <chrono>
#include <cmath>
#include <deque>
#include <optional>

namespace {

constexpr int kDefaultLogLimit = 100;

// The base context is set by the first context that opens through CreateAppContext and then kept;
// the active one follows what was opened last.
struct CallLayerState
{
    // Becomes null by itself when the broker is destroyed, for instance along with the
    // application, so broker() makes a new one instead of using a dangling pointer.
    QPointer<TZEDOvorod> broker;
    QString baseContext;
    QString activeContext;
    std::deque<QStringList> log;
    int logLimit = kDefaultLogLimit;
    bool showRPCs = false;
    cvn::ServerChooser chooser;
    // What start-up still has to tell after the last ConnectToServer failed.
    std::optional<QString> connectFailure;
    std::function<void()> ender;
    std::function<void(const QString *)> showRPCsListener;
    // The last call ended in a server error that the "Server Error" box has shown.
    bool lastCallServerError = false;
};

CallLayerState &state()
{
    static CallLayerState s;
    return s;
}

TZEDOvorod &broker()
{
    CallLayerState &s = state();
    if (!s.broker) {
        // Owned by the application so that it lives until the program ends.
        auto *b = new TZEDOvorod(QCoreApplication::instance());
        b->KernelLogIn = true;
        b->LogIn.Mode = TLoginMode::lmAppHandle;
        b->setClearParameters(true);
        b->setClearResults(true);
        b->DebugMode = false;
        s.broker = b;
    }
    return *s.broker;
}

// A parameter that carries the user's electronic signature code is never written to the log.
bool carriesSignature(const QString &procedure, int index)
{
    // The index is the zero-based place in the parameter list, so a changed parameter order in one
    // of these procedures needs a change here as well.
    return (procedure == QLatin1String("QXKT SIGCHECK") && index == 0)
        || (procedure == QLatin1String("DQM SIGN RECORD") && index == 1);
}

const QString kMasked = QStringLiteral("********");

QString kindName(TParamType type)
{
    switch (type) {
    case TParamType::literal:
        return QStringLiteral("literal");
    case TParamType::reference:
        return QStringLiteral("reference");
    case TParamType::list:
        return QStringLiteral("list");
    case TParamType::global:
        return QStringLiteral("global");
    case TParamType::empty:
        return QStringLiteral("empty");
    case TParamType::stream:
        return QStringLiteral("stream");
    case TParamType::undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// Texts of the string kinds: a leading SOH makes the parameter a reference.
void setTextParam(TParamRecord &param, const QString &text)
{
    // The SOH itself is cut off: SOH followed by "ABC" becomes a reference with the value "ABC".
    // Empty text is tested first, as it has no character 0, and stays a literal.
    if (!text.isEmpty() && text.at(0) == QChar(1)) {
        param.PType = TParamType::reference;
        param.Value = text.mid(1);
    } else {
        param.PType = TParamType::literal;
        param.Value = text;
    }
}

void notifyShowRPCs(const QString *name)
{
    // Listeners get the procedure name before a call and null once its log entry is stored.
    CallLayerState &s = state();
    if (s.showRPCs && s.showRPCsListener)
        s.showRPCsListener(name);
}

void endApplication()
{
    CallLayerState &s = state();
    if (s.ender)
        s.ender();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

// A call on a lost connection is a failure, not an empty answer: for a filing call an
// empty answer would pass for success. Raised before anything else is sent, so that no
// context call reconnects behind the caller's back.
void requireConnection(TZEDOvorod &b)
{
    if (b.Connected())
        return;
    // Old results are dropped, so a caller that catches the error cannot take the previous call's
    // answer for this one.
    b.Results.clear();
    if (b.ClearParameters())
        b.Param.Clear();
    throw cvn::makeBrokerError(QStringLiteral("connection lost"), 10057);
}

// The server's own text of a broker error that carries one ("Error encountered.\r\n
// Function was: <text>\r\nError was: <the server-error mnemonic>"), else the message.
QString serverTextOf(const QString &message)
{
    const QString head = QStringLiteral("Error encountered.\r\nFunction was: ");
    const QString tail = QStringLiteral("\r\nError was: ") + cvn::brokerErrorText(20002);
    // Both ends must match before anything is cut; a message with just one of them is returned
    // whole. The tail is built from brokerErrorText, so it follows the wording of that table.
    if (message.startsWith(head) && message.endsWith(tail))
        return message.mid(head.size(), message.size() - head.size() - tail.size());
    return message;
}

// The call written to the log.
void loggedCall()
{
    TZEDOvorod &b = broker();
    CallLayerState &s = state();
    const QString procedure = b.RemoteProcedure;
    // Reset before the connection check, so that a call refused there does not leave the flag of
    // an earlier call standing.
    s.lastCallServerError = false;
    notifyShowRPCs(&procedure);
    requireConnection(b);
    // Makes room for one entry. With 100 entries and the limit just lowered to 20, 81 are dropped
    // and the new one becomes the 20th.
    while (!s.log.empty() && static_cast<int>(s.log.size()) >= s.logLimit)
        s.log.pop_front();

    QStringList entry;
    entry.append(procedure);
    // Holds index 1 free; the times are written to entry[1] below, so no line may be inserted
    // before it.
    entry.append(QString()); // the times, once the call has run
    if (s.activeContext != s.baseContext)
        entry.append(QStringLiteral("Context: ") + s.activeContext);
    entry.append(QStringLiteral(" "));
    entry.append(QStringLiteral(
        "Params ------------------------------------------------------------------"));
    // Copied before the call, since broker() turns on ClearParameters and the records may be gone
    // afterwards.
    for (int i = 0; i < b.Param.Count(); ++i) {
        const TParamRecord *p = b.Param.at(i);
        // One decision covers the whole parameter: for a list, each entry's value is masked as
        // well, while its subscript stays readable.
        const bool masked = carriesSignature(procedure, i);
        entry.append(kindName(p->PType) + u'\t' + (masked ? kMasked : p->Value));
        if (p->PType == TParamType::list) {
            for (int k = 0; k < p->Mult.Count(); ++k) {
                entry.append(QStringLiteral("\t(") + p->Mult.Subscript(k) + QStringLiteral(")=")
                             + (masked ? kMasked : p->Mult.Value(k)));
            }
        }
    }

    const auto started = std::chrono::steady_clock::now();
    try {
        b.Call();
    } catch (const EBrokerError &e) {
        // Any other code goes on to the caller, and that call gets no log entry because the push
        // below is not reached.
        if (e.Code != 20002)
            throw;
        // The error is swallowed here, so the caller continues with empty results. Code that must
        // tell this from a true empty answer asks lastCallEndedInServerError.
        b.Results.clear();
        s.lastCallServerError = true;
        ShowMsgBox(QStringLiteral("An error occurred on the server.\r\n\r\n") + e.Action,
                   QStringLiteral("Server Error"), MB_OK);
        // If the ender returns, the call is still logged below.
        if (!b.Connected())
            endApplication();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    entry[1] = QStringLiteral("Ran at:") + cvn::logClockText(cvn::now().time())
        + QStringLiteral("\r\nRun time:") + cvn::logDurationText(elapsed);
    entry.append(QStringLiteral(" "));
    entry.append(QStringLiteral(
        "Results -----------------------------------------------------------------"));
    entry.append(b.Results);
    s.log.push_back(std::move(entry));
    notifyShowRPCs(nullptr);
}

} // namespace

RPCValue RPCValue::pointer(const void *address)
{
    RPCValue v(vtPointer);
    v.m_pointer = address;
    return v;
}

RPCValue RPCValue::object(QObject *object)
{
    RPCValue v(vtObject);
    v.m_object = object;
    return v;
}

RPCValue RPCValue::interface(IRPCInterface *value)
{
    RPCValue v(vtInterface);
    v.m_interface = value;
    return v;
}

RPCValue RPCValue::ofKind(Kind kind)
{
    return RPCValue(kind);
}

// Null until something has needed the broker; unlike broker(), this does not create it.
TZEDOvorod *SharedBroker()
{
    return state().broker.data();
}

bool ConnectToServer(const QString &contextName)
{
    // Drops the first argument, the program's own path.
    return ConnectToServer(contextName, QCoreApplication::arguments().mid(1));
}

bool ConnectToServer(const QString &contextName, const QStringList &arguments)
{
    CallLayerState &s = state();
    // Keeps the message of an earlier attempt from being reported for this one.
    s.connectFailure.reset();
    QString server;
    QString port;
    bool debug = false;
    for (const QString &argument : arguments) {
        const QString upper = argument.toUpper();
        if (upper == QLatin1String("DEBUG"))
            debug = true;
        if (upper == QLatin1String("SHOWRPCS"))
            s.showRPCs = true;
        // Keys match in any case, so "s=alpha" and "SERVER=alpha" do the same, and a later
        // argument overrides an earlier one.
        const QString key = Piece(argument, u'=', 1).toUpper();
        if (key == QLatin1String("S") || key == QLatin1String("SERVER"))
            server = Piece(argument, u'=', 2);
        if (key == QLatin1String("P") || key == QLatin1String("PORT"))
            port = Piece(argument, u'=', 2);
    }
    // One missing half is enough to ask the chooser, which gets both variables by reference and
    // may replace the half that was given.
    if (server.isEmpty() || port.isEmpty()) {
        QString sshUser;
        const int chosen = s.chooser ? s.chooser(server, port, sshUser)
                                     : cvn::FirstKnownServer(server, port, sshUser);
        // Any result but 1 ends the attempt with no failure message stored, so there is nothing
        // for start-up to tell.
        if (chosen != 1)
            return false;
    }
    TZEDOvorod &b = broker();
    try {
        bool ok = false;
        int portNumber = port.trimmed().toInt(&ok);
        // Text that is no number falls back to 9200, and " 9201 " is trimmed to 9201. Zero or a
        // negative number parses, but leaves the broker's listener port as it was.
        if (!ok)
            portNumber = 9200;
        b.setServer(server);
        if (portNumber > 0)
            b.setListenerPort(portNumber);
        b.DebugMode = debug;
        // The sign-on's calls get the same limit as every other call: a loaded server may
        // take longer than the broker's 30-second default to check the codes.
        b.setRPCTimeLimit(300);
        // Server, port and time limit must be set by now, as this opens the connection; the
        // context can be opened only after it.
        b.setConnected(true);
        bool result = CreateAppContext(contextName);
        if (!result) {
            s.connectFailure = !b.RPCBError.isEmpty()
                ? serverTextOf(b.RPCBError)
                : QStringLiteral("The application context \"") + contextName
                    + QStringLiteral("\" could not be opened on the server. Ask the clinic's "
                                     "Tessel administrator to give you access to it.");
        }
        // The context may have opened and the connection still be gone, so success needs both.
        if (result)
            result = b.Connected();
        return result;
    } catch (const EBrokerError &e) {
        // Code 20004 is not shown in a box here: its text is stored for ConnectFailureMessage,
        // unless the sign-on has already told the user. Other codes are shown at once and store
        // nothing.
        if (e.Code != 20004) {
            ShowMsgBox(e.Message, QStringLiteral("Error"), MB_ICONERROR);
        } else if (!cvn::SignonFailureShown(b)) {
            // Nobody has told the user why yet (no sign-on window ran, or it failed before
            // it could say).
            QString text = e.Mnemonic;
            if (!b.LogIn.ErrorText.isEmpty())
                text += QStringLiteral("\r\n") + b.LogIn.ErrorText;
            s.connectFailure = text;
        }
        return false;
    }
}

bool CreateAppContext(const QString &contextName)
{
    CallLayerState &s = state();
    const bool ok = broker().CreateContext(contextName);
    if (ok) {
        // Later contexts do not replace the base, which is what CallRPC returns to.
        if (s.baseContext.isEmpty())
            s.baseContext = contextName;
        s.activeContext = contextName;
    }
    return ok;
}

void EnsureContext(const QString &wanted)
{
    CallLayerState &s = state();
    TZEDOvorod &b = broker();
    // A reconnect opens only the empty context: the broker's own record tells whether the
    // context this layer believes open is still open on this connection.
    if (s.activeContext == wanted && b.CurrentContext == wanted)
        return;
    // A context the user may not use (the broker's false) does not stop the call: the
    // server refuses what the open context does not allow. Any other failure to open it
    // reaches the caller.
    if (b.CreateContext(wanted)) {
        s.activeContext = wanted;
    } else if (wanted != s.baseContext) {
        // A refused context falls back to the base context. If that is refused as well, the active
        // context becomes empty, so the next EnsureContext for a named context tries again instead
        // of returning early.
        s.activeContext = b.CreateContext(s.baseContext) ? s.baseContext : QString();
    } else {
        s.activeContext.clear();
    }
}

void SetRPCParams(const QString &name, const std::vector<RPCValue> &values)
{
    if (name.isEmpty())
        throw cvn::PlainError(QStringLiteral("No RPC Name"));
    TZEDOvorod &b = broker();
    // Removes the parameters of an earlier call, which would otherwise be sent along when this one
    // has fewer.
    b.Param.Clear();
    b.RemoteProcedure = name;
    auto refuse = [&name](int code) {
        throw cvn::PlainError(QStringLiteral("RPC: ") + name
                              + QStringLiteral(" Unable to pass parameter type ")
                              + QString::number(code) + QStringLiteral(" to Broker."));
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const RPCValue &v = values[i];
        const int index = static_cast<int>(i);
        // A null pointer clears what came before it; later values keep their own index
        // (the records before them stay undefined and are not sent).
        if (v.m_kind == RPCValue::vtPointer) {
            if (v.m_pointer)
                throw cvn::PlainError(QStringLiteral("Pointer type must be nil."));
            // For the values "a", null, "b": record 0 is filled and then removed, and Param[2]
            // creates records 0 to 2, of which just the last holds a value.
            b.Param.Clear();
            continue;
        }
        TParamRecord &p = b.Param[index];
        // The default for the kinds below; string texts, lists and suppliers may change it.
        p.PType = TParamType::literal;
        switch (v.m_kind) {
        case RPCValue::vtInteger:
        case RPCValue::vtInt64:
        case RPCValue::vtBoolean:
            p.Value = QString::number(v.m_integer);
            break;
        case RPCValue::vtChar:
            // A NUL character stands for empty text. The test reads byte 0, so a vtChar value must
            // hold at least one byte.
            p.Value = v.m_bytes.at(0) == '\0' ? QString() : cvn::fromCp1252(v.m_bytes);
            break;
        case RPCValue::vtWideChar:
            p.Value = v.m_text.at(0).isNull() ? QString() : v.m_text;
            break;
        case RPCValue::vtExtended:
            p.Value = cvn::rpcFloatText(v.m_float);
            break;
        case RPCValue::vtPChar:
            // Stays a literal even with a leading SOH, unlike the string kinds below, which go
            // through setTextParam.
            p.Value = cvn::fromCp1252(v.m_bytes);
            break;
        case RPCValue::vtString:
        case RPCValue::vtAnsiString:
            // Converted first, so that the SOH test sees characters, the same as for Unicode
            // strings.
            setTextParam(p, cvn::fromCp1252(v.m_bytes));
            break;
        case RPCValue::vtUnicodeString:
            setTextParam(p, v.m_text);
            break;
        case RPCValue::vtObject:
            // SetListParam reaches the same record through its index and turns it into a list. An
            // object that is neither a string list nor a supplier is left as an empty literal.
            if (v.m_isStringList) {
                SetListParam(v.m_lines, index);
            } else if (auto *supplier = dynamic_cast<IRPCParamSupplier *>(v.m_object)) {
                supplier->FillParam(p);
            }
            break;
        case RPCValue::vtInterface:
            // The cast gives null for a null interface or one that is no supplier; the parameter
            // then stays an empty literal.
            if (auto *supplier = dynamic_cast<IRPCParamSupplier *>(v.m_interface))
                supplier->FillParam(p);
            break;
        default:
            refuse(v.m_kind);
        }
    }
}

void SetListParam(const QStringList &lines, int index)
{
    TParamRecord &p = broker().Param[index];
    p.PType = TParamType::list;
    // Subscripts start at "1" here, while TMult::Assign numbers lines from "0". Entries already in
    // the record are not cleared, so a shorter list over a longer one keeps the old tail;
    // SetRPCParams avoids this by clearing all records first.
    for (qsizetype k = 0; k < lines.size(); ++k)
        p.Mult[QString::number(k + 1)] = lines.at(k);
}

void CallRPC(const QString &name, const std::vector<RPCValue> &values)
{
    cvn::BusyCursor busy;
    SetRPCParams(name, values);
    requireConnection(broker());
    // Calls run in the base context, even if another one was opened before. The connection is
    // tested again in loggedCall, since opening a context can itself lose it.
    EnsureContext(state().baseContext);
    loggedCall();
}

QString CallRPCString(const QString &name, const std::vector<RPCValue> &values)
{
    CallRPC(name, values);
    const QStringList &results = RPCResults();
    // After a server error the results were emptied, so this returns an empty string then too.
    return results.isEmpty() ? QString() : results.first();
}

// Hands out the broker's own list, not a copy: keep a copy if the lines are needed after the next
// call.
QStringList &RPCResults()
{
    return broker().Results;
}

bool HasSecurityKey(const QString &key)
{
    // Anything but exactly "1" means no key, including the empty answer after a server error.
    return CallRPCString(QStringLiteral("QXWU HASKEY"), {key}) == QLatin1String("1");
}

QString BaseContext()
{
    return state().baseContext;
}

QString ActiveContext()
{
    return state().activeContext;
}

bool ShowRPCs()
{
    return state().showRPCs;
}

int RPCLogLimit()
{
    return state().logLimit;
}

void SetRPCLogLimit(int limit)
{
    // Zero and negative limits are ignored. A lower limit trims the log at the next call, not
    // here.
    if (limit > 0)
        state().logLimit = limit;
}

int RPCLogCount()
{
    return static_cast<int>(state().log.size());
}

void RPCLogEntry(int index, QStringList &dest)
{
    const std::deque<QStringList> &log = state().log;
    // Index 0 is the oldest entry still kept. An index out of range leaves dest unchanged.
    if (index < 0 || index >= static_cast<int>(log.size()))
        return;
    dest = log.at(static_cast<std::size_t>(index));
}

namespace cvn {

ServerChooser setServerChooser(ServerChooser chooser)
{
    // Returns the previous chooser, so that a caller can put it back later.
    return std::exchange(state().chooser, std::move(chooser));
}

int FirstKnownServer(QString &server, QString &port, QString &sshUser)
{
    QStringList lines;
    ReadRegValues(RegRoot::LocalMachine, kServersKey, lines);
    QStringList user;
    ReadRegValues(RegRoot::CurrentUser, kServersKey, user);
    // Machine entries come first, so the user's own decide the result just when the machine has
    // none. Lines found in both are kept once.
    for (const QString &line : std::as_const(user)) {
        if (!lines.contains(line))
            lines.append(line);
    }
    // The fallback is also stored for the user, so the next run finds it in the list.
    if (lines.isEmpty()) {
        const QString name = DefaultServerName() + QStringLiteral(",9200");
        WriteRegData(RegRoot::CurrentUser, kServersKey, name, QString());
        lines.append(name + u'=');
    }
    const QString first = lines.first();
    // The value's name holds server and port, its data the user: "alpha,9200=ops" gives "alpha",
    // "9200" and "ops".
    const QString address = Piece(first, u'=', 1);
    server = Piece(address, u',', 1);
    port = Piece(address, u',', 2);
    sshUser = Piece(first, u'=', 2);
    return 1;
}

bool lastCallEndedInServerError()
{
    return state().lastCallServerError;
}

std::optional<QString> ConnectFailureMessage()
{
    return state().connectFailure;
}

std::function<void()> setApplicationEnder(std::function<void()> ender)
{
    return std::exchange(state().ender, std::move(ender));
}

std::function<void(const QString *)> setShowRPCsListener(std::function<void(const QString *)> l)
{
    return std::exchange(state().showRPCsListener, std::move(l));
}

QString rpcFloatText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Catches negative values near zero too, so no "-0" comes out.
    if (std::fabs(value) < 1e-13)
        return QStringLiteral("0");
    // 15 significant digits, then the general format's choice between fixed and
    // scientific notation.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const QChar separator = decimalSeparator();
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // Scientific from 1E15 up and below 0.00001: 1.5e-7 gives "1.5E-7", with no plus sign or
    // padding in the exponent.
    if (exponent >= 15 || exponent < -5) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += separator + digits.mid(1);
        out += u'E';
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
    } else if (exponent < 0) {
        // For 0.05 the exponent is -2, so one zero goes between the separator and the digit 5.
        out += u'0' + QString(separator) + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        // Whole numbers get back the zeros stripped above: 1200 has the digits "12" and exponent
        // 3, so two zeros are added.
        out += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        // 250.5 splits after exponent + 1 = 3 digits, into "250" and "5".
        out += digits.left(exponent + 1) + separator + digits.mid(exponent + 1);
    }
    return out;
}

QString logClockText(const QTime &time)
{
    // Twelve-hour clock: hour 0 shows as 12 with "a", hour 13 as 01 with "p".
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1:%2:%3.%4 %5")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec())
        .arg(time.hour() < 12 ? QLatin1Char('a') : QLatin1Char('p'));
}

QString logDurationText(qint64 milliseconds)
{
    // A time of day of that many milliseconds.
    const qint64 ms = milliseconds % (qint64(24) * 60 * 60 * 1000);
    // 3725250 ms gives "01:02:05.250". A run of 25 hours has wrapped above and shows as 01 hours.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000);
}

void resetCallLayer()
{
    CallLayerState &s = state();
    // Deleting null is harmless, so this works before any broker exists; the next broker() call
    // builds a new one. The contexts must go with it, as they describe its connection. The
    // chooser, ender and listener stay installed.
    delete s.broker.data();
    s.broker = nullptr;
    s.baseContext.clear();
    s.activeContext.clear();
    s.log.clear();
    s.logLimit = kDefaultLogLimit;
    s.showRPCs = false;
    s.connectFailure.reset();
}

} // namespace cvn
