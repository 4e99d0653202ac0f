/*
 * Pins how a visit is turned into the text that is filed. Small functions work out the adherence
 * code, the encounter location and category, the record line joined by carets, and the trailer
 * that closes the comments; compTestList then lays such results out as a numbered list. Each
 * function is tested on hand-made input, not on another's output. Items after the comments have no
 * fixed subscript, so the counts filed ahead of the comments and the letter are what let a reader
 * find them.
 */
#include "app/visit/visitrecord.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QDate kScheduled(2026, 12, 21);

TEST(ApptAdherence, CountsCalendarDaysWhateverTheAppointmentTime)
{
    const struct
    {
        const char *name;
        QDate inr;
        QDateTime scheduled;
        // 0 for the same day, 1 for one day off, 2 for two days or more. Early and late count
        // alike, and a missing appointment gives 0.
        int code;
    } cases[] = {
        {"on the day", kScheduled, QDateTime(kScheduled, QTime(8, 0)), 0},
        {"on the day, drawn before an evening appointment", kScheduled,
         QDateTime(kScheduled, QTime(23, 30)), 0},
        // 24-hour periods from midnight to an 08:00 appointment counted this as 0.
        {"one calendar day late, 08:00 appointment", kScheduled.addDays(1),
         QDateTime(kScheduled, QTime(8, 0)), 1},
        {"one day early", kScheduled.addDays(-1), QDateTime(kScheduled, QTime(8, 0)), 1},
        {"two days late, 16:00 appointment", kScheduled.addDays(2),
         QDateTime(kScheduled, QTime(16, 0)), 2},
        {"a week late", kScheduled.addDays(7), QDateTime(kScheduled, QTime(0, 0)), 2},
        {"a week early", kScheduled.addDays(-7), QDateTime(kScheduled, QTime(9, 0)), 2},
        {"no scheduled draw (a new patient)", kScheduled, QDateTime(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apptAdherenceCode(c.inr, c.scheduled), c.code);
    }
}

TEST(SetEClinic, PhoneAndLetterVisitsOnThePhoneLocationAndNoVisitWhenNothingIsFiled)
{
    const QString phone = s("12"), office = s("34"), noVisit = s("56");
    // The two flags act independently: none replaces the location with the no-visit one, but the
    // category still follows phoneOrLetter, T when set and A when not.
    const struct
    {
        bool phoneOrLetter, none;
        const char *location, *category;
    } cases[] = {
        {true, false, "12", "T"},
        {false, false, "34", "A"},
        {true, true, "56", "T"},
        {false, true, "56", "A"},
    };
    for (const auto &c : cases) {
        const EClinic e = SetEClinic(c.phoneOrLetter, c.none, phone, office, noVisit);
        EXPECT_EQ(e.EncounterLocation, s(c.location));
        EXPECT_EQ(e.ServiceCategory, s(c.category));
    }
}

TEST(VisitRecordLine, ThirteenPiecesInTheirOrder)
{
    VisitRecordInputs in;
    in.EntryDate = s("12/21/26");
    in.inrText = s("2.4");
    in.labText = s("QNMC");
    in.PillStrength = s("5");
    in.weeklyMg = s("---");
    // The seven daily doses are joined by bars, so they remain a single piece when the line is
    // split at carets.
    in.dailyMgText = s("5|5|5|5|5|5|2.5");
    in.patientNotice = s("see you");
    in.EncounterDate = s("3261221.1605");
    in.ProviderId = s("101");
    in.indicationText = s("ATRIAL FIBRILLATION");
    in.goalText = s("2.0-3.0");
    in.ApptAdherenceCode = 2;
    // The second piece is empty here, which puts the INR third. Anything that reads the line by
    // position depends on that gap.
    EXPECT_EQ(VisitRecordLine(in),
              s("12/21/26^^2.4^QNMC^5^---^5|5|5|5|5|5|2.5^see you^3261221.1605^101^"
                "ATRIAL FIBRILLATION^2.0-3.0^2"));
    // A blank INR must leave an empty piece; dropping it would move all later pieces one place
    // forward.
    in.inrText.clear();
    in.ApptAdherenceCode = 0;
    const QStringList pieces = VisitRecordLine(in).split(u'^');
    ASSERT_EQ(pieces.size(), 13);
    EXPECT_EQ(pieces[2], QString());
    // A code of zero is filed as 0, not as an empty piece.
    EXPECT_EQ(pieces[12], s("0"));
}

TEST(CommentTrailer, EachKindOfEntry)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        const char *name;
        // Filled by position: the flags are discharge, temporary save, complex and missed, in that
        // order, followed by the next-draw text, the callback day and the closing text. Swapping
        // two flags would still compile. The callback row passes 29 December and expects 12/30/26,
        // the day after.
        TrailerInputs in;
        const char *trailer;
    } cases[] = {
        {"discharge wins over everything",
         {true, true, true, true, s("x"), {}, s("ABC")},
         "Patient d/c'd from clinic - ABC"},
        {"temp save in lower case",
         {false, true, true, false, s("x"), {}, s("ABC")},
         "ENTRY IN PROGRESS - abc"},
        {"complex",
         {false, false, true, false, s("12/29/26"), {}, s("ABC")},
         "COMPLEX PATIENT\r\nNext draw: 12/29/26 -ABC"},
        {"missed with a callback",
         {false, false, false, true, s("12/29/26@2:30 PM"), QDate(2026, 12, 29), s("ABC")},
         "Missed Appt; return: 12/29/26@2:30 PM\r\nCallback: 12/30/26 -ABC"},
        {"plain",
         {false, false, false, false, s("12/29/26"), {}, s("ABC")},
         "Next draw: 12/29/26 -ABC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommentTrailer(c.in), s(c.trailer));
    }
}

TEST(CommentLines, TheTrailerFollowsTheLastLineAndEveryLineBreakIsALine)
{
    const struct
    {
        const char *name;
        QStringList memo;
        const char *trailer;
        // Breaks are split in the memo and in the trailer alike, so an entry may yield more lines
        // than it had items. An empty memo still files one empty line ahead of the trailer.
        QStringList filed;
    } cases[] = {
        {"an empty memo: an empty line and the trailer",
         {},
         "Next draw: 1/5/27 -ABC",
         {QString(), s("Next draw: 1/5/27 -ABC")}},
        {"after the last line", {s("first"), s("second")}, "T", {s("first"), s("second"), s("T")}},
        {"a complex trailer is two lines",
         {s("only")},
         "COMPLEX PATIENT\r\nNext draw: x -A",
         {s("only"), s("COMPLEX PATIENT"), s("Next draw: x -A")}},
        {"a memo line holding CR LF counts as two",
         {s("a\r\nb"), s("c")},
         "T",
         {s("a"), s("b"), s("c"), s("T")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commentLinesWithTrailer(c.memo, s(c.trailer)), c.filed);
    }
}

TEST(NoDrawDays, SortingBeforeOneIsFiledEmpty)
{
    // The comparison is made on text: an empty string and 0 both sort before 1 and are filed
    // empty, while 13 and 5 pass unchanged.
    EXPECT_EQ(filedNoDrawDays(QString()), QString());
    EXPECT_EQ(filedNoDrawDays(s("0")), QString());
    EXPECT_EQ(filedNoDrawDays(s("13")), s("13"));
    EXPECT_EQ(filedNoDrawDays(s("5")), s("5"));
}

TEST(CompTestList, SubscriptsInOrderWithCountsThatMatchTheLines)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    CompTestInputs in;
    in.PatientId = s("1001");
    in.VisitRecordLine = s("line");
    in.SaveMode = s("SAVE");
    in.NoDrawDays = s("35");
    // Only the part before the semicolon is filed, so this becomes 44 in item 3.
    in.ClinicLocation = s("44;ANTICOAG CLINIC");
    in.hctText = s("38");
    in.inrEntryDate = QDate(2026, 12, 20);
    in.labLocation = s("CITY LAB");
    in.complicationItem = s("1|12/19/26^Bleed");
    in.comments = {s("c1"), s("c2")};
    // Items 0 to 4 are fixed, item 5 counts the comments, and the comments follow. Next come the
    // count of letter lines and the lines themselves, so with two comments the letter count sits
    // at 8.
    const auto list = compTestList(in);
    QStringList subscripts, values;
    for (const auto &[k, v] : list) {
        subscripts << k;
        values << v;
    }
    EXPECT_EQ(
        subscripts,
        (QStringList {s("0"), s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7"), s("8")}));
    EXPECT_EQ(values,
              (QStringList {s("1001"), s("line"), s("SAVE"), s("35^44^^38|12/20/26|CITY LAB"),
                            s("1|12/19/26^Bleed"), s("2"), s("c1"), s("c2"), s("0")}));

    // The HCT's date and laboratory stay set, yet without a value the whole last piece of item 3
    // is empty.
    in.hctText.clear();
    in.complicationItem.clear();
    in.NoDrawDays.clear();
    in.letterInstructions = {s("take 1")};
    const auto second = compTestList(in);
    EXPECT_EQ(second.at(3).second, s("^44^^"));
    // An empty complication keeps its item, so the subscripts after it do not shift.
    EXPECT_EQ(second.at(4).second, QString());
    EXPECT_EQ(second.at(8).second, s("1"));
    EXPECT_EQ(second.at(9).second, s("take 1"));

    // A printed letter's memo text is one item holding line breaks (CR LF from the letter's
    // texts, LF from the memo): it is filed as its lines, counted, and none carries a break.
    in.letterInstructions = {s("Please HOLD today.  \r\n\r\nThen continue.\nCall us.\n")};
    const auto third = compTestList(in);
    QStringList letter;
    // Starts at the letter count, after six leading items and two comments.
    for (qsizetype i = 8; i < third.size(); ++i)
        letter << third.at(i).second;
    // The blank line and the trailing blanks are kept, but the final break adds no fifth line, so
    // the count is 4.
    EXPECT_EQ(letter,
              (QStringList {s("4"), s("Please HOLD today.  "), QString(), s("Then continue."),
                            s("Call us.")}));
}

} // namespace
