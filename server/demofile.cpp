/*
 * Reads a tab-separated demo file and hands each line that is neither blank nor a "#" comment to
 * the caller's function, stopping at the first line refused.
 */
#include "server/demofile.h"

#include <QFile>
#include <QTextStream>

namespace cvn::srv {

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
        bool ok = true;
        // This runs before perLine, so callbacks never see these characters in a field; the
        // separating tabs are already gone after the split.
        for (const QString &f : std::as_const(l.fields))
            for (QChar c : f)
                if (c == u'^' || c == u'|' || c.unicode() < 0x20)
                    ok = false;
        if (!ok)
            l.fail(QStringLiteral("a field holds \"^\", \"|\" or a control character"));
        else
            ok = perLine(l);
        // A callback that returns false must have set the line's error, since that text is all the
        // caller gets.
        if (!ok) {
            error = l.error;
            return false;
        }
    }
    return true;
}

} // namespace cvn::srv
