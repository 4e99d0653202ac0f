// The lookup's rules: texts per application and coding system, the search call, the status
// texts, entry lines and their place in the tree, the node lookup's match, the result
// strings, the dialog's width, and the detail panel's layout.
#include "encounter/lexrules.h"
#include "encounter/treegridlayout.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The application number picks the texts. An application can have a code but no caption (14), and
// an unknown number such as 99 gives an empty code.
TEST(LexRules, TextsPerApplicationAndCodingSystem)
{
    EXPECT_EQ(lexAppTexts(12).code, QStringLiteral("ICD"));
    EXPECT_EQ(lexAppTexts(12).caption, QStringLiteral("Lookup Diagnosis"));
    EXPECT_EQ(lexAppTexts(13).searchLabel, QStringLiteral("Search for Procedure:"));
    EXPECT_EQ(lexAppTexts(14).code, QStringLiteral("HRTV"));
    EXPECT_TRUE(lexAppTexts(14).caption.isEmpty());
    EXPECT_TRUE(lexAppTexts(99).code.isEmpty());
    EXPECT_EQ(icdVersion(true), QStringLiteral("10D^ICD-10-CM"));
    EXPECT_EQ(diagnosisSystemName(false), QStringLiteral("ICD-9-CM"));

    // For application 12 the extend flag is looked at first: set, the coding flag picks ICD-10-CM
    // or ICD-9-CM; clear, the label is SNOMED CT. Application 14 gets SNOMED CT even with both
    // flags set, and 7, which has no case of its own, falls back to "Clinical Lexicon".
    const struct
    {
        int app;
        bool extend;
        bool i10;
        const char *label;
    } labels[] = {
        {12, true, true, "ICD-10-CM Diagnoses"},
        {12, true, false, "ICD-9-CM Diagnoses"},
        {12, false, false, "SNOMED CT Concepts"},
        {14, true, true, "SNOMED CT Concepts"},
        {13, true, true, "Current Procedural Terminology (CPT)"},
        {7, false, false, "Clinical Lexicon"},
    };
    for (const auto &c : labels)
        EXPECT_EQ(lexSearchLabel(c.app, c.extend, c.i10), QString::fromLatin1(c.label))
            << c.app << c.extend << c.i10;
}

TEST(LexRules, StatusAndMessageTexts)
{
    const QString l = QStringLiteral("ICD-10-CM Diagnoses");
    EXPECT_EQ(lexSearchingStatus(l), QStringLiteral("Searching ICD-10-CM Diagnoses..."));
    // The second argument decides whether the label is named. When it is false, the label passed
    // in is left out of the text, and a count of 0 keeps the plural "matches".
    EXPECT_EQ(lexMatchStatus(7, true, l),
              QStringLiteral("7 matches found by ICD-10-CM Diagnoses Search."));
    EXPECT_EQ(lexMatchStatus(0, false, l), QStringLiteral("0 matches found."));
    EXPECT_EQ(QString::fromLatin1(kLexEmptySearchText),
              QStringLiteral("Enter a term to search for, then click \"SEARCH\""));
    EXPECT_EQ(
        lexTooManyText(QStringLiteral("HEART"), 5001),
        QStringLiteral("Your search 'HEART' matched 5001 records, too many to display.\r\n\r\n"
                       "Suggestions:\r\n    *   Refine your search by adding more words\r\n"
                       "    *   Try different keywords"));
}

TEST(LexRules, SearchCallByApplicationExtendAndCodingSystem)
{
    const QString s = QStringLiteral("ATRIAL FIB"), d = QStringLiteral("3261222");
    // The direct ICD-10-CM search takes just the term and the date; the general one below takes
    // five parameters, with the application's code second and the extend flag fourth.
    LexCall c = lexSearchCall(12, true, true, s, d);
    EXPECT_EQ(c.procedure, QStringLiteral("QXWLEX GETI10DX"));
    EXPECT_EQ(c.parameters, (QStringList {s, d}));
    c = lexSearchCall(12, true, false, s, d);
    EXPECT_EQ(c.procedure, QStringLiteral("QXWDSN4 LEX"));
    EXPECT_EQ(
        c.parameters,
        (QStringList {s, QStringLiteral("ICD"), d, QStringLiteral("1"), QStringLiteral("1")}));
    // Only the diagnosis application searches ICD-10-CM directly.
    c = lexSearchCall(13, true, true, s, d);
    EXPECT_EQ(c.procedure, QStringLiteral("QXWDSN4 LEX"));
    EXPECT_EQ(c.parameters.value(1), QStringLiteral("CHP"));
    // With extend off, even the ICD-10 setting goes through the general search. The fourth
    // parameter shows this: the two-parameter call has no index 3, so value(3) would give an empty
    // string instead of "0".
    EXPECT_EQ(lexSearchCall(12, false, true, s, d).parameters.value(3), QStringLiteral("0"));
    // The application travels as its code, "CHP", and not as the number 13.
    EXPECT_EQ(lexCodeCall(QStringLiteral("4512"), 13, d).parameters,
              (QStringList {QStringLiteral("4512"), QStringLiteral("CHP"), d}));
    // The count is read from the reply's first line, and an empty reply counts as 0.
    EXPECT_EQ(lexFrequency({QStringLiteral("5001")}), 5001);
    EXPECT_EQ(lexFrequency({}), 0);
    // An empty reply and a first line starting with -1 both mean nothing was found, so callers
    // need no separate test for an empty list.
    EXPECT_TRUE(lexNoMatches({}));
    EXPECT_TRUE(lexNoMatches({QStringLiteral("-1^No matches found.")}));
    EXPECT_FALSE(lexNoMatches({QStringLiteral("12^Atrial flutter^ICD-10-CM^I48.92")}));
}

TEST(LexRules, NumberTestAcceptsEitherDecimalPoint)
{
    // The separator argument adds to the point and does not replace it: "427.31" is a number even
    // when the separator is a comma. One letter, an inner space or an empty text makes it no
    // number, so "I48.91" is treated as text.
    const struct
    {
        const char *text;
        QChar sep;
        bool number;
    } cases[] = {
        {"427.31", u'.', true}, {"427,31", u',', true},  {"427.31", u',', true},
        {"427", u'.', true},    {"I48.91", u'.', false}, {"atrial", u'.', false},
        {"", u'.', false},      {"4 27", u'.', false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLexNumber(QString::fromLatin1(c.text), c.sep), c.number) << c.text;
}

TEST(LexRules, EntryLineFields)
{
    // Pieces 1 to 4 are the identifier, text, coding system and code. The x and y in pieces 5 and
    // 7 are filler that must not show up in a checked field, and an empty piece 8 leaves the
    // parent index empty.
    LexEntry e = lexEntryOfLine(
        QStringLiteral("4512^Paroxysmal atrial fibrillation^ICD-10-CM^I48.0^x^^y^^4512"));
    EXPECT_EQ(e.vuid, QStringLiteral("4512"));
    EXPECT_EQ(e.text, QStringLiteral("Paroxysmal atrial fibrillation"));
    EXPECT_EQ(e.codeSys, QStringLiteral("ICD-10-CM"));
    EXPECT_EQ(e.code, QStringLiteral("I48.0"));
    EXPECT_TRUE(e.parentIndex.isEmpty());
    EXPECT_EQ(e.codeIen, QStringLiteral("4512"));
    // A concept's internal number is its code; piece 8 counts from 1.
    e = lexEntryOfLine(QStringLiteral("77^Atrial fibrillation^SNOMED CT^9100001^^427.31^^3^77"));
    // Piece 4 wins over the last piece, 77, because the coding system is SNOMED CT. The parent
    // index is stored counting from 0, so piece 8 = 3 becomes "2".
    EXPECT_EQ(e.codeIen, QStringLiteral("9100001"));
    EXPECT_EQ(e.targetCode, QStringLiteral("427.31"));
    EXPECT_EQ(e.parentIndex, QStringLiteral("2"));
    // A plus sign in the first piece is what marks a category.
    EXPECT_TRUE(lexEntryOfLine(QStringLiteral("+^Atrial fibrillation and flutter^ICD-10-CM^I48"))
                    .isCategory());
}

// Piece 8 names the parent by its depth-first position in the tree made so far, counting
// the placeholders under categories.
TEST(LexRules, PlacementFollowsDepthFirstPositionsWithPlaceholders)
{
    // Each line shifts the positions the next one refers to. After C the order is A, C, B,
    // placeholder, so piece 8 = 3 (position 2) finds B for D. E's piece 8 = 2 is position 1, which
    // is C. Counting without the inserted children, or from 1, would attach them elsewhere.
    const QStringList lines {
        QStringLiteral("1^A^SNOMED CT^1"), // position 0
        QStringLiteral("+^B^ICD-10-CM^B00"), // 1, its placeholder 2
        QStringLiteral("3^C^SNOMED CT^3^^^^1"), // child of A: DFS is A C B ph
        QStringLiteral("4^D^SNOMED CT^4^^^^3"), // position 2 is B now
        QStringLiteral("5^E^SNOMED CT^5^^^^2"), // position 1 is C
        QStringLiteral("6^F^SNOMED CT^6^^^^99"), // no such position: top level
        QStringLiteral("7^G^SNOMED CT^7^^^^x"), // no number: top level
    };
    const std::vector<PlacedEntry> placed = placeLexEntries(lines);
    // Seven lines make eight entries, as B brings its placeholder. The check is fatal because the
    // loops and placed[2] below index by this size.
    ASSERT_EQ(placed.size(), 8u);
    QStringList texts;
    for (const PlacedEntry &p : placed)
        texts.append(p.entry.text);
    EXPECT_EQ(
        texts,
        (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Searching..."),
                      QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
                      QStringLiteral("F"), QStringLiteral("G")}));
    // Parents are indexes into the returned vector, which stays in the order of creation, not
    // depth-first positions; -1 is the top level. So D, at index 4, has parent 1 (B), and E has
    // parent 3 (C).
    const std::vector<int> parents {-1, -1, 1, 0, 1, 3, -1, -1};
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i].parent, parents[i]) << texts[static_cast<int>(i)].toStdString();
    const LexEntry &ph = placed[2].entry;
    EXPECT_TRUE(ph.placeholder);
    EXPECT_TRUE(ph.vuid.isEmpty() && ph.code.isEmpty() && ph.codeIen.isEmpty());
    EXPECT_EQ(ph.codeSys, QStringLiteral("ICD-10-CM"));
    EXPECT_EQ(ph.parentIndex, QStringLiteral("1")) << "B is the second at its level";
}

TEST(LexRules, ExpansionMembersAreAllChildrenOfTheCategory)
{
    // The last argument is the index of the category being expanded. Here -1 stands for that
    // category, so the 7 in the first line's piece 8 is ignored.
    const std::vector<PlacedEntry> m = memberLexEntries(
        {QStringLiteral("11^Paroxysmal atrial fibrillation^ICD-10-CM^I48.0^^^^7^11"),
         QStringLiteral("+^Persistent atrial fibrillation^ICD-10-CM^I48.1")},
        4);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].parent, -1) << "piece 8 places nothing here";
    EXPECT_EQ(m[1].parent, -1);
    EXPECT_TRUE(m[2].entry.placeholder);
    // A category among the members gets a placeholder of its own, whose parent is the member's
    // index in this vector, while its parentIndex carries the 4 passed in.
    EXPECT_EQ(m[2].parent, 1);
    EXPECT_EQ(m[2].entry.parentIndex, QStringLiteral("4")) << "the expanded category's index";
}

TEST(LexRules, NodeTextMatchIgnoresCaseAndWhatFollowsStar)
{
    // The node's text is cut at the first space followed by a star, then compared whole. A star
    // without the space before it stays part of the text, and a node that merely begins with the
    // value does not match.
    const struct
    {
        const char *node;
        const char *value;
        bool match;
    } cases[] = {
        {"Atrial Fibrillation *", "ATRIAL FIBRILLATION", true},
        {"Atrial fibrillation * (see also flutter) *", "atrial fibrillation", true},
        {"Atrial fibrillation and flutter", "ATRIAL FIBRILLATION", false},
        {"Atrial fibrillation*", "ATRIAL FIBRILLATION", false},
        {"Atrial fibrillation", "ATRIAL FIBRILLATION", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lexTextMatches(QString::fromLatin1(c.node), QString::fromLatin1(c.value)),
                  c.match)
            << c.node;
}

TEST(LexRules, ResultStringPerCodingSystemAndApplication)
{
    int codeCalls = 0;
    // Counts how often the code is asked for, so the cases can also prove that an entry with a
    // usable code of its own does not trigger the request.
    const auto lexCode = [&codeCalls]() {
        ++codeCalls;
        return QStringLiteral("93000");
    };
    const LexEntry icd10 =
        lexEntryOfLine(QStringLiteral("11^Paroxysmal atrial fibrillation^ICD-10-CM^I48.0^^^^^11"));
    const LexEntry icd9 =
        lexEntryOfLine(QStringLiteral("20^Atrial fibrillation^ICD-9-CM^427.31^^^^^20"));
    const LexEntry concept =
        lexEntryOfLine(QStringLiteral("77^Atrial fibrillation^SNOMED CT^9100001^^427.31^^^77"));
    const LexEntry other = lexEntryOfLine(QStringLiteral("30^Some term^LOCAL^L1^^^^^30"));
    const LexEntry noCode = lexEntryOfLine(QStringLiteral("31^Electrocardiogram^CPT-4^^^^^^31"));
    // ICD entries give code, text, number and system. The concept gives its target code 427.31
    // first and puts its SNOMED CT code in the text. The callback is asked for the CPT-4 entry
    // without a code, and for application 13 even though that entry has I48.0.
    const struct
    {
        int app;
        const LexEntry &entry;
        const char *result;
        int calls;
    } cases[] = {
        {12, icd10, "I48.0^Paroxysmal atrial fibrillation^11^ICD-10-CM", 0},
        {14, icd9, "427.31^Atrial fibrillation^20^ICD-9-CM", 0},
        {12, concept, "427.31^Atrial fibrillation (SNOMED CT 9100001)^9100001^SNOMED CT", 0},
        {12, other, "^30^LOCAL", 0},
        {12, noCode, "93000^Electrocardiogram", 1},
        {13, icd10, "93000^Paroxysmal atrial fibrillation", 1},
    };
    for (const auto &c : cases) {
        // Reset for each case, since the lambda adds to the same counter throughout the table.
        codeCalls = 0;
        EXPECT_EQ(lexResultString(c.app, c.entry, lexCode), QString::fromLatin1(c.result));
        EXPECT_EQ(codeCalls, c.calls) << c.result;
    }
}

TEST(LexRules, DialogWidth)
{
    // The wanted width is the text's width plus 30, but at least 640: 610 just reaches the minimum
    // and 611 gives 641.
    EXPECT_EQ(lexWantedWidth(100), 640);
    EXPECT_EQ(lexWantedWidth(610), 640);
    EXPECT_EQ(lexWantedWidth(611), 641);
    // The other two widths are added on top of the limit: 1200 is cut to 1000, and 1000 + 22 + 2
    // gives 1024.
    EXPECT_EQ(lexClientWidth(700, 1000, 22, 0), 722);
    EXPECT_EQ(lexClientWidth(1200, 1000, 22, 2), 1024) << "limited to the main window";
    EXPECT_EQ(lexClientWidth(1200, 0, 22, 0), 1222) << "no main window, no limit";
}

TEST(TreeGridLayout, RowsGrowWithLinesAndCaptionsLineUp)
{
    const struct
    {
        // Each row is given as shown or hidden, number of lines, line height and caption text
        // width; h widens the caption column and v goes between the lines of one row.
        std::array<DetailRowInput, 3> rows;
        int h, v;
        // A row starts 1 pixel below the end of the one before, so 47 high at 0 puts the next at
        // 48. The panel is the sum of the heights plus 1: 47 + 13 + 13 + 1 = 74. The caption is
        // the widest shown one plus h, 70 + 8 = 78.
        std::array<int, 3> heights, tops;
        int caption, panel;
    } cases[] = {
        // All hidden: 1-pixel rows and the gap after the first.
        {{{{false, 3, 13, 50}, {false, 1, 13, 60}, {false, 1, 13, 70}}},
         8,
         4,
         {1, 1, 1},
         {0, 2, 4},
         0,
         4},
        // Description on three lines: 3 x 13 + 2 x 4.
        {{{{true, 3, 13, 50}, {true, 1, 13, 60}, {true, 1, 13, 70}}},
         8,
         4,
         {47, 13, 13},
         {0, 48, 62},
         78,
         74},
        // The target row hidden: the caption width of the shown rows only.
        {{{{true, 1, 13, 50}, {true, 1, 13, 60}, {false, 1, 13, 90}}},
         8,
         4,
         {13, 13, 1},
         {0, 14, 28},
         68,
         28},
        // No lines counts as one.
        {{{{true, 0, 13, 50}, {false, 1, 13, 60}, {false, 1, 13, 90}}},
         0,
         4,
         {13, 1, 1},
         {0, 14, 16},
         50,
         16},
        // A negative spacing that leaves no positive caption width gives 0.
        {{{{true, 1, 13, 5}, {false, 1, 13, 60}, {false, 1, 13, 90}}},
         -10,
         0,
         {13, 1, 1},
         {0, 14, 16},
         0,
         16},
    };
    for (const auto &c : cases) {
        const DetailLayout out = layoutDetailPanel(c.rows, c.h, c.v);
        EXPECT_EQ(out.heights, c.heights);
        EXPECT_EQ(out.tops, c.tops);
        EXPECT_EQ(out.captionWidth, c.caption);
        EXPECT_EQ(out.panelHeight, c.panel);
    }
}

} // namespace
} // namespace cvn
