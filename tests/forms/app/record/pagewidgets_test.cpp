// The page helpers on real widgets: a caption marked as required for a new patient gets its
// "* " in front of it without its own text moving.
#include "app/record/pagewidgets.h"

#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The leftmost column with ink inside the rows of r, or -1.
int firstInk(const QImage &image, const QRect &r)
{
    for (int x = r.left(); x <= r.right(); ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (isDark(image.pixel(x, y)))
                return x;
        }
    }
    return -1;
}

// For each column from x0 up to x1: whether it holds ink between rows y0 and y1.
std::vector<bool> inkColumns(const QImage &image, int x0, int x1, int y0, int y1)
{
    std::vector<bool> columns;
    for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; ++y)
            ink = isDark(image.pixel(x, y));
        columns.push_back(ink);
    }
    return columns;
}

QImage shot(QWidget &page)
{
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(PageWidgetsTest, AMarkedCaptionKeepsItsTextWhereItWas)
{
    QWidget page;
    page.resize(260, 40);
    page.setAutoFillBackground(false);
    auto *caption = new QLabel(QStringLiteral("INR &Goal:"), &page);
    caption->setGeometry(30, 8, 110, 22);
    auto *box = new QLineEdit(&page);
    box->setGeometry(142, 8, 100, 22);
    caption->setBuddy(box);

    const QImage before = shot(page);
    const int textStart = firstInk(before, QRect(30, 8, 110, 22));
    ASSERT_GE(textStart, 30);

    cvn::markRequired(box, caption);
    EXPECT_EQ(caption->text(), QStringLiteral("* INR &Goal:"));
    const QImage after = shot(page);
    // The tag's ink lies left of where the caption began; the caption's own ink is where
    // it was.
    const int tagStart = firstInk(after, QRect(0, 8, 140, 22));
    EXPECT_GE(tagStart, 0);
    EXPECT_LT(tagStart, textStart);
    // The caption's ink columns line up best with no shift (the tag's width may end
    // between pixels, which redraws the edges of the letters).
    const std::vector<bool> was = inkColumns(before, textStart, 130, 8, 30);
    int bestShift = 0;
    int fewest = std::numeric_limits<int>::max();
    for (int shift = -12; shift <= 12; ++shift) {
        const std::vector<bool> is = inkColumns(after, textStart + shift, 130 + shift, 8, 30);
        int differing = 0;
        for (size_t x = 0; x < was.size(); ++x)
            differing += was[x] != is[x] ? 1 : 0;
        if (differing < fewest) {
            fewest = differing;
            bestShift = shift;
        }
    }
    EXPECT_LE(std::abs(bestShift), 1);

    // Marked once only: a second mark neither tags nor moves it again.
    const QRect marked = caption->geometry();
    cvn::markRequired(box, caption);
    EXPECT_EQ(caption->text(), QStringLiteral("* INR &Goal:"));
    EXPECT_EQ(caption->geometry(), marked);
}

TEST(PageWidgetsTest, ACaptionPlacedByALayoutIsTaggedWhereTheLayoutPutsIt)
{
    QWidget page;
    auto *outer = new QVBoxLayout(&page);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    auto *caption = new QLabel(QStringLiteral("Duration:"), &page);
    auto *box = new QLineEdit(&page);
    form->addRow(caption, box);
    EXPECT_TRUE(cvn::placedByLayout(caption));
    EXPECT_FALSE(cvn::placedByLayout(&page));
    const QRect geometry = caption->geometry();
    cvn::markRequired(box, caption);
    EXPECT_EQ(caption->text(), QStringLiteral("* Duration:"));
    EXPECT_EQ(caption->geometry(), geometry);
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::yellow));
}

} // namespace
