/*
 * Exercises the edit of one flowsheet entry from opening to redisplay. Sample lines go through
 * parseFlowsheet, openFlowEntry fills the edit values and splits off a trailing next-draw line,
 * committedComments appends the stamps and puts that line back, flowLogEntries turns a correction
 * into numbered parameters, and applyFlowCorrection writes it into the data the grid row is read
 * from. The set-aside line ties these steps together: what opening takes off has to be handed to
 * the commit, or the entry loses it. Tests that need sample visits parse a fresh copy, so changes
 * in one do not reach another.
 */
#include "app/flowsheet/flowsheetedit.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out.append(s(t));
    return out;
}

// Entry 12 with two comments (the last a next-draw line) and two complications, entry 40
// without comments, entry 41 whose last comment is a bare date.
FlowsheetData threeVisits()
{
    // The two numbers before the first bar tell how many of the following lines belong to the
    // entry, comments first, then complications. "2,2" claims the next four lines and "2,0" the
    // next two, so a line added here needs its count changed too, or the following header is read
    // as a comment.
    return parseFlowsheet(lines({
        "2,2|10/1/26^12^2.4^QNMC|555-0100|555-0101^5^35^5|5|5|5|5|5|5^Phone^^NURSE,ANN^^^1",
        "dose unchanged",
        "Next draw: 10/29/26",
        "minor bleeding",
        "bruising",
        "0,0|11/1/26^40^>8^^5^30^^Letter^^NURSE,BOB^^^2",
        "2,0|12/1/26^41^2.1^^5^32.5^^In person^^^^^3",
        "held one dose",
        "12/29/26",
    }));
}

// A fixed clock makes the stamps predictable: the date prints as 12/22/26 and the time as 10:05:30
// AM.
const QDateTime kNow(QDate(2026, 12, 22), QTime(10, 5, 30));

TEST(FlowsheetEdit, TheTrailingNextDrawLineIsSetAside)
{
    const struct
    {
        QStringList comments;
        QStringList shown;
        const char *setAside;
    } cases[] = {
        {lines({"a", "Next draw: 1/5/27"}), lines({"a"}), "Next draw: 1/5/27"},
        {lines({"a", "Missed appointment 12/1/26"}), lines({"a"}), "Missed appointment 12/1/26"},
        {lines({"Next"}), {}, "Next"},
        // A stamp last: the next-draw line before it is set aside, the stamp stays.
        {lines({"a", "Next draw: 1/5/27", "Edited by: DU - 12/1/26 9:00:00 AM"}),
         lines({"a", "Edited by: DU - 12/1/26 9:00:00 AM"}), "Next draw: 1/5/27"},
        {lines({"a", "Edited by: DU - 12/1/26 9:00:00 AM"}),
         lines({"a", "Edited by: DU - 12/1/26 9:00:00 AM"}), ""},
        {lines({"Edited by: DU"}), lines({"Edited by: DU"}), ""},
        // Any other last line is a bare next-draw text.
        {lines({"a", "12/29/26"}), lines({"a"}), "Next draw: 12/29/26"},
        // The first word decides, not how the line begins.
        {lines({"a", "Nextday delivery"}), lines({"a"}), "Next draw: Nextday delivery"},
        {lines({"Editedness"}), {}, "Next draw: Editedness"},
        // Only the last line (or the one before a stamp) is looked at.
        {lines({"Next draw: 1/5/27", "b"}), lines({"Next draw: 1/5/27"}), "Next draw: b"},
        {{}, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comments.join(u'|').toStdString());
        // The extra parentheses around the braced value keep its comma from splitting the macro
        // arguments.
        EXPECT_EQ(setAsideTrailingLine(c.comments), (EditComments {c.shown, s(c.setAside)}));
    }
}

// Opening reads one entry by its index and leaves the data alone. For entry 0 the two comments
// come back as one line to edit plus the set-aside next-draw line.
TEST(FlowsheetEdit, OpeningAnEntryFillsTheEditGroup)
{
    const FlowsheetData data = threeVisits();
    const FlowEntryOpening first = openFlowEntry(data, 0);
    EXPECT_EQ(first.entryId, s("12"));
    EXPECT_EQ(first.inrDateText, s("10/1/26"));
    EXPECT_EQ(first.caption, s("EDIT MODE - 10/1/26"));
    EXPECT_EQ(first.date, QDate(2026, 10, 1));
    EXPECT_EQ(first.inr, s("2.4"));
    EXPECT_EQ(first.notice, s("Phone"));
    EXPECT_EQ(first.weeklyDose, s("35"));
    EXPECT_EQ(first.comments, (EditComments {lines({"dose unchanged"}), s("Next draw: 10/29/26")}));
    EXPECT_TRUE(first.hasComplications);
    EXPECT_EQ(first.enteredBy, s("Entered by: NURSE,ANN"));
    // The lists of the flowsheet are not touched by opening.
    EXPECT_EQ(data.FlowComments[0], lines({"dose unchanged", "Next draw: 10/29/26"}));

    // The "none" shown for an entry without comments is no comment to edit or set aside.
    const FlowEntryOpening second = openFlowEntry(data, 1);
    EXPECT_EQ(second.comments, EditComments {});
    EXPECT_FALSE(second.hasComplications);
    // The INR is carried as text, so a reading such as ">8" has to come through unchanged instead
    // of being parsed as a number.
    EXPECT_EQ(second.inr, s(">8"));

    const FlowEntryOpening third = openFlowEntry(data, 2);
    // The last comment of this entry is the bare date 12/29/26; setting it aside also gives it the
    // "Next draw: " prefix.
    EXPECT_EQ(third.comments, (EditComments {lines({"held one dose"}), s("Next draw: 12/29/26")}));
    EXPECT_EQ(third.enteredBy, s("Entered by: "));

    // A date that is no date is reported as such; no entry is no opening.
    FlowsheetData odd = parseFlowsheet(lines({"1,0|soon^7^2^^5^35^^Phone", "x"}));
    EXPECT_FALSE(openFlowEntry(odd, 0).date.isValid());
    // There is one entry in this data, so index 1 is past the end. An empty entryId is how a
    // caller can tell that nothing was opened.
    EXPECT_TRUE(openFlowEntry(odd, 1).entryId.isEmpty());
}

// A newline ends a line instead of starting another, so "a\n" is one line, while the second
// newline of "a\nb\n\n" does end an empty third line. Empty lines in the middle are kept.
TEST(FlowsheetEdit, MemoLines)
{
    const struct
    {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", lines({"a"})},
        {"a\n", lines({"a"})},
        {"a\n\nb", lines({"a", "", "b"})},
        {"\n", lines({""})},
        {"a\nb\n\n", lines({"a", "b", ""})},
    };
    // The struct member called lines is visible inside the struct alone, so the table's
    // initialisers still call the helper of that name.
    for (const auto &c : cases)
        EXPECT_EQ(memoLines(s(c.text)), c.lines) << c.text;
}

// The appended lines have a fixed order: the complication note, then either the deletion or the
// edit stamp, then the set-aside line. Keeping the next-draw line last is what lets the next
// opening find it again.
TEST(FlowsheetEdit, TheCommitStampsTheComments)
{
    const QString edited = s("Edited by: DU - 12/22/26 10:05:30 AM");
    const struct
    {
        const char *name;
        bool removeComplications;
        bool deleteEntry;
        const char *setAside;
        QStringList added;
    } cases[] = {
        {"edit", false, false, "Next draw: 1/5/27", {edited, s("Next draw: 1/5/27")}},
        {"edit, nothing set aside", false, false, "", {edited}},
        {"complications removed",
         true,
         false,
         "Next draw: 1/5/27",
         {s("Complication entry deleted by: DU on 12/22/26"), edited, s("Next draw: 1/5/27")}},
        // A deletion brings back no next-draw line.
        {"deleted", false, true, "Next draw: 1/5/27", {s("Entry deleted by: DU on 12/22/26")}},
        {"deleted with complications",
         true,
         true,
         "",
         {s("Complication entry deleted by: DU on 12/22/26"),
          s("Entry deleted by: DU on 12/22/26")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The values are given by position, and the two flags sit side by side: complications
        // first, deletion second. Swapping them would still compile.
        const FlowCommitStamp stamp {s("DU"), kNow, c.removeComplications, c.deleteEntry,
                                     s(c.setAside)};
        EXPECT_EQ(committedComments(lines({"a", "b"}), stamp), lines({"a", "b"}) + c.added);
    }
}

// Keys "0" to "6" hold the fixed values, "7" the number of comment lines, and the lines themselves
// start at "8". Three comments therefore end at key "10". The expected list is ordered, so the
// sequence of the pairs is checked as well as their content.
TEST(FlowsheetEdit, TheLogParameters)
{
    FlowCorrection c;
    c.patientId = s("123");
    c.entryId = s("41");
    c.date = QDate(2026, 11, 30);
    c.inr = s("2.3");
    c.notice = s("Phone");
    c.weeklyDose = s("32.5");
    c.providerId = s("63");
    // The empty middle line counts as a comment and gets key "9"; dropping it would shift the
    // later keys and make the count wrong.
    c.comments = lines({"first", "", "Edited by: DU - 12/22/26 10:05:30 AM"});
    const QList<QPair<QString, QString>> expected = {
        {s("0"), s("123")},
        {s("1"), s("41")},
        {s("2"), s("11/30/26")},
        {s("3"), s("2.3")},
        {s("4"), s("Phone")},
        {s("5"), s("32.5")},
        {s("6"), s("63")},
        {s("7"), s("3")},
        {s("8"), s("first")},
        {s("9"), s("")},
        {s("10"), s("Edited by: DU - 12/22/26 10:05:30 AM")},
    };
    EXPECT_EQ(flowLogEntries(c), expected);
    EXPECT_EQ(flowLogComplicationParameter(c), QString());
    c.removeComplications = true;
    // The complication parameter is separate from the numbered list: empty without a removal, "0"
    // with one.
    EXPECT_EQ(flowLogComplicationParameter(c), s("0"));
    // No comment lines: the count says so and no key follows.
    c.comments.clear();
    const auto none = flowLogEntries(c);
    // Seven fixed values plus the count make eight. ASSERT ends the test here on a mismatch,
    // before last() could be called on an empty list.
    ASSERT_EQ(none.size(), 8);
    EXPECT_EQ(none.last(), (QPair<QString, QString> {s("7"), s("0")}));
}

TEST(FlowsheetEdit, TheGridRowFollowsTheCorrection)
{
    FlowsheetData data = threeVisits();
    // A copy from before the first correction, against which the parts that should stay the same
    // are compared.
    const FlowsheetData before = data;
    FlowCorrection c;
    c.entryId = s("12");
    c.date = QDate(2026, 10, 2);
    c.inr = s("2.6");
    c.notice = s("Letter");
    c.weeklyDose = s("35");
    c.comments = lines({"dose unchanged", "Edited by: DU", "Next draw: 10/29/26"});
    applyFlowCorrection(data, 0, c);
    const auto row = flowRowTexts(data, 0);
    EXPECT_EQ(row,
              (std::array<QString, kFlowColumns> {s("10/2/26"), s("2.6"), s("Letter"), s("35"),
                                                  flowComplicationMark()}));
    EXPECT_EQ(data.FlowComments[0], c.comments);
    EXPECT_EQ(data.FlowComplications[0], before.FlowComplications[0]);
    // The rest of the header is the server's and stays.
    const FlowHeader h = readFlowHeader(data.FlowEntries[0]);
    EXPECT_EQ(h.entryNumber, s("12"));
    EXPECT_EQ(h.location, s("QNMC"));
    EXPECT_EQ(h.dailyMg, s("5|5|5|5|5|5|5"));
    EXPECT_EQ(h.enteredBy, s("NURSE,ANN"));
    EXPECT_EQ(h.adherenceCode, s("1"));
    // The count in the header follows the new comment list, from 2 to 3, while the complication
    // count keeps its 2 because no removal was asked for.
    EXPECT_EQ(h.commentCount, 3);
    EXPECT_EQ(h.complicationCount, 2);
    // Other entries are untouched.
    EXPECT_EQ(data.FlowEntries.mid(1), before.FlowEntries.mid(1));
    EXPECT_EQ(data.FlowComments.mid(1), before.FlowComments.mid(1));

    // Removed complications leave the entry: no mark, nothing to show, nothing to remove.
    c.removeComplications = true;
    applyFlowCorrection(data, 0, c);
    EXPECT_TRUE(flowRowTexts(data, 0)[kFlowComplicationColumn].isEmpty());
    EXPECT_TRUE(data.FlowComplications[0].isEmpty());
    EXPECT_FALSE(openFlowEntry(data, 0).hasComplications);

    // A deleted entry keeps its row with the date and empty values.
    FlowCorrection gone;
    // The other values stay at their defaults, which is what empties the INR, notice, dose and
    // mark cells. The date has to be passed in, since it is written to the row like the rest.
    gone.date = QDate(2026, 11, 1);
    gone.comments = lines({"Entry deleted by: DU on 12/22/26"});
    applyFlowCorrection(data, 1, gone);
    EXPECT_EQ(flowRowTexts(data, 1),
              (std::array<QString, kFlowColumns> {s("11/1/26"), {}, {}, {}, {}}));
    EXPECT_EQ(flowCellSelection(data, 1, 0).lines, gone.comments);

    // No such entry: nothing changes.
    const FlowsheetData now = data;
    // Valid indexes run from 0 to 2, so 3 is the first one past the end and -1 lies before the
    // start.
    applyFlowCorrection(data, 3, c);
    applyFlowCorrection(data, -1, c);
    EXPECT_EQ(data.FlowEntries, now.FlowEntries);
}

// Opening, stamping and applying as the page does, twice over.
TEST(FlowsheetEdit, AnEntryEditedTwiceEndsWithOneNextDrawLine)
{
    // One entry already has a written next-draw line and the other a bare date. In the second
    // round that date is already prefixed, so the case also shows that the prefix is not added
    // twice.
    const struct
    {
        int entry;
        const char *nextDraw;
    } cases[] = {{0, "Next draw: 10/29/26"}, {2, "Next draw: 12/29/26"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        FlowsheetData data = threeVisits();
        for (int round = 0; round < 2; ++round) {
            // The entry is reopened in each round, so the second round works on the comments the
            // first one wrote. Entry 0 ends as "dose unchanged", the stamp of 12/22/26, the stamp
            // of 12/23/26 and "Next draw: 10/29/26".
            const FlowEntryOpening o = openFlowEntry(data, c.entry);
            EXPECT_EQ(o.comments.setAside, s(c.nextDraw));
            FlowCorrection fix;
            fix.date = o.date;
            fix.inr = o.inr;
            fix.notice = o.notice;
            fix.weeklyDose = o.weeklyDose;
            fix.comments = committedComments(
                o.comments.lines,
                {s("DU"), kNow.addDays(round), false, false, o.comments.setAside});
            applyFlowCorrection(data, c.entry, fix);
        }
        const QStringList after = data.FlowComments[c.entry];
        EXPECT_EQ(after.last(), s(c.nextDraw));
        EXPECT_EQ(after.filter(s("Next draw")).size(), 1) << after.join(u'|').toStdString();
        EXPECT_EQ(after.filter(s("Edited by: DU - ")).size(), 2);
        EXPECT_EQ(after.first(), threeVisits().FlowComments[c.entry].first());
    }
    // An entry without comments gets its stamp only, and keeps getting no next-draw line.
    FlowsheetData data = threeVisits();
    const FlowEntryOpening o = openFlowEntry(data, 1);
    FlowCorrection fix;
    fix.date = o.date;
    fix.comments =
        committedComments(o.comments.lines, {s("DU"), kNow, false, false, o.comments.setAside});
    applyFlowCorrection(data, 1, fix);
    EXPECT_EQ(data.FlowComments[1], lines({"Edited by: DU - 12/22/26 10:05:30 AM"}));
    // On reopening, the stamp is the last line with no next-draw line before it, so it stays among
    // the editable lines and nothing is set aside.
    EXPECT_EQ(openFlowEntry(data, 1).comments, (EditComments {data.FlowComments[1], {}}));
}

} // namespace
