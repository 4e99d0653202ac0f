// A message box described as data: the rules decide what to say, the session shows it
// through the program's message-box service (ShowMsgBox).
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

// Runs one server procedure with literal text parameters and returns its result lines.
// Broker failures are thrown by the call layer and pass through the rules untouched.
using ProcedureCall =
    std::function<QStringList(const QString &procedure, const QStringList &parameters)>;

} // namespace cvn
