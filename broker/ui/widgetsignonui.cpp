/*
 * Runs the sign-on dialogs modally and turns their outcomes into plain return values. The dialogs
 * created here live on the stack and go through runInFront, whose scope object notes the active
 * window first and reactivates it once the dialog has closed. The verify-code change uses that
 * scope directly.
 */
#include "broker/ui/widgetsignonui.h"

#include "broker/ui/fSelDiv.h"
#include "broker/ui/fSignon.h"
#include "broker/ui/fVCEdit.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace cvn {

namespace {

// Brings a sign-on window to the front (restoring a minimised program) and gives the
// focus back to the window that had it when the sign-on window closes.
class ForegroundScope
{
public:
    ForegroundScope()
        : m_previous(QApplication::activeWindow())
    {
        if (m_previous && m_previous->isMinimized())
            m_previous->showNormal();
    }
    ~ForegroundScope()
    {
        if (m_previous)
            m_previous->activateWindow();
    }
    ForegroundScope(const ForegroundScope &) = delete;
    ForegroundScope &operator=(const ForegroundScope &) = delete;

private:
    // Becomes null if that window is destroyed while the dialog's event loop runs, so the
    // destructor then skips it.
    QPointer<QWidget> m_previous;
};

int runInFront(QDialog &dialog)
{
    ForegroundScope scope;
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

} // namespace

WidgetSignonUi::WidgetSignonUi(QWidget *parent)
    : m_parent(parent)
{ }

bool WidgetSignonUi::runSignonWindow(SignonSession &session, const SignonWindowSetup &setup)
{
    TfrmSignon window(session, setup, m_parent);
    runInFront(window);
    return window.signedOn();
}

void WidgetSignonUi::showSystemUseNotification(SignonSession &session)
{
    TfrmSignonMsg window(session, m_parent);
    runInFront(window);
}

std::optional<QString> WidgetSignonUi::selectDivision(const QStringList &divisionLines)
{
    TSelDivForm window(divisionLines, m_parent);
    // A cancelled dialog gives no value, which stays distinct from an empty division text.
    if (runInFront(window) != QDialog::Accepted)
        return std::nullopt;
    return window.chosenDivision();
}

bool WidgetSignonUi::changeVerifyCode(SignonSession &session, const QString &oldCode)
{
    ForegroundScope scope;
    return RunVerifyCodeChange(session, oldCode, m_parent);
}

WidgetSignonUi *installWidgetSignonUi()
{
    // Built on the first call and kept until the process exits, so the registered pointer stays
    // valid.
    static WidgetSignonUi ui;
    setSignonUi(&ui);
    return &ui;
}

} // namespace cvn
