/*
 * Writes and reads dates, times and numbers by the formats of one locale, which workstationLocale
 * supplies to the functions here. readShortDate walks the short format and the text together, and
 * readServerShortDate tries it first and falls back to month/day/year. Both complete short years
 * through expandTwoDigitYear. The short format and the month and weekday names are cached per
 * thread and refilled when the locale differs, so a new locale takes effect at the next call
 * without any reset.
 */
#include "common/workstation.h"

#include "common/clock.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace cvn {

namespace {

std::optional<QLocale> g_locale;

// Reads one to maxDigits decimal digits at pos; -1 when there is none.
int readNumber(const QString &text, qsizetype &pos, int maxDigits, int *digits = nullptr)
{
    int value = 0;
    int count = 0;
    // With no digit at pos nothing moves, so the caller can try something else there; callers ask
    // for four digits at most, so the value cannot overflow.
    while (pos < text.size() && count < maxDigits && text.at(pos).isDigit()) {
        value = value * 10 + text.at(pos).digitValue();
        ++pos;
        ++count;
    }
    if (digits)
        *digits = count;
    return count ? value : -1;
}

// The longest of names found at pos (case-insensitive); its 1-based index, or -1.
int readName(const QString &text, qsizetype &pos, const QStringList &names)
{
    int best = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // A strictly longer match is needed, so "March" wins over "Mar", which would leave "ch"
        // unread, an equal match keeps the earlier index, and an empty name never matches.
        if (name.size() > bestLength
            && QStringView(text).mid(pos).startsWith(name, Qt::CaseInsensitive)) {
            best = i + 1;
            bestLength = name.size();
        }
    }
    if (best > 0)
        pos += bestLength;
    return best;
}

// Month (or weekday) names of the locale in both lengths: index % count + 1 is the number.
QStringList monthNames(const QLocale &locale)
{
    QStringList names;
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        for (int m = 1; m <= 12; ++m)
            names.append(locale.monthName(m, type));
    }
    return names;
}

QStringList dayNames(const QLocale &locale)
{
    QStringList names;
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        for (int d = 1; d <= 7; ++d)
            names.append(locale.dayName(d, type));
    }
    return names;
}

} // namespace

QLocale workstationLocale()
{
    return g_locale ? *g_locale : QLocale();
}

std::optional<QLocale> setWorkstationLocale(std::optional<QLocale> locale)
{
    std::optional<QLocale> previous = g_locale;
    g_locale = std::move(locale);
    return previous;
}

int expandTwoDigitYear(int year, int referenceYear, int window)
{
    if (year < 0 || year >= 100)
        return year;
    const int start = referenceYear - window;
    // For 2026 and a window of 50, start is 1976 and its century 1900: 76 gives 1976, while 75
    // gives 1975, which lies before start and becomes 2075.
    int full = year + start / 100 * 100;
    if (full < start)
        full += 100;
    return full;
}

namespace {

// Asking the system locale for its format or its names is costly next to reading one date,
// and the record load reads thousands: they are kept for the locale they were read for.
struct LocaleDates
{
    QLocale locale = QLocale::c();
    QString shortFormat;
    QStringList months;
    QStringList days;
};

LocaleDates &datesOf(const QLocale &locale)
{
    thread_local LocaleDates cached;
    // A null format marks a cache not yet filled, so the first call reads it even for the C
    // locale, which equals the initial value. The names are cleared with it and read again only
    // when asked for.
    if (cached.shortFormat.isNull() || !(locale == cached.locale)) {
        cached.locale = locale;
        cached.shortFormat = locale.dateFormat(QLocale::ShortFormat);
        cached.months.clear();
        cached.days.clear();
    }
    return cached;
}

QString shortFormatOf(const QLocale &locale)
{
    return datesOf(locale).shortFormat;
}

const QStringList &monthNamesOf(const QLocale &locale)
{
    LocaleDates &dates = datesOf(locale);
    if (dates.months.isEmpty())
        dates.months = monthNames(locale);
    return dates.months;
}

const QStringList &dayNamesOf(const QLocale &locale)
{
    LocaleDates &dates = datesOf(locale);
    if (dates.days.isEmpty())
        dates.days = dayNames(locale);
    return dates.days;
}

} // namespace

QString shortDateFormat()
{
    return shortFormatOf(workstationLocale());
}

QString shortDateText(QDate date)
{
    if (!date.isValid())
        return QString();
    return workstationLocale().toString(date, shortDateFormat());
}

// i runs through the format and pos through the trimmed text; the first mismatch ends in an
// invalid date. In 2026, "M/d/yy" with "3/7/26" reads 3, 7 and 26 and gives March 7, 2026.
QDate readShortDate(const QString &input)
{
    const QLocale locale = workstationLocale();
    const QString format = shortFormatOf(locale);
    const QString text = input.trimmed();
    qsizetype pos = 0;
    int day = -1;
    int month = -1;
    int year = -1;
    int yearDigits = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // Quoted literal text; '' is a quote itself.
            qsizetype j = i + 1;
            QString literal;
            while (j < format.size()) {
                if (format.at(j) == u'\'') {
                    if (j + 1 < format.size() && format.at(j + 1) == u'\'') {
                        literal.append(u'\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal.append(format.at(j++));
            }
            // For '' the loop stops at once with j at i + 1, which means one quote character; the
            // bound on j keeps an unclosed quote at the format's end out of this case.
            if (i + 1 == j && j < format.size())
                literal = QStringLiteral("'");
            if (!QStringView(text).mid(pos).startsWith(literal, Qt::CaseInsensitive))
                return QDate();
            pos += literal.size();
            i = j + 1;
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype run = 0;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            i += run;
            if (c == u'd') {
                if (run <= 2) {
                    day = readNumber(text, pos, 2);
                    if (day < 0)
                        return QDate();
                } else if (readName(text, pos, dayNamesOf(locale)) < 0) {
                    return QDate();
                }
            } else if (c == u'M') {
                month = readNumber(text, pos, 2);
                if (month < 0) {
                    const int name = readName(text, pos, monthNamesOf(locale));
                    if (name < 0)
                        return QDate();
                    // The list holds twelve long names, then twelve short ones: "Mar" in en_US is
                    // index 15, and 14 % 12 + 1 gives 3.
                    month = (name - 1) % 12 + 1;
                }
            } else {
                year = readNumber(text, pos, 4, &yearDigits);
                if (year < 0)
                    return QDate();
            }
            continue;
        }
        if (c.isSpace()) {
            // A blank in the format matches any number of blanks in the text, even none.
            while (pos < text.size() && text.at(pos).isSpace())
                ++pos;
        } else {
            if (pos >= text.size() || text.at(pos) != c)
                return QDate();
            ++pos;
        }
        ++i;
    }
    // Text left over after the format ends is refused, as is a format without a day or month.
    if (pos != text.size() || day < 0 || month < 0)
        return QDate();
    if (year < 0)
        year = today().year();
    else if (yearDigits <= 2)
        year = expandTwoDigitYear(year, today().year());
    // A day the month lacks, such as 2/30, makes the QDate invalid.
    return QDate(year, month, day);
}

// In a d/M/yy locale "12/22/26" fails the first reading, as there is no month 22, and the fallback
// reads December 22.
QDate readServerShortDate(const QString &input)
{
    const QDate local = readShortDate(input);
    if (local.isValid())
        return local;
    const QString text = input.trimmed();
    const QStringList fields = text.split(u'/');
    if (fields.size() != 3)
        return QDate();
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString &f = fields.at(i);
        qsizetype pos = 0;
        int digits = 0;
        numbers[i] = readNumber(f, pos, i == 2 ? 4 : 2, &digits);
        if (numbers[i] < 0 || pos != f.size() || (i == 2 && digits != 2 && digits != 4))
            return QDate();
    }
    const int year =
        fields.at(2).size() == 2 ? expandTwoDigitYear(numbers[2], today().year()) : numbers[2];
    return QDate(year, numbers[0], numbers[1]);
}

QString shortDateTextOfServer(const QString &text)
{
    // Tested on its own because readServerShortDate does not tell which form matched; text in the
    // workstation's form comes back untouched, blanks included.
    if (readShortDate(text).isValid())
        return text;
    const QDate date = readServerShortDate(text);
    return date.isValid() ? shortDateText(date) : text;
}

QString longDateText(QDate date)
{
    if (!date.isValid())
        return QString();
    return workstationLocale().toString(date, QLocale::LongFormat);
}

QString longTimeText(QTime time)
{
    if (!time.isValid())
        return QString();
    const QLocale locale = workstationLocale();
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone field (t, tt ...) outside quotes, with the blanks before it.
    QString kept;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            continue;
        }
        kept.append(c);
    }
    // Trimmed again for a format that begins with the zone field, whose following blank would be
    // left.
    return locale.toString(time, kept.trimmed());
}

QChar decimalSeparator()
{
    const QString separator = workstationLocale().decimalPoint();
    return separator.isEmpty() ? QChar(u'.') : separator.front();
}

} // namespace cvn

double FloatOrDefault(const QString &text, double defaultValue)
{
    QLocale locale = cvn::workstationLocale();
    // Set on a local copy, so the shared locale keeps its options. In en_US "1,234" then gives the
    // default, not 1234.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : defaultValue;
}
