/*
 * Holds the text of the verify-code rules and the checks behind it. The checks return a message
 * for the first rule broken, or empty text; the wording and the limits are written separately, so
 * they must be changed together.
 */
#include "server/signon/coderules.h"

namespace cvn::srv {

QString verifyCodeRules()
{
    return QStringLiteral("Enter 8 to 20 characters with at least one letter, one digit and one "
                          "punctuation mark; no \"^\", \";\" or spaces. The new code must differ "
                          "from the current verify code and from the access code.");
}

QString codeFormatProblem(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("The code is empty.");
    if (code.size() > 20)
        return QStringLiteral("The code is longer than 20 characters.");
    for (QChar c : code) {
        // The sign-on code splits its messages at ";" and "^", so neither can be part of a code.
        // The range up to 0x20 covers the space.
        if (c == u'^' || c == u';' || c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("The code must not contain \"^\", \";\", spaces or control "
                                  "characters.");
    }
    return {};
}

QString verifyCodeProblem(const QString &code)
{
    if (code.size() < 8 || code.size() > 20)
        return QStringLiteral("The new verify code must be 8 to 20 characters long.");
    QString format = codeFormatProblem(code);
    if (!format.isEmpty())
        return format;
    bool letter = false, digit = false, punct = false;
    for (QChar c : code) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
        // Symbols count as punctuation, so "+" or "$" will do as well as "!".
        punct = punct || c.isPunct() || c.isSymbol();
    }
    if (!letter || !digit || !punct)
        return QStringLiteral("The new verify code must contain letters, digits and punctuation.");
    return {};
}

} // namespace cvn::srv
