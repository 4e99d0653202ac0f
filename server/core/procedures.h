// The procedure registry. A procedure is a name, a handler and the rules that the
// dispatcher applies before the handler runs; each area registers its procedures from its
// own procs file (signon/procs.h, patient/procs.h, ...).
#pragma once

#include "server/core/session.h"
#include "server/core/wire.h"
#include "server/signon/secrets.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>

namespace cvn::srv {

class Store;

inline constexpr const char *kClinicContext = "QXKT ANTICOAGULATION CONTEXT";

struct ServerConfig
{
    int brokerTimeoutSeconds = 180;
    HashCost hashCost {};
    // Checked when an unknown access code is tried, so that it costs as long as a known one.
    QByteArray dummyHash;
    // The access-code lookup key, read from the key file beside the database at start.
    LookupKey lookupKey;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
};

// The answer of a procedure: result lines, or a failure text that travels as CAN + text.
struct Outcome
{
    bool ok = true;
    QStringList lines;
    QString error;

    static Outcome result(QStringList lines) { return {true, std::move(lines), {}}; }
    static Outcome fail(QString text) { return {false, {}, std::move(text)}; }
};

struct CallEnv
{
    Session &session;
    const Request &request;
    Store *store; // null for procedures registered without storage
    const ServerConfig &config;

    // Parameter i as text (a list gives its first value); empty when absent.
    QString param(int i) const;
    const Param *paramAt(int i) const;
};

using Handler = std::function<Outcome(CallEnv &)>;

enum class Access {
    Open, // answers before sign-on (the broker's and the sign-on procedures)
    SignedOn, // needs a signed-on user
    InContext, // needs a signed-on user inside the procedure's application context
};

struct Procedure
{
    QString name;
    Handler handler;
    Access access = Access::InContext;
    // Parameters carry codes or signatures: they are never written to the log.
    bool secretParams = false;
    // Needs the database; false for cheap procedures answered on the network thread.
    bool usesStore = true;
    QString context = QString::fromLatin1(kClinicContext);
    // Checks or makes code hashes (slow, memory-hungry): run on the hashing queue, never on
    // the threads that serve signed-on users, with back-off after failures.
    bool usesHashing = false;
    // Reads and never writes: run in one read transaction, so that its statements share one
    // lock of the database and see one state of it.
    bool readsOnly = false;
};

// A registration whose handler checks or makes code hashes.
inline Procedure hashing(Procedure procedure)
{
    procedure.usesHashing = true;
    return procedure;
}

// A registration whose handler only reads the database.
inline Procedure readsOnly(Procedure procedure)
{
    procedure.readsOnly = true;
    return procedure;
}

class ProcedureRegistry
{
public:
    // A second registration of a name is a programming error and aborts.
    void add(Procedure procedure);
    const Procedure *find(const QString &name) const;
    QStringList names() const;

private:
    QHash<QString, Procedure> m_procedures;
};

// Every area's procedures: each area registers its own from its procs file.
void registerAllProcedures(ProcedureRegistry &registry);

// Why the session may not call the procedure, or empty text when it may. name is the
// procedure name asked for (procedure is null when it is not registered).
QString refusal(const Procedure *procedure, const QString &name, const Session &session);

// Checks the rules and runs the handler; a database failure becomes a failure text. The
// parameters of a procedure with secret parameters (and of an unknown one) are wiped in
// place afterwards, in every copy that shares them.
Outcome callProcedure(const Procedure *procedure, CallEnv &env);

// Overwrites every parameter value of the request in place.
void wipeParams(const Request &request);

} // namespace cvn::srv
