// The next draw date's rules (the "Return for INR Draw" group): the weekend questions and the
// no-draw days, the quick dates, and the appointment time's hour rule. Widget-free; the
// questions go through a callback so that the frame asks them with the program's boxes.
#pragma once

#include "app/shell/appmessage.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

namespace cvn {

struct DrawDateCheck
{
    QDate date; // the date to use: moved to Monday when a weekend was declined
    bool usable = true;
};

// CheckDrawDate. A Saturday or Sunday is asked about (No moves it to Monday); then, when the
// no-draw panel is shown, the weekday of the date is checked against noDrawDays ("1" Monday
// to "5" Friday) and a no-draw day is refused with a warning. The weekday checked is the one
// of the date as it stands after a move, so that a weekend moved onto a no-draw Monday is
// refused like a Monday picked directly. ask shows a box and returns its answer code.
DrawDateCheck checkDrawDate(const QDate &date, bool noDrawShown, const QString &noDrawDays,
                            const std::function<int(const AppMessage &)> &ask);

// +14 / +28: from the INR's date (today when there is none), or from today when that lies in
// the past.
QDate quickDrawDate(const QDate &inrDate, const QDate &today, int days);

// Appointment times from 07:00 to 17:59 are accepted.
bool apptHourAccepted(const QTime &time);

} // namespace cvn
