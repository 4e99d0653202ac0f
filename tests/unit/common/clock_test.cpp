/*
 * Checks that fixed clocks stack: the innermost one answers now() and today(), and leaving its
 * scope brings back the one outside it.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, FixedClocksNestAndRestoreTheSystemClock)
{
    const QDateTime systemBefore = QDateTime::currentDateTime();
    {
        cvn::FixedClock outer(QDateTime(QDate(2026, 12, 22), QTime(9, 30)));
        EXPECT_EQ(cvn::today(), QDate(2026, 12, 22));
        EXPECT_EQ(cvn::now().time(), QTime(9, 30));
        {
            cvn::FixedClock inner(QDate(1999, 12, 31));
            EXPECT_EQ(cvn::today(), QDate(1999, 12, 31));
            // Twelve hours reach the next day, so a clock set from a date alone starts at noon or
            // later.
            inner.advanceSecs(12 * 3600);
            EXPECT_EQ(cvn::today(), QDate(2000, 1, 1));
        }
        EXPECT_EQ(cvn::today(), QDate(2026, 12, 22));
        outer.advanceDays(10);
        EXPECT_EQ(cvn::today(), QDate(2027, 1, 1));
    }
    // Back on the system clock.
    const qint64 drift = systemBefore.secsTo(cvn::now());
    EXPECT_GE(drift, 0);
    EXPECT_LT(drift, 60);
}

} // namespace
