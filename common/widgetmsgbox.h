// The on-screen message boxes: ShowMsgBox's presenter over QMessageBox. The program
// installs it at start, before anything can show a message.
#pragma once

#include "common/msgbox.h"

namespace cvn {

// Shows each box modally over the active window: the type bits choose the buttons, the
// icon bits the icon, the default-button bits the button Enter chooses, MB_TOPMOST keeps
// the box above other windows; the button clicked comes back as its ID* code. Text is
// shown as plain text, never as markup. Escape and the close box answer Cancel, or OK on a
// box with OK alone; a box without either (Yes/No, Abort/Retry/Ignore) has no close box and
// ignores Escape.
class WidgetMessageBoxPresenter : public MessageBoxPresenter
{
public:
    int present(const QString &text, const QString &caption, unsigned flags) override;
};

// Installs one WidgetMessageBoxPresenter for the rest of the run.
void installWidgetMessageBoxes();

} // namespace cvn
