/*
 * Checks how INR results turn into labelled points on a chart. A raw text is stripped to the value
 * to plot, judged by one rule for local results and another for outside ones, and offered to a
 * series together with its x text. The series places a new point through a callback that returns
 * the position where it landed, and must then shift the positions it already holds, or labels
 * would end up on the wrong points. The last tests cover the spoken description, the caption that
 * switches the percent in goal, and the reading of "^"-separated figures.
 */
#include "app/record/chartpoints.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A stand-in for the chart: points kept in x order, the insertion position reported.
struct SortedChart
{
    struct Point
    {
        double x;
        double y;
        QString label;
    };
    // Kept sorted by x at all times, which the binary search in the inserter needs.
    std::vector<Point> points;

    // The returned function refers to this chart, so the chart has to outlive it.
    InsertChartPoint inserter()
    {
        return [this](double x, double y, const QString &label) {
            // upper_bound finds the place after points with an equal x, so of two results at 45000
            // the one offered later gets the higher position.
            const auto at = std::upper_bound(points.begin(), points.end(), x,
                                             [](double v, const Point &p) { return v < p.x; });
            // Taken before the insert, because inserting into a vector invalidates the iterator.
            const auto position = static_cast<int>(at - points.begin());
            points.insert(at, {x, y, label});
            return position;
        };
    }
};

TEST(ChartPointsTest, WhichResultsBecomePoints)
{
    const struct
    {
        const char *raw;
        // Stripping keeps what follows the first ">" and then, of that, what follows the first
        // "<". So "a>2<3" becomes "2<3" and then "3". A blank after the sign stays, and " 8" still
        // qualifies.
        const char *plotted;
        bool local;
        // The two rules part only at negative values, which outside results may have. Both refuse
        // an empty text, 999 in either spelling, "2,5", "nan" and "inf".
        bool outside;
    } cases[] = {
        {"2.5", "2.5", true, true},     {"<1.0", "1.0", true, true},
        {">8", "8", true, true},        {"> 8", " 8", true, true},
        {"<>3", "3", true, true}, // ">" first: "3", which has no "<"
        {">", "", false, false},        {"a>2<3", "3", true, true}, // first ">", then first "<"
        {"999", "999", false, false},   {"999.0", "999.0", false, false},
        {"-1", "-1", false, true}, // negative: local results only are refused
        {"0", "0", true, true},         {"", "", false, false},
        {"CANC", "CANC", false, false}, {"2,5", "2,5", false, false},
        {"nan", "nan", false, false},   {"inf", "inf", false, false},
    };
    for (const auto &c : cases) {
        const QString plotted = strippedInrValue(s(c.raw));
        EXPECT_EQ(plotted, s(c.plotted)) << c.raw;
        EXPECT_EQ(localInrQualifies(plotted), c.local) << c.raw;
        EXPECT_EQ(outsideInrQualifies(s(c.raw), plotted), c.outside) << c.raw;
    }
}

TEST(ChartPointsTest, NumbersReadAsTheCLocaleReadsThem)
{
    // Plain decimals take a short way; every text must still give what the C locale gives.
    for (const char *text : {"2.5",
                             " 46377.375 ",
                             "-1",
                             "0",
                             "-0",
                             "007",
                             ".5",
                             "5.",
                             "0.1",
                             "2.675",
                             "1e3",
                             "+2",
                             "1,000",
                             "1,000.5",
                             "-",
                             ".",
                             "",
                             "2.5.1",
                             "2-5",
                             "--1",
                             "12345678901234567890.5",
                             "0.30000000000000004",
                             "inf",
                             "nan",
                             "1e999",
                             "\u0662"}) {
        bool ok = false;
        // Trimmed here but not in the call below, so chartNumber itself has to cope with the
        // blanks around 46377.375.
        const double expected = QLocale::c().toDouble(s(text).trimmed(), &ok);
        const std::optional<double> read = chartNumber(s(text));
        // A text can convert and still be refused: "inf" reads as a number in the C locale, but is
        // not finite and so must give no value.
        ASSERT_EQ(read.has_value(), ok && std::isfinite(expected)) << text;
        if (read) {
            // Compared exactly and not within a tolerance, so the short way may not differ even in
            // the last bit, for instance on 2.675 or 0.30000000000000004.
            EXPECT_EQ(*read, expected) << text;
        }
    }
}

TEST(ChartPointsTest, MergesAndLabels)
{
    const struct
    {
        const char *name;
        std::vector<std::vector<const char *>> offers; // raw, x ("L" local / "O" outside)
        // In chart order, that is by x and then by order of arrival, not in the order of the
        // offers.
        std::vector<double> pointYs;
        // Offers merge when the x texts are the same and the plotted values agree. With "2.5"
        // already there, ">2.5" also plots at 2.5, so it adds only its text and the mark becomes
        // "2.5 / >2.5". An x of 45000.10 makes a second point although the number is equal.
        std::vector<const char *> marks; // per position
    } cases[] = {
        {"same x and value: one point",
         {{"L", "2.5", "45000.1"}, {"L", "2.5", "45000.1"}},
         {2.5},
         {"2.5"}},
        {"2.5 and >2.5 at one x: one point, both texts",
         {{"L", "2.5", "45000.1"}, {"L", ">2.5", "45000.1"}},
         {2.5},
         {"2.5 / >2.5"}},
        {"the same text again is not repeated",
         {{"L", "2.5", "45000.1"}, {"L", ">2.5", "45000.1"}, {"O", ">2.5", "45000.1"}},
         {2.5},
         {"2.5 / >2.5"}},
        {"x compared as text: 45000.1 and 45000.10 are two points",
         {{"L", "2.5", "45000.1"}, {"L", "2.5", "45000.10"}},
         {2.5, 2.5},
         {"2.5", "2.5"}},
        {"same x, other value: two points",
         {{"L", "2.5", "45000"}, {"L", "3.1", "45000"}},
         {2.5, 3.1},
         {"2.5", "3.1"}},
        {"<1.0 is plotted at 1.0 and keeps its text", {{"L", "<1.0", "45000"}}, {1.0}, {"<1.0"}},
        {"refused results add nothing",
         {{"L", "999", "45000"}, {"L", "-1", "45001"}, {"L", "CANC", "45002"}, {"O", "", "45003"}},
         {},
         {}},
        {"a negative outside value is a point", {{"O", "-1", "45000"}}, {-1}, {"-1"}},
        {"an x that is no number adds nothing", {{"L", "2.5", "12/1/2025"}}, {}, {}},
    };
    for (const auto &c : cases) {
        // Series and chart start empty together for each case, since the positions in the one
        // describe the points in the other.
        SeriesValues series;
        SortedChart chart;
        for (const auto &o : c.offers) {
            const QString raw = s(o[1]);
            const QString x = s(o[2]);
            if (o[0][0] == 'L')
                series.offerLocal(raw, x, s("date"), chart.inserter());
            else
                series.offerOutside(raw, x, s("date"), chart.inserter());
        }
        std::vector<double> ys;
        for (const auto &p : chart.points)
            ys.push_back(p.y);
        EXPECT_EQ(ys, c.pointYs) << c.name;
        for (size_t p = 0; p < c.marks.size(); ++p)
            EXPECT_EQ(series.markText(int(p)).value_or(s("?")), s(c.marks[p])) << c.name;
        // The position just past the last mark must have none. This also proves that the cases
        // with refused results left nothing behind.
        EXPECT_FALSE(series.markText(int(c.marks.size())).has_value()) << c.name;
    }
}

TEST(ChartPointsTest, EarlierPointsShiftTheLaterRecordsSoEveryLabelStaysOnItsPoint)
{
    // The local history is offered oldest first, then outside results that fall before,
    // between and after them.
    SeriesValues series;
    SortedChart chart;
    const struct
    {
        bool outside;
        const char *raw;
        const char *x;
        // The position at the moment of the offer, not the final one; -1 stands for a merged
        // offer.
        int position;
    } offers[] = {
        {false, "2.1", "45010", 0}, {false, "2.2", "45020", 1},
        {false, "2.3", "45030", 2}, {true, "1.5", "45000", 0}, // before all: every record moves up
        {true, ">8", "45025", 3}, // between
        {true, "<1.0", "45040", 5}, // after all
        {true, "2.2", "45020", -1}, // merged into the local point, nothing moves
    };
    for (const auto &o : offers) {
        const auto offer = o.outside ? series.offerOutside(s(o.raw), s(o.x), {}, chart.inserter())
                                     : series.offerLocal(s(o.raw), s(o.x), {}, chart.inserter());
        // The first three land at 0, 1 and 2. "1.5" then lands at 0 and moves them to 1, 2 and 3,
        // ">8" lands at 3 and pushes "2.3" to 4, and "<1.0" goes to the end at 5.
        EXPECT_EQ(offer.position, o.position) << o.raw;
        EXPECT_EQ(offer.outcome,
                  o.position < 0 ? SeriesValues::Outcome::Merged : SeriesValues::Outcome::Added);
    }
    // Every position's mark is the raw text of the point plotted there.
    ASSERT_EQ(chart.points.size(), 6u);
    const char *expected[] = {"1.5", "2.1", "2.2", ">8", "2.3", "<1.0"};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(series.markText(p).value_or(QString()), s(expected[p])) << p;
        // The fallback of -1 equals none of the plotted values, so an expected text that does not
        // read as a number fails the comparison.
        EXPECT_DOUBLE_EQ(chart.points[size_t(p)].y,
                         chartNumber(strippedInrValue(s(expected[p]))).value_or(-1));
    }
    // The records keep the order they were added in.
    EXPECT_EQ(series.records().at(0), (tSeriesValues {1, s("2.1"), s("45010"), s("2.1")}));
    EXPECT_EQ(series.records().at(3), (tSeriesValues {0, s("1.5"), s("45000"), s("1.5")}));
    series.clear();
    EXPECT_TRUE(series.records().isEmpty());
    EXPECT_FALSE(series.markText(0).has_value());
}

TEST(ChartPointsTest, SpokenDescription)
{
    // Without values the opening sentence is still spoken, followed by one that says so.
    EXPECT_EQ(chartDescription({}),
              (QStringList {s("This chart plots INR as a function of time."),
                            s("There are no INR values to report.")}));
    EXPECT_EQ(
        chartDescription({{s("2.5"), s("12/1/2025")}, {s("1"), s("12/8/2025")}}),
        (QStringList {s("This chart plots INR as a function of time."), s("The INR value was 2.5"),
                      s("on 12/1/2025"), s("The INR value was 1"), s("on 12/8/2025")}));
}

TEST(ChartPointsTest, PercentInGoalAndShowRate)
{
    // btnSwitch: stable -> all -> stable; any other caption goes to stable.
    const PercentInGoalSwitch toAll = switchPercentInGoal(s("Percent in Goal (stable):"));
    EXPECT_EQ(toAll.caption, s("Percent in Goal (ALL):"));
    EXPECT_TRUE(toAll.mode.isEmpty());
    const PercentInGoalSwitch back = switchPercentInGoal(toAll.caption);
    EXPECT_EQ(back.caption, s("Percent in Goal (stable):"));
    EXPECT_EQ(back.mode, s("1"));
    EXPECT_EQ(switchPercentInGoal(s("")).caption, s("Percent in Goal (stable):"));

    const struct
    {
        // Only the first line counts, and of it only the first two pieces. A lone "^" is still an
        // answer, with both figures blank, whereas an empty list is not and leaves both texts
        // empty.
        QStringList result;
        bool answered;
        const char *percent;
        const char *denominator;
    } goals[] = {
        {{s("62^48")}, true, "62%", "of 48 INR values:"},
        {{s("62.5^48^extra"), s("ignored")}, true, "62.5%", "of 48 INR values:"},
        {{s("^")}, true, "%", "of  INR values:"},
        {{}, false, "", ""},
    };
    for (const auto &g : goals) {
        const PercentInGoalFigures f = readPercentInGoal(g.result);
        EXPECT_EQ(f.answered, g.answered) << g.result.join(u'|').toStdString();
        EXPECT_EQ(f.percent, s(g.percent));
        EXPECT_EQ(f.denominator, s(g.denominator));
    }

    const struct
    {
        QStringList result;
        const char *rate;
        // Without a rate the visits are dropped too: "^120" shows "None" and no count, although
        // 120 was sent.
        const char *visits;
    } shows[] = {
        {{s("87^120")}, "87%", "of 120 visits:"},
        {{s("^120")}, "None", ""},
        {{s("")}, "None", ""},
        {{}, "None", ""},
    };
    for (const auto &r : shows) {
        const ShowRateFigures f = readShowRate(r.result);
        EXPECT_EQ(f.rate, s(r.rate));
        EXPECT_EQ(f.visits, s(r.visits));
    }
}

} // namespace
