/*
 * Checks the measuring of text in a given font and its wrapping into lines of limited width.
 * Limits and comparisons are themselves measured with the same font, so no pixel widths are
 * written down. The splitting into words is tested first, on a line too wide to break, and the
 * filling of lines after that, with limits set right at the edge of a fit.
 */
#include "common/textmetrics.h"

#include <gtest/gtest.h>

namespace {

const QFont kFont(QStringLiteral("DejaVu Sans"), 10);
// The sets the tree grid wraps with.
const QString kOpeners = QStringLiteral("\"'([{");
// The quotes are in both sets, so whether one opens or closes a word depends on where it stands.
const QString kClosers = QStringLiteral("\"'),-./:;=?]}");

int width(const QString &text)
{
    return TextWidthForFont(kFont, text);
}

TEST(TextMetricsTest, WidthAndHeightFollowTheFontAndHeightIsCapped)
{
    EXPECT_EQ(width(QString()), 0);
    EXPECT_GT(width(QStringLiteral("ab")), width(QStringLiteral("a")));
    QFont big = kFont;
    big.setPointSize(20);
    // Twice the point size should give about twice the width; one and a half leaves room for
    // rounding and hinting.
    EXPECT_GT(TextWidthForFont(big, QStringLiteral("abc")), width(QStringLiteral("abc")) * 3 / 2);
    const int height = TextHeightForFont(kFont, QStringLiteral("Ag"));
    EXPECT_GT(height, 0);
    EXPECT_GT(TextHeightForFont(big, QStringLiteral("Ag")), height);
    QFont huge = kFont;
    huge.setPixelSize(400);
    EXPECT_EQ(TextHeightForFont(huge, QStringLiteral("Ag")), 255);
}

TEST(TextMetricsTest, WrapSplitsWordsAtBlanksOpenersAndClosers)
{
    // Wide enough for each text to stay on one line, so the results show only how words are split
    // and joined again. In "call(555)now" the opener starts a word and the closer ends it, and the
    // three words are joined with blanks.
    const int wide = 100000;
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("  \t\r "), {}},
        {QStringLiteral("a\tb\rc   d"), {QStringLiteral("a b c d")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}}, // a line feed is part of a word
        {QStringLiteral("call(555)now"), {QStringLiteral("call (555) now")}},
        {QStringLiteral("end.Next"), {QStringLiteral("end. Next")}},
        {QStringLiteral("say \"hi\" x"), {QStringLiteral("say \"hi\" x")}},
        {QStringLiteral(",a"), {QStringLiteral(",a")}}, // a closer cannot end an empty word
        {QStringLiteral("a[b]c"), {QStringLiteral("a [b] c")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrapTextToWidth(c.text, wide, kFont, kOpeners, kClosers), c.lines)
            << qPrintable(c.text);
}

TEST(TextMetricsTest, WrapFillsLinesGreedilyAndKeepsGroupsWhole)
{
    const QString three = QStringLiteral("aaa aaa aaa");
    // The exact width of two words: a line may be as wide as the limit, and one pixel less puts
    // each word on its own line. A single word wider than the limit is kept whole and runs over.
    const int two = width(QStringLiteral("aaa aaa"));
    const struct
    {
        QString text;
        int maxWidth;
        QStringList lines;
    } cases[] = {
        {three, two, {QStringLiteral("aaa aaa"), QStringLiteral("aaa")}},
        {three, two - 1, {QStringLiteral("aaa"), QStringLiteral("aaa"), QStringLiteral("aaa")}},
        {QStringLiteral("aaaaaaaaaa b"),
         width(QStringLiteral("aaa")),
         {QStringLiteral("aaaaaaaaaa"), QStringLiteral("b")}},
        // The parenthesised group and the word with its full stop are never split.
        {QStringLiteral("call (555) now."),
         width(QStringLiteral("call (55")),
         {QStringLiteral("call"), QStringLiteral("(555)"), QStringLiteral("now.")}},
        {QStringLiteral("see end. Then"),
         width(QStringLiteral("see end")),
         {QStringLiteral("see"), QStringLiteral("end."), QStringLiteral("Then")}},
    };
    // Passes font metrics where the test above passes the font, so both ways of calling are
    // covered.
    for (const auto &c : cases)
        EXPECT_EQ(WrapTextToWidth(c.text, c.maxWidth, QFontMetrics(kFont), kOpeners, kClosers),
                  c.lines)
            << qPrintable(c.text) << " in " << c.maxWidth;
}

} // namespace
