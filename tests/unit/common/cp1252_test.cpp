/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions. Each of the 256
 * byte values decodes to one character and encodes back to itself. Loss occurs with characters
 * that have no byte in the code page.
 */
#include "common/cp1252.h"

#include <gtest/gtest.h>

namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined bytes stand for the C1 code of their value.
constexpr char16_t kExpected[32] = {
    u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
    0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
};

TEST(Cp1252Test, HighControlRangeIsTheWindowsCharactersBothWays)
{
    for (int b = 0x80; b <= 0x9F; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString decoded = cvn::fromCp1252(byte);
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded.at(0).unicode(), kExpected[b - 0x80]) << "byte " << std::hex << b;
        EXPECT_EQ(cvn::toCp1252(decoded), byte) << "byte " << std::hex << b;
    }
    // The expected literal is split after \x80 because the hex escape would otherwise take in the
    // 5.
    EXPECT_EQ(cvn::toCp1252(u"it’s €5"),
              QByteArray("it\x92s \x80"
                         "5"));
}

TEST(Cp1252Test, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = cvn::fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    // Outside 0x80 to 0x9F a byte and its character have the same number.
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(text.at(b).unicode(), b);
    for (int b = 0xA0; b < 256; ++b)
        EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(cvn::toCp1252(text), all);
}

TEST(Cp1252Test, CharactersOutsideTheCodePageBecomeOneQuestionMark)
{
    // One question mark stands for one character, not one UTF-16 unit, so the surrogate pair gives
    // a single mark. NUL is kept as a byte, hence the explicit length in the last row.
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(QChar(0x80)), "?"}, // C1 code whose byte is taken by the euro sign
        {QString(QChar(0x9F)), "?"},
        {QStringLiteral("a\u0100b"), "a?b"},
        {QStringLiteral("日本"), "??"},
        {QStringLiteral("x\U0001F600y"), "x?y"}, // a surrogate pair is one character
        {QString(QChar(0xD800)) + u'z', "?z"}, // a lone surrogate
        {QStringLiteral("caf\u00E9 \u00A0"), "caf\xE9 \xA0"},
        {QString(QChar(0)) + u'n', QByteArray("\0n", 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::toCp1252(c.text), c.bytes) << qPrintable(c.text);
}

} // namespace
