/*
 * Signs a user on over a broker's connection and changes verify codes. SignOn saves the broker's
 * call state, runs silentPath when codes were given or KernelLogIn is off, falls back to
 * interactivePath, restores the state, and on failure disconnects and throws. Both paths send
 * their calls through BrokerSignonSession, which remembers the first transport failure so that a
 * window cannot hide it. The reason for a refusal travels in the login's ErrorText, not in the
 * exception.
 */
#include "broker/signon.h"

#include "broker/broker.h"
#include "broker/plainerror.h"
#include "broker/scramble.h"
#include "broker/wire.h"
#include "broker/wsockerror.h"
#include "common/pieces.h"

#include <pwd.h>
#include <unistd.h>

namespace cvn {

void BrokerSignonSession::failed(const EBrokerError &e)
{
    // Only the first failure is kept; later ones are usually its consequences. interactivePath
    // throws it again even if the window caught this exception.
    if (IsTransportFailure(e) && !m_transportFailure)
        m_transportFailure = e;
    throw e;
}

QStringList BrokerSignonSession::call(const QString &procedure, const QStringList &literals)
{
    try {
        return m_broker.signonCall(procedure, literals);
    } catch (const EBrokerError &e) {
        failed(e);
    }
}

QStringList BrokerSignonSession::callWithGlobal(const QString &procedure, const QStringList &pieces)
{
    // The broker's own Param carries the pieces, so it is cleared before use and again on both
    // ways out; otherwise a sign-on token would stay behind in it.
    m_broker.Param.Clear();
    TParamRecord &p = m_broker.Param[0];
    p.PType = TParamType::global;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        p.Mult[QString::number(i)] = pieces.at(i);
    m_broker.RemoteProcedure = procedure;
    try {
        m_broker.Results = cvn::wire::replyLines(m_broker.runCall(false));
    } catch (const EBrokerError &e) {
        m_broker.Param.Clear();
        failed(e);
    }
    m_broker.Param.Clear();
    return m_broker.Results;
}

void BrokerSignonSession::finishSignon()
{
    m_broker.afterSignon();
}

void BrokerSignonSession::recordError(const QString &message)
{
    m_broker.RPCBError = message;
}

TTesselLogin &BrokerSignonSession::login()
{
    return m_broker.LogIn;
}

QString BrokerSignonSession::brokerVersion() const
{
    return m_broker.BrokerVersion;
}

int BrokerSignonSession::ipsecSecurity() const
{
    return m_broker.IPsecSecurity;
}

int BrokerSignonSession::ipProtocol() const
{
    return m_broker.IPprotocol;
}

QString BrokerSignonSession::ssoiLogonName() const
{
    return m_broker.SSOiLogonName;
}

bool IsTransportFailure(const EBrokerError &e)
{
    // 20002 carries the server's error text; code 0 with "Error Returned" its security
    // segment. Everything else is the connection's own failure.
    if (e.Code == 20002)
        return false;
    if (e.Code == 0 && e.Action == QLatin1String("Error Returned"))
        return false;
    return true;
}

QString VerifyCodeChangeParameter(const QString &oldCode, const QString &newCode,
                                  const QString &confirmation)
{
    // Every row of the table holds "^", so about one scrambled code in thirteen has one; a
    // few hundred pairs of rows are plenty for any real code.
    constexpr int kMaxTries = 2000;
    const auto scrambled = [](const QString &code) {
        for (int i = 0; i < kMaxTries; ++i) {
            QString s = Encrypt(code);
            if (!s.contains(u'^'))
                return s;
            // The rejected attempt is blanked before the next one, because it can be turned back
            // into the code.
            s.fill(u' ');
        }
        throw PlainError(QStringLiteral(
            "The verify code could not be sent: it holds too many different characters."));
    };
    // The joining "^" is added after scrambling and so stays readable as a separator.
    return scrambled(oldCode) + u'^' + scrambled(newCode) + u'^' + scrambled(confirmation);
}

QStringList SendVerifyCodeChange(SignonSession &session, const QString &oldCode,
                                 const QString &newCode, const QString &confirmation)
{
    QString parameter = VerifyCodeChangeParameter(oldCode, newCode, confirmation);
    try {
        QStringList reply = session.call(QStringLiteral("PBS CVC"), {parameter});
        parameter.fill(u' ');
        return reply;
    } catch (...) {
        // Blanked on this way out too, whatever was thrown, since the parameter holds all three
        // codes.
        parameter.fill(u' ');
        throw;
    }
}

bool SignonFailureShown(TZEDOvorod &broker)
{
    // The cast relies on signonSession() handing out a BrokerSignonSession; SignOn depends on the
    // same.
    return static_cast<BrokerSignonSession &>(broker.signonSession()).failureShown();
}

QString WindowsIdentity()
{
    const uid_t uid = getuid();
    QString name;
    if (const passwd *pw = getpwuid(uid))
        name = QString::fromLocal8Bit(pw->pw_name);
    // Without a passwd entry the name comes from USER. If that is unset too, the result still has
    // the number and colon, as in "1000:".
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return QString::number(uid) + u':' + name;
}

} // namespace cvn

namespace {

// Counts lines from 1, unlike the at() calls nearby: lineOf(reply, 4) is reply.at(3). A line
// beyond the end reads as empty, so short replies need no size check.
QString lineOf(const QStringList &lines, int n)
{
    return n >= 1 && n <= lines.size() ? lines.at(n - 1) : QString();
}

void readDomain(TTesselLogin &login, const QStringList &setup)
{
    // Needs at least eight lines. A shorter reply clears both fields, so values from an earlier
    // sign-on do not linger.
    if (setup.size() > 7) {
        login.DomainName = setup.at(6);
        login.IsProductionAccount = setup.at(7) == QLatin1String("1");
    } else {
        login.DomainName.clear();
        login.IsProductionAccount = false;
    }
}

// Overwrites a secret text before it is released.
void wipe(QString &text)
{
    // fill() overwrites the characters in place only while no other QString shares them; a shared
    // text is detached first and the other copy keeps its contents.
    text.fill(u' ');
    text.clear();
}

// Sets the chosen division on the server; false (with the login's reason) when refused.
bool setDivision(cvn::BrokerSignonSession &session, TZEDOvorod &broker, const QString &number)
{
    const QStringList reply = session.call(QStringLiteral("PBS DIVISION SET"), {number});
    if (lineOf(reply, 1) == QLatin1String("1")) {
        broker.User.Division = number;
        return true;
    }
    // interactivePath compares ErrorText with this exact wording, so change both together.
    broker.LogIn.ErrorText = QStringLiteral("Invalid Division");
    return false;
}

// The division lines of a "PBS DIVISION GET" reply (lines 2 to n+1).
QStringList divisionLines(const QStringList &reply)
{
    const int n = lineOf(reply, 1).toInt();
    // The max matters because mid() with a negative length would return everything to the end. A
    // count that is no number reads as 0 and gives an empty list.
    return reply.mid(1, std::max(0, n));
}

// Gives true when signed on, and false when SignOn should go on to the window. Transport failures
// are thrown, which skips the window.
bool silentPath(TZEDOvorod &broker, cvn::BrokerSignonSession &session)
{
    TTesselLogin &login = broker.LogIn;
    try {
        const QStringList setup =
            session.call(QStringLiteral("PBS SIGNON SETUP"), {QString(), QStringLiteral("1")});
        readDomain(login, setup);
        if (setup.size() > 5 && setup.at(5) == QLatin1String("1"))
            return true;

        QStringList reply;
        bool ok = false;
        if (login.Mode == TLoginMode::lmSSOi) {
            if (login.LogInHandle.isEmpty())
                return false;
            // The token travels as a global, in pieces of 200 characters.
            QStringList pieces;
            // A token of 450 characters becomes pieces of 200, 200 and 50, sent under "0", "1" and
            // "2".
            for (qsizetype at = 0; at < login.LogInHandle.size(); at += 200)
                pieces.append(login.LogInHandle.mid(at, 200));
            reply = session.callWithGlobal(QStringLiteral("PBS ESSO VALIDATE"), pieces);
            // This compares text, not numbers: an empty line and "0" fail, "57" passes.
            ok = lineOf(reply, 1) > QLatin1String("0");
        } else if (login.Mode == TLoginMode::lmAVCodes) {
            QString codes = login.AccessCode + u';' + login.VerifyCode;
            QString scrambled = Encrypt(codes);
            wipe(codes);
            reply = session.call(QStringLiteral("PBS AV CODE"), {scrambled});
            wipe(scrambled);
            ok = lineOf(reply, 1) > QLatin1String("0");
        } else {
            reply = session.call(QStringLiteral("PBS AV CODE"), {login.LogInHandle});
            const QString first = lineOf(reply, 1);
            // With a handle the first character must be a digit from 1 to 9, so a reply that
            // starts with a letter is not taken for a user number.
            ok = !first.isEmpty() && first.at(0) >= u'1' && first.at(0) <= u'9';
        }
        if (!ok) {
            // A refusal (line 2 "1") says why in the server's own words.
            const bool refused =
                lineOf(reply, 2) == QLatin1String("1") && !lineOf(reply, 4).isEmpty();
            if (lineOf(reply, 3) == QLatin1String("1"))
                login.ErrorText = QStringLiteral("Expired Verify Code");
            else if (lineOf(reply, 1) != QLatin1String("0") || refused)
                login.ErrorText = lineOf(reply, 4);
            else if (login.Mode == TLoginMode::lmSSOi)
                login.ErrorText = QStringLiteral("Invalid 2-Factor Authentication");
            else
                login.ErrorText = QStringLiteral("Invalid Access/Verify Codes");
            return false;
        }
        login.DUZ = lineOf(reply, 1);
        // A sign-on by handle does not ask for a division; it relies on login.Division being set
        // when there are several.
        login.PromptDivision = login.Mode != TLoginMode::lmAppHandle;

        // In lmSSOi mode the server is not asked, so MultiDivision and DivList keep what they held
        // before.
        if (login.Mode != TLoginMode::lmSSOi) {
            const QStringList divisions = session.call(QStringLiteral("PBS DIVISION GET"));
            // One division is enough to set MultiDivision, so even a single one must be chosen or
            // named below.
            if (lineOf(divisions, 1).toInt() >= 1) {
                login.DivList = divisionLines(divisions);
                login.MultiDivision = true;
            }
        }
        if (login.MultiDivision) {
            SignonUi *ui = cvn::signonUi();
            // A program without windows can still name the division it wants.
            if (login.PromptDivision && ui) {
                const std::optional<QString> chosen = ui->selectDivision(login.DivList);
                if (!chosen) {
                    login.ErrorText = QStringLiteral("Failed to select Division");
                    return false;
                }
                return setDivision(session, broker, *chosen);
            }
            if (!login.Division.isEmpty())
                return setDivision(session, broker, login.Division);
            login.ErrorText = QStringLiteral("No Division Selected");
            return false;
        }
        return true;
    } catch (const EBrokerError &e) {
        // A server that cannot sign on this way leaves the window to try; a connection that
        // failed ends the sign-on.
        if (cvn::IsTransportFailure(e))
            throw;
        return false;
    }
}

// The division window over "PBS DIVISION GET"; nothing to choose is success.
bool selectDivision(TZEDOvorod &broker, cvn::BrokerSignonSession &session, SignonUi &ui)
{
    const QStringList reply = session.call(QStringLiteral("PBS DIVISION GET"));
    if (lineOf(reply, 1).toInt() <= 0)
        return true;
    const std::optional<QString> chosen = ui.selectDivision(divisionLines(reply));
    // ErrorText is left alone here; interactivePath fills in the reason.
    if (!chosen)
        return false;
    return setDivision(session, broker, *chosen);
}

bool interactivePath(TZEDOvorod &broker, cvn::BrokerSignonSession &session)
{
    TTesselLogin &login = broker.LogIn;
    SignonUi *ui = cvn::signonUi();
    if (!ui) {
        if (login.ErrorText.isEmpty()) {
            login.ErrorText = QStringLiteral(
                "No sign-on window is available: the access and verify codes must be given "
                "beforehand.");
        }
        return false;
    }
    // The "-35^" prefix stays outside the scramble; only the phrase after it is scrambled.
    QString identity = broker.SecurityPhrase.isEmpty()
        ? Encrypt(cvn::WindowsIdentity())
        : QStringLiteral("-35^") + Encrypt(broker.SecurityPhrase);
    QStringList setup;
    try {
        setup = session.call(QStringLiteral("PBS SIGNON SETUP"), {identity, QStringLiteral("1")});
    } catch (const EBrokerError &e) {
        // The window is shown anyway (the error stays in RPCBError), unless the connection
        // itself failed: then no code typed there could reach the server.
        if (cvn::IsTransportFailure(e))
            throw;
    }
    // After a server error setup is still empty, so the window gets empty texts and 0 attempts.
    SignonWindowSetup window {lineOf(setup, 1), lineOf(setup, 2), lineOf(setup, 3),
                              QString::number(broker.ListenerPort())};
    bool attemptsOk = false;
    const int attempts = lineOf(setup, 5).trimmed().toInt(&attemptsOk);
    // "3" gives 3; an empty, negative or non-numeric line gives 0.
    window.attempts = attemptsOk && attempts > 0 ? attempts : 0;
    readDomain(login, setup);
    if (setup.size() >= 6 && setup.at(5) == QLatin1String("1"))
        return false;
    // A reason left by the silent path must go first, because an empty ErrorText after the window
    // is read below as a cancel.
    login.ErrorText.clear();
    if (!ui->runSignonWindow(session, window)) {
        // A failed connection ends the sign-on with its own error, whatever the window
        // made of it.
        if (const std::optional<EBrokerError> &lost = session.transportFailure())
            throw *lost;
        if (login.ErrorText.isEmpty())
            login.ErrorText = QStringLiteral("User Cancelled Login Process");
        // The user cancelled or the window showed the server's reason.
        session.setFailureShown();
        return false;
    }
    // Here the sign-on is finished before the division is chosen; on the silent path SignOn does
    // it after the division has been set.
    session.finishSignon();
    if (!selectDivision(broker, session, *ui)) {
        // Keeps the reason setDivision gave when the server refused the division; otherwise the
        // user chose none.
        if (login.ErrorText != QLatin1String("Invalid Division"))
            login.ErrorText = QStringLiteral("Failed to select Division");
        return false;
    }
    return true;
}

} // namespace

bool SignOn(TZEDOvorod &broker)
{
    // The broker's call state is the owner's; the sign-on's calls must not disturb it.
    TParams savedParams;
    savedParams.Assign(broker.Param);
    const QString savedProcedure = broker.RemoteProcedure;
    const QString savedVersion = broker.m_rpcVersion;
    const QStringList savedResults = broker.Results;
    const bool savedClearParameters = broker.m_clearParameters;
    const bool savedClearResults = broker.m_clearResults;
    const bool savedKernelLogIn = broker.KernelLogIn;
    const TLoginMode savedMode = broker.LogIn.Mode;

    cvn::BrokerSignonSession &session =
        static_cast<cvn::BrokerSignonSession &>(broker.signonSession());
    TTesselLogin &login = broker.LogIn;
    broker.m_clearParameters = true;
    broker.m_clearResults = true;
    broker.m_rpcVersion = QStringLiteral("0");
    // Must come before either path: a transport failure left from an earlier sign-on would be
    // thrown again by interactivePath as if it were new.
    session.beginSignon();
    bool signedOn = false;
    std::optional<EBrokerError> lost;
    try {
        if (!broker.AccessVerifyCodes.isEmpty()) {
            login.AccessCode = Piece(broker.AccessVerifyCodes, u';', 1);
            login.VerifyCode = Piece(broker.AccessVerifyCodes, u';', 2);
            login.Mode = TLoginMode::lmAVCodes;
            // Codes given beforehand force the silent path, even for a broker set to use the
            // window.
            broker.KernelLogIn = false;
        }
        if (!broker.KernelLogIn) {
            signedOn = silentPath(broker, session);
            if (signedOn) {
                session.finishSignon();
            } else {
                // Turning KernelLogIn on lets the test below open the window. This and the mode
                // are temporary and are put back after the try block.
                broker.KernelLogIn = true;
                login.Mode = TLoginMode::lmSSOi;
            }
        }
        // No single-sign-on token service is present: no token is offered, so a user not
        // yet signed on goes on to the window.
        if (!signedOn && broker.KernelLogIn)
            signedOn = interactivePath(broker, session);
    } catch (const EBrokerError &e) {
        // Needed because finishSignon can throw after silentPath has already returned true.
        signedOn = false;
        // Held back rather than thrown here, so that the codes are forgotten, the broker's state
        // is restored and the transport disconnected first.
        if (cvn::IsTransportFailure(e))
            lost = e;
        else if (login.ErrorText.isEmpty())
            login.ErrorText = e.Message;
    } catch (const cvn::PlainError &e) {
        signedOn = false;
        if (login.ErrorText.isEmpty())
            login.ErrorText = e.message();
    }
    // Runs after success and failure alike, so the codes do not outlive the attempt.
    login.forgetCodes();

    // Restored before the outcome is examined, so the caller finds its own parameters, results and
    // flags even when SignOn throws.
    broker.Param.Assign(savedParams);
    broker.RemoteProcedure = savedProcedure;
    broker.m_rpcVersion = savedVersion;
    broker.Results = savedResults;
    broker.m_clearParameters = savedClearParameters;
    broker.m_clearResults = savedClearResults;
    broker.KernelLogIn = savedKernelLogIn;
    login.Mode = savedMode;

    if (!signedOn) {
        broker.m_transport->NetworkDisconnect(broker.m_socket);
        if (lost) {
            // The connection's error says what happened; a reason found before it (a
            // refused code on the silent path) is no longer the point.
            login.ErrorText.clear();
            throw *lost;
        }
        // A refusal or a cancel ends here with the same code 20004; only ErrorText tells them
        // apart.
        throw cvn::makeBrokerError(QStringLiteral("Signon"), 20004);
    }
    login.ErrorText.clear();
    return true;
}

bool ChangeVC(TZEDOvorod &broker)
{
    return ChangeVCKnowOldVC(broker, QString());
}

bool ChangeVCKnowOldVC(TZEDOvorod &broker, const QString &oldCode)
{
    SignonUi *ui = cvn::signonUi();
    if (!ui)
        return false;
    // Passes the broker's own session, so the window's calls go over the existing connection.
    return ui->changeVerifyCode(broker.signonSession(), oldCode);
}
