/*
 * Checks a reminder the user typed, supplies the texts shown around it, builds its server
 * parameters and updates the run values. The functions are independent of each other:
 * remindParameters does not validate, so checkReminder has to be passed first.
 */
#include "app/record/reminder.h"

#include "common/workstation.h"

#include <algorithm>

namespace cvn {

QString reminderButtonCaption(bool reminderSet)
{
    return reminderSet ? QStringLiteral("View &Reminder") : QStringLiteral("Set &Reminder");
}

QString reminderSpokenHint()
{
    return QStringLiteral("Enter the date of the Reminder.");
}

// The text is tested before the date, so when both are wrong only the text is reported. The
// refusal names the field at fault; nullopt means accepted.
std::optional<ReminderRefusal> checkReminder(const QStringList &memoLines, QDate date, QDate today)
{
    // Lines of blanks do not count as text, and an empty memo fails as well.
    const bool saysSomething =
        std::any_of(memoLines.cbegin(), memoLines.cend(),
                    [](const QString &line) { return !line.trimmed().isEmpty(); });
    if (!saysSomething)
        return ReminderRefusal {{QStringLiteral("Please enter the reminder text"),
                                 QStringLiteral("Reminder Text Needed"), MB_OK | MB_ICONWARNING},
                                ReminderRefusal::Field::Text};
    // Today is refused too: on 3/10 the earliest accepted date is 3/11. An invalid date gets the
    // same message.
    if (!date.isValid() || date <= today)
        return ReminderRefusal {{QStringLiteral("Reminder date must be in the future"),
                                 QStringLiteral("Future Dates Only"), MB_OK | MB_ICONWARNING},
                                ReminderRefusal::Field::Date};
    return std::nullopt;
}

AppMessage reminderSetMessage()
{
    return {QStringLiteral("Reminder Set"), QStringLiteral("Reminder Complete"),
            MB_OK | MB_ICONINFORMATION};
}

AppMessage exitNowQuestion()
{
    return {QStringLiteral("Do you want to EXIT the program at this time?"),
            QStringLiteral("Exit Now?"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage reminderClearedMessage()
{
    return {QStringLiteral("Reminder will be eliminated upon completion."),
            QStringLiteral("Reminder Cleared"), MB_OK | MB_ICONWARNING};
}

QStringList reminderLinesToFile(const QStringList &memoLines)
{
    QStringList lines;
    // Drops only truly empty lines; a line of blanks is kept, although checkReminder does not
    // count it as text.
    for (const QString &line : memoLines)
        if (!line.isEmpty())
            lines.append(line);
    return lines;
}

QStringList remindParameters(const QString &patientId, QDate date, const QStringList &memoLines)
{
    // "Call", "" and "Check INR" are sent as "Call^Check INR".
    return {patientId, shortDateText(date), reminderLinesToFile(memoLines).join(u'^')};
}

void setReminder(RunValues &values)
{
    values.ReminderState = 1;
}

void clearReminder(RunValues &values)
{
    values.ReminderState = 2;
    // Emptied with the state change so that the old text does not linger in the run values.
    values.ReminderMessage.clear();
}

} // namespace cvn
