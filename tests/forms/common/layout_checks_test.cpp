// The shared layout checks find what they are for: a text cut by its control, a squeezed
// control, a drop-down narrower than its items; and they pass a control that shows its text.
#include "layout_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Sizes are taken from the measured width of the text, so the cases hold for whatever font is in
// use. The label has no frame and passes at exactly that width; 3 pixels less cuts it. The other
// controls need room beyond the text.
TEST(LayoutChecksTest, TextThatDoesNotFitItsControl)
{
    // Declared before its children: they are destroyed first and leave the window, which therefore
    // does not delete objects that live on the stack.
    QWidget window;
    window.resize(400, 200);
    const QString text = u"Max Calls Retained"_qs;
    QLabel label(text, &window);
    QPushButton button(text, &window);
    QCheckBox check(text, &window);
    QRadioButton radio(text, &window);
    QLabel wrapped(u"A long line of text that has to wrap over several lines"_qs, &window);
    wrapped.setWordWrap(true);
    window.show();
    const int textWidth = label.fontMetrics().size(0, text).width();

    // A control can fail in either direction: the third label is wide enough but 3 pixels too low,
    // and the wrapped text fails when there is height for one line only.
    const struct
    {
        QWidget *control;
        int width;
        int height;
        bool fits;
    } cases[] = {
        {&label, textWidth, 20, true},
        {&label, textWidth - 3, 20, false},
        {&label, textWidth + 4, label.fontMetrics().height() - 3, false},
        {&button, textWidth + 40, 25, true},
        {&button, textWidth, 25, false}, // no room left for the frame and margins
        {&check, textWidth + 40, 20, true},
        {&check, textWidth + 5, 20, false}, // the indicator takes its share
        {&radio, textWidth + 40, 20, true},
        {&radio, textWidth, 20, false},
        {&wrapped, 150, 120, true},
        {&wrapped, 150, label.fontMetrics().height(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.control->metaObject()->className() << " " << c.width << "x" << c.height);
        c.control->resize(c.width, c.height);
        EXPECT_EQ(cvn::test::textOverflow(*c.control).isEmpty(), c.fits)
            << qPrintable(cvn::test::textOverflow(*c.control));
    }

    // The table leaves these controls at sizes that fail. They get fitting sizes again so that the
    // label is the only one cut: EXPECT_NONFATAL_FAILURE wants exactly one failure.
    button.resize(textWidth + 40, 25);
    check.resize(textWidth + 40, 20);
    radio.resize(textWidth + 40, 20);
    wrapped.resize(150, 120);
    label.resize(textWidth - 3, 20);
    EXPECT_NONFATAL_FAILURE(cvn::test::expectTextsFit(window, u"window"_qs), "is cut");
    // The label is still too narrow, so this passing shows that hidden controls are left out.
    label.hide();
    cvn::test::expectTextsFit(window, u"window"_qs);
}

TEST(LayoutChecksTest, NamedControlsMustBeThereInsideAndNotSqueezed)
{
    QWidget window;
    window.resize(300, 100);
    QComboBox combo(&window);
    combo.setObjectName(u"combo"_qs);
    // Exactly the minimum height still passes; 4 pixels less, further down, counts as squeezed.
    combo.setGeometry(10, 10, 120, combo.minimumSizeHint().height());
    cvn::test::checkWindowLayout(window, u"fine"_qs, {u"combo"_qs});

    EXPECT_NONFATAL_FAILURE(cvn::test::checkWindowLayout(window, u"w"_qs, {u"missing"_qs}),
                            "missing");
    combo.setGeometry(10, 10, 120, combo.minimumSizeHint().height() - 4);
    EXPECT_NONFATAL_FAILURE(cvn::test::checkWindowLayout(window, u"w"_qs, {u"combo"_qs}),
                            "squeezed");
    // 250 + 120 = 370 reaches past the window's width of 300.
    combo.setGeometry(250, 10, 120, combo.minimumSizeHint().height());
    EXPECT_NONFATAL_FAILURE(cvn::test::checkWindowLayout(window, u"w"_qs, {u"combo"_qs}),
                            "outside");
}

TEST(LayoutChecksTest, DropDownShowsItsItemsOrTheirTips)
{
    QWidget window;
    QComboBox combo(&window);
    combo.setObjectName(u"combo"_qs);
    combo.setGeometry(0, 0, 140, 24);
    combo.addItems({u"Short"_qs, u"Deep vein thrombosis of lower extremity"_qs});
    window.show();
    // A popup no wider than the box itself.
    combo.view()->window()->setMaximumWidth(combo.width());
    EXPECT_NONFATAL_FAILURE(cvn::test::expectDropDownFits(combo, u"w"_qs), "lower extremity");
    // A tip with the full text makes up for an item that is cut.
    combo.setItemData(1, combo.itemText(1), Qt::ToolTipRole);
    cvn::test::expectDropDownFits(combo, u"w"_qs);
    // Both the width limit and the tip are taken back, so the last check can pass only because the
    // list is wide enough.
    combo.view()->window()->setMaximumWidth(QWIDGETSIZE_MAX);
    combo.setItemData(1, QVariant(), Qt::ToolTipRole);
    // The text's width, plus what the list needs around an item, plus 4 pixels to spare.
    combo.view()->setMinimumWidth(combo.view()->fontMetrics().horizontalAdvance(combo.itemText(1))
                                  + cvn::test::dropDownItemOverhead(combo) + 4);
    cvn::test::expectDropDownFits(combo, u"w"_qs);
}

} // namespace
