// Dates and times as the server keeps and sends them, shared by every area: ISO texts in
// the database, server dates on the wire, the workstation's short date in result pieces,
// and the clinic's wall clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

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
// A date the program sent in that form: month/day/year with one or two digits for month
// and day and two or four for the year; a two-digit year is the one in the hundred years
// from 50 years before today's year. Invalid when the text is no such date.
QDate dayOfShortDate(const QString &text, const QDate &today);

// The clinic's wall clock: ServerConfig::clock in the zone named by the "time_zone"
// setting (an IANA name), or in the system's zone when it is not set or unknown.
QDateTime clinicNow(Store &store, const ServerConfig &config);

} // namespace cvn::srv
