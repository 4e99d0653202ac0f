// The one door through which the program talks to the server: the shared broker, its
// connection from the command line, the application context, the parameters made from an
// open list of values, the call with an hourglass and the bounded log of recent calls.
// Widget-free: the windows it needs (the server list, the call-log viewer) are reached
// through hooks that the widget library installs.
#pragma once

#include "broker/broker.h"
#include "broker/brokertypes.h"
#include "broker/params.h"

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The interface of objects that fill a broker parameter themselves (identified elsewhere by
// kParamSupplierGuid). Its first operation receives the parameter record and fills it.
class IRPCInterface
{
public:
    virtual ~IRPCInterface() = default;
};

class IRPCParamSupplier : public virtual IRPCInterface
{
public:
    virtual void FillParam(TParamRecord &param) = 0;
};

inline const QString kParamSupplierGuid = QStringLiteral("{D7254EDB-349C-43DE-8885-F11134EFCCB0}");

// One value of a call's open list of values, tagged with its kind code. The codes are the
// ones the refusal message shows; the kinds that cannot be passed (class, pointer to wide
// text, currency, variant, the older wide string) exist so that the refusal can be told.
class RPCValue
{
public:
    enum Kind : int {
        vtInteger = 0,
        vtBoolean = 1,
        vtChar = 2,
        vtExtended = 3,
        vtString = 4,
        vtPointer = 5,
        vtPChar = 6,
        vtObject = 7,
        vtClass = 8,
        vtWideChar = 9,
        vtPWideChar = 10,
        vtAnsiString = 11,
        vtCurrency = 12,
        vtVariant = 13,
        vtInterface = 14,
        vtWideString = 15,
        vtInt64 = 16,
        vtUnicodeString = 17,
    };

    RPCValue(int value)
        : m_kind(vtInteger)
        , m_integer(value)
    { }
    RPCValue(bool value)
        : m_kind(vtBoolean)
        , m_integer(value ? 1 : 0)
    { }
    // An 8-bit character of the workstation's code page.
    RPCValue(char value)
        : m_kind(vtChar)
        , m_bytes(1, value)
    { }
    RPCValue(double value)
        : m_kind(vtExtended)
        , m_float(value)
    { }
    RPCValue(long double value)
        : m_kind(vtExtended)
        , m_float(static_cast<double>(value))
    { }
    RPCValue(qint64 value)
        : m_kind(vtInt64)
        , m_integer(value)
    { }
    RPCValue(QChar value)
        : m_kind(vtWideChar)
        , m_text(value)
    { }
    // A null pointer: clears the parameters set so far.
    RPCValue(std::nullptr_t)
        : m_kind(vtPointer)
    { }
    // 8-bit text of the workstation's code page (nullptr gives empty text).
    RPCValue(const char *text)
        : m_kind(vtPChar)
        , m_bytes(text)
    { }
    RPCValue(const QString &text)
        : m_kind(vtUnicodeString)
        , m_text(text)
    { }
    // A string list object: a list parameter with subscripts "1", "2", ...
    RPCValue(const QStringList &lines)
        : m_kind(vtObject)
        , m_lines(lines)
        , m_isStringList(true)
    { }
    // An interface that fills the parameter itself.
    RPCValue(IRPCParamSupplier *supplier)
        : m_kind(vtInterface)
        , m_interface(supplier)
    { }

    // Any other pointer would otherwise pass as a boolean.
    RPCValue(const void *) = delete;

    // The other kinds, made explicitly.
    static RPCValue shortString(const QByteArray &bytes) { return bytesOf(vtString, bytes); }
    static RPCValue ansiString(const QByteArray &bytes) { return bytesOf(vtAnsiString, bytes); }
    static RPCValue pointer(const void *address);
    // Any object: one that offers IRPCParamSupplier fills the parameter itself, others leave
    // it a literal with empty value.
    static RPCValue object(QObject *object);
    // An interface; it fills the parameter when it is an IRPCParamSupplier.
    static RPCValue interface(IRPCInterface *value);
    // A value of a kind that carries nothing this layer reads (the refused kinds).
    static RPCValue ofKind(Kind kind);

    Kind kind() const { return m_kind; }

private:
    friend void SetRPCParams(const QString &name, const std::vector<RPCValue> &values);

    explicit RPCValue(Kind kind)
        : m_kind(kind)
    { }
    static RPCValue bytesOf(Kind kind, const QByteArray &bytes)
    {
        RPCValue v(kind);
        v.m_bytes = bytes;
        return v;
    }

    Kind m_kind;
    qint64 m_integer = 0;
    double m_float = 0;
    QString m_text;
    QByteArray m_bytes;
    QStringList m_lines;
    bool m_isStringList = false;
    const void *m_pointer = nullptr;
    QObject *m_object = nullptr;
    IRPCInterface *m_interface = nullptr;
};

// The broker of the program (nullptr before its first use).
TZEDOvorod *SharedBroker();

// Connects from the command line (S=/SERVER=, P=/PORT=, DEBUG, SHOWRPCS) and opens the
// context; true when connected with the context open. A missing server or port is asked of
// the server chooser; a cancel there gives false without connecting. The sign-on already
// runs under the calls' 300-second limit. See cvn::ConnectFailureMessage for what start-up
// tells the user after a false.
bool ConnectToServer(const QString &contextName);
// The same over the given arguments (the program itself left out).
bool ConnectToServer(const QString &contextName, const QStringList &arguments);
bool CreateAppContext(const QString &contextName);
// Opens the wanted context unless it is the active one on the current connection, falling
// back to the base context. A context the user may not use is no error (the call goes on);
// any other broker error of opening it is raised.
void EnsureContext(const QString &wanted);

// Loads the shared broker with the procedure and the parameters 0, 1, ... Raises
// cvn::PlainError for an empty name, a kind that cannot be passed, a non-null pointer.
void SetRPCParams(const QString &name, const std::vector<RPCValue> &values);
// Parameter index becomes a list of the lines under "1", "2", ...
void SetListParam(const QStringList &lines, int index);
// Raises the broker error "connection lost" (10057) without sending anything when the
// shared broker is not connected.
void CallRPC(const QString &name, const std::vector<RPCValue> &values);
// The first result line, or empty text.
QString CallRPCString(const QString &name, const std::vector<RPCValue> &values);
// The result lines of the shared broker's last call.
QStringList &RPCResults();
bool HasSecurityKey(const QString &key);

QString BaseContext();
QString ActiveContext();
bool ShowRPCs();

int RPCLogLimit();
// Ignored unless limit > 0; the log is trimmed when the next entry is added.
void SetRPCLogLimit(int limit);
int RPCLogCount();
// Replaces dest's lines with entry index (0 = oldest); nothing for an index out of range.
void RPCLogEntry(int index, QStringList &dest);

namespace cvn {

// The server list: server, port and SSH user out; 1 when chosen, 2 when cancelled.
using ServerChooser = std::function<int(QString &server, QString &port, QString &sshUser)>;
// Installs the chooser (empty: FirstKnownServer) and returns the previous one.
ServerChooser setServerChooser(ServerChooser chooser);
// The first server of the known-server list, taken without a window: the machine's entries,
// then the user's that are not among them; with none, the default server and port 9200 are
// written under the current user and taken. Always 1.
int FirstKnownServer(QString &server, QString &port, QString &sshUser);

// Whether the last call ended in a server error (20002) that the call layer has shown and
// turned into empty results: the caller then has no result to work with.
bool lastCallEndedInServerError();

// What the start-up message says after ConnectToServer returned false: the server's reason
// for a refused sign-on or context in its own words (a context refused without a word gets
// a sentence of its own), or "Sign-on was not completed." with the reason. Nothing when there is
// nothing left to tell: the user cancelled (the server list or the sign-on window), the sign-on
// window has shown the server's refusal, or ConnectToServer has shown the broker error itself.
std::optional<QString> ConnectFailureMessage();

// How the program ends when the connection is gone after a server error (empty: the
// application's event loop is ended). Returns the previous one.
std::function<void()> setApplicationEnder(std::function<void()> ender);

// Told before a logged call with the procedure's name and after it with nullptr, when the
// command line asked for SHOWRPCS. Nothing of this program listens.
std::function<void(const QString *)> setShowRPCsListener(std::function<void(const QString *)> l);

// The value text of a float as it is sent: up to 15 significant digits in general format
// with the workstation's decimal separator; a magnitude below 1e-13 is "0".
QString rpcFloatText(double value);

// "hh:nn:ss.z a/p" and "hh:nn:ss.z" (the milliseconds without leading zeros).
QString logClockText(const QTime &time);
QString logDurationText(qint64 milliseconds);

// Forgets the shared broker, the contexts, the log and its limit and the command-line flag
// (tests; the program never needs it).
void resetCallLayer();

} // namespace cvn
