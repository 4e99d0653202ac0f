// The application's message box. Every message of the system goes through ShowMsgBox,
// which keeps the Windows style flags and answer codes. How a box is presented is an
// injected service: the program installs the on-screen presenter, tests install a
// scripted one, and a program without widgets (or before any presenter exists) writes the
// box to standard error and answers with the box's default button.
#pragma once

#include <QString>

// Style flags (the Windows values).
enum MsgBoxFlag : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_TOPMOST = 0x40000,
};

// Answer codes.
enum MsgBoxAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Shows a modal box with text and caption; flags are combined with MB_TOPMOST. Returns
// the answer code of the button chosen.
int ShowMsgBox(const QString &text, const QString &caption, unsigned flags);

namespace cvn {

class MessageBoxPresenter
{
public:
    virtual ~MessageBoxPresenter() = default;
    virtual int present(const QString &text, const QString &caption, unsigned flags) = 0;
};

// Installs a presenter (nullptr: the standard-error fall-back) and returns the previous.
MessageBoxPresenter *setMessageBoxPresenter(MessageBoxPresenter *presenter);
MessageBoxPresenter *messageBoxPresenter();

// The answer of the default button of a box with these flags (what Enter would choose).
int defaultAnswer(unsigned flags);

} // namespace cvn
