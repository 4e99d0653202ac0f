// The lines of a memo's text as the memo counts them: a final line break starts no line, a
// carriage return before a line break is no part of the line, and an empty memo has none.
#pragma once

#include <QString>
#include <QStringList>

namespace cvn {

inline QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace cvn
