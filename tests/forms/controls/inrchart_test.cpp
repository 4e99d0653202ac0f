// The INR chart painted into images: where the points land, which labels are drawn and that
// they keep clear of each other with ten years of results. With CORVANE_SCREENSHOT_DIR set,
// the pictures are saved there (chart-three-inrs.png, chart-ten-years.png).
#include "controls/inrchart.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Day zero of the chart's x values. 31 December 1899 is day 1 and 1 January 1900 is day 2.
const QDate kEpoch(1899, 12, 30);

double dayOf(int year, int month, int day)
{
    return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

void saveShot(const QImage &image, const char *name)
{
    // Without the variable nothing is written, so an ordinary run leaves no files behind.
    const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(s(name) + s(".png")));
}

// qGray runs from 0 for black to 255 for white; anything below 96 counts as ink.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// Dark pixels inside r (the ink of a text).
int inkIn(const QImage &image, const QRectF &r)
{
    int ink = 0;
    // Rounded outwards so that partly covered pixels count, then cut to the image, because pixel()
    // must not be asked about a point outside it. A rectangle wholly outside gives an empty box
    // and the result 0.
    const QRect box = r.toAlignedRect().intersected(image.rect());
    // bottom() and right() of a QRect are the last pixels inside it, hence the <= in both loops.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ink += isDark(image.pixel(x, y)) ? 1 : 0;
    }
    return ink;
}

QStringList texts(const QVector<ChartDrawnText> &drawn)
{
    QStringList out;
    for (const ChartDrawnText &t : drawn)
        out << t.text;
    return out;
}

// Compares each pair once. Rectangles that merely touch do not count as overlapping. A list with
// fewer than two texts passes unchecked, so callers that need texts have to check for them
// separately.
void expectApart(const QVector<ChartDrawnText> &drawn, const char *what)
{
    for (int a = 0; a < drawn.size(); ++a) {
        for (int b = a + 1; b < drawn.size(); ++b) {
            EXPECT_FALSE(drawn.at(a).rect.intersects(drawn.at(b).rect))
                << what << ": " << drawn.at(a).text.toStdString() << " over "
                << drawn.at(b).text.toStdString();
        }
    }
}

// The picture and the geometry reported by the same render() call, so that pixels can be looked up
// at the places the chart says it used.
struct Painted
{
    QImage image;
    ChartDrawing drawing;
};

Painted paint(const InrChart &chart, QSize size = {600, 300})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and stray dark ones would be counted as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    Painted p {QImage(), chart.render(painter, QRectF(QPointF(0, 0), QSizeF(size)))};
    // The painter is ended before the image is copied into the result, so the copy is made from a
    // finished picture that nothing is still painting on.
    painter.end();
    p.image = image;
    return p;
}

TEST(InrChartTest, PointsLandOnTheScaleWithTheirMarksAndDates)
{
    const struct
    {
        const char *name;
        // The first row is out of date order on purpose: December 1 is added before November 3,
        // yet the chart must keep and draw its points by date.
        std::vector<std::tuple<double, double, const char *>> points; // x, y, label
        double leftMaximum;
        bool programMarks; // marks "<" + value + ">" supplied by the program
        // In the row without labels the points are 21 days apart, so a grid of 7 days gives the
        // four dates 1/1, 1/8, 1/15 and 1/22.
        QStringList dateLabels; // drawn, left to right
        QStringList valueLabels;
    } cases[] = {
        {"three INRs",
         {{dayOf(2025, 12, 1), 2.5, "12/1/2025"},
          {dayOf(2025, 11, 3), 1.0, "11/3/2025"},
          {dayOf(2025, 12, 15), 3.1, "12/15/2025"}},
         7,
         true,
         {s("11/3/2025"), s("12/1/2025"), s("12/15/2025")},
         {s("0"), s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7")}},
        {"a raised maximum",
         {{dayOf(2025, 1, 1), 9, "1/1/2025"}, {dayOf(2025, 3, 1), 2, "3/1/2025"}},
         10,
         false,
         {s("1/1/2025"), s("3/1/2025")},
         {s("0"), s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7"), s("8"), s("9"), s("10")}},
        {"points without labels: the dates of the grid",
         {{dayOf(2025, 1, 1), 2, ""}, {dayOf(2025, 1, 22), 3, ""}},
         7,
         false,
         {s("1/1/2025"), s("1/8/2025"), s("1/15/2025"), s("1/22/2025")},
         {s("0"), s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7")}},
        {"no points",
         {},
         7,
         false,
         {},
         {s("0"), s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InrChart chart;
        chart.setTitle(s("INR  (Goal: 2.0-3.0)"));
        chart.setLeftMaximum(c.leftMaximum);
        if (c.programMarks) {
            // Returns the complete text of a mark, so "2.5" becomes "<2.5>". The index of the
            // point is not needed here.
            chart.setMarkText([](int, const QString &value) {
                QString text = value;
                return text.prepend(u'<').append(u'>');
            });
        }
        for (const auto &[x, y, label] : c.points)
            chart.addPoint(x, y, s(label));
        const Painted p = paint(chart);
        const ChartDrawing &d = p.drawing;

        EXPECT_EQ(texts(d.dateLabels), c.dateLabels);
        EXPECT_EQ(texts(d.valueLabels), c.valueLabels);
        // An ASSERT, since the loop below uses the same index for the drawn points and the chart's
        // own.
        ASSERT_EQ(d.points.size(), chart.count());
        for (int i = 0; i < chart.count(); ++i) {
            const QPointF at = d.points.at(i);
            // y on the fixed scale, x in order and inside the plot.
            EXPECT_NEAR(at.y(),
                        d.plot.bottom() - chart.point(i).y / c.leftMaximum * d.plot.height(), 0.01);
            EXPECT_TRUE(d.plot.contains(at)) << i;
            if (i > 0) {
                EXPECT_GT(at.x(), d.points.at(i - 1).x());
            }
            // The pointer is black, 2 pixels either side of the point.
            const QPoint centre = at.toPoint();
            EXPECT_TRUE(isDark(p.image.pixel(centre))) << i;
            EXPECT_TRUE(isDark(p.image.pixel(centre + QPoint(1, 1)))) << i;
            EXPECT_FALSE(isDark(p.image.pixel(centre + QPoint(5, 0))) && chart.count() < 10) << i;
        }
        // x is linear in days.
        if (chart.count() == 3) {
            // From November 3 to December 1 is 28 days and to December 15 it is 42, so the middle
            // point has to lie two thirds of the way between the outer ones.
            const double perDay =
                (d.points.at(2).x() - d.points.at(0).x()) / (chart.point(2).x - chart.point(0).x);
            EXPECT_NEAR(d.points.at(1).x() - d.points.at(0).x(),
                        perDay * (chart.point(1).x - chart.point(0).x), 0.01);
        }
        // Every point has its mark, above it, with the program's text.
        ASSERT_EQ(d.marks.size(), chart.count());
        for (const ChartDrawnText &mark : d.marks) {
            // index leads from a mark to its point in date order; a mark's position in the list is
            // not relied on, since marks can be left out on a crowded chart.
            EXPECT_EQ(mark.text, chart.markText(mark.index));
            EXPECT_EQ(mark.text.startsWith(u'<'), c.programMarks);
            EXPECT_LT(mark.rect.bottom(), d.points.at(mark.index).y());
            EXPECT_NEAR(mark.rect.center().x(), d.points.at(mark.index).x(), 0.5);
            EXPECT_GT(inkIn(p.image, mark.rect), 0);
        }
        // Point labels stand under their points; every drawn text has ink.
        for (const ChartDrawnText &label : d.dateLabels) {
            // A date of the grid, such as 1/8/2025 in the row without labels, belongs to no point
            // and has a negative index, so it has no point to be centred under.
            if (label.index >= 0) {
                EXPECT_NEAR(label.rect.center().x(), d.points.at(label.index).x(), 0.5);
            }
            EXPECT_GE(label.rect.top(), d.plot.bottom());
            EXPECT_GT(inkIn(p.image, label.rect), 0) << label.text.toStdString();
        }
        for (const ChartDrawnText &label : d.valueLabels) {
            EXPECT_LE(label.rect.right(), d.plot.left());
            EXPECT_GT(inkIn(p.image, label.rect), 0) << label.text.toStdString();
        }
        EXPECT_GT(inkIn(p.image, d.title), 0);
        expectApart(d.dateLabels, "date labels");
        expectApart(d.marks, "marks");
        // Only the first row has three points, so the picture is saved once.
        if (c.points.size() == 3)
            saveShot(p.image, "chart-three-inrs");
    }
}

TEST(InrChartTest, ValuesOffTheScaleArePinnedToItsEdgeWithTheirMarks)
{
    InrChart chart;
    chart.setLeftMaximum(9);
    // On a scale of 0 to 9, the value 12 would land a third of the plot's height above its top
    // edge and -1 below its bottom edge. Both have to stop at the edge.
    chart.addPoint(dayOf(2025, 1, 1), 12, s("1/1/2025"));
    chart.addPoint(dayOf(2025, 1, 8), 2, s("1/8/2025"));
    chart.addPoint(dayOf(2025, 1, 15), -1, s("1/15/2025"));
    const Painted p = paint(chart);
    const ChartDrawing &d = p.drawing;
    ASSERT_EQ(d.points.size(), 3);
    EXPECT_DOUBLE_EQ(d.points.at(0).y(), d.plot.top());
    EXPECT_DOUBLE_EQ(d.points.at(2).y(), d.plot.bottom());
    EXPECT_TRUE(isDark(p.image.pixel(d.points.at(0).toPoint())));
    ASSERT_EQ(d.marks.size(), 3);
    // The mark keeps the real value, so the reader can tell a pinned point from one that is
    // exactly at the limit.
    EXPECT_EQ(d.marks.at(0).text, s("12"));
    EXPECT_EQ(d.marks.at(2).text, s("-1"));
    for (const ChartDrawnText &mark : d.marks) {
        // A mark sits above its point, so the one for the pinned 12 needs room between the plot's
        // top and the edge of the picture.
        EXPECT_TRUE(QRectF(p.image.rect()).contains(mark.rect)) << mark.text.toStdString();
        EXPECT_GT(inkIn(p.image, mark.rect), 0);
    }
}

TEST(InrChartTest, DateGridStepsInWholeWeeks)
{
    InrChart chart;
    chart.addPoint(dayOf(2025, 1, 1), 2, s("1/1/2025"));
    chart.addPoint(dayOf(2025, 2, 1), 2, s("2/1/2025"));
    // The two points are 31 days apart, which the smallest step of one week covers with a handful
    // of lines.
    EXPECT_DOUBLE_EQ(paint(chart).drawing.dateStep, 7);
    // Now the span is 1826 days, which would need about 260 weekly lines, so the step has to grow.
    chart.addPoint(dayOf(2030, 1, 1), 2, s("1/1/2030"));
    const double step = paint(chart).drawing.dateStep;
    EXPECT_GT(step, 7);
    // A remainder of 0 shows that the larger step is still a whole number of weeks.
    EXPECT_DOUBLE_EQ(std::fmod(step, 7), 0);
}

TEST(InrChartTest, TenYearsStayLegible)
{
    // 1,000 INRs over ten years, every third or fourth day, values wandering around the goal.
    InrChart chart;
    const double first = dayOf(2016, 1, 4);
    for (int i = 0; i < 1000; ++i) {
        // 999 steps of 3.65 days make about 3646 days, close to ten years. The 0.4 puts each
        // result within its day, so the label has to be made from a number that is not whole.
        const double x = first + i * 3.65 + 0.4;
        // A slow wave between 1.3 and 3.7, with 2.5 added to every 13th value. The spikes reach at
        // most 6.2 and set some marks well apart from their neighbours.
        const double y = 2.5 + 1.2 * std::sin(i / 7.0) + (i % 13 == 0 ? 2.5 : 0);
        const QString label = chartDateText(x, kEpoch);
        // Rounds to one decimal, as 2.53 becomes 25.3, then 25, then 2.5, which keeps the marks
        // short.
        chart.addPoint(x, std::round(y * 10) / 10, label);
    }
    const Painted p = paint(chart, {900, 360});
    const ChartDrawing &d = p.drawing;
    ASSERT_EQ(d.points.size(), 1000);
    expectApart(d.dateLabels, "date labels");
    expectApart(d.marks, "marks");
    // Thinned, not emptied: the axis still reads as dates across the decade, and the newest
    // point keeps its mark and its date.
    EXPECT_GE(d.dateLabels.size(), 8);
    EXPECT_LT(d.dateLabels.size(), 20);
    EXPECT_GE(d.marks.size(), 10);
    ASSERT_FALSE(d.marks.isEmpty());
    // Points are in date order, so 999 is the newest of the 1,000. Thinning has to give up older
    // texts to keep it.
    EXPECT_EQ(d.marks.last().index, 999);
    EXPECT_EQ(d.dateLabels.last().index, 999);
    for (const ChartDrawnText &t : d.dateLabels) {
        EXPECT_GE(t.rect.left(), 0);
        EXPECT_LE(t.rect.right(), 900);
    }
    // ASSERT stops at the first stray point instead of reporting up to 1,000 of them.
    for (const QPointF &at : d.points)
        ASSERT_TRUE(d.plot.contains(at));
    saveShot(p.image, "chart-ten-years");
}

TEST(InrChartTest, TextsKeepApartWhenShapingWidensThem)
{
    // The texts are first thinned by their characters' advances and only the survivors are
    // shaped: with wide letter spacing the shaped texts are far wider than that estimate, and
    // what is drawn must still keep apart, placed by its shaped width.
    InrChart chart;
    QFont font = chart.font();
    // Adds 6 pixels to each character, so a date such as 1/6/2020, with 8 characters, grows by 48
    // pixels.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    chart.setFont(font);
    const double first = dayOf(2020, 1, 6);
    // 120 weekly results, far more than the width can label, so the thinning has work to do.
    for (int i = 0; i < 120; ++i) {
        const double x = first + i * 7;
        chart.addPoint(x, 2 + (i % 10) / 10.0, chartDateText(x, kEpoch));
    }
    const Painted p = paint(chart, {900, 360});
    const ChartDrawing &d = p.drawing;
    expectApart(d.dateLabels, "date labels");
    expectApart(d.marks, "marks");
    // expectApart() also passes on an empty list, so both lists have to be shown to hold
    // something.
    ASSERT_FALSE(d.dateLabels.isEmpty());
    ASSERT_FALSE(d.marks.isEmpty());
    // Measured for the image, so that the widths are worked out at the resolution the chart was
    // painted at.
    const QFontMetricsF fm(font, &p.image);
    for (const ChartDrawnText &t : d.dateLabels)
        EXPECT_NEAR(t.rect.width(), fm.horizontalAdvance(t.text), 0.01) << t.text.toStdString();
    // The rectangle of a mark is 4 wider than its text, while that of a date is exactly as wide as
    // its text.
    for (const ChartDrawnText &t : d.marks)
        EXPECT_NEAR(t.rect.width(), fm.horizontalAdvance(t.text) + 4, 0.01) << t.text.toStdString();
}

TEST(InrChartTest, TheWidgetPaintsWhatTheImagePaints)
{
    InrChart chart;
    chart.setTitle(s("INR"));
    chart.addPoint(dayOf(2025, 6, 1), 2.2, s("6/1/2025"));
    chart.addPoint(dayOf(2025, 6, 15), 2.8, s("6/15/2025"));
    chart.resize(500, 250);
    // Both pictures are brought to the same format, since QImage compares formats as well as
    // pixels; this one has no alpha that could differ.
    const QImage screen = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage image = chart.toImage(chart.size()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, image);

    // Gradient background: the top corner is lighter than the bottom one.
    EXPECT_GT(qGray(image.pixel(2, 2)), qGray(image.pixel(2, image.height() - 3)));
    EXPECT_NE(image.pixel(2, 2), image.pixel(2, image.height() - 3));
}

TEST(InrChartTest, EnteringTheChartIsAnnounced)
{
    QWidget window;
    auto *before = new QWidget(&window);
    // A plain QWidget takes no focus by default, and the Tab press needs a widget in front of the
    // chart to start from.
    before->setFocusPolicy(Qt::StrongFocus);
    auto *chart = new InrChart(&window);
    chart->setGeometry(0, 20, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus();
    // Created after the focus is placed, so that only the Tab press below can be counted.
    QSignalSpy entered(chart, &InrChart::entered);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(chart->hasFocus());
    // Exactly one signal for one entry; a second would have the chart announced twice.
    EXPECT_EQ(entered.count(), 1);
}

} // namespace
