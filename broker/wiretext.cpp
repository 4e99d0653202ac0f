#include "broker/wiretext.h"

#include <array>

namespace cvn {

namespace {

// Bytes 0x80-0x9F; 0 marks the unassigned ones.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char byteOf(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == ch || (kHigh[i] == 0 && ch == 0x80 + i))
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

QByteArray wireBytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            out.append('?');
            continue;
        }
        out.append(byteOf(ch));
    }
    return out;
}

QString wireText(const char *data, qsizetype size)
{
    // Latin-1 is the code page but for 0x80-0x9F: convert in bulk, then mend those few.
    QString out = QString::fromLatin1(data, size);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    unsigned high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned>((bytes[i] & 0xE0) == 0x80);
    if (high == 0)
        return out;
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            dst[i] = QChar(kHigh[b - 0x80]);
    }
    return out;
}

QString wireText(const QByteArray &bytes)
{
    return wireText(bytes.constData(), bytes.size());
}

} // namespace cvn
