/*
 * Puts up two sign-on windows that talk to the server through a SignonSession. TfrmSignon loads
 * the intro text when first shown, sends the codes through Encrypt on OK and reads the reply by
 * line number: refused for good, verify code must change, refused this time, or signed on. The
 * outcome travels in login().DUZ, login().ErrorText and m_success, which must be set before done()
 * because done() turns any result without it into Rejected. TfrmSignonMsg shows the same server
 * text as a notice with clickable links.
 */
#include "broker/ui/fSignon.h"

#include "broker/scramble.h"
#include "broker/signon.h"
#include "broker/ui/fVCEdit.h"
#include "broker/ui/signontexts.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Lines count from 1, as in the server's replies: lineOf(reply, 4) is reply.at(3). A line the
// reply does not have reads as empty, so short replies need no check of their own.
QString lineOf(const QStringList &lines, int n)
{
    return n >= 1 && n <= lines.size() ? lines.at(n - 1) : QString();
}

void showError(const QString &text)
{
    ShowMsgBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

TQN508StaticText *statusValue(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new TQN508StaticText(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TfrmSignon::TfrmSignon(SignonSession &session, const SignonWindowSetup &setup, QWidget *parent)
    : SignonLookWindow(session, QSize(771, 546), parent)
    , m_attempts(setup.attempts)
{
    setObjectName(QStringLiteral("TfrmSignon"));
    setWindowTitle(QStringLiteral("Tessel Sign-on"));

    introText = new QTextBrowser(this);
    introText->setObjectName(QStringLiteral("introText"));
    introText->setReadOnly(true);
    introText->setOpenLinks(false);
    introText->setAccessibleName(QStringLiteral("Introductory text"));
    setIntroWidget(introText);

    accessCode = cvn::NewCodeEdit(QStringLiteral("accessCode"), this);
    verifyCode = cvn::NewCodeEdit(QStringLiteral("verifyCode"), this);
    auto *lblAccess = new QLabel(QStringLiteral("Access Code:"), this);
    lblAccess->setBuddy(accessCode);
    auto *lblVerify = new QLabel(QStringLiteral("Verify Code:"), this);
    lblVerify->setBuddy(verifyCode);
    accessCode->setAccessibleName(QStringLiteral("Access Code"));
    verifyCode->setAccessibleName(QStringLiteral("Verify Code"));

    cbxChangeVerifyCode = new QCheckBox(QStringLiteral("Change Verify Code"), this);
    cbxChangeVerifyCode->setObjectName(QStringLiteral("cbxChangeVerifyCode"));

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    lblServer = statusValue(QStringLiteral("lblServer"), setup.server, this);
    lblVolume = statusValue(QStringLiteral("lblVolume"), setup.volume, this);
    lblUCI = statusValue(QStringLiteral("lblUCI"), setup.uci, this);
    lblPort = statusValue(QStringLiteral("lblPort"), setup.port, this);

    auto *codes = new QGridLayout;
    codes->addWidget(lblAccess, 0, 0);
    codes->addWidget(accessCode, 0, 1);
    codes->addWidget(lblVerify, 1, 0);
    codes->addWidget(verifyCode, 1, 1);
    codes->addWidget(cbxChangeVerifyCode, 2, 1);
    codes->setColumnMinimumWidth(1, 200);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    auto *entry = new QHBoxLayout;
    entry->addLayout(codes);
    entry->addStretch();
    entry->addLayout(buttons);

    auto *status = new QFrame(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    status->setFrameShape(QFrame::StyledPanel);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    // Each value is read with its caption ("Server 127.0.0.1"); a screen reader reaches it
    // with Tab after the buttons.
    auto *access = new TQN508AccessibilityManager(this);
    const auto addStatus = [&](const QString &caption, TQN508StaticText *value) {
        auto *label = new QLabel(caption, status);
        statusLayout->addWidget(label);
        statusLayout->addWidget(value);
        statusLayout->addSpacing(16);
        // The closure is called after the constructor has returned, so it copies caption and
        // value; the outer lambda may capture by reference because it runs only here.
        access->setValueName(
            value, [caption, value]() { return cvn::spokenValue(caption, value->caption()); },
            {value});
    };
    addStatus(QStringLiteral("Server:"), lblServer);
    addStatus(QStringLiteral("Volume:"), lblVolume);
    addStatus(QStringLiteral("UCI:"), lblUCI);
    addStatus(QStringLiteral("Port:"), lblPort);
    statusLayout->addStretch();
    // OK is the default: Enter on a focused Cancel must cancel, not sign on.
    cvn::enterPressesFocusedButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(introText, 1);
    layout->addLayout(entry);
    layout->addWidget(status);

    setTabOrder(accessCode, verifyCode);
    setTabOrder(verifyCode, cbxChangeVerifyCode);
    setTabOrder(cbxChangeVerifyCode, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, lblServer);
    setTabOrder(lblServer, lblVolume);
    setTabOrder(lblVolume, lblUCI);
    setTabOrder(lblUCI, lblPort);

    connect(btnOk, &QPushButton::clicked, this, &TfrmSignon::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSignon::btnCancelClick);

    applySignonSettings(cvn::ReadSignonSettings());
    accessCode->setFocus();
}

// Show events come again, for instance when a minimised window is restored. The flag limits the
// server call to the first one and is set before the call, so a show event that arrives while an
// error box is open does not repeat it.
void TfrmSignon::showEvent(QShowEvent *event)
{
    SignonLookWindow::showEvent(event);
    if (!m_introLoaded) {
        m_introLoaded = true;
        loadIntroText();
        accessCode->setFocus();
    }
}

// A failure here is shown but does not close the window or touch ErrorText; the user can still try
// to sign on. setPlainText keeps markup in the server's text from being interpreted.
void TfrmSignon::loadIntroText()
{
    try {
        introText->setPlainText(
            cvn::LineBreaksOf(session().call(QStringLiteral("PBS INTRO MSG")).join(u'\n')));
    } catch (const std::exception &e) {
        showError(cvn::ErrorTextOf(e));
    }
}

void TfrmSignon::btnOkClick()
{
    m_success = false;
    QString access = accessCode->text();
    QString verify = verifyCode->text();
    // Both codes may be typed into the access field: "abc;def" with an empty verify field becomes
    // access "abc" and verify "def". A lone "abc" leaves verify empty and sends "abc;".
    if (verify.isEmpty()) {
        const QString both = access;
        access = both.section(u';', 0, 0);
        verify = both.section(u';', 1, 1);
    }
    QString codes = access + u';' + verify;
    // Overwrites the three local strings with blanks. Every way out of this method calls it, but
    // only after the last use of verify, which a verify-code change still needs as the old code.
    const auto forget = [&] {
        codes.fill(u' ');
        access.fill(u' ');
        verify.fill(u' ');
    };

    try {
        const QStringList reply = session().call(QStringLiteral("PBS AV CODE"), {Encrypt(codes)});
        if (lineOf(reply, 2) == u"1") {
            forget();
            refused(lineOf(reply, 4), QString());
            return;
        }
        if (lineOf(reply, 3) == u"1") {
            ShowMsgBox(QStringLiteral("You must change your VERIFY CODE at this time."),
                       windowTitle(), MB_OK | MB_ICONWARNING);
            // The user number is taken over only when the change succeeded. If it did not, the
            // window closes as rejected even though the codes themselves were not refused.
            const bool changed = cvn::RunVerifyCodeChange(session(), verify, this);
            forget();
            if (changed) {
                session().login().DUZ = lineOf(reply, 1);
                m_success = true;
            }
            done(m_success ? Accepted : Rejected);
            return;
        }
        if (lineOf(reply, 1) == u"0" || lineOf(reply, 1).isEmpty()) {
            forget();
            cvn::WipeCodeEdit(accessCode);
            cvn::WipeCodeEdit(verifyCode);
            ++m_failedTries;
            // With m_attempts 3, the first two refusals return to the access field and the third
            // closes the window. An m_attempts of 0 means that the server named no limit, so the
            // count is not used.
            if (m_attempts > 0 && m_failedTries >= m_attempts) {
                // The server takes no further try on this connection: offering one would
                // only fail again.
                refused(lineOf(reply, 4),
                        QStringLiteral("No further sign-on attempts are allowed on this "
                                       "connection."));
                return;
            }
            showError(lineOf(reply, 4));
            accessCode->setFocus();
            return;
        }

        session().login().DUZ = lineOf(reply, 1);
        m_success = true;
        // Messages the server has for the user after signing on (line 6 counts them).
        bool countOk = false;
        const int count = lineOf(reply, 6).toInt(&countOk);
        if (countOk && count > 0) {
            const QStringList messages = reply.mid(6, count);
            if (!messages.isEmpty())
                ShowMsgBox(cvn::LineBreaksOf(messages.join(u'\n')), windowTitle(),
                           MB_OK | MB_ICONINFORMATION);
        }
        // The result is not needed: the user is signed on whether or not this voluntary change
        // goes through. An exception from it, however, lands in the handler below and makes the
        // sign-on fail.
        if (cbxChangeVerifyCode->isChecked())
            cvn::RunVerifyCodeChange(session(), verify, this);
        forget();
        done(Accepted);
    } catch (const std::exception &e) {
        // The sign-on fails with the error as its reason, not as the user's cancel. A
        // failed connection is reported once, by the broker's caller; anything else is
        // shown here.
        forget();
        const QString text = cvn::ErrorTextOf(e);
        session().recordError(text);
        session().login().ErrorText = text;
        const auto *brokerError = dynamic_cast<const EBrokerError *>(&e);
        // An exception that is no EBrokerError makes the cast give null and is shown here as well;
        // only a transport failure stays silent.
        if (!brokerError || !cvn::IsTransportFailure(*brokerError))
            showError(text);
        m_success = false;
        done(Rejected);
    }
}

// Closes the window for good with a reason. ErrorText gets the server's text, or the stock
// sentence when that is empty; the addition appears only in the message box and does not reach the
// caller.
void TfrmSignon::refused(const QString &serverText, const QString &addition)
{
    QString reason = serverText.isEmpty() ? QStringLiteral("The server did not accept the sign-on.")
                                          : serverText;
    session().login().ErrorText = reason;
    if (!addition.isEmpty())
        reason += QStringLiteral("\r\n\r\n") + addition;
    showError(reason);
    m_success = false;
    done(Rejected);
}

void TfrmSignon::btnCancelClick()
{
    session().login().ErrorText = QStringLiteral("User Cancelled Login Process");
    m_success = false;
    done(Rejected);
}

// Escape and the window's close control arrive here, so they leave the same reason as the Cancel
// button. The failure paths call done() directly, because going through reject() would overwrite
// their ErrorText with the cancel text.
void TfrmSignon::reject()
{
    btnCancelClick();
}

// The single exit of the window: it wipes both code fields and lets Accepted through only when
// m_success is set. An accept() from elsewhere would therefore come out as Rejected.
void TfrmSignon::done(int result)
{
    cvn::WipeCodeEdit(accessCode);
    cvn::WipeCodeEdit(verifyCode);
    SignonLookWindow::done(m_success ? result : Rejected);
}

TfrmSignonMsg::TfrmSignonMsg(SignonSession &session, QWidget *parent)
    : SignonLookWindow(session, QSize(712, 509), parent)
{
    setObjectName(QStringLiteral("TfrmSignonMsg"));
    setWindowTitle(QStringLiteral("System Use Notification"));

    mmoMsg = new QTextBrowser(this);
    mmoMsg->setObjectName(QStringLiteral("mmoMsg"));
    mmoMsg->setReadOnly(true);
    // Links open only on an explicit click, in the desktop's browser.
    mmoMsg->setOpenLinks(false);
    mmoMsg->setOpenExternalLinks(false);
    setIntroWidget(mmoMsg);

    lblConnection = new QLabel(this);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblConnection->setText(cvn::ConnectionText(session.ssoiLogonName(), session.ipsecSecurity(),
                                               session.ipProtocol(), session.login().DomainName));
    // Without any connection text the label is hidden, so it leaves no empty row above the button.
    lblConnection->setVisible(!lblConnection->text().isEmpty());

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(mmoMsg, QStringLiteral("System use notification"));

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(lblConnection);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(BitBtn1);
    buttonRow->addStretch();
    bottomLayout->addLayout(buttonRow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mmoMsg, 1);
    layout->addWidget(bottom);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(mmoMsg, &QTextBrowser::anchorClicked, this, &TfrmSignonMsg::openLink);

    applySignonSettings(cvn::ReadSignonSettings());
}

// Loads the text once, on the first show. When the call fails the error is shown and the window
// stays open without the text, to be closed with OK.
void TfrmSignonMsg::showEvent(QShowEvent *event)
{
    SignonLookWindow::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        const QStringList lines = session().call(QStringLiteral("PBS INTRO MSG"));
        mmoMsg->setHtml(cvn::LinkedHtml(lines.join(u'\n')));
    } catch (const std::exception &e) {
        showError(cvn::ErrorTextOf(e));
    }
    BitBtn1->setFocus();
}

// The links come from the server's text, so only web, ftp and mail addresses are passed to the
// desktop. Any other scheme, such as file:, is ignored without a message.
void TfrmSignonMsg::openLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto")
        QDesktopServices::openUrl(url);
}
