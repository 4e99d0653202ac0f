/*
 * Checks small text helpers: cutting delimited lines into numbered pieces, counting substrings,
 * recognising and reading server dates, cleaning a line, and copying string lists. Input that does
 * not fit gives an empty text, 0, -1 or a question mark in these tests, not an error.
 */
#include "common/pieces.h"
#include "common/serverdate.h"

#include <gtest/gtest.h>

namespace {

TEST(PieceTest, TakesTheNumberedField)
{
    // Pieces are numbered from 1, and a number below 1 is read as 1. An empty piece and a piece
    // past the end both give an empty text, so the result does not tell them apart.
    const struct
    {
        const char *text;
        int n;
        const char *expected;
    } cases[] = {
        {"a^b^c", 2, "b"}, {"a^b^c", 0, "a"}, {"a^b^c", -3, "a"}, {"a^b^c", 4, ""},
        {"abc", 1, "abc"}, {"abc", 2, ""},    {"^x", 1, ""},      {"^x", 2, "x"},
        {"a^b^", 3, ""},   {"a^b^", 4, ""},   {"a^^c", 2, ""},    {"a^^c", 3, "c"},
        {"", 1, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Piece(QString::fromLatin1(c.text), u'^', c.n), QString::fromLatin1(c.expected))
            << c.text << " piece " << c.n;
    }
}

TEST(PieceTest, StopsAtTheFirstNul)
{
    // The NUL is added as a QChar so that it ends up inside the string. Piece 3 lies behind it and
    // is therefore not found.
    const QString text = QStringLiteral("a^b") + QChar(u'\0') + QStringLiteral("^c");
    EXPECT_EQ(Piece(text, u'^', 2), QStringLiteral("b"));
    EXPECT_EQ(Piece(text, u'^', 3), QString());
}

TEST(PieceTest, OtherDelimiters)
{
    EXPECT_EQ(Piece(QStringLiteral("1;2|3"), u';', 2), QStringLiteral("2|3"));
    EXPECT_EQ(Piece(QStringLiteral("1;2|3"), u'|', 2), QStringLiteral("3"));
}

TEST(PieceRangeTest, JoinsPiecesAndKeepsMissingDelimiters)
{
    EXPECT_EQ(PieceRange(QStringLiteral("a^b^c^d"), u'^', 2, 3), QStringLiteral("b^c"));
    // Both pieces are missing, yet the delimiter between them is written. In the same way 2 to 4
    // of a^b gives b and two delimiters.
    EXPECT_EQ(PieceRange(QStringLiteral("a"), u'^', 2, 3), QStringLiteral("^"));
    EXPECT_EQ(PieceRange(QStringLiteral("a^b"), u'^', 2, 4), QStringLiteral("b^^"));
    // A range that ends before it starts is empty.
    EXPECT_EQ(PieceRange(QStringLiteral("a^b"), u'^', 3, 2), QString());
}

TEST(CountSubstringTest, CountsNonOverlapping)
{
    EXPECT_EQ(CountSubstring(QStringLiteral("a^^b"), QStringLiteral("^")), 2);
    EXPECT_EQ(CountSubstring(QString(), QStringLiteral("^")), 0);
    EXPECT_EQ(CountSubstring(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    // The search goes on behind a match, so the third a is left over.
    EXPECT_EQ(CountSubstring(QStringLiteral("aaa"), QStringLiteral("aa")), 1);
    EXPECT_EQ(CountSubstring(QStringLiteral("ab"), QStringLiteral("abc")), 0);
}

TEST(ServerDateTest, RecognisesTheForm)
{
    // The form is seven digits, then optionally a point with further digits or none. Nothing else
    // may follow, not even a space.
    const struct
    {
        const char *text;
        bool expected;
    } cases[] = {
        {"3261222", true},  {"3261222.1", true}, {"3261222.", true},  {"3261222.x", false},
        {"326122", false},  {"3261222 ", false}, {"32612221", false}, {"3261222.1430", true},
        {"32612a2", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsServerDate(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Non-ASCII digits are not server dates.
    EXPECT_FALSE(IsServerDate(QStringLiteral("326122\u0663")));
}

TEST(ServerDateTest, ValueIsTheDecimalNumberOrMinusOne)
{
    // -1 marks a text that does not have the server date form, the empty one included.
    EXPECT_EQ(ServerDateValue(QString()), -1);
    EXPECT_DOUBLE_EQ(ServerDateValue(QStringLiteral("3261222.12")), 3261222.12);
    EXPECT_DOUBLE_EQ(ServerDateValue(QStringLiteral("3261222")), 3261222.0);
    EXPECT_DOUBLE_EQ(ServerDateValue(QStringLiteral("3261222.")), 3261222.0);
    EXPECT_EQ(ServerDateValue(QStringLiteral("326122")), -1);
    EXPECT_EQ(ServerDateValue(QStringLiteral("3261222.1x")), -1);
}

TEST(FilterTextTest, CleansALineForTheServer)
{
    // With a tab width of 8, a tab after one letter adds 7 spaces to reach column 8, and a tab at
    // column 8 adds a full 8. Trailing spaces shrink to one, CR and LF each become a space,
    // character 1 is dropped and U+0085 becomes a question mark.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\tb"), QStringLiteral("a       b")},
        {QStringLiteral("\tb"), QStringLiteral("        b")},
        {QStringLiteral("abcdefgh\tb"), QStringLiteral("abcdefgh        b")},
        {QStringLiteral("end   "), QStringLiteral("end ")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {QStringLiteral("a\u00a0b"), QStringLiteral("a b")},
        {QStringLiteral("a\u0001b"), QStringLiteral("ab")},
        {QStringLiteral("a\u0085b"), QStringLiteral("a?b")},
        {QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9")},
        // Past Latin-1 a character is judged by its Windows-1252 byte, not its low byte.
        {QStringLiteral("INR 2.0\u20133.0"), QStringLiteral("INR 2.0\u20133.0")},
        {QStringLiteral("\u201cwarfarin\u201d \u2018am\u2019"),
         QStringLiteral("\u201cwarfarin\u201d \u2018am\u2019")},
        {QStringLiteral("\u20ac5"), QStringLiteral("\u20ac5")},
        {QStringLiteral("a\u0109b"), QStringLiteral("a?b")}, // low byte 0x09, a tab
        {QStringLiteral("a\u2192b"), QStringLiteral("a?b")}, // low byte 0x92, a quote
        {QStringLiteral("a\u4e41b"), QStringLiteral("a?b")}, // low byte 0x41, "A"
        {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"),
         QStringLiteral("a?b")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilterText(c.in, 8), c.out) << qPrintable(c.in);
}

TEST(LinesTest, CopyReplacesAppendAdds)
{
    QStringList dest {QStringLiteral("old")};
    const QStringList src {QStringLiteral("a"), QStringLiteral("b")};
    // dest already holds a line, so the checks show that AppendLines keeps it and that CopyLines
    // then drops all three.
    AppendLines(src, dest);
    EXPECT_EQ(dest,
              (QStringList {QStringLiteral("old"), QStringLiteral("a"), QStringLiteral("b")}));
    CopyLines(src, dest);
    EXPECT_EQ(dest, src);
}

} // namespace
