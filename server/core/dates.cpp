#include "server/core/dates.h"

#include "server/core/procedures.h"
#include "server/core/store.h"

#include <QTimeZone>

namespace cvn::srv {

QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

QDateTime fromIsoUtc(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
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
    two(year % 100);
    return text;
}

QDate dayOfShortDate(const QString &text, const QDate &today)
{
    const QStringList fields = text.trimmed().split(u'/');
    if (fields.size() != 3)
        return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString &f = fields.at(i);
        const bool yearField = i == 2;
        if (f.isEmpty() || f.size() > (yearField ? 4 : 2) || (yearField && f.size() % 2 != 0))
            return {};
        for (QChar c : f)
            if (c < u'0' || c > u'9')
                return {};
        numbers[i] = f.toInt();
    }
    int year = numbers[2];
    if (fields.at(2).size() == 2) {
        const int first = today.year() - 50;
        year = first - first % 100 + year;
        if (year < first)
            year += 100;
    }
    return QDate(year, numbers[0], numbers[1]);
}

QDateTime clinicNow(Store &store, const ServerConfig &config)
{
    const QByteArray zoneName = store.setting(QStringLiteral("time_zone")).trimmed().toUtf8();
    const QTimeZone zone(zoneName);
    const QDateTime now = config.clock();
    return (!zoneName.isEmpty() && zone.isValid()) ? now.toTimeZone(zone) : now.toLocalTime();
}

} // namespace cvn::srv
