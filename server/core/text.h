// Text helpers shared by the areas: what may stand in a result piece, numbers as the
// program sends them, and initials of a name.
#pragma once

#include <QChar>
#include <QString>

namespace cvn::srv {

// False when the text holds "^" or "|" (the piece and sub-field delimiters of results) or
// a control character: such a text would shift every piece after it.
bool isPieceSafe(const QString &text);

// A whole positive number (blanks around it allowed); 0 for anything else.
qint64 positiveNumber(const QString &text);

// The leading number of a "12;ANTICOAG CLINIC" text or of a plain number; 0 when none.
qint64 leadingNumber(const QString &text, QChar separator);

// "DEMO,CLINICIAN" -> "CD", "SMITH,ANN B" -> "ABS".
QString initialsOf(const QString &name);

} // namespace cvn::srv
