/*
 * Checks a text scrambler that substitutes characters between two rows of a fixed table. Encrypt
 * picks two different rows and records them as the first and last character of its result; Decrypt
 * reads these markers to undo the substitution, so both depend on the same table.
 */
#include "broker/scramble.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(ScrambleTableTest, TwentyPermutationsOfThePrintableCharacters)
{
    const QStringList &table = ScrambleTable();
    ASSERT_EQ(table.size(), 20);
    for (const QString &row : table) {
        ASSERT_EQ(row.size(), 94);
        QSet<QChar> seen;
        for (QChar ch : row) {
            EXPECT_GE(ch.unicode(), u'!');
            EXPECT_LE(ch.unicode(), u'~');
            seen.insert(ch);
        }
        // The range from '!' (33) to '~' (126) holds 94 codes, so 94 distinct characters within it
        // prove a full permutation.
        EXPECT_EQ(seen.size(), 94);
    }
}

TEST(ScrambleTest, RoundTripsAndVariesBetweenCalls)
{
    const QString text = QStringLiteral("DEMO1;DEMO1! with spaces ~^|");
    QSet<QString> scrambles;
    for (int i = 0; i < 50; ++i) {
        const QString s = Encrypt(text);
        // The two extra characters are the row markers: rows 0 to 19 plus 32 give codes 32 to 51.
        ASSERT_EQ(s.size(), text.size() + 2);
        EXPECT_NE(s.front(), s.back()) << "the two rows must differ";
        EXPECT_GE(s.front().unicode(), 32);
        EXPECT_LE(s.front().unicode(), 51);
        EXPECT_EQ(Decrypt(s), text);
        scrambles.insert(s);
    }
    EXPECT_GT(scrambles.size(), 1);
}

TEST(ScrambleTest, EmptyTextAndMalformedInput)
{
    EXPECT_EQ(Decrypt(Encrypt(QString())), QString());
    EXPECT_EQ(Decrypt(QString()), QString());
    // One character cannot hold both markers, so there is nothing to decode.
    EXPECT_EQ(Decrypt(QStringLiteral("x")), QString());
    // Row markers outside the table give nothing rather than a wrong text.
    EXPECT_EQ(Decrypt(QStringLiteral("~abc~")), QString());
}

TEST(ScrambleTest, MapsThroughTheChosenRows)
{
    const QStringList &table = ScrambleTable();
    // A hand-made scramble with rows 3 and 7: the first character of row 3 becomes the
    // first character of row 7.
    const QString scrambled = QChar(3 + 32) + QString(table.at(7).front()) + QChar(7 + 32);
    EXPECT_EQ(Decrypt(scrambled), QString(table.at(3).front()));
}

} // namespace
