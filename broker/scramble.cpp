/*
 * Scrambles text by swapping characters between two random rows of a shared table and carries both
 * row numbers in the result, so Decrypt can undo it without a separate key.
 */
#include "broker/scramble.h"

#include "broker/cipher_table_data.h"

#include <QRandomGenerator>

const QStringList &ScrambleTable()
{
    static const QStringList rows = [] {
        QStringList r;
        for (const char *row : cvn::kCipherTableRows)
            r.append(QString::fromLatin1(row));
        return r;
    }();
    return rows;
}

namespace {

QString mapRow(const QString &text, const QString &from, const QString &to)
{
    QString out = text;
    for (QChar &ch : out) {
        const qsizetype at = from.indexOf(ch);
        // A character the row lacks, such as a space, passes through unchanged.
        if (at >= 0)
            ch = to.at(at);
    }
    return out;
}

} // namespace

QString Encrypt(const QString &text)
{
    const QStringList &table = ScrambleTable();
    const int rows = static_cast<int>(table.size());
    const int a = static_cast<int>(QRandomGenerator::global()->bounded(rows));
    int b = a;
    // Drawn again until it differs from a, since equal rows would leave the text as it was.
    while (b == a)
        b = static_cast<int>(QRandomGenerator::global()->bounded(rows));
    // Rows 3 and 5 give a leading "#" (35) and a trailing "%" (37).
    return QChar(a + 32) + mapRow(text, table.at(a), table.at(b)) + QChar(b + 32);
}

QString Decrypt(const QString &scrambled)
{
    if (scrambled.size() < 2)
        return {};
    const QStringList &table = ScrambleTable();
    const int a = scrambled.front().unicode() - 32;
    const int b = scrambled.back().unicode() - 32;
    if (a < 0 || b < 0 || a >= table.size() || b >= table.size())
        return {};
    return mapRow(scrambled.mid(1, scrambled.size() - 2), table.at(b), table.at(a));
}
