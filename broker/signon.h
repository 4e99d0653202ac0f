// The sign-on of a broker connection: a silent attempt with the codes or a handle given
// beforehand, otherwise the interactive window of the installed SignonUi; division selection;
// the user record. Any failure is broker error 20004 "Sign-on was not completed." with the
// reason in the login's ErrorText.
#pragma once

#include "broker/signonui.h"

#include <optional>

class TZEDOvorod;

namespace cvn {

// The sign-on windows' view of a broker.
class BrokerSignonSession : public SignonSession
{
public:
    explicit BrokerSignonSession(TZEDOvorod &broker)
        : m_broker(broker)
    { }

    QStringList call(const QString &procedure, const QStringList &literals = {}) override;
    void recordError(const QString &message) override;
    TTesselLogin &login() override;
    QString brokerVersion() const override;
    int ipsecSecurity() const override;
    int ipProtocol() const override;
    QString ssoiLogonName() const override;

    // A call with one global parameter of the given pieces under "0", "1", ...; raises.
    QStringList callWithGlobal(const QString &procedure, const QStringList &pieces);
    // After a sign-on: the user record, the IP protocol and the keep-alive interval.
    void finishSignon();

    // The first failure of the connection itself during the current sign-on (a time-out, a
    // lost connection), which ends the sign-on whatever the windows make of it.
    const std::optional<EBrokerError> &transportFailure() const { return m_transportFailure; }
    // Whether the user already knows why the last sign-on failed: they cancelled, or the
    // sign-on window showed the reason.
    bool failureShown() const { return m_failureShown; }

    // A new sign-on starts with neither.
    void beginSignon()
    {
        m_transportFailure.reset();
        m_failureShown = false;
    }
    void setFailureShown() { m_failureShown = true; }

private:
    // Notes a failure of the connection before it goes on to the caller.
    [[noreturn]] void failed(const EBrokerError &e);

    TZEDOvorod &m_broker;
    std::optional<EBrokerError> m_transportFailure;
    bool m_failureShown = false;
};

// True for a failure of the connection (time-out, lost or refused connection, a reply
// that cannot be read), false for an answer of the server (its error text, a security
// segment), after which the connection is still good for another try.
bool IsTransportFailure(const EBrokerError &e);

// The parameter of "PBS CVC": the three codes scrambled one by one and joined by "^".
// Each code is scrambled again, with new rows, until its scrambled form holds no "^", so
// that a server splitting the parameter at "^" reads exactly three codes. Raises
// cvn::PlainError for a code that no pair of rows can scramble without a "^".
QString VerifyCodeChangeParameter(const QString &oldCode, const QString &newCode,
                                  const QString &confirmation);
// Sends "PBS CVC" with the three codes; the server's reply lines (line 1 "0": changed,
// else line 2 is the reason). Throws EBrokerError.
QStringList SendVerifyCodeChange(SignonSession &session, const QString &oldCode,
                                 const QString &newCode, const QString &confirmation);

// Whether the user already knows why the broker's last sign-on failed (see
// BrokerSignonSession::failureShown).
bool SignonFailureShown(TZEDOvorod &broker);

// The process's identity as "PBS SIGNON SETUP" sends it: the numeric user id and the user
// name ("1000:alice"); empty when they cannot be read.
QString WindowsIdentity();

} // namespace cvn

// Run by the broker while it connects; raises EBrokerError 20004 after disconnecting the
// transport when the user could not be signed on (the reason in the login's ErrorText), or
// the connection's own error (a time-out, a lost connection) when that ended the sign-on.
bool SignOn(TZEDOvorod &broker);
// The verify-code change window of the installed SignonUi; false when there is none or the
// code was not changed.
bool ChangeVC(TZEDOvorod &broker);
bool ChangeVCKnowOldVC(TZEDOvorod &broker, const QString &oldCode);
