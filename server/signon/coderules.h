// Rules of sign-on shared by the procedures and the administrator commands.
#pragma once

#include <QString>

namespace cvn::srv {

// The site's verify-code rules, as one line for the sign-on window's help.
QString verifyCodeRules();

// Why a new verify code is not good enough, or empty text when it is. Equality with the
// old code and the access code is checked by the caller, which holds only their hashes.
QString verifyCodeProblem(const QString &code);

// Why a code cannot be stored at all (empty, too long, a delimiter of the sign-on
// messages in it), or empty text. Applies to every code an administrator sets.
QString codeFormatProblem(const QString &code);

} // namespace cvn::srv
