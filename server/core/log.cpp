/*
 * Appends UTC-stamped lines to a log file, or to stderr while none is open. The file, its size and
 * its limits sit in one shared record guarded by a mutex, so threads may log at the same time.
 * logLine rotates the file when the next line would overflow it. The level is a separate atomic
 * that logLine does not consult, so filtering is up to its callers.
 */
#include "server/core/log.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cvn::srv {

namespace {

QAtomicInt g_level {static_cast<int>(LogLevel::Connections)};

struct LogFile
{
    QMutex mutex;
    QString path;
    FILE *file = nullptr;
    qint64 size = 0;
    qint64 maxBytes = 0;
    int keep = 0;
};

LogFile &sink()
{
    static LogFile s;
    return s;
}

// Called with the mutex held.
void rotate(LogFile &s)
{
    std::fclose(s.file);
    s.file = nullptr;
    // Oldest first, as QFile::rename never overwrites: with keep 3, .3 is deleted, .2 becomes .3,
    // .1 becomes .2, then the live file becomes .1.
    QFile::remove(s.path + u'.' + QString::number(s.keep));
    for (int i = s.keep - 1; i >= 1; --i)
        QFile::rename(s.path + u'.' + QString::number(i), s.path + u'.' + QString::number(i + 1));
    if (s.keep > 0)
        QFile::rename(s.path, s.path + u".1");
    else
        QFile::remove(s.path);
    s.file = std::fopen(QFile::encodeName(s.path).constData(), "a");
    s.size = 0;
}

} // namespace

void setLogLevel(LogLevel level)
{
    g_level.storeRelaxed(static_cast<int>(level));
}

LogLevel logLevel()
{
    return static_cast<LogLevel>(g_level.loadRelaxed());
}

bool parseLogLevel(const QString &name, LogLevel &level)
{
    if (name == u"quiet")
        level = LogLevel::Quiet;
    else if (name == u"connections")
        level = LogLevel::Connections;
    else if (name == u"calls")
        level = LogLevel::Calls;
    else
        return false;
    return true;
}

bool openLogFile(const QString &path, qint64 maxBytes, int keep, QString &error)
{
    LogFile &s = sink();
    QMutexLocker lock(&s.mutex);
    // Opened before the old file is closed, so a failure leaves the current log in use.
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "a");
    if (!file) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (s.file)
        std::fclose(s.file);
    s.file = file;
    s.path = path;
    s.size = QFileInfo(path).size();
    s.maxBytes = maxBytes;
    s.keep = keep;
    return true;
}

void closeLogFile()
{
    LogFile &s = sink();
    QMutexLocker lock(&s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

void logLine(const QString &text)
{
    const QByteArray line =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + text + u'\n')
            .toUtf8();
    LogFile &s = sink();
    QMutexLocker lock(&s.mutex);
    // With maxBytes 1000 and size 950, a 60-byte line rotates first. An empty file never rotates,
    // so an oversized line is still written whole; maxBytes 0 turns rotation off.
    if (s.file && s.maxBytes > 0 && s.size + line.size() > s.maxBytes && s.size > 0)
        rotate(s);
    FILE *out = s.file ? s.file : stderr;
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    std::fflush(out);
    s.size += line.size();
}

QString logSafe(const QString &text, int max)
{
    QString out;
    for (QChar c : text) {
        // Checked before each character, so a four-character escape or the dots can exceed max.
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
