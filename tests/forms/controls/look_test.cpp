// What the controls draw: the columns at their stops, the tip's colours, the floating list.
// With CORVANE_CONTROLS_SHOTS set the pictures are also saved as /tmp/controls-<name>.png.
#include "controls/itemtip.h"
#include "controls/qxcombobox.h"
#include "controls/tabtext.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

QImage shot(QWidget *widget, const char *name)
{
    const QImage image = widget->grab().toImage();
    if (qEnvironmentVariableIsSet("CORVANE_CONTROLS_SHOTS"))
        image.save(QStringLiteral("/tmp/controls-%1.png").arg(q(name)));
    return image;
}

// Mouse movement straight to the widget: the offscreen platform gives a cursor move to the
// first window under it, not the top-most one.
void hover(QWidget *widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

bool inkInColumn(const QImage &image, int x, int top, int bottom)
{
    const QRgb background = image.pixel(x, top);
    for (int y = top; y < bottom; ++y) {
        if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 80)
            return true;
    }
    return false;
}

TEST(ControlsLookTest, RowsDrawTheirFieldsInColumns)
{
    QWidget form;
    form.resize(420, 200);
    auto *combo = new TQXComboBox(&form);
    combo->setStyle(TQXComboBox::Simple);
    combo->setPieces(q("2,3"));
    combo->setTabPositions(q("5,45"));
    combo->setSorted(true);
    combo->items().assign({q("77^S4321^SMITH,ANN"), q("12^J1234^JONES,ROBERT"),
                           q("31^W0007^WASHINGTON-WILLIAMS,CHRISTOPHER")});
    combo->setGeometry(10, 10, 400, 150);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    combo->setItemIndex(1);

    TQXListBox *list = combo->listBox();
    const QImage image = shot(list->viewport(), "simple");
    shot(&form, "simple-form");
    const int stop = 5 * cvn::averageCharWidth(list->fontMetrics());
    const QRect row = list->visualRect(list->items().index(0));
    // Nothing between the end of the first field and the column stop; ink just after it.
    const int firstEnd = 2 + list->fontMetrics().horizontalAdvance(q("J1234"));
    for (int x = firstEnd + 1; x < 2 + stop - 1; ++x) // a letter may reach one pixel left
        EXPECT_FALSE(inkInColumn(image, x, row.top() + 1, row.bottom())) << x;
    bool inkAfterStop = false;
    for (int x = 2 + stop; x < 2 + stop + 4; ++x)
        inkAfterStop = inkAfterStop || inkInColumn(image, x, row.top() + 1, row.bottom());
    EXPECT_TRUE(inkAfterStop);
}

TEST(ControlsLookTest, TipAndFloatingList)
{
    QWidget form;
    form.resize(300, 240);
    auto *combo = new TQXComboBox(&form);
    combo->setPieces(q("1"));
    combo->setItemTipColor(QColor(255, 255, 200));
    QStringList lines {q("Atrial fibrillation^I48.91"), q("Aortic valve replacement^Z95.2"),
                       // Longer than the screen is wide: the floating list stops at the screen's
                       // edge, and the tip shows the rest.
                       q("Deep vein thrombosis of the left lower extremity, chronic, with a "
                         "history of recurrent embolism despite adequate anticoagulation and "
                         "bridging^I82.5"),
                       q("Pulmonary embolism^I26.99"), q("Other")};
    combo->items().assign(lines);
    combo->setGeometry(20, 20, 180, 0);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    combo->setFocus();
    shot(&form, "dropdown-closed");
    combo->setItemIndex(0);
    combo->setDroppedDown(true);
    TQXListBox *list = combo->listBox();
    shot(combo->dropDownPanel(), "floating-list");

    hover(list->viewport(), list->visualRect(list->items().index(2)).center());
    cvn::ItemTip *tip = cvn::ItemTip::instance();
    ASSERT_TRUE(tip->isVisible());
    const QImage plain = shot(tip, "tip");
    EXPECT_EQ(plain.pixelColor(1, 1), QColor(255, 255, 200));
    EXPECT_GT(tip->width(), list->viewport()->width());

    hover(list->viewport(), list->visualRect(list->items().index(0)).center());
    ASSERT_TRUE(tip->isVisible());
    const QImage selected = shot(tip, "tip-selected");
    EXPECT_EQ(selected.pixelColor(1, 1), list->palette().color(QPalette::Highlight));
}

} // namespace
