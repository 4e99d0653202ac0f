/*
 * Pins the rules behind the choice of an INR goal: the list offered, the keys its boxes take, how
 * two typed bounds become one goal text, and what is said when the box is left. Each function is
 * called with plain values and judged by what it returns, so the tests share no state. The decimal
 * separator is an argument as well, which lets a decimal comma be tried without changing the
 * locale.
 */
#include "app/record/inrgoal.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(InrGoalTest, ItemsAndChartTitle)
{
    EXPECT_EQ(goalRangeItems(),
              (QStringList {s("1.5-2.5"), s("2.0-3.0"), s("2.5-3.5"), s("Other")}));
    // The index is tied to the order of the list: Other stands last of four, at 3, so an item put
    // in before it must move the constant too.
    EXPECT_EQ(goalRangeItems().at(OtherGoalIndex), s("Other"));
    EXPECT_EQ(chartTitleForGoal(s("2.0-3.0")), s("INR  (Goal: 2.0-3.0)"));
}

TEST(InrGoalTest, KeysTheBoxesTake)
{
    const QString goalKeys = s("0123456789-Oo.\b\r");
    const QString boundKeys = s("0123456789.\b");
    // Going through every ASCII code but 0 catches a key taken by mistake as well as one refused
    // by mistake. The code is printed as a number because control characters can't be read.
    for (char16_t code = 1; code < 128; ++code) {
        const QChar key(code);
        EXPECT_EQ(goalKeyAccepted(key, u'.'), goalKeys.contains(key)) << int(code);
        EXPECT_EQ(goalBoundKeyAccepted(key, u'.'), boundKeys.contains(key)) << int(code);
    }
    // The workstation's separator, not a fixed full stop.
    EXPECT_TRUE(goalKeyAccepted(u',', u','));
    EXPECT_FALSE(goalKeyAccepted(u'.', u','));
    EXPECT_FALSE(goalBoundKeyAccepted(u'-', u'.'));

    // "2.0-3.0" can be typed whole.
    for (const QChar key : s("2.0-3.0"))
        EXPECT_TRUE(goalKeyAccepted(key, u'.'));
    // A bound takes one separator; typing over the selected one is typing into "1".
    EXPECT_TRUE(goalBoundKeyAccepted(u'.', u'.', s("18")));
    // The third argument is the text already in the box: "18" has room for a separator, "1.8"
    // doesn't.
    EXPECT_FALSE(goalBoundKeyAccepted(u'.', u'.', s("1.8")));
    EXPECT_FALSE(goalBoundKeyAccepted(u',', u',', s("1,")));
    EXPECT_TRUE(goalBoundKeyAccepted(u'5', u'.', s("1.8")));
}

// The bounds are ordered by value, not as text: "10" and "9" give "9-10", though "10" sorts before
// "9" as a string. An empty bound and one that is no number, such as "1..2", get the same message.
TEST(InrGoalTest, OtherRange)
{
    const struct
    {
        const char *minimum;
        const char *maximum;
        QChar separator;
        const char *goal; // nullptr: incomplete
        const char *boxes = nullptr; // the boxes afterwards, when they are swapped
    } cases[] = {
        {"2", "3", u'.', "2-3"},
        {"3", "2", u'.', "2-3", "2|3"},
        {"2.5", "2.5", u'.', "2.5-2.5"},
        {"10", "9", u'.', "9-10", "9|10"},
        {"2,5", "1,5", u',', "1,5-2,5", "1,5|2,5"},
        {"", "3", u'.', nullptr},
        {"2", "", u'.', nullptr},
        {"", "", u'.', nullptr},
        {"1..2", "3", u'.', nullptr},
        {".", "3", u'.', nullptr},
    };
    for (const auto &c : cases) {
        const OtherGoalResult r = applyOtherGoalRange(s(c.minimum), s(c.maximum), c.separator);
        SCOPED_TRACE(std::string(c.minimum) + " / " + c.maximum);
        if (c.goal) {
            EXPECT_FALSE(r.message.has_value());
            EXPECT_EQ(r.goalText, s(c.goal));
            // Without a swap the boxes must still hold exactly what was typed.
            EXPECT_EQ(r.minimumText + u'|' + r.maximumText,
                      c.boxes ? s(c.boxes) : s(c.minimum) + u'|' + s(c.maximum));
        } else {
            ASSERT_TRUE(r.message.has_value());
            EXPECT_EQ(*r.message,
                      (AppMessage {s("Please complete all fields"), s("Incomplete Record"),
                                   MB_OK | MB_ICONWARNING}));
        }
    }
}

// An empty goal matters for a new patient alone, whatever otherVisible says. Text that is no range
// is refused, but "Other" passes when otherVisible is true.
TEST(InrGoalTest, LeavingTheBox)
{
    const char *required =
        "INR Goal Range is required for New Patients.\r\nPlease choose a valid range...";
    const char *unspecific =
        "No specific INR Goal Range entered.\r\nPlease specify a valid range...";
    const struct
    {
        bool isNew;
        const char *goal;
        bool otherVisible;
        const char *message;
    } cases[] = {
        {true, "", false, required},
        {true, "", true, required},
        {false, "", false, nullptr},
        {true, "2.0-3.0", false, nullptr},
        {false, "Other", false, unspecific},
        {true, "Other", false, unspecific},
        {false, "Other", true, nullptr},
        // A typed text that is no range stays in the box.
        {false, "2.0-", false, unspecific},
        {false, "O", false, unspecific},
        {false, "2.0", false, unspecific},
        {false, "1-2-3", false, unspecific},
        {false, "-3.0", false, unspecific},
        {false, "2-3", false, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<AppMessage> m = checkGoalOnLeave(c.isNew, s(c.goal), c.otherVisible);
        SCOPED_TRACE(c.goal);
        if (!c.message) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(
            *m, (AppMessage {s(c.message), s("INR Goal Range Required"), MB_OK | MB_ICONWARNING}));
    }
}

} // namespace
