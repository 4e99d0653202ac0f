// What the server knows about one connection: who signed on, where, and which
// application context is open. Each connection has its own; nothing here is shared.
#pragma once

#include <QString>

#include <memory>

namespace cvn::srv {

struct Session
{
    enum class SignOn {
        None,
        MustChangeVerify, // codes were right but the verify code has expired
        SignedOn,
    };

    qint64 connectionId = 0;
    QString peer; // "address:port", for the log and the audit trail
    bool connected = false; // the connect message was accepted

    SignOn state = SignOn::None;
    qint64 duz = 0; // the user, also while a verify change is pending
    QString userName;
    int userTimeoutSeconds = 0;
    qint64 divisionId = 0;
    QString divisionNumber;
    QString context; // the open application context, empty for none
    int failedSignOns = 0;
    // Counts the sign-ons on this connection: what one user took (a chart lock) is told
    // apart from what the next user on the same connection takes.
    quint64 signOnNumber = 0;
    // Held while the session holds chart locks, so that others can tell a live holder from
    // one whose connection is gone (patient/clinicstore.h, liveSessionHold).
    std::shared_ptr<const void> liveHold;
    // The patient of the last record read, for "QXKT1 OUTINR", which the program calls
    // without a patient number. Kept per connection only; nothing is written for it.
    qint64 recordPatient = 0;

    bool signedOn() const { return state == SignOn::SignedOn; }
};

} // namespace cvn::srv
