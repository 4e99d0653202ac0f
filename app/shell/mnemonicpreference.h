// A page button whose Alt+letter is also a menu title's (the Flowsheet's "&Edit" and the Edit
// menu, the Utilities' "&Find" and the File menu). Qt finds such a key ambiguous and, press
// after press, opens the menu or only moves the focus to the button. While the button shows
// and is enabled the key presses it, as its underlined letter promises; on the other pages
// the key opens the menu. The menu stays a key away there: another menu's key, then Left or
// Right.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace cvn {

class MnemonicPreference : public QObject
{
    Q_OBJECT
public:
    // Watches the shortcut events of button and of menuBar; owned by button.
    MnemonicPreference(QAbstractButton *button, QWidget *menuBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace cvn
