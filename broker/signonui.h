// The seam between the sign-on logic (widget-free, in the broker) and the sign-on windows
// (in the broker's widget library). The broker runs the sign-on sequence; wherever the
// sequence needs a person it asks the installed SignonUi. A program without widgets
// installs none: it signs on silently (access;verify given beforehand) or not at all.
#pragma once

#include "broker/brokertypes.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the windows need of the connection being signed on.
class SignonSession
{
public:
    virtual ~SignonSession() = default;

    // Runs a procedure on the connection being signed on, with literal parameters 0, 1, ...
    // (parameters and results cleared around the call); the result lines. Throws
    // EBrokerError.
    virtual QStringList call(const QString &procedure, const QStringList &literals = {}) = 0;
    // Records an error in the broker's RPCBError, for its error policy.
    virtual void recordError(const QString &message) = 0;

    virtual TTesselLogin &login() = 0;
    virtual QString brokerVersion() const = 0;
    // 0 plain, 1 secure, 2 encrypted; and 4 or 6.
    virtual int ipsecSecurity() const = 0;
    virtual int ipProtocol() const = 0;
    // The single-sign-on logon name when one is known, else empty.
    virtual QString ssoiLogonName() const = 0;
};

// What the preparation of the interactive window found ("PBS SIGNON SETUP" lines 1..3,
// the broker's listener port, and line 5: how many tries the server allows on the
// connection, 0 when it does not say).
struct SignonWindowSetup
{
    QString server;
    QString volume;
    QString uci;
    QString port;
    int attempts = 0;
};

class SignonUi
{
public:
    virtual ~SignonUi() = default;

    // The interactive sign-on window, modal: it reads "PBS INTRO MSG", sends the codes
    // with "PBS AV CODE" and runs a verify-code change when one is needed or asked for.
    // True when it closed with its success mark (login().DUZ then holds the user number).
    // A window that fails leaves the reason in login().ErrorText and has shown it to the
    // user, unless the user cancelled or the connection failed (the broker reports that).
    virtual bool runSignonWindow(SignonSession &session, const SignonWindowSetup &setup) = 0;

    // The "System Use Notification" window with the text of "PBS INTRO MSG".
    virtual void showSystemUseNotification(SignonSession &session) = 0;

    // The division window over division lines (each: piece 2 name, piece 3 number,
    // piece 4 "1" = default). The chosen division number, or nothing when cancelled.
    virtual std::optional<QString> selectDivision(const QStringList &divisionLines) = 0;

    // The verify-code change window; oldCode empty when not supplied. True when the code
    // was changed on the server ("PBS CVC").
    virtual bool changeVerifyCode(SignonSession &session, const QString &oldCode) = 0;
};

namespace cvn {

// The process's sign-on windows (nullptr: none). Returns the previous one.
SignonUi *setSignonUi(SignonUi *ui);
SignonUi *signonUi();

} // namespace cvn
