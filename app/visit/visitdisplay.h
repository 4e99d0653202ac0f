// What the record load hands to the visit pages to show, already worked out by its rules.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace cvn {

// The weekly dosing grid, Sunday first.
struct DosingDisplay
{
    QStringList tablets; // seven texts
    QStringList milligrams; // seven texts
    QString totalTablets;
    QString totalMilligrams;
    QString pillStrength; // as cboPS shows it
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
