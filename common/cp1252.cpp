/*
 * Converts between UTF-16 and Windows-1252 through one 32-entry table for bytes 0x80 to 0x9F;
 * other bytes equal their code points. Decoding indexes the table, encoding searches it backwards.
 */
#include "common/cp1252.h"

namespace cvn {

namespace {

// The characters of bytes 0x80..0x9F; the undefined bytes keep their own code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// U+2019 sits at index 18, giving 0x80 + 18 = 0x92. U+0080 gives "?", because byte 0x80 already
// means U+20AC.
char encodeOne(char16_t c)
{
    if (c < 0x80 || c >= 0xA0) {
        if (c <= 0xFF)
            return static_cast<char>(c);
    } else if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
        return static_cast<char>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c && c > 0xFF)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

QByteArray toCp1252(QStringView text)
{
    // Each UTF-16 unit yields at most one byte, so this size suffices; surrogate pairs leave a
    // surplus that is cut off below.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype written = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[written++] = static_cast<char>(c);
            continue;
        }
        // A surrogate pair is one character: one "?" for both halves.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
            ++i;
        // For a pair, c is still the high half, which is not in the table and so becomes "?".
        dst[written++] = encodeOne(c);
    }
    out.truncate(written);
    return out;
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = src[i];
        dst[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

} // namespace cvn
