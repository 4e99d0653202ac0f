/*
 * Asks for the old code, the new code and its confirmation, checks them against each other and
 * then has the server make the change. The window ends as Accepted only when the first item of the
 * reply is "0". A refusal by the server keeps it open for another try, while cancelling or an
 * exception ends it as Rejected. The codes pass through local strings, emptied by forget(), and
 * through the edits, which go to cvn::WipeCodeEdit in done() and in the destructor. The session is
 * held by reference and must outlive the window.
 */
#include "broker/ui/fVCEdit.h"

#include "broker/signon.h"
#include "broker/signonui.h"
#include "broker/ui/signontexts.h"
#include "broker/ui/signonwindow.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1String kCaption("Change Tessel Verify Code");

void wipe(QString &s)
{
    s.fill(u' ');
    s.clear();
}

} // namespace

TfrmVCEdit::TfrmVCEdit(SignonSession &session, const QString &oldCode, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("TfrmVCEdit"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edtOldVC = cvn::NewCodeEdit(QStringLiteral("edtOldVC"), this);
    edtNewVC = cvn::NewCodeEdit(QStringLiteral("edtNewVC"), this);
    edtConfirmVC = cvn::NewCodeEdit(QStringLiteral("edtConfirmVC"), this);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // OK is the default only once all three codes are there; no button takes Enter by
    // being focused.
    for (QPushButton *b : {btnOK, btnCancel, btnHelp})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Old verify code:"), edtOldVC);
    form->addRow(QStringLiteral("&New verify code:"), edtNewVC);
    form->addRow(QStringLiteral("Con&firm new verify code:"), edtConfirmVC);
    // The captions without their mnemonic markers and colons.
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(edtOldVC, QStringLiteral("Old verify code"));
    access->setAccessibleText(edtNewVC, QStringLiteral("New verify code"));
    access->setAccessibleText(edtConfirmVC, QStringLiteral("Confirm new verify code"));
    cvn::enterPressesFocusedButtons(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edtNewVC->setMinimumWidth(180);

    // A known code of 8 or more characters fills the first field and locks it, leaving two to
    // type; with one of 7 the user has to enter it. It is put in upper case because btnOKClick()
    // compares and sends upper case. m_oldCodeKnown also decides the first focus and goes into the
    // choice of help text.
    if (oldCode.size() >= 8) {
        edtOldVC->setText(oldCode.toUpper());
        edtOldVC->setEnabled(false);
        m_oldCodeKnown = true;
    }

    for (QLineEdit *e : {edtOldVC, edtNewVC, edtConfirmVC})
        connect(e, &QLineEdit::textChanged, this, &TfrmVCEdit::updateDefaultButton);
    edtNewVC->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVCEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmVCEdit::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmVCEdit::btnHelpClick);

    // The old code may have been set before textChanged was connected, so the first state has to
    // be worked out by a direct call.
    updateDefaultButton();
    (m_oldCodeKnown ? edtNewVC : edtOldVC)->setFocus();
}

// done() has wiped the edits already when the window was closed through it; this covers a window
// destroyed without that.
TfrmVCEdit::~TfrmVCEdit()
{
    for (QLineEdit *e : {edtOldVC, edtNewVC, edtConfirmVC})
        cvn::WipeCodeEdit(e);
}

// Runs after a change in any of the three edits, so emptying one of them takes the default away
// from OK again.
void TfrmVCEdit::updateDefaultButton()
{
    btnOK->setDefault(!edtOldVC->text().isEmpty() && !edtNewVC->text().isEmpty()
                      && !edtConfirmVC->text().isEmpty());
}

// isModified() is true only after typing, as setText() clears it, so merely passing through the
// field keeps the count. The flag is cleared here so that leaving the field again without typing
// does not reset the count a second time. The event still goes on to the edit.
bool TfrmVCEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A new code typed afresh starts the count of failed confirmations again.
    if (watched == edtNewVC && event->type() == QEvent::FocusOut && edtNewVC->isModified()) {
        FConfirmFailCnt = 0;
        edtNewVC->setModified(false);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVCEdit::notChanged(const QString &reason)
{
    ShowMsgBox(cvn::VerifyCodeNotChanged(reason), kCaption, MB_OK | MB_ICONWARNING);
}

// The checks run in a fixed order: same code, then confirmation, then the server. Each failed
// check returns before anything is sent.
void TfrmVCEdit::btnOKClick()
{
    for (QLineEdit *e : {edtOldVC, edtNewVC, edtConfirmVC}) {
        // The text is set only when it differs, since setText() also moves the cursor and clears
        // the modified flag that eventFilter() reads.
        if (e->text() != e->text().toUpper())
            e->setText(e->text().toUpper());
    }
    QString oldCode = edtOldVC->text();
    QString newCode = edtNewVC->text();
    QString confirm = edtConfirmVC->text();
    // Works on the three local copies by reference. Each path calls it before it opens a message
    // box, so the copies are not held while the box waits for the user.
    const auto forget = [&] {
        wipe(oldCode);
        wipe(newCode);
        wipe(confirm);
    };

    // Comes before the confirmation check, so an unchanged code is reported as such whatever the
    // third field holds. Pressing OK with all fields empty ends here too, as two empty texts are
    // equal.
    if (oldCode == newCode) {
        forget();
        ShowMsgBox(QStringLiteral("The new code is the same as the current one."), kCaption,
                   MB_OK | MB_ICONWARNING);
        cvn::WipeCodeEdit(edtNewVC);
        cvn::WipeCodeEdit(edtConfirmVC);
        edtNewVC->setFocus();
        return;
    }
    if (newCode != confirm) {
        forget();
        ++FConfirmFailCnt;
        // Failures 1 to 3 clear only the confirmation and keep the new code. The fourth clears
        // both and sends the user back to the new code. The count is not reset here but in
        // eventFilter(), once a new code has been typed and the field is left.
        if (FConfirmFailCnt > 3) {
            cvn::WipeCodeEdit(edtNewVC);
            cvn::WipeCodeEdit(edtConfirmVC);
            ShowMsgBox(QStringLiteral("The confirmation code does not match."), kCaption,
                       MB_OK | MB_ICONWARNING);
            edtNewVC->setFocus();
        } else {
            cvn::WipeCodeEdit(edtConfirmVC);
            ShowMsgBox(QStringLiteral("The confirmation code does not match.  Try again."),
                       kCaption, MB_OK | MB_ICONWARNING);
            edtConfirmVC->setFocus();
        }
        return;
    }

    try {
        const QStringList reply = cvn::SendVerifyCodeChange(m_session, oldCode, newCode, confirm);
        forget();
        // Anything but "0" in first place counts as not changed, an empty reply included. The
        // second item, when there is one, is given to the user as the reason.
        if (!reply.isEmpty() && reply.first() == u"0") {
            ShowMsgBox(QStringLiteral("Your VERIFY CODE has been changed"), kCaption,
                       MB_OK | MB_ICONINFORMATION);
            done(Accepted);
            return;
        }
        notChanged(reply.size() > 1 ? reply.at(1) : QString());
        cvn::WipeCodeEdit(edtNewVC);
        cvn::WipeCodeEdit(edtConfirmVC);
        edtNewVC->setFocus();
    } catch (const std::exception &e) {
        // An exception from the call skips the forget() above, so it is needed here as well. The
        // error text goes to the session, and no message is shown at this point.
        forget();
        m_session.recordError(cvn::ErrorTextOf(e));
        done(Rejected);
    }
}

void TfrmVCEdit::btnCancelClick()
{
    if (edtOldVC->text() != edtOldVC->text().toUpper())
        edtOldVC->setText(edtOldVC->text().toUpper());
    notChanged(QStringLiteral("You chose to cancel the change."));
    // From here on reject() does nothing, so the cancel message is not shown a second time.
    m_cancelling = true;
    done(Rejected);
}

// Does not go to QDialog::reject(): btnCancelClick() shows the message and then ends the window
// through done().
void TfrmVCEdit::reject()
{
    if (!m_cancelling)
        btnCancelClick();
}

// Accepted and Rejected both pass through here, so the edits are wiped before exec() returns.
void TfrmVCEdit::done(int result)
{
    for (QLineEdit *e : {edtOldVC, edtNewVC, edtConfirmVC})
        cvn::WipeCodeEdit(e);
    QDialog::done(result);
}

// The text is fetched at the first press and kept for later ones. A failed call leaves m_helpText
// empty, so the next press asks the server again; the error is recorded in the session without a
// message here.
void TfrmVCEdit::btnHelpClick()
{
    if (m_helpText.isEmpty()) {
        try {
            const QStringList reply = m_session.call(QStringLiteral("PBS AV HELP"));
            m_helpText =
                cvn::VerifyCodeHelp(reply.isEmpty() ? QString() : reply.first(), m_oldCodeKnown);
        } catch (const std::exception &e) {
            m_session.recordError(cvn::ErrorTextOf(e));
            return;
        }
    }
    ShowMsgBox(m_helpText, QStringLiteral("Help"), MB_OK | MB_ICONINFORMATION);
}

namespace cvn {

// The dialog is a local object, so its destructor has run by the time the caller gets the result.
bool RunVerifyCodeChange(SignonSession &session, const QString &oldCode, QWidget *parent)
{
    TfrmVCEdit dialog(session, oldCode, parent);
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace cvn
