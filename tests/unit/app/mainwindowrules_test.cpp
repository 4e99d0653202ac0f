/*
 * Checks the decisions behind the main window without a window, on plain RunValues and
 * SiteParameters. Most functions hand back a value, such as an optional AppMessage with text,
 * caption and flags, and leave showing it to the caller. The close sequence instead gets its
 * server call, its question box and its filing step as callbacks, which the test records to see
 * what was done and in which order.
 */
#include "app/mainwindowrules.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// State 2 means a reminder is due. Taking it hands out the message and moves the state to 1, which
// is why the second call on the same values returns nothing.
TEST(ActivationTest, DueReminderIsAnnouncedOnce)
{
    RunValues values;
    values.ReminderState = 2;
    values.ReminderMessage = s("Anticoagulation Reminder message for DOE,JANE: \r\n call her");
    const std::optional<AppMessage> first = TakeActivationReminder(values);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first,
              (AppMessage {values.ReminderMessage, s("Reminder"), MB_OK | MB_ICONINFORMATION}));
    EXPECT_EQ(values.ReminderState, 1);
    EXPECT_FALSE(TakeActivationReminder(values).has_value());

    // With no reminder due the state must stay as it was, so 0 is not turned into 1.
    for (const int state : {0, 1}) {
        values.ReminderState = state;
        EXPECT_FALSE(TakeActivationReminder(values).has_value());
        EXPECT_EQ(values.ReminderState, state);
    }
}

TEST(ActivationTest, OutsideLabPageForAnOutsideLocation)
{
    EXPECT_FALSE(ShowOutsideLabPage(QString()));
    EXPECT_FALSE(ShowOutsideLabPage(s("QNMC")));
    EXPECT_TRUE(ShowOutsideLabPage(s("CITY LAB")));
    // The comparison respects case: lower-case qnmc counts as an outside location, while an empty
    // one does not.
    EXPECT_TRUE(ShowOutsideLabPage(s("qnmc")));
}

TEST(ClinicShownTest, AClinicMustBeShown)
{
    EXPECT_FALSE(CheckClinicShown(s("ANTICOAG")).has_value());
    const std::optional<AppMessage> m = CheckClinicShown(QString());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->text, s("Must have a Clinic selected to proceed."));
    EXPECT_EQ(m->caption, s("Clinic Required"));
    EXPECT_EQ(m->flags, unsigned(MB_OK | MB_ICONWARNING));

    // Entries are the clinic name, a caret and a number; the lookup compares the name in front of
    // the caret.
    const QStringList items {s("B CLINIC^14"), s("A CLINIC^12")};
    SiteParameters site;
    // No clinic name gives no value at all, which differs from -1, the answer for a name that the
    // list lacks.
    EXPECT_FALSE(ClinicIndexForRecord(items, site).has_value());
    site.ClinicName = s("A CLINIC");
    EXPECT_EQ(ClinicIndexForRecord(items, site), 1);
    site.ClinicName = s("UNKNOWN");
    EXPECT_EQ(ClinicIndexForRecord(items, site), -1);
}

TEST(CloseTest, UnlockAndThePendingNote)
{
    // Only a known patient is unlocked, and a note is deleted only when the question is answered
    // with No. In the rows without a note the answer goes unused, as no question is asked.
    const struct
    {
        const char *name;
        bool isNew;
        const char *note;
        int answer;
        QStringList calls;
        bool question;
        bool signedAndFiled;
    } cases[] = {
        {"known, no note", false, "", IDYES, {s("QXKT1 UNLOCK 123")}, false, false},
        {"new, no note", true, "", IDYES, {}, false, false},
        {"note filed", false, "9001", IDYES, {s("QXKT1 UNLOCK 123")}, true, true},
        {"note dropped",
         false,
         "9001",
         IDNO,
         {s("QXKT1 UNLOCK 123"), s("DQM DELETE RECORD 9001")},
         true,
         false},
        {"new patient's note dropped",
         true,
         "9001",
         IDNO,
         {s("DQM DELETE RECORD 9001")},
         true,
         false},
    };
    for (const auto &c : cases) {
        RunValues values;
        values.PatientId = s("123");
        values.IsNewPatient = c.isNew;
        QStringList calls;
        int questions = 0;
        bool filed = false;
        RunCloseSequence(
            [&](const QString &procedure, const QStringList &parameters) {
                calls.append(procedure + u' ' + parameters.join(u','));
                return QStringList {};
            },
            [&](const QString &text, const QString &caption, unsigned flags) {
                ++questions;
                EXPECT_EQ(text, s("You have a progress note, do you want to file it?"));
                EXPECT_EQ(caption, s("File Progress Note?"));
                // The mask keeps just the button set, so the test does not depend on icon or
                // default button.
                EXPECT_EQ(flags & MB_TYPEMASK, unsigned(MB_YESNO));
                return c.answer;
            },
            values, s(c.note), [&] { filed = true; });
        SCOPED_TRACE(c.name);
        // The lists are compared in order: the unlock comes before the deletion of the note.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(questions, c.question ? 1 : 0);
        EXPECT_EQ(filed, c.signedAndFiled);
    }
}

} // namespace
