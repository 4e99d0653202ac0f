/*
 * Checks how a flowsheet answer, a flat list of text lines, is turned into parallel lists of
 * entries, comments, complications and authors, and what is then derived from them.
 * parseFlowsheet() does the reading, and its result is handed on to the functions for grid texts,
 * cell selection, messages and recent INRs, and to FlowsheetModel. Three tests share the answer in
 * threeVisits(); the others build their own, down to damaged and random ones. The lists belong
 * together by index, so the tests check a count before they index into them.
 */
#include "app/flowsheet/flowsheetdata.h"
#include "app/flowsheet/flowsheetmodel.h"

#include <QRandomGenerator>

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

// Three visits: the first with two comments and two complications, the second without
// comments, the third with one comment; entry numbers 12, 40, 7.
const QStringList &threeVisits()
{
    static const QStringList answer = lines({
        "2,2|10/1/2026^12^2.4^QNMC|555-0100|555-0101^5^35^5|5|5|5|5|5|5^Phone^^NURSE,ANN^^^1",
        "dose unchanged",
        "next draw in 4 weeks",
        "minor bleeding",
        "bruising",
        "0,0|11/1/2026^40^>8^^5^30^^Letter^^NURSE,BOB^^^2",
        "1,0|12/1/2026^7^2.1^ST MARY|555-0200|555-0201^2.5^32.5^5|5|5|2.5|5|5|5^In "
        "person^^DR,CAL^^^3",
        "held one dose",
    });
    return answer;
}

TEST(FlowsheetRead, EntriesCommentsComplicationsAndTheHighestNumber)
{
    // The answer is a static list returned by reference, so the tests work on the same lines and
    // can compare entries with threeVisits()[i] directly.
    const FlowsheetData d = parseFlowsheet(threeVisits());
    EXPECT_FALSE(d.incomplete);
    // Only header lines make entries; comment and complication lines are not rows.
    ASSERT_EQ(d.count(), 3);
    EXPECT_EQ(d.FlowEntries, (QStringList {threeVisits()[0], threeVisits()[5], threeVisits()[6]}));
    EXPECT_EQ(d.FlowComments[0], lines({"dose unchanged", "next draw in 4 weeks"}));
    // An entry with a comment count of 0 gets the single text "none" in place of an empty list,
    // while an entry without complications keeps an empty list, as checked below.
    EXPECT_EQ(d.FlowComments[1], lines({"none"}));
    EXPECT_EQ(d.FlowComments[2], lines({"held one dose"}));
    EXPECT_EQ(d.FlowComplications[0], lines({"minor bleeding", "bruising"}));
    EXPECT_TRUE(d.FlowComplications[1].isEmpty());
    EXPECT_TRUE(d.FlowComplications[2].isEmpty());
    EXPECT_EQ(d.FlowEnteredBy, lines({"NURSE,ANN", "NURSE,BOB", "DR,CAL"}));
    // 12, 40, 7: the highest is the second entry, not the last one.
    EXPECT_EQ(d.SelectedEntryId, s("40"));
    EXPECT_EQ(d.NewestEntryRow, 1);

    // The newest entry is the last one returned.
    const std::optional<FlowHeader> newest = newestFlowEntry(d);
    // newestFlowEntry() goes by position and SelectedEntryId by number, so the two differ here:
    // the last header carries entry 7, while 40 stands in row 1. The check must stop the test,
    // since the lines below dereference the optional.
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->entryNumber, s("7"));
    EXPECT_EQ(newest->inrDate, s("12/1/2026"));
    EXPECT_EQ(newest->inr, s("2.1"));
    // The fourth ^ piece is itself divided by bars: "ST MARY|555-0200|555-0201" gives location,
    // phone and fax. The daily doses also contain bars but stay one string.
    EXPECT_EQ(newest->location, s("ST MARY"));
    EXPECT_EQ(newest->phone, s("555-0200"));
    EXPECT_EQ(newest->fax, s("555-0201"));
    EXPECT_EQ(newest->pillStrength, s("2.5"));
    EXPECT_EQ(newest->totalWeeklyDose, s("32.5"));
    // The seven daily doses add up to the weekly total of the same header: six times 5 plus 2.5 is
    // 32.5.
    EXPECT_EQ(newest->dailyMg, s("5|5|5|2.5|5|5|5"));
    EXPECT_EQ(newest->patientNotice, s("In person"));
    EXPECT_EQ(newest->enteredBy, s("DR,CAL"));
    EXPECT_EQ(newest->adherenceCode, s("3"));
    EXPECT_FALSE(newestFlowEntry(FlowsheetData {}));
}

TEST(FlowsheetRead, GridTextsAndTheCellSelection)
{
    const FlowsheetData d = parseFlowsheet(threeVisits());
    using Row = std::array<QString, kFlowColumns>;
    EXPECT_EQ(flowColumnHeaders(),
              (Row {s("INR date"), s("INR"), s("Pt Notice"), s("TWD"), s("Comp")}));
    EXPECT_EQ(flowColumnDesignWidths(), (std::array<int, kFlowColumns> {66, 53, 53, 53, 42}));
    // The last column holds a mark, not the complication texts: a space and a star when the entry
    // has complications, empty otherwise. The space is part of the expected text.
    EXPECT_EQ(flowRowTexts(d, 0), (Row {s("10/1/2026"), s("2.4"), s("Phone"), s("35"), s(" *")}));
    EXPECT_EQ(flowRowTexts(d, 1), (Row {s("11/1/2026"), s(">8"), s("Letter"), s("30"), s("")}));
    // Rows outside the list, here 3 (one past the last) and -1, give five empty texts and do not
    // index into the entries.
    EXPECT_EQ(flowRowTexts(d, 3), Row {});
    EXPECT_EQ(flowRowTexts(d, -1), Row {});

    const struct
    {
        // Entries 3 and -1 do not exist in the three visits; for them a message is expected in
        // place of a label and lines.
        int entry;
        int column;
        const char *label; // nullptr: the "No results" message only
        QStringList lines;
    } cases[] = {
        {0, 4, "Complications Noted:", lines({"minor bleeding", "bruising"})},
        {0, 0, "Comments:", lines({"dose unchanged", "next draw in 4 weeks"})},
        {0, 3, "Comments:", lines({"dose unchanged", "next draw in 4 weeks"})},
        // Without the mark the complication column shows the comments.
        {1, 4, "Comments:", lines({"none"})},
        {2, 1, "Comments:", lines({"held one dose"})},
        {3, 0, nullptr, {}},
        {-1, 4, nullptr, {}},
    };
    for (const auto &c : cases) {
        const FlowSelection got = flowCellSelection(d, c.entry, c.column);
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " column " << c.column);
        if (!c.label) {
            // Stops the test when there is no message, because the next line dereferences it.
            ASSERT_TRUE(got.message);
            EXPECT_EQ(*got.message,
                      (AppMessage {s("No results for this entry"), s("No Results"),
                                   MB_OK | MB_ICONWARNING}));
            EXPECT_TRUE(got.label.isEmpty());
            continue;
        }
        EXPECT_FALSE(got.message);
        EXPECT_EQ(got.label, s(c.label));
        EXPECT_EQ(got.lines, c.lines);
    }
}

TEST(FlowsheetRead, TopRowKeepsTheNewestInView)
{
    // With 9 entries or fewer the top row is 1; from 10 on it is the count less 7, so it jumps
    // from 1 to 3 between 9 and 10 entries (10 - 7 = 3, 500 - 7 = 493).
    const struct
    {
        int entries;
        int top;
    } cases[] = {{0, 1}, {1, 1}, {9, 1}, {10, 3}, {12, 5}, {500, 493}};
    for (const auto &c : cases)
        EXPECT_EQ(flowTopRow(c.entries), c.top) << c.entries;
}

TEST(FlowsheetRead, ShowingThePageWithoutEntries)
{
    const AppMessage none {
        s("This tab is designed for editing existing flowsheet entries,\r\nbut none are yet "
          "available for this patient.\r\n\r\nPlease use the Enter Information tab to create an "
          "initial entry."),
        s("No Flowsheet Entries"), MB_OK | MB_ICONWARNING};
    // A patient without visits: one header holding zero counts and nothing else.
    const FlowsheetData empty = parseFlowsheet(lines({"0,0|"}));
    EXPECT_FALSE(empty.incomplete);
    // A patient without visits still yields one entry, so a count above 0 does not prove that
    // there is a history. What marks this case is the missing entry number: the id stays "0" and
    // the newest row -1.
    ASSERT_EQ(empty.count(), 1);
    EXPECT_EQ(flowRowTexts(empty, 0), (std::array<QString, kFlowColumns> {}));
    EXPECT_EQ(empty.FlowComments[0], lines({"none"}));
    EXPECT_EQ(empty.SelectedEntryId, s("0"));
    EXPECT_EQ(empty.NewestEntryRow, -1);
    EXPECT_EQ(flowsheetShownMessage(empty), none);
    // A new patient (nothing read) likewise; a history gives no message.
    EXPECT_EQ(flowsheetShownMessage(FlowsheetData {}), none);
    EXPECT_FALSE(flowsheetShownMessage(parseFlowsheet(threeVisits())));

    EXPECT_EQ(dailyDosingPendingMessage(),
              (AppMessage {s("Please ACCEPT or CANCEL changes to daily dosing"),
                           s("Accept Changes"), MB_OK | MB_ICONWARNING}));
    EXPECT_TRUE(flowsheetIncompleteMessage().text.contains(s("QXKT1 FLOWTT")));
}

// Short and damaged answers: what can be read is kept, the rest stays unset, and the answer
// is reported incomplete; nothing reads past the end or walks backwards.
TEST(FlowsheetRead, ShortAndDamagedAnswers)
{
    const struct
    {
        const char *name;
        QStringList answer;
        QStringList entries;
        // A count of 0, or one that cannot be used, gives "none". A positive count that runs past
        // the end keeps just the lines that are there: "3,2" followed by one line gives that one
        // comment and no complications.
        QList<QStringList> comments;
        // The two counts are read independently: in "99999999999,1" the first does not fit an
        // integer and claims no line, so "x" goes to the complications.
        QList<QStringList> complications;
        // The highest entry number that could be read, or "0" without one. "12a" is not taken as
        // 12, otherwise row 0 would win over the 3 in row 1.
        const char *selected;
        int newestRow;
    } cases[] = {
        {"empty answer", {}, {}, {}, {}, "0", -1},
        {"comments run past the end",
         lines({"3,2|12/1/2026^5^2.5", "only comment"}),
         lines({"3,2|12/1/2026^5^2.5"}),
         {lines({"only comment"})},
         {{}},
         "5",
         0},
        {"complications run past the end",
         lines({"1,0|1/1/2026^1^2", "c", "1,5|2/1/2026^2^3", "c2", "k1"}),
         lines({"1,0|1/1/2026^1^2", "1,5|2/1/2026^2^3"}),
         {lines({"c"}), lines({"c2"})},
         {{}, lines({"k1"})},
         "2",
         1},
        {"counts too large for any answer",
         lines({"2147483647,2147483647|1/1/2026^3^2", "c"}),
         lines({"2147483647,2147483647|1/1/2026^3^2"}),
         {lines({"c"})},
         {{}},
         "3",
         0},
        {"counts beyond an integer",
         lines({"99999999999,1|1/1/2026^3^2", "x"}),
         lines({"99999999999,1|1/1/2026^3^2"}),
         {lines({"none"})},
         {lines({"x"})},
         "3",
         0},
        // A negative count read as such would step back to the header and never end.
        {"negative counts",
         lines({"-1,-1|1/1/2026^4^2", "0,0|2/1/2026^5^3"}),
         lines({"-1,-1|1/1/2026^4^2", "0,0|2/1/2026^5^3"}),
         {lines({"none"}), lines({"none"})},
         {{}, {}},
         "5",
         1},
        // A count that is no number is 0: the line after the header is then a header.
        {"count that is no number",
         lines({"x,0|1/1/2026^6^2", "a comment"}),
         lines({"x,0|1/1/2026^6^2", "a comment"}),
         {lines({"none"}), lines({"none"})},
         {{}, {}},
         "6",
         0},
        {"entry number that is no number",
         lines({"0,0|1/1/2026^12a^2", "0,0|2/1/2026^3^2"}),
         lines({"0,0|1/1/2026^12a^2", "0,0|2/1/2026^3^2"}),
         {lines({"none"}), lines({"none"})},
         {{}, {}},
         "3",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FlowsheetData d = parseFlowsheet(c.answer);
        EXPECT_TRUE(d.incomplete);
        EXPECT_EQ(d.FlowEntries, c.entries);
        EXPECT_EQ(d.FlowComments, c.comments);
        EXPECT_EQ(d.FlowComplications, c.complications);
        EXPECT_EQ(d.FlowEnteredBy.size(), c.entries.size());
        EXPECT_EQ(d.SelectedEntryId, s(c.selected));
        EXPECT_EQ(d.NewestEntryRow, c.newestRow);
    }
    // Blank counts are no damage: a header may leave them out.
    EXPECT_FALSE(parseFlowsheet(lines({"|1/1/2026^1^2", "^^"})).incomplete);
}

// Random answers built from the characters that steer the reader: every run ends, the lists
// stay parallel, every line is used once, and the newest row points at an entry.
TEST(FlowsheetRead, AnyAnswerKeepsTheListsConsistent)
{
    // The fixed seed gives the same answers on each run of the test, so a failure can be repeated.
    QRandomGenerator random(20261222);
    // The letters of "none" are not in the alphabet, so a comment list equal to "none" can only be
    // the reader's placeholder and not a line of the answer. Adding those letters would break the
    // line count below.
    const QString alphabet = s("0123,|^-x9 ");
    for (int run = 0; run < 3000; ++run) {
        QStringList answer;
        const int n = static_cast<int>(random.bounded(12));
        for (int i = 0; i < n; ++i) {
            QString line;
            const int length = static_cast<int>(random.bounded(14));
            for (int k = 0; k < length; ++k)
                line += alphabet.at(static_cast<int>(random.bounded(alphabet.size())));
            answer.append(line);
        }
        const FlowsheetData d = parseFlowsheet(answer);
        SCOPED_TRACE(answer.join(u'\n').toStdString());
        // These sizes are asserted before the loop below indexes the lists by entry.
        ASSERT_EQ(d.FlowComments.size(), d.count());
        ASSERT_EQ(d.FlowComplications.size(), d.count());
        ASSERT_EQ(d.FlowEnteredBy.size(), d.count());
        ASSERT_LE(d.count(), n);
        ASSERT_TRUE(d.NewestEntryRow == -1
                    || (d.NewestEntryRow >= 0 && d.NewestEntryRow < d.count()));
        // Each header uses one line, and its comments and complications are added to that. For the
        // three visits the sum would be 3 + 2 + 2 + 1 = 8, the length of that answer.
        qsizetype used = d.count();
        for (int e = 0; e < d.count(); ++e) {
            used += d.FlowComplications[e].size();
            // The placeholder is left out of the sum because no line stands behind it. With a
            // positive comment count it is counted after all, so a reader that put "none" where
            // the lines had run out would fail the sum.
            if (d.FlowComments[e] != QStringList {s("none")}
                || readFlowHeader(d.FlowEntries[e]).commentCount > 0)
                used += d.FlowComments[e].size();
        }
        ASSERT_EQ(used, n);
        if (n == 0) {
            ASSERT_TRUE(d.incomplete);
        }
    }
}

TEST(FlowsheetRead, RecentInrsWithinSixMonths)
{
    // The time of day matters at the border: from midnight of the entry's date to noon today, 183
    // days back is 183.5 days, or 6.03 periods, and 182 days back is 182.5 days, just under 6.
    const QDateTime now(QDate(2026, 12, 22), QTime(12, 0));
    const auto header = [](const char *inr, QDate date) -> QString {
        return s("0,0|") + date.toString(s("M/d/yyyy")) + s("^1^") + s(inr);
    };
    const QDate today = now.date();
    const FlowsheetData d = parseFlowsheet({
        header("1.9", today.addDays(-190)), // six months and a week: out
        header("2.2", today.addDays(-183)), // 6.03 periods of 30.4375 days: out
        header("2.5", today.addDays(-182)), // 5.99 periods: in
        header("", today.addDays(-30)), // no INR: out
        header(">8", today.addDays(-150)), // five months: in, as received
        header("3.0", today.addDays(150)), // ahead counts the same
        s("0,0|not a date^2^2.8"),
    });
    const QString in182 = today.addDays(-182).toString(s("M/d/yyyy"));
    const QString in150 = today.addDays(-150).toString(s("M/d/yyyy"));
    const QString ahead = today.addDays(150).toString(s("M/d/yyyy"));
    // The text starts with one ^, then adds ^INR^date for each entry kept, in the order of the
    // answer; hence the double ^ at the start, and the lone ^ when there are no entries. The entry
    // whose date cannot be read is left out although it has an INR.
    EXPECT_EQ(recentInrs(d, now), s("^^2.5^") + in182 + s("^>8^") + in150 + s("^3.0^") + ahead);
    EXPECT_EQ(recentInrs(FlowsheetData {}, now), s("^"));
}

TEST(FlowsheetModel, RowsAreTheEntriesInOneReset)
{
    FlowsheetModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), kFlowColumns);
    int resets = 0;
    // Connected before the first setFlowsheet(), so that its reset is counted.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&resets] { ++resets; });
    const FlowsheetData d = parseFlowsheet(threeVisits());
    model.setFlowsheet(d);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < kFlowColumns; ++column) {
            // Compares the cells with flowRowTexts(), whose own texts are checked against literals
            // in an earlier test.
            EXPECT_EQ(model.index(row, column).data().toString(),
                      flowRowTexts(d, row)[size_t(column)]);
        }
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), s("INR date"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), s("Comp"));
    // No row headers: the grid has no fixed column.
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // A new flowsheet replaces the rows already read, not only their number.
    const FlowsheetData next = parseFlowsheet(lines({"0,0|"}));
    // The new flowsheet has one row of empty texts, so a cell kept from before, such as
    // "10/1/2026" in row 0, would show up in the comparison below.
    model.setFlowsheet(next);
    ASSERT_EQ(model.rowCount(), 1);
    for (int column = 0; column < kFlowColumns; ++column)
        EXPECT_EQ(model.index(0, column).data().toString(), flowRowTexts(next, 0)[size_t(column)]);
}

} // namespace
