/*
 * Checks the rules the main window follows during a visit: the reminder on activation, the outside
 * lab page, the clinic that must be shown and the steps on closing. Most are plain functions tried
 * on plain values. The closing sequence gets a VisitSession whose procedure call is a recording
 * lambda, while ScriptedMessageBoxes answers its question.
 */
#include "app/shell/mainwindowrules.h"
#include "app/shell/visitsession.h"
#include "msgbox_responder.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(ActivationTest, DueReminderIsAnnouncedOnce)
{
    RunValues values;
    // State 2 is a reminder still to be announced; taking it lowers the state to 1, which is why
    // the second call returns nothing.
    values.ReminderState = 2;
    values.ReminderMessage = s("Anticoagulation Reminder message for DOE,JANE: \r\n call her");
    const std::optional<AppMessage> first = takeActivationReminder(values);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first,
              (AppMessage {values.ReminderMessage, s("Reminder"), MB_OK | MB_ICONINFORMATION}));
    EXPECT_EQ(values.ReminderState, 1);
    EXPECT_FALSE(takeActivationReminder(values).has_value());

    // ReminderMessage is still set from above, so these states show that the state alone decides,
    // not the text.
    for (const int state : {0, 1}) {
        values.ReminderState = state;
        EXPECT_FALSE(takeActivationReminder(values).has_value());
        EXPECT_EQ(values.ReminderState, state);
    }
}

TEST(ActivationTest, OutsideLabPageForAnOutsideLocation)
{
    EXPECT_FALSE(showOutsideLabPage(QString()));
    EXPECT_FALSE(showOutsideLabPage(s("QNMC")));
    EXPECT_TRUE(showOutsideLabPage(s("CITY LAB")));
    // The comparison respects case, so qnmc counts as another location than QNMC.
    EXPECT_TRUE(showOutsideLabPage(s("qnmc")));
}

TEST(ClinicShownTest, AClinicMustBeShown)
{
    EXPECT_FALSE(checkClinicShown(s("ANTICOAG")).has_value());
    const std::optional<AppMessage> m = checkClinicShown(QString());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->text, s("Must have a Clinic selected to proceed."));
    EXPECT_EQ(m->caption, s("Clinic Required"));
    EXPECT_EQ(m->flags, unsigned(MB_OK | MB_ICONWARNING));

    const QStringList items {s("B CLINIC^14"), s("A CLINIC^12")};
    SiteParameters site;
    // Without a clinic name there is no index at all, which differs from the -1 for a name that is
    // not in the list. Names are compared with the text before the caret, so A CLINIC finds the
    // second item, index 1.
    EXPECT_FALSE(clinicIndexForRecord(items, site).has_value());
    site.ClinicName = s("A CLINIC");
    EXPECT_EQ(clinicIndexForRecord(items, site), 1);
    site.ClinicName = s("UNKNOWN");
    EXPECT_EQ(clinicIndexForRecord(items, site), -1);
}

TEST(CloseTest, UnlockAndThePendingNote)
{
    const struct
    {
        const char *name;
        bool isNew;
        const char *note;
        int answer;
        // The calls expected in this order, each as the procedure and its parameters. A new
        // patient's chart is not locked at start-up, so no UNLOCK is expected for one, with or
        // without a note.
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
        SCOPED_TRACE(c.name);
        QStringList calls;
        VisitSession session({[&](const QString &procedure, const QStringList &parameters) {
                                  calls.append(procedure + u' ' + parameters.join(u','));
                                  return QStringList {};
                              },
                              {},
                              {}});
        session.values().PatientId = s("123");
        session.values().IsNewPatient = c.isNew;
        bool filed = false;
        ScriptedMessageBoxes boxes;
        if (c.question)
            boxes.expect(s("You have a progress note, do you want to file it?"), c.answer);
        runCloseSequence(session, s(c.note), [&] { filed = true; });
        EXPECT_EQ(calls, c.calls);
        if (c.question) {
            // Stops the test here if no box was shown, before shown()[0] is read.
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].caption, s("File Progress Note?"));
            // The mask keeps only the button bits, so the icon is left open.
            EXPECT_EQ(boxes.shown()[0].flags & MB_TYPEMASK, unsigned(MB_YESNO));
        }
        // Filing is left to the callback, which runs only when there is a note and the answer is
        // Yes.
        EXPECT_EQ(filed, c.signedAndFiled);
    }
}

} // namespace
