#include "server/core/log.h"

#include <QDateTime>
#include <QMutex>

#include <cstdio>

namespace cvn::srv {

void logLine(const QString &text)
{
    static QMutex mutex;
    const QByteArray line =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + text + u'\n')
            .toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString logSafe(const QString &text, int max)
{
    QString out;
    for (QChar c : text) {
        if (out.size() >= max) {
            out += u"...";
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u"\\x" + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

} // namespace cvn::srv
