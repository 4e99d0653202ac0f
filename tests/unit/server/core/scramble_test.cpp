// Undoing the client's scramble, over the shared table.
#include "server/core/scramble.h"
#include "testpaths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

// Gives the 95 characters from space (0x20) to tilde (0x7E) in code order, so a round trip over
// this text exercises each of them.
QString printable()
{
    QString all;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        all += QChar(c);
    return all;
}

} // namespace

TEST(ServerScramble, EveryRowPairRoundTrips)
{
    const QString text = printable();
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 20; ++b) {
            // A pair of equal rows is skipped because unscramble() refuses it, as the "  same row
            // " case below shows.
            if (a == b)
                continue;
            const QString s = scramble(text, a, b);
            // The first and last characters carry the two row numbers, each plus 32: row 0 travels
            // as a space, row 19 as '3'.
            EXPECT_EQ(s.front(), QChar(a + 32));
            EXPECT_EQ(s.back(), QChar(b + 32));
            EXPECT_NE(s.mid(1, text.size()), text);
            QString plain;
            ASSERT_TRUE(unscramble(s, plain));
            EXPECT_EQ(plain, text);
        }
    }
}

TEST(ServerScramble, UsesTheSharedTableFile)
{
    // Row 0 to row 1 maps a character of row 0 to the one at the same place in row 1.
    QFile file(QStringLiteral(CORVANE_CIPHER_TABLE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    ASSERT_GE(rows.size(), 2);
    const QString one = QString(QLatin1Char(rows.at(0).at(5)));
    EXPECT_EQ(scramble(one, 0, 1), u' ' + QString(QLatin1Char(rows.at(1).at(5))) + u'!');
}

TEST(ServerScramble, RejectsTextThatWasNeverScrambled)
{
    QString plain;
    // In "zabcz" the marks would mean row 90 ('z' is 122, less 32), beyond the 20 rows. The last
    // case has a space at both ends, which is row 0 twice.
    for (const QString &bad :
         {QString(), QStringLiteral("x"), QStringLiteral("zabcz"), QStringLiteral("  same row  ")})
        EXPECT_FALSE(unscramble(bad, plain)) << bad.toStdString();
    // Two valid marks with nothing between them are a scrambled empty text, not an error.
    EXPECT_TRUE(unscramble(QStringLiteral(" !"), plain));
    EXPECT_EQ(plain, QString());
}

TEST(ServerScramble, CaretTriplesSurviveACaretInsideAPart)
{
    // A character that row 3 -> row 7 turns into "^", so that a scrambled part holds one.
    QString hidden;
    for (QChar c : printable()) {
        if (scramble(QString(c), 3, 7).at(1) == u'^')
            hidden = c;
    }
    ASSERT_FALSE(hidden.isEmpty());
    const QString old = QStringLiteral("OLD") + hidden + QStringLiteral("1!");
    const QString next = QStringLiteral("NEW") + hidden + QStringLiteral("CODE9!");
    // The hidden character adds a caret to each part, so the joined text has at least five carets
    // and cutting at each one would give too many pieces. Splitting has to find the cuts that
    // leave three readable parts.
    const QString joined =
        scramble(old, 3, 7) + u'^' + scramble(next, 3, 7) + u'^' + scramble(next, 3, 7);
    const QList<QStringList> splits = unscrambleCaretTriples(joined);
    ASSERT_FALSE(splits.isEmpty());
    EXPECT_EQ(splits.first(), (QStringList {old, next, next}));
}

TEST(ServerScramble, CaretTriplesOfLongTextAreNotRead)
{
    // Codes of the longest allowed size still split; text far beyond any code does not.
    const struct
    {
        qsizetype codeSize;
        bool read;
    } cases[] = {{20, true}, {120, false}, {100000, false}};
    for (const auto &c : cases) {
        // The two fixed characters at the end count towards codeSize: for 20 there are 18 letters
        // A plus "9!".
        const QString code = QString(c.codeSize - 2, u'A') + QStringLiteral("9!");
        const QString part = scramble(code, 2, 9);
        const QString joined = part + u'^' + part + u'^' + part;
        const QList<QStringList> splits = unscrambleCaretTriples(joined);
        EXPECT_EQ(!splits.isEmpty(), c.read) << c.codeSize;
        if (c.read && !splits.isEmpty()) {
            EXPECT_EQ(splits.first(), (QStringList {code, code, code}));
        }
    }
}
