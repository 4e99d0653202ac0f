// The verify-code change window.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class SignonSession;

// "Change Tessel Verify Code". Accepted when the server changed the code.
class TfrmVCEdit : public QDialog
{
    Q_OBJECT
public:
    // oldCode: the current code when the caller knows it; one of at least 8 characters
    // is shown (masked, disabled), a shorter one is not used.
    TfrmVCEdit(SignonSession &session, const QString &oldCode, QWidget *parent = nullptr);
    ~TfrmVCEdit() override;

    // Escape and the close button cancel like btnCancel.
    void reject() override;
    void done(int result) override;

    int confirmFailures() const { return FConfirmFailCnt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void updateDefaultButton();
    void notChanged(const QString &reason);

    SignonSession &m_session;
    QLineEdit *edtOldVC;
    QLineEdit *edtNewVC;
    QLineEdit *edtConfirmVC;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnHelp;

    bool m_oldCodeKnown = false;
    int FConfirmFailCnt = 0;
    QString m_helpText;
    bool m_cancelling = false;
};

namespace cvn {

// Runs the change window modally; true when the code was changed.
bool RunVerifyCodeChange(SignonSession &session, const QString &oldCode, QWidget *parent);

} // namespace cvn
