/*
 * Translates text between two rows of the cipher table, character by character by position. The
 * first and last characters of scrambled text name the two rows, so unscramble reads them and
 * translates back what lies between. unscrambleCaretTriples tries unscramble on the three parts of
 * every pair of carets it collected.
 */
#include "server/core/scramble.h"

#include "server_cipher_table.h"

#include <cstring>

namespace cvn::srv {

namespace {

constexpr int kRows = static_cast<int>(sizeof(kCipherTableRows) / sizeof(kCipherTableRows[0]));

int rowMarker(QChar c)
{
    // Row 0 is written as a space, row 3 as "#" (35 - 32).
    const int row = c.unicode() - 32;
    return (row >= 0 && row < kRows) ? row : -1;
}

QString translate(const QString &text, int from, int to)
{
    const char *src = kCipherTableRows[from];
    const char *dst = kCipherTableRows[to];
    QString out = text;
    for (QChar &c : out) {
        // Zero must be skipped, since strchr would find the row's terminator. Characters missing
        // from the source row stay as they are.
        if (c.unicode() > 0x7F || c.unicode() == 0)
            continue;
        const char *hit = std::strchr(src, static_cast<char>(c.unicode()));
        if (hit)
            c = QLatin1Char(dst[hit - src]);
    }
    return out;
}

} // namespace

bool unscramble(const QString &scrambled, QString &plain)
{
    plain.clear();
    if (scrambled.size() < 2)
        return false;
    const int a = rowMarker(scrambled.front());
    const int b = rowMarker(scrambled.back());
    if (a < 0 || b < 0 || a == b)
        return false;
    // The reverse of scramble: from the last marker's row to the first's.
    plain = translate(scrambled.mid(1, scrambled.size() - 2), b, a);
    return true;
}

QString scramble(const QString &plain, int fromRow, int toRow)
{
    return QChar(fromRow + 32) + translate(plain, fromRow, toRow) + QChar(toRow + 32);
}

QList<QStringList> unscrambleCaretTriples(const QString &joined)
{
    // Every split copies the text, and each candidate keeps its parts: over a long text
    // the splits of a few dozen carets would take minutes and gigabytes.
    if (joined.size() > kMaxCaretTripleChars)
        return {};
    QList<qsizetype> carets;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (joined.at(i) == u'^')
            carets.append(i);
        if (carets.size() > 64)
            break; // no honest code holds this many; keep the search small
    }
    QList<QStringList> agreeing;
    QList<QStringList> others;
    for (qsizetype x = 0; x < carets.size(); ++x) {
        // In "AB^CD^EF" the carets 2 and 5 give AB, CD and EF. Parts under two characters fail in
        // unscramble, so adjacent carets never form a split.
        for (qsizetype y = x + 1; y < carets.size(); ++y) {
            const qsizetype i = carets.at(x);
            const qsizetype j = carets.at(y);
            QStringList parts(3);
            if (!unscramble(joined.left(i), parts[0])
                || !unscramble(joined.mid(i + 1, j - i - 1), parts[1])
                || !unscramble(joined.mid(j + 1), parts[2]))
                continue;
            (parts.at(1) == parts.at(2) ? agreeing : others).append(parts);
        }
    }
    return agreeing + others;
}

} // namespace cvn::srv
