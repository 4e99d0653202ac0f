/*
 * Checks how a form built at a small design font is scaled to the main window's font, using live
 * widgets. Apart from the clamp on plain rectangles, each test first sets the main window's font
 * through the fixture, which works out a horizontal and a vertical factor from the two fonts. It
 * then builds a form, runs a fitting function on it and compares the result with design numbers
 * multiplied by those factors. The expected sizes therefore follow the installed fonts instead of
 * being fixed pixel counts. The primary screen's work area matters too, because a scaled form is
 * moved or cut to stay inside it.
 */
#include "common/formscaling.h"
#include "common/textmetrics.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <gtest/gtest.h>

namespace {

const QFont kDesign(QStringLiteral("DejaVu Sans"), 8);

// The main window whose font the forms are scaled to, and the two factors worked out
// here from the fonts themselves.
class FormScalingTest : public ::testing::Test
{
protected:
    // Must run before a form is fitted: it registers the main window and sets the factors that
    // sx() and sy() use. The horizontal factor is the width ratio of the 52 letters and the
    // vertical one the ratio of pixel sizes, so the two can differ, above all when the family
    // changes.
    void useApplicationFont(const QFont &font)
    {
        m_main.setFont(font);
        cvn::setApplicationMainWindow(&m_main);
        const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_h = double(TextWidthForFont(font, letters)) / TextWidthForFont(kDesign, letters);
        // QFontInfo describes the font that was really resolved, with points already turned into
        // pixels. pixelSize() is an int, so without the cast a ratio such as 21 / 11 would drop to
        // 1.
        m_v = double(QFontInfo(font).pixelSize()) / QFontInfo(kDesign).pixelSize();
    }
    // m_main is destroyed with the fixture, after this call, so the registration is withdrawn
    // first and no later test starts with a pointer to a dead window.
    void TearDown() override { cvn::setApplicationMainWindow(nullptr); }

    // Rounds halves up: 25 at a factor of 1.5 gives 37.5 and so 38. The rounding is done per
    // value, so the sum or difference of two scaled values can be a pixel off the scaled sum or
    // difference.
    int sx(int v) const { return int(std::trunc(v * m_h + 0.5)); }
    int sy(int v) const { return int(std::trunc(v * m_v + 0.5)); }
    // The origin need not be 0,0 when a panel takes the top or left of the screen, so tests add
    // x() and y() to the positions they choose.
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A form at the design font with children placed by hand.
    struct Form
    {
        // Declared first because the initializers below pass its address as parent; its destructor
        // deletes those children.
        QWidget window;
        QLabel *label = new QLabel(QStringLiteral("INR"), &window);
        QPushButton *ok = new QPushButton(QStringLiteral("OK"), &window);
        QLineEdit *edit = new QLineEdit(&window);
        QTabWidget *tabs = new QTabWidget(&window);
        QLabel *onPage = nullptr;

        // The size is the one at the design font. At 300x200 the button lands on 210,165 and ends
        // 10 pixels from the right and bottom edges, and the edit is 280 wide with 10 pixels free
        // on both sides.
        explicit Form(QSize size)
        {
            window.setFont(kDesign);
            window.setGeometry(QRect(QPoint(workArea().x() + 10, workArea().y() + 10), size));
            label->setGeometry(10, 10, 80, 20);
            ok->setGeometry(size.width() - 90, size.height() - 35, 80, 25);
            cvn::setAnchors(ok, Qt::RightEdge | Qt::BottomEdge);
            edit->setGeometry(10, 40, size.width() - 20, 22);
            cvn::setAnchors(edit, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge);
            tabs->setGeometry(10, 70, 150, 60);
            // Made without a parent: addTab() hands it to the tab widget, which deletes it
            // together with its label.
            auto *page = new QWidget;
            onPage = new QLabel(QStringLiteral("on page"), page);
            onPage->setGeometry(5, 5, 50, 20);
            tabs->addTab(page, QStringLiteral("Page"));
        }
        // The label on the page is given relative to its page, the other children relative to the
        // window.
        QList<QRect> geometries() const
        {
            return {window.geometry(), label->geometry(), ok->geometry(),
                    edit->geometry(),  tabs->geometry(),  onPage->geometry()};
        }
    };

    QMainWindow m_main;
    double m_h = 1;
    double m_v = 1;
};

// Both factors are 1 here, so a shift of a single pixel counts as an error. The form is built anew
// for each function, since fitting changes it.
TEST_F(FormScalingTest, SameFontKeepsSizeAndLayout)
{
    useApplicationFont(kDesign);
    for (const auto fit : {&FitFormToFont, &FitAlignedFormToFont}) {
        Form form(QSize(300, 200));
        const QList<QRect> before = form.geometries();
        fit(&form.window);
        EXPECT_EQ(form.geometries(), before);
        EXPECT_EQ(form.window.font().pointSize(), 8);
    }
}

TEST_F(FormScalingTest, ChildrenFollowTheirAnchorsInTheScaledForm)
{
    // Another family than the form's, so that the check on the family at the end can tell a
    // changed size from a replaced font.
    useApplicationFont(QFont(QStringLiteral("DejaVu Serif"), 16));
    // With factors above 1.5 even the smallest design value, 5, becomes at least 8, so a child
    // left unscaled cannot pass for a scaled one.
    ASSERT_GT(m_h, 1.5);
    ASSERT_GT(m_v, 1.5);
    Form form(QSize(300, 200));
    FitFormToFont(&form.window);
    const int W = sx(300);
    const int H = sy(200);
    EXPECT_EQ(form.window.size(), QSize(W, H));
    EXPECT_EQ(form.label->geometry(), QRect(sx(10), sy(10), sx(80), sy(20)));
    // Measured back from the scaled right and bottom edges, not from a scaled left and top. At a
    // factor of 1.75 that is 525 - 158 = 367, while sx(210) would be 368.
    EXPECT_EQ(form.ok->geometry(), QRect(W - sx(90), H - sy(35), sx(80), sy(25)));
    EXPECT_EQ(form.edit->geometry(), QRect(sx(10), sy(40), W - sx(20), sy(22)));
    EXPECT_EQ(form.tabs->geometry(), QRect(sx(10), sy(70), sx(150), sy(60)));
    EXPECT_EQ(form.onPage->geometry(), QRect(sx(5), sy(5), sx(50), sy(20)));
    // Only the size changes, the family stays the form's.
    EXPECT_EQ(form.window.font().pointSize(), 16);
    EXPECT_EQ(form.window.font().family(), kDesign.family());
}

TEST_F(FormScalingTest, RightAnchoredButtonKeepsItsScaledDistanceWhenTheFormIsCut)
{
    useApplicationFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    // Scaled, this form would be wider than the work area: it is cut to the work area.
    const int width = workArea().width() * 3 / 4;
    // At a factor near 2, three quarters of the work area become about one and a half, well past
    // the limit.
    Form form(QSize(width, 150));
    FitFormToFont(&form.window);
    const int W = form.window.width();
    // The frame, not the client area, has to fill the work area. The checks below mean nothing
    // unless the form was cut, hence the ASSERT.
    ASSERT_EQ(form.window.frameGeometry().width(), workArea().width());
    EXPECT_EQ(form.window.frameGeometry().left(), workArea().left());
    // QRect::right() is left + width - 1, so the extra 1 gives the true gap. The gap is a
    // difference of two rounded values: at 1.94 it is 175 - 155 = 20, where sx(10) would be 19.
    EXPECT_EQ(W - form.ok->geometry().right() - 1, sx(90) - sx(80));
    EXPECT_LT(form.ok->geometry().right(), W);
    EXPECT_EQ(form.edit->geometry().width(), W - sx(20));
    EXPECT_EQ(form.label->geometry().left(), sx(10));
}

TEST_F(FormScalingTest, FormPastTheWorkAreaBottomMovesUp)
{
    useApplicationFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    const QRect area = workArea();
    for (const auto fit : {&FitFormToFont, &FitAlignedFormToFont}) {
        Form form(QSize(200, 150));
        // The top is 200 above the bottom edge: the form fits at its design height of 150, but not
        // once it is about twice as high.
        form.window.move(area.x() + 40, area.y() + area.height() - 200);
        fit(&form.window);
        const QRect frame = form.window.frameGeometry();
        // y() + height() is used because QRect::bottom() is one pixel less.
        EXPECT_EQ(frame.y() + frame.height(), area.y() + area.height());
        // The scaled form still fits the work area, so it is moved without being cut.
        EXPECT_EQ(form.window.height(), sy(150));
        EXPECT_EQ(frame.x(), area.x() + 40);
    }
}

TEST_F(FormScalingTest, WorkAreaClamp)
{
    const QRect area(0, 20, 800, 580); // bottom edge at 600, right edge at 800
    // An overshoot is taken off the position: a bottom at 650 is 50 past 600, so y goes from 550
    // to 500. When the size itself exceeds the area, it is cut and the rectangle starts at the
    // area's edge, as with the height of 700 that becomes 580 at y 20.
    const struct
    {
        QRect in, out;
    } cases[] = {
        {{10, 30, 100, 100}, {10, 30, 100, 100}},
        {{10, 550, 100, 100}, {10, 500, 100, 100}}, // past the bottom: up
        {{10, 0, 100, 100}, {10, 20, 100, 100}}, // above the top: down
        {{10, 0, 100, 700}, {10, 20, 100, 580}}, // taller: moved and cut
        {{750, 30, 100, 100}, {700, 30, 100, 100}}, // past the right edge: left
        {{-50, 30, 900, 100}, {0, 30, 800, 100}}, // wider: moved and cut
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::clampToWorkArea(c.in, area), c.out) << c.in.x() << "," << c.in.y();
}

TEST_F(FormScalingTest, FontsOfTheFormsSizeTakeTheNewSize)
{
    useApplicationFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    QWidget form;
    form.setFont(kDesign);
    auto *inherits = new QLabel(&form);
    auto *bold = new QLabel(&form);
    QFont boldFont = kDesign;
    boldFont.setBold(true);
    // Setting a font with its own size stops this label from following the form's size, so the fit
    // has to change it separately, and keep the bold.
    bold->setFont(boldFont);
    auto *bigger = new QLabel(&form);
    // 12 differs from the form's 8 points, so this size counts as chosen on purpose and stays.
    bigger->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    auto *memo = new QTextEdit(&form);
    memo->setHtml(QStringLiteral("<p>one <span style=\"font-size:8pt\">two</span></p>"));
    QTextCursor selection = memo->textCursor();
    // Selects two characters, to show that changing the formats of the document leaves the user's
    // selection as it was.
    selection.setPosition(1);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);

    FitFormToFont(&form);
    EXPECT_EQ(inherits->font().pointSize(), 16);
    EXPECT_EQ(bold->font().pointSize(), 16);
    EXPECT_TRUE(bold->font().bold());
    EXPECT_EQ(bigger->font().pointSize(), 12);
    QTextCursor probe(memo->document());
    // charFormat() describes the character before the cursor. In "one two" that is the "w" at
    // index 5, inside the span with its own size.
    probe.setPosition(6); // inside "two"
    EXPECT_EQ(probe.charFormat().fontPointSize(), 16);
    EXPECT_EQ(memo->textCursor().selectionStart(), 1);
    EXPECT_EQ(memo->textCursor().selectionEnd(), 3);
}

TEST_F(FormScalingTest, ItemViewsScaleColumnsItemsAndRows)
{
    const QFont target(QStringLiteral("DejaVu Sans"), 16);
    useApplicationFont(target);
    QWidget form;
    form.setFont(kDesign);
    auto *tree = new QTreeWidget(&form);
    // A tree's last column stretches to fill the header by default, so the test compares the two
    // columns before it.
    tree->setColumnCount(3);
    tree->header()->resizeSection(0, 50);
    tree->header()->resizeSection(1, 60);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    auto *fitted = new QTreeWidget(&form);
    fitted->setColumnCount(2);
    fitted->header()->resizeSection(0, 70);
    // A stretched column gets its width from the room in the header, so scaling its old width
    // would be pointless.
    fitted->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *list = new QListWidget(&form);
    list->setGridSize(QSize(40, 20));
    auto *table = new QTableWidget(3, 2, &form);

    FitFormToFont(&form);
    EXPECT_EQ(tree->header()->sectionSize(0), sx(50));
    EXPECT_EQ(tree->header()->sectionSize(1), sx(60));
    EXPECT_EQ(list->gridSize(), QSize(sx(40), sy(20)));
    // Row height is derived from the new font rather than scaled from the old height: one and a
    // half times the pixel size, rounded down, so 21 gives 31.
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), QFontInfo(target).pixelSize() * 3 / 2);
    EXPECT_NE(fitted->header()->sectionSize(0), sx(70));
}

TEST_F(FormScalingTest, LaidOutFormsLeaveTheirChildrenToTheLayout)
{
    useApplicationFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    for (const auto fit : {&FitFormToFont, &FitAlignedFormToFont}) {
        QDialog form;
        form.setFont(kDesign);
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new QLineEdit(&form);
        auto *button = new QPushButton(QStringLiteral("Close"), &form);
        // Minimum and maximum are both 50 now, so the layout cannot widen the button; its width
        // grows only if the limits are scaled.
        button->setFixedWidth(50);
        layout->addWidget(edit);
        layout->addWidget(button);
        form.resize(200, 120);
        // The form is not shown, so the layout is carried out by hand to give the children real
        // geometry before the fit.
        layout->activate();
        fit(&form);
        EXPECT_EQ(form.size(), QSize(sx(200), sy(120)));
        const QMargins m = layout->contentsMargins();
        EXPECT_EQ(edit->width(), form.width() - m.left() - m.right());
        if (fit == &FitFormToFont) {
            EXPECT_EQ(button->width(), sx(50));
        }
    }
}

// A form that lays itself out when it is resized, and counts how often.
class CountingForm : public QWidget
{
public:
    int resizes = 0;
    QSize lastSize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ++resizes;
        lastSize = event->size();
    }
};

TEST_F(FormScalingTest, ResizeHandlingRunsOnceOnTheFinalSize)
{
    useApplicationFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    CountingForm form;
    form.setFont(kDesign);
    // Wide enough to be cut by the work area after scaling: two size changes, one event.
    form.setGeometry(workArea().x() + 10, workArea().y() + 10, workArea().width() * 3 / 4, 100);
    auto *label = new QLabel(QStringLiteral("x"), &form);
    label->setGeometry(5, 5, 40, 20);
    form.show();
    QCoreApplication::processEvents();
    // Showing the form brings a resize event of its own, so counting starts after those events are
    // through.
    form.resizes = 0;
    FitFormToFont(&form);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.resizes, 1);
    EXPECT_EQ(form.frameGeometry().width(), workArea().width());
    EXPECT_EQ(form.lastSize, form.size());
}

} // namespace
