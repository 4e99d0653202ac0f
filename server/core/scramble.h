// The sign-on scramble that the client applies to codes and context names. It hides
// nothing (the table is shared data); the server only has to undo it.
#pragma once

#include <QString>
#include <QStringList>

namespace cvn::srv {

// Undoes the scramble: the first character names the row the text was written from, the
// last the row it was written in. Returns false for text that was never scrambled (too
// short, or a row marker outside the table).
bool unscramble(const QString &scrambled, QString &plain);

// The client's scramble with chosen rows (a != b), for tests and load generators.
QString scramble(const QString &plain, int fromRow, int toRow);

// Splits "scrambled^scrambled^scrambled" into its parts. A scrambled part may itself
// contain "^" (the rows map some character to it), so every split whose parts are
// well-formed is returned, the likeliest first: those whose last two parts agree.
// Longer text is not read at all (no candidates): three codes of at most 20 characters
// with their row markers take 68.
inline constexpr qsizetype kMaxCaretTripleChars = 256;
QList<QStringList> unscrambleCaretTriples(const QString &joined);

} // namespace cvn::srv
