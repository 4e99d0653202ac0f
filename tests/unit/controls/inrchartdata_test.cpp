#include "controls/inrchartdata.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(ChartPointListTest, KeepsXOrderAndReportsWhereEachPointWent)
{
    ChartPointList list;
    const struct
    {
        double x;
        int position; // where the point goes
    } adds[] = {
        {100, 0},   {300, 1}, {200, 1}, // between two
        {50, 0}, // before all
        {400, 4}, // after all
        {200, 3}, // equal x: after the point already there
        {200.5, 4}, // a later time on the same day
    };
    int n = 0;
    for (const auto &a : adds) {
        EXPECT_EQ(list.add(a.x, n, s("l") + QString::number(n)), a.position) << a.x;
        ++n;
    }
    QVector<double> xs;
    for (const ChartPoint &p : list.points())
        xs << p.x;
    EXPECT_EQ(xs, (QVector<double> {50, 100, 200, 200, 200.5, 300, 400}));
    // The earlier of the two points at 200 stays first.
    EXPECT_EQ(list.at(2).label, s("l2"));
    EXPECT_EQ(list.at(3).label, s("l5"));
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}

TEST(ChartPointListTest, RandomOrderEndsSorted)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> day(0, 3650);
    ChartPointList list;
    for (int i = 0; i < 1000; ++i) {
        const double x = day(random);
        const int p = list.add(x, 1, {});
        ASSERT_EQ(list.at(p).x, x);
        ASSERT_TRUE(p == 0 || list.at(p - 1).x <= x);
        ASSERT_TRUE(p == list.count() - 1 || list.at(p + 1).x > x);
    }
    EXPECT_TRUE(std::is_sorted(list.points().cbegin(), list.points().cend(),
                               [](const ChartPoint &a, const ChartPoint &b) { return a.x < b.x; }));
}

TEST(ChartTextTest, ValuesAndDates)
{
    const struct
    {
        double value;
        const char *text;
    } values[] = {{2.5, "2.5"},   {3, "3"},          {1.0, "1"},    {0, "0"},
                  {2.25, "2.25"}, {2.1234, "2.123"}, {2.9999, "3"}, {1234.5, "1,234.5"},
                  {-0.0001, "0"}, {-2, "-2"}};
    for (const auto &v : values)
        EXPECT_EQ(chartValueText(v.value), s(v.text)) << v.value;

    const QDate epoch = QDate(1899, 12, 30);
    EXPECT_EQ(chartDateText(0, epoch), s("12/30/1899"));
    EXPECT_EQ(chartDateText(46013.75, epoch), s("12/22/2025")); // the time of day is dropped
    EXPECT_EQ(chartDateText(45658, epoch), s("1/1/2025")); // no leading zeros
}

TEST(ChartAxisTest, ValueTicksAndFittingSteps)
{
    EXPECT_EQ(valueTicks(0, 7, 1), (QVector<double> {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(valueTicks(0, 9.5, 1).size(), 10); // a raised maximum of 9.5 still ends at 9
    EXPECT_EQ(valueTicks(0, 7, 2), (QVector<double> {0, 2, 4, 6}));
    EXPECT_TRUE(valueTicks(0, 7, 0).isEmpty());
    EXPECT_EQ(valueTicks(0, 1, 0.1).size(), 11); // counted, not summed

    const struct
    {
        double increment, pixelsPerUnit, extent, gap, step;
    } steps[] = {
        {7, 10, 60, 6, 7}, // 70 pixels a week: labels of 66 fit
        {7, 5, 60, 6, 14}, // 35 pixels a week: every second week
        {7, 0.2, 60, 6, 336}, // ten years on 730 pixels: every 48th week
        {1, 30, 14, 2, 1},    {1, 10, 14, 2, 2},
    };
    for (const auto &c : steps) {
        EXPECT_DOUBLE_EQ(fittingStep(c.increment, c.pixelsPerUnit, c.extent, c.gap), c.step)
            << c.pixelsPerUnit;
    }
}

TEST(ChartAxisTest, DateTicksMeetTheFirstPointsDay)
{
    // Anchored on the whole day of the anchor, reaching back and forward within the range.
    EXPECT_EQ(dateTicks(10, 30, 7, 18.6), (QVector<double> {11, 18, 25}));
    EXPECT_EQ(dateTicks(10, 24, 7, 10), (QVector<double> {10, 17, 24}));
    EXPECT_EQ(dateTicks(8.5, 40, 14, 10.25), (QVector<double> {10, 24, 38}));
    EXPECT_TRUE(dateTicks(30, 10, 7, 10).isEmpty());
    EXPECT_TRUE(dateTicks(0, 10, 0, 0).isEmpty());
    // Ten years of weekly ticks stay exact.
    const QVector<double> weeks = dateTicks(40000, 43650, 7, 40000);
    ASSERT_EQ(weeks.size(), 522);
    EXPECT_EQ(weeks.last(), 40000 + 521 * 7);
}

TEST(LabelThinningTest, KeepsNoOverlapAndTheNewest)
{
    const auto box = [](double left, double top, double width = 10) {
        return QRectF(left, top, width, 10);
    };
    const struct
    {
        const char *name;
        QVector<QRectF> boxes;
        double gap;
        QVector<int> kept;
    } cases[] = {
        {"apart", {box(0, 0), box(20, 0), box(40, 0)}, 2, {0, 1, 2}},
        {"all on one spot: only the last", {box(0, 0), box(1, 0), box(2, 0)}, 2, {2}},
        {"closer than the gap", {box(0, 0), box(11, 0)}, 2, {1}},
        {"exactly the gap apart", {box(0, 0), box(12, 0)}, 2, {0, 1}},
        {"overlapping in x, apart in y", {box(0, 0), box(5, 20)}, 2, {0, 1}},
        {"a wide box further right still blocks",
         {box(0, 0), box(5, 30), box(8, 0, 40)},
         2,
         {1, 2}},
        {"alternate ones survive a dense run",
         {box(0, 0), box(6, 0), box(12, 0), box(18, 0), box(24, 0)},
         1,
         {0, 2, 4}},
        {"none", {}, 2, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thinLabels(c.boxes, c.gap), c.kept) << c.name;
}

TEST(LabelThinningTest, ThousandLabelsKeepClearOfEachOther)
{
    QVector<QRectF> boxes;
    for (int i = 0; i < 1000; ++i)
        boxes << QRectF(i * 0.7, (i % 5) * 4, 60, 14);
    const QVector<int> kept = thinLabels(boxes, 4);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last(), 999);
    for (int a = 0; a < kept.size(); ++a) {
        for (int b = a + 1; b < kept.size(); ++b) {
            const QRectF grown = boxes.at(kept.at(a)).adjusted(-3.99, -3.99, 3.99, 3.99);
            ASSERT_FALSE(grown.intersects(boxes.at(kept.at(b)))) << kept.at(a) << " " << kept.at(b);
        }
    }
    // Not thinned to nothing: 700 pixels of 64-pixel labels hold about ten.
    EXPECT_GE(kept.size(), 9);
}

} // namespace
