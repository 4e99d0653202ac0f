/*
 * Converts days and instants between Qt's date types and the texts used in the database, on the
 * wire and at the workstation, and reads the dates and times that people type. A typed date passes
 * through dayOfShortDate, which filters its characters and hands it to numericDay or
 * namedMonthDay; both use the same field checks and yearOf, and leave it to QDate to refuse days
 * the calendar lacks. Refused input comes back as an invalid value, so callers test isValid().
 * Today's date is a parameter, which keeps the century choice independent of the clock.
 */
#include "server/core/dates.h"

#include "server/core/procedures.h"
#include "server/core/store.h"

#include <QTimeZone>

#include <algorithm>

namespace cvn::srv {

// The instant is moved to UTC before it is written: 09:30 on 5 Jan 2027 at UTC+1 becomes
// 2027-01-05T08:30:00Z. Qt::ISODate writes whole seconds, so milliseconds are lost.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

QDateTime fromIsoUtc(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // Relabels the clock figures as UTC without shifting them; a text with no trailing Z would
    // otherwise be taken as local time.
    t.setTimeSpec(Qt::UTC);
    return t;
}

QString isoDay(const QDate &day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QDate dayOfIso(const QString &text)
{
    return text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
}

QString serverDate(const QDate &day)
{
    // The year counts from 1700, and month and day are padded to keep the fixed width
    // dayOfServerDate cuts by position: 5 Jan 2027 gives 327, 01, 05, so 3270105.
    return QString::number(day.year() - 1700) + QString::number(day.month()).rightJustified(2, u'0')
        + QString::number(day.day()).rightJustified(2, u'0');
}

QString serverDateTime(const QDateTime &t)
{
    return serverDate(t.date()) + u'.' + t.time().toString(QStringLiteral("HHmm"));
}

QDate dayOfServerDate(const QString &text)
{
    const QString t = text.trimmed();
    // Seven digits are the day; anything longer must continue with a point. The time after it is
    // checked only for being digits and then ignored.
    if (t.size() < 7 || (t.size() > 7 && t.at(7) != u'.'))
        return {};
    for (int i = 0; i < 7; ++i)
        if (!t.at(i).isDigit())
            return {};
    for (qsizetype i = 8; i < t.size(); ++i)
        if (!t.at(i).isDigit())
            return {};
    return QDate(1700 + t.left(3).toInt(), t.mid(3, 2).toInt(), t.mid(5, 2).toInt());
}

QString shortDate(const QDate &day)
{
    // Written by hand: a history answer holds a date per line, and the calendar's general
    // formatter costs more than the rest of the line.
    int year = 0, month = 0, date = 0;
    day.getDate(&year, &month, &date);
    if (!day.isValid() || year < 0)
        return day.toString(QStringLiteral("MM/dd/yy"));
    QString text;
    text.reserve(8);
    const auto two = [&text](int n) {
        text += QChar(u'0' + n / 10 % 10);
        text += QChar(u'0' + n % 10);
    };
    two(month);
    text += u'/';
    two(date);
    text += u'/';
    // The century is dropped here, so 1927 and 2027 both end in 27; reading the text back restores
    // only years inside yearOf's window.
    two(year % 100);
    return text;
}

namespace {

// The year of a field of two or four digits; a two-digit year is placed in the hundred
// years from 50 years before today's (the workstation's century window).
int yearOf(QStringView field, const QDate &today)
{
    const int year = field.toInt();
    if (field.size() == 4)
        return year;
    // With today in 2026 the window starts at 1976. 80 gives 1980 and stays; 27 first gives 1927,
    // which lies before the window, and moves on to 2027.
    const int first = today.year() - 50;
    int full = first - first % 100 + year;
    if (full < first)
        full += 100;
    return full;
}

bool allDigits(QStringView field)
{
    if (field.isEmpty())
        return false;
    for (QChar c : field)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isDayOrMonth(QStringView field)
{
    return field.size() <= 2 && allDigits(field);
}

bool isYear(QStringView field)
{
    return (field.size() == 2 || field.size() == 4) && allDigits(field);
}

// 1..12 for an English month name, full or in three letters (and "Sept"); 0 otherwise.
int monthOfName(QStringView name)
{
    static const char16_t *const names[] = {u"january",   u"february", u"march",    u"april",
                                            u"may",       u"june",     u"july",     u"august",
                                            u"september", u"october",  u"november", u"december"};
    // Four letters match neither the full name nor its first three letters, so this form needs a
    // test of its own.
    if (name.compare(u"sept", Qt::CaseInsensitive) == 0)
        return 9;
    for (int m = 0; m < 12; ++m) {
        const QStringView full(names[m]);
        if (name.compare(full, Qt::CaseInsensitive) == 0
            || name.compare(full.left(3), Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

// The date of three numeric fields joined by one kind of separator.
QDate numericDay(const QString &t, const QDate &today)
{
    QChar separator;
    for (QChar c : t) {
        if (c == u'/' || c == u'-' || c == u'.') {
            // A second kind of separator ends the reading, so 1/5-27 is refused.
            if (!separator.isNull() && c != separator)
                return {};
            separator = c;
        } else if (c < u'0' || c > u'9') {
            return {};
        }
    }
    if (separator.isNull())
        return {};
    const QList<QStringView> f = QStringView(t).split(separator);
    if (f.size() != 3)
        return {};
    if (f[0].size() == 4) {
        // Year first only as ISO; 2027/01/05 is no form a workstation writes.
        if (separator != u'-' || !allDigits(f[0]) || !isDayOrMonth(f[1]) || !isDayOrMonth(f[2]))
            return {};
        return QDate(f[0].toInt(), f[1].toInt(), f[2].toInt());
    }
    // The split keeps empty fields, so 1//27 has three fields but fails here on the empty day.
    if (!isDayOrMonth(f[0]) || !isDayOrMonth(f[1]) || !isYear(f[2]))
        return {};
    return QDate(yearOf(f[2], today), f[0].toInt(), f[1].toInt());
}

// The date of a form with a month name: day month year or month day year.
QDate namedMonthDay(const QString &t, const QDate &today)
{
    QString spaced = t;
    const bool monthFirst = t.at(0).isLetter();
    if (monthFirst) {
        // Jan 5, 2027: one comma, right after the day.
        const qsizetype comma = spaced.indexOf(u',');
        if (comma >= 0) {
            // The character before the comma must be a digit: "Jan, 5 2027" and "Jan 5 , 2027" are
            // refused, while "Jan 5,2027" passes because the comma turns into a blank.
            if (spaced.indexOf(u',', comma + 1) >= 0 || comma == 0
                || !spaced.at(comma - 1).isDigit())
                return {};
            spaced[comma] = u' ';
        }
    } else if (!spaced.contains(u' ')) {
        // Hyphens count as separators only when the text has no blank; a mix such as "05-JAN 27"
        // keeps its hyphen and fails the field count below.
        spaced.replace(u'-', u' '); // 05-JAN-27
    }
    const QStringList f = spaced.split(u' ', Qt::SkipEmptyParts);
    if (f.size() != 3)
        return {};
    const QString &dayField = monthFirst ? f[1] : f[0];
    const int month = monthOfName(monthFirst ? f[0] : f[1]);
    if (month == 0 || !isDayOrMonth(dayField) || !isYear(f[2]))
        return {};
    return QDate(yearOf(f[2], today), month, dayField.toInt());
}

} // namespace

QDate dayOfShortDate(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The ASCII limit matters because isLetterOrNumber also accepts letters and digits of other
    // scripts. The text is known to be non-empty from here on, which namedMonthDay needs to look
    // at its first character.
    for (QChar c : t)
        if (c.unicode() > 127 || (!c.isLetterOrNumber() && !QStringView(u"/-., ").contains(c)))
            return {};
    const bool hasLetter = std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); });
    return hasLetter ? namedMonthDay(t, today) : numericDay(t, today);
}

QTime timeOfDay(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    // A format must fit the whole text, so "2:30 PM" fails the 24-hour forms and is read by the
    // third as 14:30.
    for (const char16_t *format : {u"H:mm", u"H:mm:ss", u"h:mm AP", u"h:mmAP", u"h:mm:ss AP"}) {
        const QTime time = QTime::fromString(t, QString::fromUtf16(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QDateTime clinicNow(Store &store, const ServerConfig &config)
{
    const QByteArray zoneName = store.setting(QStringLiteral("time_zone")).trimmed().toUtf8();
    const QTimeZone zone(zoneName);
    const QDateTime now = config.clock();
    // Both conversions keep the instant and change only the wall clock shown, so the clinic's day
    // can differ from the day in UTC.
    return (!zoneName.isEmpty() && zone.isValid()) ? now.toTimeZone(zone) : now.toLocalTime();
}

} // namespace cvn::srv
