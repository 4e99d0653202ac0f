// The server's date form: seven digits, optionally a point and time digits ("3261222",
// "3261222.1430"). The program recognises it and passes it on; it never turns it into
// calendar fields itself.
#pragma once

#include <QString>

bool IsServerDate(const QString &text);
// The text read as a decimal number, or -1 when it is not a server date.
double ServerDateValue(const QString &text);
