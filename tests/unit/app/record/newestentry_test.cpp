/*
 * Checks what a new visit takes over from a flowsheet entry: the outside lab and the dosing. Each
 * header text goes through readFlowHeader first and its result to outsideLabOf or
 * newestEntryDosing, so the tests also depend on the order of the pieces between the carets.
 */
#include "app/record/newestentry.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(NewestEntry, OutsideLabOfTheEntry)
{
    const struct
    {
        // Becomes the fourth piece of the header, itself split at the bars. QNMC and PQNMC give no
        // location and no page, yet the phone after QNMC is still kept.
        const char *where;
        const char *location;
        const char *phone;
        bool page;
    } cases[] = {
        {"CITY LAB|555-0110|555-0111", "CITY LAB", "555-0110", true},
        {"QNMC|555-0100|", "", "555-0100", false},
        {"PQNMC||", "", "", false},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        const OutsideLabOfEntry lab =
            outsideLabOf(readFlowHeader(s("0,0|12/20/26^4^2.5^") + s(c.where)));
        EXPECT_EQ(lab.location, s(c.location)) << c.where;
        EXPECT_EQ(lab.phone, s(c.phone)) << c.where;
        EXPECT_EQ(lab.showOutsideLabPage, c.page) << c.where;
    }
}

// With a daily pattern the total is summed from the days, not read from the header: 5+5+2.5+5+5+5
// is 27.5, with -1 counted as 0, although the header says 35. Without one, a tablet a day is
// suggested and totalMg stays 0.
TEST(NewestEntry, DosingOfTheNewVisit)
{
    const struct
    {
        const char *name;
        const char *header;
        bool daily;
        float strength;
        float recorded;
        double totalMg;
    } cases[] = {
        {"daily pattern", "0,0|12/20/26^4^2.5^QNMC^2.5^35^5|5|2.5|5|5|5|-1", true, 2.5f, 0, 27.5},
        {"daily pattern, strength 0", "0,0|12/20/26^4^2.5^^0^35^5|5|5|5|5|5|5", true, 5.0f, 0, 35},
        {"no pattern", "0,0|12/20/26^4^2.5^^2^14^", false, 2.0f, 2.0f, 0},
        // A zero strength is no strength: the default, never a division by zero later.
        {"no pattern, strength 0", "0,0|12/20/26^4^2.5^^0^14^", false, 5.0f, 0, 0},
        {"no pattern, no strength", "0,0|12/20/26^4^2.5^^^14^", false, 5.0f, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NewestEntryDosing d = newestEntryDosing(readFlowHeader(s(c.header)), 5.0f);
        EXPECT_EQ(d.fromDailyMg, c.daily);
        EXPECT_FLOAT_EQ(d.pillStrength, c.strength);
        // Filled from the header when there is no pattern; with a pattern it stays 0, even where
        // the header has 2.5.
        EXPECT_FLOAT_EQ(d.recordedPillStrength, c.recorded);
        EXPECT_DOUBLE_EQ(d.totalMg, c.totalMg);
        EXPECT_GT(d.pillStrength, 0.0f);
        if (c.daily) {
            EXPECT_EQ(d.dailyMg.size(), 7);
        } else {
            EXPECT_EQ(d.dailyTablets, QStringList(7, s("1")));
            EXPECT_EQ(d.totalTablets, 7);
            EXPECT_TRUE(d.suggested);
        }
    }
    EXPECT_EQ(
        newestEntryDosing(readFlowHeader(s("0,0|12/20/26^4^2.5^^2.5^35^5|5|2.5|5|5|5|-1")), 5.0f)
            .dailyMg.last(),
        s("0"));
}

} // namespace
