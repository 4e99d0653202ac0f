// The server's log file: rotated at its size limit with a bounded number of old files,
// and the per-call lines left out below the "calls" level.
#include "server/core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cvn::srv;

// The limits are 1000 bytes a file and two old files. Each of the 200 lines has at least 37
// characters, over 7400 in all, so three files cannot hold them and the oldest lines have to be
// dropped.
TEST(ServerLog, RotatesAtItsSizeAndKeepsOnlySomeOldFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("server.log"));
    QString error;
    ASSERT_TRUE(openLogFile(path, 1000, 2, error)) << error.toStdString();
    for (int i = 0; i < 200; ++i)
        logLine(u"line " + QString::number(i) + u' ' + QString(30, u'x'));
    // Closed before the sizes and contents are read back from disk.
    closeLogFile();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              (QStringList {QStringLiteral("server.log"), QStringLiteral("server.log.1"),
                            QStringLiteral("server.log.2")}));
    for (const QString &name : files)
        EXPECT_LE(QFileInfo(dir.filePath(name)).size(), 1000) << name.toStdString();
    QFile current(path);
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QByteArray text = current.readAll();
    EXPECT_TRUE(text.contains("line 199 ")) << "the newest line is in the current file";
    // The highest number is the oldest file, so the newest line must not be there.
    QFile oldest(path + u".2");
    ASSERT_TRUE(oldest.open(QIODevice::ReadOnly));
    EXPECT_FALSE(oldest.readAll().contains("line 199 "));
}

TEST(ServerLog, LevelsByNameAndWhatEachLetsThrough)
{
    // Names match exactly, including case, so "Calls" is unknown. The columns after an unknown
    // name are filler, as the loop skips them.
    const struct
    {
        const char *name;
        bool known;
        LogLevel level;
        bool connections;
        bool calls;
    } cases[] = {
        {"quiet", true, LogLevel::Quiet, false, false},
        {"connections", true, LogLevel::Connections, true, false},
        {"calls", true, LogLevel::Calls, true, true},
        {"Calls", false, LogLevel::Quiet, false, false},
        {"debug", false, LogLevel::Quiet, false, false},
    };
    // The level is shared by the whole process, so it is put back at the end for the tests that
    // run later.
    const LogLevel saved = logLevel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogLevel level = LogLevel::Quiet;
        ASSERT_EQ(parseLogLevel(QString::fromLatin1(c.name), level), c.known);
        if (!c.known)
            continue;
        EXPECT_EQ(level, c.level);
        setLogLevel(level);
        EXPECT_EQ(logs(LogLevel::Connections), c.connections);
        EXPECT_EQ(logs(LogLevel::Calls), c.calls);
        // Messages of the Quiet level pass at each setting, even the lowest.
        EXPECT_TRUE(logs(LogLevel::Quiet));
    }
    setLogLevel(saved);
}
