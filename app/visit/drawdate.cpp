/*
 * Checks a chosen draw date, proposes quick ones and limits the appointment hour, keeping no state
 * between calls. The caller supplies the message boxes through a callback, and the quick dates do
 * not pass through the weekend or no-draw checks by themselves.
 */
#include "app/visit/drawdate.h"

namespace cvn {

DrawDateCheck checkDrawDate(const QDate &date, bool noDrawShown, const QString &noDrawDays,
                            const std::function<int(const AppMessage &)> &ask)
{
    DrawDateCheck check {date, true};
    const int weekday = date.dayOfWeek();
    if (weekday == Qt::Saturday || weekday == Qt::Sunday) {
        const bool saturday = weekday == Qt::Saturday;
        const AppMessage question {
            saturday ? QStringLiteral("You've selected a Saturday. Are you sure?\r\n\r\n(If not, "
                                      "we'll increment the draw date to Monday).")
                     : QStringLiteral("You've selected a Sunday. Are you sure?\r\n\r\n(If not, "
                                      "we'll increment the draw date to Monday)."),
            saturday ? QStringLiteral("Saturday Draw Date") : QStringLiteral("Sunday Draw Date"),
            MB_YESNO | MB_ICONQUESTION};
        // Only No moves the date; any other answer keeps the weekend.
        if (ask(question) == IDNO)
            check.date = date.addDays(saturday ? 2 : 1);
    }
    if (!noDrawShown)
        return check;
    // Qt numbers Monday 1 to Sunday 7. A declined Saturday has become "1" here, so noDrawDays "15"
    // refuses it.
    const QChar day = QChar(u'0' + check.date.dayOfWeek());
    if (noDrawDays.contains(day)) {
        ask({QStringLiteral("This is a \"no draw\" day, please use calender to adjust it."),
             QStringLiteral("No Draw Day"), MB_OK | MB_ICONWARNING});
        check.usable = false;
    }
    return check;
}

// With an INR 20 days old, 14 days would lie in the past and counts from today instead, while 28
// gives a date 8 days ahead.
QDate quickDrawDate(const QDate &inrDate, const QDate &today, int days)
{
    const QDate base = inrDate.isValid() ? inrDate : today;
    const QDate date = base.addDays(days);
    return date < today ? today.addDays(days) : date;
}

bool apptHourAccepted(const QTime &time)
{
    // An invalid time has hour -1 and is refused.
    return time.hour() >= 7 && time.hour() <= 17;
}

} // namespace cvn
