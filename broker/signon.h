// The sign-on of a broker connection: a silent attempt with the codes or a handle given
// beforehand, otherwise the interactive window of the installed SignonUi; division selection;
// the user record. Any failure is broker error 20004 "Sign-on was not completed." with the
// reason in the login's ErrorText.
#pragma once

#include "broker/signonui.h"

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

private:
    TZEDOvorod &m_broker;
};

// The process's identity as "PBS SIGNON SETUP" sends it: the numeric user id and the user
// name ("1000:alice"); empty when they cannot be read.
QString WindowsIdentity();

} // namespace cvn

// Run by the broker while it connects; raises EBrokerError 20004 after disconnecting the
// transport when the user could not be signed on.
bool SignOn(TZEDOvorod &broker);
// The verify-code change window of the installed SignonUi; false when there is none or the
// code was not changed.
bool ChangeVC(TZEDOvorod &broker);
bool ChangeVCKnowOldVC(TZEDOvorod &broker, const QString &oldCode);
