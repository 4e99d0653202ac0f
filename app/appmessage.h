// A message box described as data: the rules decide what to say, the window shows it
// through ShowMsgBox.
#pragma once

#include "common/msgbox.h"

#include <QString>

#include <functional>

namespace cvn {

struct AppMessage
{
    QString text;
    QString caption;
    unsigned flags = MB_OK;

    friend bool operator==(const AppMessage &a, const AppMessage &b)
    {
        return a.text == b.text && a.caption == b.caption && a.flags == b.flags;
    }
};

// Shows a box and returns the answer code; ShowMsgBox in the program, a script in tests.
using MessageBoxFunction =
    std::function<int(const QString &text, const QString &caption, unsigned flags)>;

inline int showAppMessage(const MessageBoxFunction &show, const AppMessage &message)
{
    return show ? show(message.text, message.caption, message.flags)
                : ShowMsgBox(message.text, message.caption, message.flags);
}

// Runs one server procedure with literal text parameters and returns its result lines.
// Broker failures are thrown by the call layer and pass through the rules untouched.
using ProcedureCall =
    std::function<QStringList(const QString &procedure, const QStringList &parameters)>;

} // namespace cvn
