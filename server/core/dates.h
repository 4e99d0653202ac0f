// Dates and times as the server keeps and sends them, shared by every area: ISO texts in
// the database, server dates on the wire, the workstation's short date in result pieces,
// and the clinic's wall clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace cvn::srv {

class Store;
struct ServerConfig;

// An instant in the database: ISO 8601 in UTC; empty text is an invalid time.
QString isoUtc(const QDateTime &t);
QDateTime fromIsoUtc(const QString &text);

// A clinic day in the database: YYYY-MM-DD, empty for an invalid day (and back).
QString isoDay(const QDate &day);
QDate dayOfIso(const QString &text);

// 3261222.0930 for 22 Dec 2026 09:30; 3261222 for the day alone.
QString serverDateTime(const QDateTime &t);
QString serverDate(const QDate &day);
// The day of a server date ("3261222" or "3261222.0930"); invalid when it is not one.
QDate dayOfServerDate(const QString &text);
// MM/DD/YY, the short date form of an en_US workstation.
QString shortDate(const QDate &day);
// A date as workstations and users type it, the one reader of every procedure that takes a
// date text. Accepted forms (case-insensitive, surrounding blanks ignored):
//   numeric, month-day-year, separated by "/", "-" or "." (one kind per date): 1/5/27,
//     01-05-2027, 1.5.27;
//   ISO year-month-day with "-": 2027-01-05;
//   day, month name, year, separated by blanks or "-": 5 Jan 2027, 05-JAN-27;
//   month name, day, year, with an optional comma after the day: Jan 5, 2027, January 5 27.
// Month and day take one or two digits, the year two or four (ISO: four); month names are
// the English ones, full or in three letters ("Sept" too). A two-digit year is the one in
// the hundred years that start 50 years before today's year, as on the workstation (in
// 2026: 1976..2075). Anything else, and any date the calendar lacks (2/30/27), is invalid:
// a date read the wrong way round is worse than a refusal.
QDate dayOfShortDate(const QString &text, const QDate &today);
// A time of day after the "@" of a date: "14:30", "9:05", "14:30:00", "2:30 PM", "2:30PM".
// Invalid when it is none of these.
QTime timeOfDay(const QString &text);

// The clinic's wall clock: ServerConfig::clock in the zone named by the "time_zone"
// setting (an IANA name), or in the system's zone when it is not set or unknown.
QDateTime clinicNow(Store &store, const ServerConfig &config);

} // namespace cvn::srv
