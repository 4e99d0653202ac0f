// Pending consults offered for completion with the signed intake note, without widgets:
// which consults are pending, which one the user chose, and what the server answered.
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace cvn {

class VisitSession;

// "QXKTX CONSULT" for the patient and the clinic's consult service: one line per pending
// consult (piece 2 its number). None when the clinic has consults off (ConsultsEnabled 0)
// or the call failed (the guard has shown why).
std::optional<QStringList> pendingConsults(VisitSession &session);

AppMessage pendingConsultsQuestion();

// The consult that "OK" resolves: the only line, or with several the highlighted one
// (row -1: none highlighted, which gives the box that asks for one).
std::variant<QString, AppMessage> consultToResolve(const QStringList &lines, int highlighted);

// The box after "QXKT CONCOMP" answered (its first line "1" means completed).
AppMessage consultResolvedMessage(bool completed);
bool consultCompleted(const QStringList &result);

// The text a pending consult shows in the list: its pieces without the internal number.
QString consultDisplayText(const QString &line);

} // namespace cvn
