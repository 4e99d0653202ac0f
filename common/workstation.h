// The workstation's regional formats: short and long dates, long time, the decimal
// separator. They come from one locale, the workstation's (the system locale unless the
// program or a test put another in place: the test entries pin en_US), so that what the
// program shows and what it reads back agree.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace cvn {

// The locale the formats come from: the one set with setWorkstationLocale, else QLocale()
// (the system locale unless QLocale::setDefault was called).
QLocale workstationLocale();
// Puts a locale in place (std::nullopt: back to QLocale()) and returns the previous one.
std::optional<QLocale> setWorkstationLocale(std::optional<QLocale> locale);

// A locale put in place for the lifetime of the object.
class ScopedWorkstationLocale
{
public:
    explicit ScopedWorkstationLocale(const QLocale &locale)
        : m_previous(setWorkstationLocale(locale))
    { }
    ~ScopedWorkstationLocale() { setWorkstationLocale(m_previous); }
    ScopedWorkstationLocale(const ScopedWorkstationLocale &) = delete;
    ScopedWorkstationLocale &operator=(const ScopedWorkstationLocale &) = delete;

private:
    std::optional<QLocale> m_previous;
};

// The four-digit year of a year written with one or two digits: the one in the hundred
// years that start `window` years before referenceYear (with the default window of 50
// and 2026: 1976..2075). Every two-digit year the program reads goes through here.
int expandTwoDigitYear(int year, int referenceYear, int window = 50);

// The short date format of the workstation, e.g. "M/d/yy".
QString shortDateFormat();
// A date in the short date format; empty for an invalid date.
QString shortDateText(QDate date);
// A date read in the order and with the separators of the short date format. Numeric
// fields take one or two digits, a month name is read where the format has one, and the
// year takes one to four digits whatever the format says: a year of one or two digits
// goes through expandTwoDigitYear against today's year (cvn::today()). Surrounding
// blanks are ignored. An invalid QDate when the text is no such date.
QDate readShortDate(const QString &text);
// A short date text the server sent. The clinic's server writes MM/DD/YY whatever the
// workstation's locale, and a server may write the workstation's form: the text is read in
// the workstation's form first, then as month/day/year with "/" (one or two digits for
// month and day, two or four for the year, the two-digit year through expandTwoDigitYear).
QDate readServerShortDate(const QString &text);
// A server's date text as the program shows it: kept when it already reads in the
// workstation's form, else that date written by shortDateText, so that a date from the
// server and one the user entered look alike; the text as received when it is no date.
QString shortDateTextOfServer(const QString &text);
// The long date ("Tuesday, December 22, 2026" in en_US).
QString longDateText(QDate date);
// The long time ("9:05:30 AM" in en_US); a time-zone field of the locale's format is left
// out, as the workstation's own clock shows none.
QString longTimeText(QTime time);
QChar decimalSeparator();

} // namespace cvn

// The text read as a number in the workstation's number format (its decimal separator, an
// optional exponent, no group separators, surrounding blanks ignored); the default when
// the text is empty or no finite number. The result is a double: the values read this way
// (INR, doses) need no more precision.
double FloatOrDefault(const QString &text, double defaultValue);
