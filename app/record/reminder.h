// The patient's reminder: what the reminder panel checks and says, what it does to the run
// values, and what "QXKT2 REMIND" and the heading carry of it. Widget-free; the Demographics
// page shows the panel.
#pragma once

#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// btnRemind: "View &Reminder" while a reminder is set, else "Set &Reminder".
QString reminderButtonCaption(bool reminderSet);

// Said to a running screen reader when the focus enters the reminder panel.
QString reminderSpokenHint();

// What OK refuses, and where the focus goes so that the user can mend it.
struct ReminderRefusal
{
    enum class Field { Text, Date };
    AppMessage message;
    Field field;
};

// OK's checks, in order: a text that says something ("Reminder Text Needed"; blanks and
// empty lines say nothing), then a date after today ("Future Dates Only").
std::optional<ReminderRefusal> checkReminder(const QStringList &memoLines, QDate date, QDate today);

AppMessage reminderSetMessage();
// "Exit Now?": asked after a reminder is set, unless the patient is being added.
AppMessage exitNowQuestion();
AppMessage reminderClearedMessage();

// The memo's lines as they are filed: empty lines are left out, since the record's reminder
// list ends at its first empty piece and every line after one would be lost at the next
// start.
QStringList reminderLinesToFile(const QStringList &memoLines);

// "QXKT2 REMIND": the patient, the date as a short date text, the lines joined by "^".
QStringList remindParameters(const QString &patientId, QDate date, const QStringList &memoLines);

// OK: a reminder is set (stored at once or with the heading).
void setReminder(RunValues &values);
// Clear: the reminder is to be removed with the heading (state 2). A cleared reminder has
// nothing left to announce, so a later activation of the window says nothing.
void clearReminder(RunValues &values);

} // namespace cvn
