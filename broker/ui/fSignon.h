// The interactive sign-on window and the "System Use Notification" window.
#pragma once

#include "broker/signonui.h"
#include "broker/ui/signonwindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class TQN508StaticText;

// "Tessel Sign-on": the site's introductory text, the access and verify codes, and the
// connection it signs on to. Closes with Accepted and login().DUZ set when the user is
// signed on; every other way out is a failure.
class TfrmSignon : public cvn::SignonLookWindow
{
    Q_OBJECT
public:
    TfrmSignon(SignonSession &session, const SignonWindowSetup &setup, QWidget *parent = nullptr);

    bool signedOn() const { return m_success; }

    // Escape and the window's close button cancel like btnCancel.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOkClick();
    void btnCancelClick();
    void loadIntroText();
    // The server will take no (further) try: its reason is shown and the window closes
    // as a failure with that reason.
    void refused(const QString &serverText, const QString &addition);

    QTextBrowser *introText;
    QLineEdit *accessCode;
    QLineEdit *verifyCode;
    QCheckBox *cbxChangeVerifyCode;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    TQN508StaticText *lblServer;
    TQN508StaticText *lblVolume;
    TQN508StaticText *lblUCI;
    TQN508StaticText *lblPort;

    bool m_success = false;
    bool m_introLoaded = false;
    int m_attempts = 0; // tries the server allows on the connection, 0: not said
    int m_failedTries = 0;
};

// "System Use Notification": the introductory text with its web addresses as links, and
// the connection line when a single-sign-on logon name is known.
class TfrmSignonMsg : public cvn::SignonLookWindow
{
    Q_OBJECT
public:
    explicit TfrmSignonMsg(SignonSession &session, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openLink(const QUrl &url);

    QTextBrowser *mmoMsg;
    QLabel *lblConnection;
    QPushButton *BitBtn1;
    bool m_loaded = false;
};
