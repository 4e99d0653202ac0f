/*
 * Tests a text's shape character by character, then lets Qt convert a text that passes into a
 * number.
 */
#include "common/serverdate.h"

bool IsServerDate(const QString &text)
{
    if (text.size() < 7)
        return false;
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (int i = 0; i < 7; ++i) {
        if (!isAsciiDigit(text.at(i)))
            return false;
    }
    // A bare trailing point passes: "3261222." has eight characters, so the digit test below does
    // not apply to it.
    if (text.size() > 7 && text.at(7) != u'.')
        return false;
    if (text.size() > 8 && !isAsciiDigit(text.at(8)))
        return false;
    return true;
}

double ServerDateValue(const QString &text)
{
    if (text.isEmpty() || !IsServerDate(text))
        return -1;
    // "3261222." reads as its date part; text after the digits makes it no number.
    bool ok = false;
    const QStringView digits =
        text.endsWith(u'.') ? QStringView(text).chopped(1) : QStringView(text);
    const double value = digits.toDouble(&ok);
    return ok ? value : -1;
}
