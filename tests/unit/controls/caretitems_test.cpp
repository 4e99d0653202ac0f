/*
 * Checks a list that keeps delimited lines beside the text shown for each, and the completion of
 * typed text against such a list. Piece numbers and a delimiter choose the fields that form the
 * display text, and sorting and prefix search work on that text. Changing the pieces of a sorted
 * list can therefore reorder its rows, which setPieces reports. Completion takes the box's text,
 * caret, selected row and last match, and returns what to show and whether a change is fired.
 */
#include "controls/caretitems.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using cvn::CaretItemList;
using cvn::CompletionInput;
using cvn::CompletionResult;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(CaretItemsTest, DisplayTextFromChosenFields)
{
    // Pieces count from 1 and are joined by a tab or, when tabbed is false, by a space. Trailing
    // blanks are cut after joining but leading ones stay: pieces 3 and 1 of a^b give an empty
    // field, a space and a, while the two empty fields of an empty item shrink from a lone tab to
    // nothing. Without pieces nothing is cut.
    const struct
    {
        const char *item;
        QVector<int> pieces;
        QChar delimiter;
        bool tabbed;
        const char *expected;
    } cases[] = {
        {"1048^1234^SMITH,JOHN", {2, 3}, u'^', true, "1234\tSMITH,JOHN"},
        {"1048^1234^SMITH,JOHN", {2, 3}, u'^', false, "1234 SMITH,JOHN"},
        {"Atrial fibrillation", {1}, u'^', false, "Atrial fibrillation"},
        {"a^b ", {}, u'^', false, "a^b "}, // no pieces: the item as it is
        {"a^b", {3, 1}, u'^', false, " a"}, // a missing field is empty
        {"a^b  \x01\t", {2}, u'^', false, "b"}, // trailing blanks and controls go
        {"a^b^c", {3, 3}, u'^', false, "c c"}, // fields may repeat
        {"x|y^z", {2}, u'|', false, "y^z"}, // another delimiter
        {"", {1, 2}, u'^', true, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cvn::itemDisplayText(q(c.item), c.pieces, c.delimiter, c.tabbed), q(c.expected))
            << c.item;
    }
}

TEST(CaretItemsTest, ParsesPiecesAndTabPositions)
{
    EXPECT_EQ(cvn::parsePieces(q("2,3")), (QVector<int> {2, 3}));
    // Zero, negative and non-numeric entries are skipped without an error, and blanks around a
    // number are ignored.
    EXPECT_EQ(cvn::parsePieces(q("0, -1,2,x, 3")), (QVector<int> {2, 3}));
    EXPECT_TRUE(cvn::parsePieces(QString()).isEmpty());
    QStringList many;
    for (int i = 1; i <= 45; ++i)
        many << QString::number(i);
    EXPECT_EQ(cvn::parsePieces(many.join(u',')).size(), cvn::kMaxPieces);

    EXPECT_EQ(cvn::parseTabPositions(q("5,45")), (QVector<int> {5, 45}));
    EXPECT_EQ(cvn::parseTabPositions(q("-5, 10")), (QVector<int> {-5, 10}));
    EXPECT_TRUE(cvn::parseTabPositions(QString()).isEmpty());
    // Unlike a bad piece, a bad tab position throws. Equal neighbours count as out of order, and
    // an entry that is no number gives the same message. An exception of another type is not
    // caught here and fails the test.
    for (const char *bad : {"45,5", "5,5", "5,-5", "10,-3", "5,a"}) {
        try {
            cvn::parseTabPositions(q(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const cvn::ControlError &e) {
            EXPECT_EQ(e.message(), q("Tab positions must be in ascending order")) << bad;
        }
    }
}

// Every item's full line and display text stay at the same index through every kind of change.
void expectInStep(const CaretItemList &list)
{
    // Recomputes from the list's current pieces, delimiter and tabbed setting, so it also holds
    // after one of them has changed.
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(
            list.displayText(i),
            cvn::itemDisplayText(list.strings(i), list.pieces(), list.delimiter(), list.tabbed()))
            << i;
    }
}

TEST(CaretItemsTest, FullLinesAndDisplayTextsStayInStep)
{
    CaretItemList list;
    list.setPieces({2});
    list.add(q("1^Zulu"));
    list.add(q("2^alpha"));
    // The list is still unsorted, so positions are taken as given: Zulu, Mike, alpha after the
    // insert, then Yankee in place of Zulu, then alpha removed.
    EXPECT_EQ(list.insert(1, q("3^Mike")), 1);
    EXPECT_EQ(list.put(0, q("4^Yankee")), 0);
    list.remove(2);
    EXPECT_EQ(list.toStringList(), (QStringList {q("4^Yankee"), q("3^Mike")}));
    EXPECT_EQ(list.displayTexts(), (QStringList {q("Yankee"), q("Mike")}));
    EXPECT_EQ(list.text(), q("4^Yankee\r\n3^Mike\r\n"));
    expectInStep(list);

    // Sorted: placed by display text (case ignored, after equals), the full line beside it,
    // and the attached record moves with its item.
    list.setAttached(1, {QVariant(7), Qt::Checked});
    list.setSorted(true);
    EXPECT_EQ(list.displayTexts(), (QStringList {q("Mike"), q("Yankee")}));
    EXPECT_EQ(list.attached(0).reference, QVariant(7));
    EXPECT_EQ(list.add(q("9^mike")), 1);
    EXPECT_EQ(list.add(q("8^a")), 0);
    EXPECT_EQ(list.insert(0, q("5^zz")), 4); // insert into a sorted list still sorts
    // The returned index no longer counts the replaced row: without it Mike, mike, Yankee and zz
    // remain, so Zebra lands at 3.
    EXPECT_EQ(list.put(0, q("8^Zebra")), 3); // put moves it to its place
    EXPECT_EQ(list.strings(3), q("8^Zebra"));
    EXPECT_EQ(list.displayTexts(),
              (QStringList {q("Mike"), q("mike"), q("Yankee"), q("Zebra"), q("zz")}));
    EXPECT_EQ(list.attached(0).reference, QVariant(7));
    expectInStep(list);

    list.assign({q("b^2"), q("a^1")});
    EXPECT_EQ(list.toStringList(), (QStringList {q("a^1"), q("b^2")}));
    expectInStep(list);
}

TEST(CaretItemsTest, ChangingPiecesRecomputesAndReportsTheNewOrder)
{
    CaretItemList list;
    list.setSorted(true);
    list.add(q("b^3"));
    list.add(q("a^2"));
    list.add(q("c^1"));
    EXPECT_EQ(list.displayTexts(), (QStringList {q("a^2"), q("b^3"), q("c^1")}));
    // Entry i of the result is the old row of the item now at i. Field 2 of the old rows is 2, 3
    // and 1, so the item from row 2 comes first, followed by those from rows 0 and 1.
    const QVector<int> newToOld = list.setPieces({2});
    EXPECT_EQ(list.displayTexts(), (QStringList {q("1"), q("2"), q("3")}));
    EXPECT_EQ(newToOld, (QVector<int> {2, 0, 1}));
    EXPECT_EQ(list.strings(0), q("c^1"));
    expectInStep(list);
    // Under another delimiter the whole line is field 1: back to the order of the lines.
    list.setDelimiter(u'|');
    // Before this call the rows stand as c^1, a^2, b^3, hence a^2 comes from row 1, b^3 from row 2
    // and c^1 from row 0.
    EXPECT_EQ(list.setPieces({1}), (QVector<int> {1, 2, 0}));
    EXPECT_EQ(list.displayTexts(), (QStringList {q("a^2"), q("b^3"), q("c^1")}));
    expectInStep(list);
}

TEST(CaretItemsTest, LooksUpDisplayTextsAndIdentifiers)
{
    CaretItemList list;
    list.setPieces({1});
    list.add(q("Atrial fibrillation^I48.91"));
    list.add(q("2.5^x"));
    list.add(q("abc^y"));
    list.add(q("ABC^z"));
    list.add(q("plain"));
    EXPECT_EQ(list.indexOf(q("Atrial fibrillation^I48.91")), -1);
    EXPECT_EQ(list.indexOf(q("atrial FIBRILLATION")), 0);
    EXPECT_EQ(list.indexOf(q("Atrial")), -1); // the whole display text only
    EXPECT_EQ(list.indexOf(q("plain")), 4);

    EXPECT_EQ(list.indexOfId(q("2.5")), 1);
    // Identifiers are compared as text, so 2.50 does not find 2.5 although the numbers are equal.
    EXPECT_EQ(list.indexOfId(q("2.50")), -1);
    EXPECT_EQ(list.indexOfId(q("ABC")), 3); // case matters
    EXPECT_EQ(list.indexOfId(q("plain")), 4);
    EXPECT_EQ(list.indexOfId(QString()), -1);
}

TEST(CaretItemsTest, PrefixSearchOfASortedListFindsWhatALinearSearchFinds)
{
    std::mt19937 random(42);
    // So few letters, in both cases and with a blank and an accented one, yield many items that
    // share a prefix, where a search of sorted rows could land past the first match.
    const QString letters = q("abAB cé");
    CaretItemList sorted;
    sorted.setSorted(true);
    for (int i = 0; i < 300; ++i) {
        QString s;
        for (int n = int(random() % 5); n >= 0; --n)
            s += letters.at(int(random() % letters.size()));
        sorted.add(s);
    }
    // Stays unsorted but receives the rows in their sorted order, so an index means the same item
    // in both lists.
    CaretItemList linear;
    linear.assign(sorted.toStringList());
    for (int i = 0; i < 300; ++i) {
        QString prefix;
        for (int n = int(random() % 3); n >= 0; --n)
            prefix += letters.at(int(random() % letters.size()));
        ASSERT_EQ(sorted.findPrefix(prefix), linear.findPrefix(prefix)) << qPrintable(prefix);
    }
    EXPECT_EQ(sorted.findPrefix(QString()), -1);
}

// The state of the box going in, up to programmatic, then the result expected from completeText. A
// row of -1 means none. In the matched cases keep equals the caret, which is the length of the
// typed part; in a fall-back it is the length of the last match.
struct CompletionCase
{
    const char *name;
    QStringList items;
    const char *text;
    int caret;
    const char *lastMatch;
    int selectedRow;
    bool listItemsOnly;
    int charsNeedMatch;
    bool programmatic;
    CompletionResult::Kind kind;
    int row;
    const char *shown;
    int keep;
    const char *newLastMatch;
    bool fires;
};

TEST(CaretItemsTest, CompletesTypedText)
{
    const QStringList indic {q("Atrial fibrillation^I48"), q("deep vein thrombosis^I82"),
                             q("DVT^I82.4"), q("Other")};
    const QStringList strength {q("1"), q("2"), q("2.5"), q("3"), q("4"),
                                q("5"), q("6"), q("7.5"), q("10")};
    using K = CompletionResult;
    // Rows are indexes into the lists above, which stay in the order given, so D finds deep vein
    // thrombosis at 1 before DVT at 2. With listItemsOnly, 2.x matches nothing, and the last match
    // "2." leads back to 2.5 at row 2. A minimum of 3 characters holds back "de" only while no row
    // is selected.
    const CompletionCase cases[] = {
        {"first item beginning with the typed text, any case", indic, "D", 1, "", -1, false, 1,
         false, K::Matched, 1, "deep vein thrombosis", 1, "D", true},
        {"the text after the caret is dropped", indic, "dvx", 2, "", -1, false, 1, false,
         K::Matched, 2, "DVT", 2, "dv", true},
        {"no match keeps what was typed", indic, "zzq", 2, "x", 0, false, 1, false, K::Unmatched,
         -1, "zz", 2, "x", true},
        {"caret at the start changes nothing", indic, "abc", 0, "", -1, false, 1, false,
         K::Untouched, -1, "", 0, "", false},
        {"a refused key falls back to the last match", strength, "19", 2, "1", 0, true, 1, false,
         K::FellBack, 0, "1", 1, "1", false},
        {"the fall-back shows the completed item", strength, "2.x", 3, "2.", 2, true, 1, false,
         K::FellBack, 2, "2.5", 2, "2.", false},
        {"nothing matched before: the box empties", strength, "9", 1, "", -1, true, 1, false,
         K::FellBack, -1, "", 0, "", false},
        {"list items only with the caret at the start", strength, "7", 0, "", -1, true, 1, false,
         K::Unmatched, -1, "", 0, "", true},
        {"a written text stays as written", strength, "2.25", 0, "", -1, true, 1, true,
         K::Untouched, -1, "", 0, "", false},
        {"too few characters and nothing selected", indic, "de", 2, "", -1, false, 3, false,
         K::Unmatched, -1, "de", 2, "", true},
        {"too few characters but a row selected", indic, "de", 2, "", 0, false, 3, false,
         K::Matched, 1, "deep vein thrombosis", 2, "de", true},
        {"chars needed below 1 count as 1", indic, "o", 1, "", -1, false, 0, false, K::Matched, 3,
         "Other", 1, "o", true},
        {"an emptied box selects nothing", indic, "", 0, "a", 0, false, 1, false, K::Unmatched, -1,
         "", 0, "a", true},
    };
    for (const CompletionCase &c : cases) {
        CaretItemList list;
        list.setPieces({1});
        list.assign(c.items);
        CompletionInput in;
        in.text = q(c.text);
        in.caret = c.caret;
        in.lastMatch = q(c.lastMatch);
        in.selectedRow = c.selectedRow;
        in.listItemsOnly = c.listItemsOnly;
        in.charsNeedMatch = c.charsNeedMatch;
        in.programmatic = c.programmatic;
        const CompletionResult r = cvn::completeText(list, in);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.kind, c.kind);
        // For Untouched the remaining fields are not compared, so the table's values for them
        // carry no expectation.
        if (r.kind == K::Untouched)
            continue;
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.text, q(c.shown));
        EXPECT_EQ(r.keep, c.keep);
        EXPECT_EQ(r.lastMatch, q(c.newLastMatch));
        EXPECT_EQ(r.fireChange, c.fires);
    }
}

} // namespace
