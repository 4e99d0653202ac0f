// The reminder's rules: what OK refuses, what "QXKT2 REMIND" carries, and how setting,
// clearing and the activation's announcement move ReminderState.
#include "app/record/reminder.h"
#include "app/shell/mainwindowrules.h"
#include "app/shell/memolines.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(Reminder, OkRefusesNoTextFirstThenAnyDayButALaterOne)
{
    const QDate today(2026, 12, 22);
    const struct
    {
        const char *name;
        const char *text; // the memo's text
        QDate date;
        const char *caption; // "": accepted
    } cases[] = {
        {"tomorrow", "call the lab", today.addDays(1), ""},
        {"next year", "call the lab\nand the patient", today.addYears(1), ""},
        {"today", "call the lab", today, "Future Dates Only"},
        {"yesterday", "call the lab", today.addDays(-1), "Future Dates Only"},
        {"no date", "call the lab", QDate(), "Future Dates Only"},
        {"empty", "", today.addDays(1), "Reminder Text Needed"},
        {"blank lines", " \n\n  \n", today.addDays(1), "Reminder Text Needed"},
        // The text is checked before the date.
        {"empty and today", "", today, "Reminder Text Needed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ReminderRefusal> r = checkReminder(memoLines(s(c.text)), c.date, today);
        if (!*c.caption) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->message.caption, s(c.caption));
        EXPECT_EQ(r->message.flags, unsigned(MB_OK | MB_ICONWARNING));
        const bool text = r->message.caption == u"Reminder Text Needed";
        EXPECT_EQ(r->message.text,
                  text ? s("Please enter the reminder text")
                       : s("Reminder date must be in the future"));
        EXPECT_EQ(r->field, text ? ReminderRefusal::Field::Text : ReminderRefusal::Field::Date);
    }
}

TEST(Reminder, RemindCarriesThePatientTheShortDateAndTheLines)
{
    const ScopedWorkstationLocale en(QLocale(s("en_US")));
    EXPECT_EQ(remindParameters(s("123"), QDate(2027, 1, 5), {s("call the lab")}),
              (QStringList {s("123"), s("1/5/27"), s("call the lab")}));
    // Empty lines are left out (the stored list would end there); blanks are text.
    EXPECT_EQ(remindParameters(s("123"), QDate(2026, 12, 23),
                               memoLines(s("call the lab\r\n\r\n bring the list\r\n"))),
              (QStringList {s("123"), s("12/23/26"), s("call the lab^ bring the list")}));
    const ScopedWorkstationLocale de(QLocale(s("de_DE")));
    EXPECT_EQ(remindParameters(s("123"), QDate(2027, 1, 5), {s("a"), s("b")}).mid(1),
              (QStringList {s("05.01.27"), s("a^b")}));
}

// A run's reminder acts, one letter each: A the window's activation, S OK, C Clear.
TEST(Reminder, StateThroughSetClearAndActivations)
{
    const QString message = s("Anticoagulation Reminder message for DOE,JOHN: \r\n call the lab");
    const struct
    {
        const char *name;
        int loadedState; // as the record load left it
        bool due; // the load built the message
        const char *acts;
        int announcements;
        int finalState;
    } cases[] = {
        {"due: announced at the first activation only", 2, true, "AAA", 1, 1},
        {"tomorrow's: never announced", 1, false, "AA", 0, 1},
        {"none set", 0, false, "ASA", 0, 1},
        {"none cleared", 0, false, "CA", 0, 2},
        // Clearing after the announcement: the later activations (after the box that says
        // so, for one) must not bring the cleared reminder back as shown and set.
        {"due, cleared", 2, true, "ACAA", 1, 2},
        {"stored, cleared, set again", 1, false, "CASA", 0, 1},
        {"due, cleared, set again", 2, true, "ACSA", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunValues values;
        values.ReminderState = c.loadedState;
        if (c.due)
            values.ReminderMessage = message;
        int announced = 0;
        for (const char *act = c.acts; *act; ++act) {
            switch (*act) {
            case 'A':
                if (const std::optional<AppMessage> m = takeActivationReminder(values)) {
                    ++announced;
                    EXPECT_EQ(*m,
                              (AppMessage {message, s("Reminder"), MB_OK | MB_ICONINFORMATION}));
                }
                break;
            case 'S':
                setReminder(values);
                break;
            case 'C':
                clearReminder(values);
                break;
            }
        }
        EXPECT_EQ(announced, c.announcements);
        EXPECT_EQ(values.ReminderState, c.finalState);
    }
}

} // namespace
