/*
 * Small stateless text helpers; leadingNumber hands its piece to positiveNumber, so both answer
 * unusable input with 0.
 */
#include "server/core/text.h"

#include <QStringList>

namespace cvn::srv {

bool isPieceSafe(const QString &text)
{
    for (QChar c : text)
        if (c == u'^' || c == u'|' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

qint64 positiveNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // A number too large for qint64 clears ok and gives 0 as well.
    return ok && n > 0 ? n : 0;
}

qint64 leadingNumber(const QString &text, QChar separator)
{
    return positiveNumber(text.section(separator, 0, 0));
}

QString initialsOf(const QString &name)
{
    const QString last = name.section(u',', 0, 0).trimmed();
    const QStringList given = name.section(u',', 1).split(u' ', Qt::SkipEmptyParts);
    QString out;
    // SkipEmptyParts leaves no empty g, so at(0) is valid even after doubled blanks.
    for (const QString &g : given)
        out.append(g.at(0));
    if (!last.isEmpty())
        out.append(last.at(0));
    return out.toUpper();
}

} // namespace cvn::srv
