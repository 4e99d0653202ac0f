/*
 * Checks which draw dates can be used. A date goes through checkDrawDate, which asks about a
 * weekend through a callback, may move the date to Monday, and then holds a weekday against the
 * no-draw days. The test's callback answers and records each box, so the questions can be compared
 * along with the resulting date. Quick dates and the permitted appointment hours are tested as
 * plain functions.
 */
#include "app/visit/drawdate.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Answers the weekend question with `weekend` and records every box.
struct Asker
{
    int weekend = IDYES;
    QList<AppMessage> asked;
    // The returned function captures this, so the Asker has to outlive it. It appends to asked in
    // the order the boxes come up.
    std::function<int(const AppMessage &)> fn()
    {
        return [this](const AppMessage &m) {
            asked.append(m);
            // Only a yes/no question gets the scripted answer; a plain notice is closed with OK.
            return (m.flags & MB_YESNO) ? weekend : IDOK;
        };
    }
    QStringList captions() const
    {
        QStringList out;
        for (const AppMessage &m : asked)
            out.append(m.caption);
        return out;
    }
};

// 21 Dec 2026 is a Monday.
QDate day(int offset)
{
    // Offsets 0 to 4 are Monday to Friday, 5 and 6 the weekend, and 7 the Monday after it.
    return QDate(2026, 12, 21).addDays(offset);
}

TEST(DrawDate, EveryWeekdayWithAndWithoutNoDrawDays)
{
    const struct
    {
        int offset; // from Monday 21 Dec
        bool shown; // pnlNoDraw visible
        // Each digit is one weekday, 1 for Monday to 5 for Friday.
        const char *noDraw;
        int weekend; // the answer to a weekend question
        // The date that comes back, which can differ from the date passed in even when it is
        // refused. Saturday with the answer No and "1" as no-draw day returns offset 7 with usable
        // false, after two boxes.
        int usedOffset;
        bool usable;
        const char *captions; // boxes shown, "|"-joined
    } cases[] = {
        {0, false, "", IDYES, 0, true, ""},
        {0, true, "1", IDYES, 0, false, "No Draw Day"},
        {0, true, "2345", IDYES, 0, true, ""},
        {1, true, "2", IDYES, 1, false, "No Draw Day"},
        {1, true, "1345", IDYES, 1, true, ""},
        {2, true, "3", IDYES, 2, false, "No Draw Day"},
        {3, true, "4", IDYES, 3, false, "No Draw Day"},
        {4, true, "5", IDYES, 4, false, "No Draw Day"},
        {4, true, "1234", IDYES, 4, true, ""},
        // The no-draw days count only while their panel is shown.
        {4, false, "5", IDYES, 4, true, ""},
        {5, false, "", IDYES, 5, true, "Saturday Draw Date"},
        {5, false, "", IDNO, 7, true, "Saturday Draw Date"},
        {6, false, "", IDYES, 6, true, "Sunday Draw Date"},
        {6, false, "", IDNO, 7, true, "Sunday Draw Date"},
        // A weekend kept is never a no-draw day.
        {5, true, "12345", IDYES, 5, true, "Saturday Draw Date"},
        // Moved to a no-draw Monday: checked again and refused.
        {5, true, "1", IDNO, 7, false, "Saturday Draw Date|No Draw Day"},
        {6, true, "1", IDNO, 7, false, "Sunday Draw Date|No Draw Day"},
        {5, true, "2", IDNO, 7, true, "Saturday Draw Date"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "day " << c.offset << " no-draw " << c.noDraw << " answer " << c.weekend);
        Asker asker;
        asker.weekend = c.weekend;
        // Captions are compared as one joined string, so their number and order count as well; an
        // empty string means no box at all.
        const DrawDateCheck r = checkDrawDate(day(c.offset), c.shown, s(c.noDraw), asker.fn());
        EXPECT_EQ(r.date, day(c.usedOffset));
        EXPECT_EQ(r.usable, c.usable);
        EXPECT_EQ(asker.captions().join(u'|'), s(c.captions));
    }
}

TEST(DrawDate, TheBoxesTexts)
{
    Asker asker;
    asker.weekend = IDNO;
    // Saturday, answered No, with Monday as a no-draw day brings up both boxes in a single check.
    checkDrawDate(day(5), true, s("1"), asker.fn());
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked.at(0).text,
              s("You've selected a Saturday. Are you sure?\r\n\r\n(If not, we'll increment the "
                "draw date to Monday)."));
    EXPECT_TRUE(asker.asked.at(0).flags & MB_YESNO);
    EXPECT_EQ(asker.asked.at(1).text,
              s("This is a \"no draw\" day, please use calender to adjust it."));
    EXPECT_EQ(asker.asked.at(1).flags, unsigned(MB_OK | MB_ICONWARNING));
}

TEST(DrawDate, QuickDatesAndTheHourRule)
{
    const QDate today(2026, 12, 22);
    // The date counts from the INR, not from today: 12/15 plus 14 days is 12/29, and plus 28 days
    // runs over the year's end to 1/12.
    EXPECT_EQ(quickDrawDate(QDate(2026, 12, 15), today, 14), QDate(2026, 12, 29));
    EXPECT_EQ(quickDrawDate(QDate(2026, 12, 15), today, 28), QDate(2027, 1, 12));
    // An INR 20 days ago plus 14 lies in the past: today + 14 instead.
    EXPECT_EQ(quickDrawDate(today.addDays(-20), today, 14), today.addDays(14));
    // Without an INR date, the count starts from today.
    EXPECT_EQ(quickDrawDate(QDate(), today, 28), today.addDays(28));
    // Exactly today is not in the past.
    EXPECT_EQ(quickDrawDate(today.addDays(-14), today, 14), today);

    // Appointments are accepted from 7:00 up to but not including 18:00, so 17:59 passes. QTime(0,
    // 0) is a valid time and is refused as too early.
    const struct
    {
        QTime time;
        bool accepted;
    } times[] = {{QTime(6, 30), false}, {QTime(6, 59), false}, {QTime(7, 0), true},
                 {QTime(17, 45), true}, {QTime(17, 59), true}, {QTime(18, 0), false},
                 {QTime(0, 0), false}};
    for (const auto &t : times)
        EXPECT_EQ(apptHourAccepted(t.time), t.accepted) << t.time.toString().toStdString();
}

} // namespace
