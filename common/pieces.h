// Caret-piece strings: the fields of the delimited text lines that travel between the
// program and the server. Pieces are numbered from 1.
#pragma once

#include <QString>
#include <QStringList>

// The n-th piece of text, split at delim. n of 1 or less gives the first piece; a piece
// past the last gives empty text. The text is read up to its first NUL character.
QString Piece(const QString &text, QChar delim, int n);
inline QString Piece(const QString &text, int n)
{
    return Piece(text, u'^', n);
}

// Pieces first..last joined by delim; missing pieces still contribute their delimiters.
QString PieceRange(const QString &text, QChar delim, int first, int last);

// Non-overlapping occurrences of sub (which must not be empty) in text.
int CountSubstring(const QString &text, const QString &sub);

// A line cleaned for the server: tabs expanded to tabWidth, line breaks and no-break
// spaces turned into spaces, other control characters dropped, the C1 controls
// U+0080..U+009F and characters Windows-1252 cannot carry turned into "?", and trailing
// spaces folded into exactly one. Characters the code page has above Latin-1 (en dash,
// curly quotes, "€") are kept.
QString FilterText(const QString &line, int tabWidth);

// The destination holds exactly the source's lines.
void CopyLines(const QStringList &source, QStringList &destination);
// The source's lines are added after the destination's.
void AppendLines(const QStringList &source, QStringList &destination);
