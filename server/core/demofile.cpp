/*
 * Reads tab-separated demo files and hands each usable line to the caller's function, with helpers
 * that turn day offsets into dates.
 */
#include "server/core/demofile.h"

#include "server/core/text.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace cvn::srv {

// Clears out first, so that empty and refused text both leave an invalid day. The sign is
// required: "30" is refused although toInt would take it. With today 31 Jan 2027, "-30" gives 1
// Jan 2027.
bool offsetDay(const QString &text, const QDate &today, QDate &out)
{
    out = {};
    if (text.isEmpty())
        return true;
    if (!text.startsWith(u'+') && !text.startsWith(u'-'))
        return false;
    bool ok = false;
    const int days = text.toInt(&ok);
    if (ok)
        out = today.addDays(days);
    return ok;
}

bool DemoLine::dayAt(int i, const QDate &today, QDate &out)
{
    // The number in the message counts the kind as field 1, so index 3 is reported as field 4.
    return offsetDay(at(i), today, out)
        || fail(u"field " + QString::number(i + 1) + u" is not a day offset like +0");
}

bool readDemoFile(const QString &path, QString &error,
                  const std::function<bool(DemoLine &)> &perLine)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = path + u": " + file.errorString();
        return false;
    }
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++lineNo;
        if (text.trimmed().isEmpty() || text.startsWith(u'#'))
            continue;
        DemoLine l {text.split(u'\t'), path + u':' + QString::number(lineNo) + u": ", {}};
        bool ok = std::all_of(l.fields.cbegin(), l.fields.cend(), isPieceSafe);
        if (!ok)
            l.fail(QStringLiteral("a field holds \"^\", \"|\" or a control character"));
        else
            ok = perLine(l);
        if (!ok) {
            // A perLine that returns false should have set the line's error through fail(), since
            // that text is all the caller receives.
            error = l.error;
            return false;
        }
    }
    return true;
}

} // namespace cvn::srv
