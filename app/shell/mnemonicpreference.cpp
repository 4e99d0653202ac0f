/*
 * Filters the events of both the button and the menu bar, since Qt may deliver a shared Alt+letter
 * to either, and turns a matching one into a click.
 */
#include "app/shell/mnemonicpreference.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcutEvent>

namespace cvn {

MnemonicPreference::MnemonicPreference(QAbstractButton *button, QWidget *menuBar)
    : QObject(button)
    , m_button(button)
{
    button->installEventFilter(this);
    menuBar->installEventFilter(this);
}

bool MnemonicPreference::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Shortcut || !m_button)
        return QObject::eventFilter(watched, event);
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    // The button's caption may change (and its letter with it): its present one counts.
    const QKeySequence own = QKeySequence::mnemonic(m_button->text());
    // A caption without a mnemonic gives an empty sequence; "&Edit" gives Alt+E.
    if (own.isEmpty() || shortcut->key() != own || !m_button->isVisible() || !m_button->isEnabled())
        return QObject::eventFilter(watched, event);
    m_button->animateClick();
    // Consuming the event keeps the menu from opening as well.
    return true;
}

} // namespace cvn
