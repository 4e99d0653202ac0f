/*
 * Checks that tabbed text is measured and drawn with its columns at the given stops. Expected
 * positions come from the metrics of the application's font, so a QApplication must exist before
 * the tests run, but no particular font is assumed. The drawing check paints into an image and
 * searches it for the first dark column.
 */
#include "controls/tabtext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(TabTextTest, StopsAreAverageLetterWidths)
{
    const QFontMetrics fm(QApplication::font());
    // Whole-number division plus one always lands above the true average: 400 pixels for the 52
    // letters would give 7 + 1 = 8.
    const int unit =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            / 52
        + 1;
    EXPECT_EQ(cvn::averageCharWidth(fm), unit);
    EXPECT_EQ(cvn::tabStopPixels({5, 45}, false, fm), (QVector<int> {5 * unit, 45 * unit}));
    EXPECT_EQ(cvn::tabStopPixels({5, 45}, true, fm), (QVector<int> {5, 45}));
}

TEST(TabTextTest, ColumnsStartAtTheirStops)
{
    const QFontMetrics fm(QApplication::font());
    const QString name = QStringLiteral("SMITH");
    EXPECT_EQ(cvn::tabbedTextWidth(QStringLiteral("12\tSMITH"), {100}, fm),
              100 + fm.horizontalAdvance(name));
    // A field that runs past a stop moves on to the next one.
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    // The wide field must really pass the stop at 30, or moving on to 400 would not be tested.
    ASSERT_GT(fm.horizontalAdvance(wide), 30);
    EXPECT_EQ(cvn::tabbedTextWidth(wide + QStringLiteral("\tx"), {30, 400}, fm),
              400 + fm.horizontalAdvance(QStringLiteral("x")));
    // A negative stop ends its column there.
    EXPECT_EQ(cvn::tabbedTextWidth(QStringLiteral("a\tSMITH"), {-200}, fm), 200);

    // Drawn: nothing between the first field and the stop, ink right after the stop.
    QImage image(300, fm.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.setPen(Qt::black);
    cvn::drawTabbedText(painter, image.rect(), QStringLiteral("12\tSMITH"), {100});
    painter.end();
    auto inkInColumn = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
        return false;
    };
    int firstInk = -1;
    for (int x = fm.horizontalAdvance(QStringLiteral("12")) + 2; x < image.width(); ++x) {
        if (inkInColumn(x)) {
            firstInk = x;
            break;
        }
    }
    EXPECT_GE(firstInk, 100);
    // Half the width of the S leaves room for the blank at its left edge.
    EXPECT_LE(firstInk, 100 + fm.horizontalAdvance(QStringLiteral("S")) / 2);
}

} // namespace
