#include "common/firstpaint.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(FirstPaintTest, RunsOnceAfterTheFirstPaintOnly)
{
    QWidget window;
    window.resize(200, 100);
    int runs = 0;
    cvn::afterFirstPaint(&window, [&]() { ++runs; });
    QTest::qWait(20);
    EXPECT_EQ(runs, 0); // not shown, not painted
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return runs > 0; }, 2000));
    window.repaint();
    window.update();
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);

    // A widget that goes before it paints takes the action with it.
    auto gone = std::make_unique<QWidget>();
    cvn::afterFirstPaint(gone.get(), [&]() { ++runs; });
    gone->show();
    gone.reset();
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

} // namespace
