// What the record load hands to the visit pages to show, already worked out by its rules.
#pragma once

#include "app/visit/dosing.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace cvn {

// The weekly dosing the visit starts from (the last visit's, or the suggested one); the
// dosing area shows it by its own rules.
struct DosingDisplay
{
    DosingSchedule schedule; // with the pill strength in force
    QString caption = QStringLiteral("Current Daily Dosing");
    bool recordWeeklyTotal = true; // ckbTWD
};

// An unfinished visit restored from the server.
struct EntryInProgress
{
    QStringList comments;
    QString patientNotice;
    QString inr; // empty: the outside INR is not restored
    QDate inrDate;
};

} // namespace cvn
