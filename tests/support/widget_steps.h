// Small steps of the form tests: finding a named child, waiting for the event loop to
// bring a state about, and showing a window so that it has the keyboard.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace cvn::test {

// The child of that object name and class; a missing one fails the test (and gives nullptr).
template<class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Spins the event loop until the condition holds; false when it did not within ms.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

inline void show(QWidget &w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Saves the widget as a PNG of that file name in CORVANE_SCREENSHOT_DIR, when it is set, so a
// reviewer can look at what a test drove; nothing otherwise.
inline void saveScreenshot(QWidget &w, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(fileName));
}

} // namespace cvn::test
