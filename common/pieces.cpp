#include "common/pieces.h"

#include "common/cp1252.h"

namespace {

// The text as the server's string functions see it: up to the first NUL.
qsizetype effectiveLength(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text.size() : nul;
}

} // namespace

QString Piece(const QString &text, QChar delim, int n)
{
    const qsizetype end = effectiveLength(text);
    qsizetype start = 0;
    qsizetype found = text.left(end).indexOf(delim, start);
    int piece = 1;
    while (piece < n && found >= 0) {
        start = found + 1;
        found = text.left(end).indexOf(delim, start);
        ++piece;
    }
    if (piece < n)
        return {};
    const qsizetype stop = found >= 0 ? found : end;
    return text.mid(start, stop - start);
}

QString PieceRange(const QString &text, QChar delim, int first, int last)
{
    QString result;
    for (int i = first; i <= last; ++i) {
        result += Piece(text, delim, i);
        result += delim;
    }
    if (!result.isEmpty())
        result.chop(1);
    return result;
}

int CountSubstring(const QString &text, const QString &sub)
{
    if (sub.isEmpty())
        return 0;
    int count = 0;
    qsizetype p = 0;
    const qsizetype lastStart = text.size() - sub.size();
    while (p <= lastStart) {
        if (QStringView(text).mid(p, sub.size()) == sub) {
            ++count;
            p += sub.size();
        } else {
            ++p;
        }
    }
    return count;
}

QString FilterText(const QString &line, int tabWidth)
{
    QString result;
    result.reserve(line.size());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = line.at(i);
        // The line goes to the server in Windows-1252: a character past Latin-1 is judged
        // by the byte it becomes there. The code page's own characters at 0x80..0x9F (the
        // dashes, curly quotes, "€" ...) print and stay; a character the code page lacks
        // would arrive as "?", and a surrogate pair is one such character.
        if (ch.unicode() > 0xFF) {
            if (ch.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
                ++i;
                result.append(u'?');
            } else if (cvn::toCp1252(QStringView(&ch, 1)) == "?") {
                result.append(u'?');
            } else {
                result.append(ch);
            }
            continue;
        }
        const int code = ch.unicode();
        if (code == 9) {
            const int width = tabWidth > 0 ? tabWidth : 1;
            const int spaces = width - static_cast<int>(result.size() % width);
            result.append(QString(spaces, u' '));
        } else if (code == 10 || code == 13 || code == 160) {
            result.append(u' ');
        } else if (code < 32) {
            // other control characters are dropped
        } else if (code >= 128 && code <= 159) {
            // the C1 control characters, which do not print
            result.append(u'?');
        } else {
            result.append(ch);
        }
    }
    if (result.endsWith(u' ')) {
        while (result.endsWith(u' '))
            result.chop(1);
        result.append(u' ');
    }
    return result;
}

void CopyLines(const QStringList &source, QStringList &destination)
{
    destination = source;
}

void AppendLines(const QStringList &source, QStringList &destination)
{
    destination.append(source);
}
