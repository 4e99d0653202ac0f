/*
 * Checks how a patient's heading is put together for filing. buildHeading joins the inputs into
 * one record of twenty "^"-separated pieces and returns it with the lists under the numbered keys
 * 0 to 8. Dates given as QDate are written in the workstation's format, so tests that depend on it
 * set a locale first and keep it in scope. The remaining tests cover the helpers around that call:
 * the appointment time, memo lines and names as text, the flags and header texts worked out from
 * the chosen preferences, and the digits for days without a draw.
 */
#include "app/record/heading.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A complete set of inputs with no list marked as changed, no reminder and no discharge. The start
// and orientation dates are plain text and reach the record as written, 01/05/26, while the next
// draw is a QDate that still has to be formatted.
HeadingInputs established()
{
    HeadingInputs in;
    in.patientId = s("1001");
    in.goalText = s("2.0-3.0");
    in.indicationText = s("ATRIAL FIBRILLATION");
    in.indicationCode = s("I48.91");
    in.nextDrawDate = QDate(2026, 12, 29);
    in.startDate = s("01/05/26");
    in.duration = s("Indefinite");
    in.orientationDate = s("01/05/26");
    in.agreementFlag = s("Y");
    in.complexityLevel = 1;
    in.messagePermissionFlag = s("2");
    in.morningMedsFlag = s("1");
    in.savedEntryStatus = s("TEMPSAVE");
    in.feeBasisCode = 1;
    in.providerId = s("63");
    in.clinicLocation = s("12;ANTICOAG CLINIC");
    return in;
}

TEST(Heading, TwentyPiecesAndNineKeysInOrder)
{
    // The formatted dates in pieces 4 and 18 depend on this: 12/29/26 and, without a leading zero,
    // 1/15/27.
    const ScopedWorkstationLocale en(QLocale(s("en_US")));
    HeadingInputs in = established();
    in.specialInstructions = {s("call first"), s("deaf")};
    in.specialInstructionsChanged = true;
    // The list is filled in but its changed flag stays off, so key 3 must be present and empty.
    in.risks = {s("falls")}; // not changed: not sent
    in.people = {s("John"), s("Mary")};
    in.peopleChanged = true;
    in.reminderState = 1;
    in.reminderLines = {s("check CBC")};
    in.reminderDate = QDate(2027, 1, 15);
    in.bridgingEligible = true;
    in.bridgingLines = {s("enoxaparin"), s("80 mg")};
    in.nextDayCallback = true;
    const HeadingCall call = buildHeading(in);
    EXPECT_EQ(call.record,
              s("1001^2.0-3.0^ATRIAL FIBRILLATION=I48.91^12/29/26^01/05/26^^Indefinite^Y^"
                "01/05/26^1^2^1^TEMPSAVE^1^^63^^1/15/27^0^1"));
    // Empty pieces count as well. A field is found by its place in the record, so leaving out an
    // empty one would shift all that follow.
    EXPECT_EQ(call.record.split(u'^').size(), 20);
    EXPECT_EQ(call.nextDrawText, s("12/29/26"));
    // Lists are joined with "^" into one value. Key 1 repeats the whole record, and key 8 holds
    // only what stands before the ";" in "12;ANTICOAG CLINIC".
    const ListEntries expected {
        {s("0"), s("1001")}, {s("1"), call.record},           {s("2"), s("call first^deaf")},
        {s("3"), QString()}, {s("4"), s("John^Mary")},        {s("5"), s("check CBC")},
        {s("6"), s("1")},    {s("7"), s("enoxaparin^80 mg")}, {s("8"), s("12")},
    };
    EXPECT_EQ(call.keys, expected);
}

TEST(Heading, DischargeAndReminderAndTimeCases)
{
    const ScopedWorkstationLocale en(QLocale(s("en_US")));
    const struct
    {
        const char *name;
        bool discharged;
        int reminderState;
        const char *reminderText; // memRemind's text
        const char *apptTime;
        // Pieces are counted from 1 here and from 0 in the list, so piece 4 is read with at(3),
        // piece 10 with at(9) and piece 18 with at(17).
        const char *piece4;
        // The inputs start at level 1, so the "2" in the discharged case can come only from the
        // discharge.
        const char *piece10;
        const char *piece18;
        // The reminder's lines joined with "^", leaving out empty ones: "see Dr\n\nbring list\n"
        // becomes "see Dr^bring list". If no line has text, the reminder's date in piece 18 stays
        // empty too.
        const char *key5;
    } cases[] = {
        // Discharged: no next draw and level 2 whatever the complexity buttons said.
        {"discharged", true, 0, "", "2:30 PM", "", "2", "", ""},
        {"12-hour time", false, 0, "", "2:30 PM", "12/29/26@2:30 PM", "1", "", ""},
        {"24-hour time", false, 0, "", "14:30", "12/29/26@14:30", "1", "", ""},
        // Only a set reminder with text is filed; a cleared one (2), a due one not yet shown
        // (2) and none at all (0) send both fields empty, which removes a stored reminder.
        {"reminder due", false, 2, "see Dr", "", "12/29/26", "1", "", ""},
        {"reminder cleared", false, 2, "", "", "12/29/26", "1", "", ""},
        {"no reminder", false, 0, "see Dr", "", "12/29/26", "1", "", ""},
        {"reminder without text", false, 1, "", "", "12/29/26", "1", "", ""},
        {"reminder of empty lines", false, 1, "\n\n", "", "12/29/26", "1", "", ""},
        {"reminder stored", false, 1, "see Dr", "", "12/29/26", "1", "1/15/27", "see Dr"},
        // The stored list ends at its first empty piece: an empty line would cut off the rest.
        {"reminder with an empty line", false, 1, "see Dr\n\nbring list\n", "", "12/29/26", "1",
         "1/15/27", "see Dr^bring list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeadingInputs in = established();
        in.discharged = c.discharged;
        in.apptTimeText = s(c.apptTime);
        in.reminderState = c.reminderState;
        in.reminderLines = memoLines(s(c.reminderText));
        // Set in every case, so an empty piece 18 comes from the reminder's state or text and not
        // from a missing date.
        in.reminderDate = QDate(2027, 1, 15);
        const HeadingCall call = buildHeading(in);
        const QStringList pieces = call.record.split(u'^');
        ASSERT_EQ(pieces.size(), 20);
        EXPECT_EQ(pieces.at(3), s(c.piece4));
        // The draw text has to match piece 4 with its "@" and time, and be empty after a discharge
        // even though a time was entered.
        EXPECT_EQ(call.nextDrawText, s(c.piece4));
        EXPECT_EQ(pieces.at(9), s(c.piece10));
        EXPECT_EQ(pieces.at(17), s(c.piece18));
        EXPECT_EQ(call.keys.at(5).second, s(c.key5));
    }
}

TEST(Heading, AppointmentTimeFromTheLongTimeFormat)
{
    const struct
    {
        const char *longTime;
        // The seconds go, while an AM or PM and a leading zero stay: "2:30:00 PM" gives "2:30 PM"
        // and "08:00:00 " gives "08:00".
        const char *filed;
    } cases[] = {
        {"2:30:00 PM", "2:30 PM"},
        {"8:05:00 AM", "8:05 AM"},
        // 24-hour formats carry no indicator: no trailing blank.
        {"14:30:00", "14:30"},
        {"08:00:00 ", "08:00"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.longTime);
        EXPECT_EQ(apptTimeOfLongTime(s(c.longTime)), s(c.filed));
    }
    const ScopedWorkstationLocale en(QLocale(s("en_US")));
    EXPECT_EQ(apptTimeOfLongTime(longTimeText(QTime(14, 30))), s("2:30 PM"));
    // Declared while the English locale is still in scope, so the later one has to win. The same
    // 14:30 then comes out without an indicator.
    const ScopedWorkstationLocale de(QLocale(s("de_DE")));
    EXPECT_EQ(apptTimeOfLongTime(longTimeText(QTime(14, 30))), s("14:30"));
}

TEST(Heading, PeopleText)
{
    const struct
    {
        // A line's own punctuation is not added a second time: "wife,", "son" and "& daughter."
        // give "wife, son, && daughter." with one comma after "wife", one doubled ampersand and
        // one full stop. A single name gets only the full stop.
        QStringList lines;
        const char *text;
    } cases[] = {
        // Comma, two blanks, an ampersand, a blank, the last name and a full stop (the
        // ampersand doubled, as a caption shows it).
        {{s("John"), s("Mary")}, "John,  && Mary."},
        {{s("Smith & Sons")}, "Smith && Sons."},
        {{s("wife,"), s("son"), s("& daughter.")}, "wife, son, && daughter."},
        {{s("neighbour")}, "neighbour."},
        {{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(peopleTextOf(c.lines), s(c.text));
    }
    // An empty text must give no lines at all, where a plain split would give one empty line.
    EXPECT_EQ(memoLines(QString()), QStringList());
    EXPECT_EQ(memoLines(s("a\nb")), (QStringList {s("a"), s("b")}));
}

TEST(Heading, ApplyFlagsAndTexts)
{
    ApplyInputs in;
    in.morningMeds = true;
    in.machineMessages = true;
    in.complex = true;
    in.agreement = true;
    in.peopleAllowed = true;
    in.people = {s("John"), s("Mary")};
    ApplyResult r = applyPreferences(in);
    EXPECT_EQ(r.morningMedsFlag, s("1"));
    EXPECT_TRUE(r.showMorningMeds);
    EXPECT_EQ(r.messagePermissionFlag, s("2"));
    // The blank at the end of the text is part of what is expected.
    EXPECT_EQ(r.machineMessageText, s("OK to leave anticoag information on answering machine. "));
    EXPECT_EQ(r.complexityLevel, 1);
    // showComplex is optional: true and false set the label, and no value leaves it as it is.
    EXPECT_EQ(r.showComplex, true);
    EXPECT_EQ(r.agreementFlag, s("Y"));
    EXPECT_EQ(r.agreementText, s("Pt has a signed agreement."));
    // The names are worded as peopleTextOf does it, doubled ampersand included.
    EXPECT_EQ(r.peopleMessage, s("OK to leave anticoag message with John,  && Mary."));
    EXPECT_FALSE(r.message);

    ApplyInputs off;
    off.standard = true;
    // Starts from a complex patient, so the 0 expected below shows that the standard choice resets
    // the level.
    off.complexityLevel = 1;
    r = applyPreferences(off);
    EXPECT_EQ(r.morningMedsFlag, s("0"));
    // Refusal is "1" and permission "2", unlike the morning flag with its "0" and "1".
    EXPECT_EQ(r.messagePermissionFlag, s("1"));
    EXPECT_EQ(r.machineMessageText,
              s("Pt has not given permission to leave anticoag messages on answering machine. "));
    EXPECT_EQ(r.complexityLevel, 0);
    EXPECT_EQ(r.showComplex, false);
    EXPECT_EQ(r.agreementText, s("NO signed agreement"));
    // No permission: nobody named in the header.
    EXPECT_TRUE(r.peopleMessage.isEmpty());
    EXPECT_TRUE(r.clearPeopleChanged);
    // The box was not ticked to begin with, so there is nothing to undo.
    EXPECT_FALSE(r.uncheckPeople);

    // Discharged: level 2, lblComplex left as the discharge set it.
    ApplyInputs dc;
    dc.discharged = true;
    r = applyPreferences(dc);
    EXPECT_EQ(r.complexityLevel, 2);
    EXPECT_FALSE(r.showComplex.has_value());
}

TEST(Heading, ApplyPeopleEdgeCases)
{
    ApplyInputs in;
    in.peopleAllowed = true;
    // Allowed with nobody listed: the box is unchecked again, without a message.
    ApplyResult r = applyPreferences(in);
    EXPECT_TRUE(r.uncheckPeople);
    EXPECT_TRUE(r.clearPeopleChanged);
    EXPECT_FALSE(r.message);
    // A first line that names nobody asks for the names.
    in.people = {s("  "), s("Mary")};
    r = applyPreferences(in);
    // Stops the test here if there is no message, since the next lines dereference it.
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, s("Please enter person(s) allowed to take message"));
    EXPECT_EQ(r.message->caption, s("Identify Person(s)"));
    EXPECT_EQ(r.message->flags, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(r.peopleMessage.isEmpty());
    // The box stays ticked, unlike with an empty list.
    EXPECT_FALSE(r.uncheckPeople);
}

TEST(Heading, NoDrawDaysOfTheRestriction)
{
    // Index 0 is Monday and the digits count from 1, so true at 0 and 4 gives "15".
    const bool mondayFriday[5] = {true, false, false, false, true};
    EXPECT_EQ(noDrawDigitsOf(mondayFriday), s("15"));
    const bool none[5] = {};
    EXPECT_EQ(noDrawDigitsOf(none), QString());
    EXPECT_EQ(noDrawCaptionOfRestriction(s("15")), s("Mon Fri"));
    EXPECT_EQ(noDrawCaptionOfRestriction(s("12345")), s("Mon Tues Wed Thurs Fri"));
    // "Wed" brings a blank in front of it, so a caption that begins with it starts with that
    // blank.
    EXPECT_EQ(noDrawCaptionOfRestriction(s("35")), s(" Wed Fri"));
}

} // namespace
