/*
 * Checks a list box whose items are caret-separated lines of which chosen pieces are shown, and
 * the tip window that repeats a row's text on top of it. Tests of items and selection use a bare
 * list that is never shown; those that need focus, geometry or the mouse use a fixture with a
 * shown, active window. All lists share one tip, so its owner and text change as the mouse or the
 * keyboard moves from row to row. The tests fetch it after a list has been built.
 */
#include "controls/itemtip.h"
#include "controls/qxlistbox.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A shown, active window holding one list of rows "n^Row n".
struct ListFixture
{
    // Both %1 marks take the same number, so row 7 is "7^Row 7" and shows "Row 7". The height is a
    // whole number of rows plus the frame above and below, which makes the page size predictable.
    explicit ListFixture(int rows = 20, int visibleRows = 6)
    {
        list = new TQXListBox(&window);
        list->setPieces(q("2"));
        QStringList lines;
        for (int i = 0; i < rows; ++i)
            lines << QStringLiteral("%1^Row %1").arg(i);
        list->items().assign(lines);
        list->setGeometry(10, 10, 200, visibleRows * list->itemHeight() + 2 * list->frameWidth());
        window.resize(260, 300);
        window.show();
        window.activateWindow();
        list->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The point is in viewport coordinates and follows scrolling, so events at it must go to the
    // viewport and the row must be in view.
    QPoint rowCentre(int row) const { return list->visualRect(list->items().index(row)).center(); }

    QWidget window;
    // A child of the window, which deletes it.
    TQXListBox *list;
};

// Reading an item or text() gives the whole lines, the latter with a line end after the last one
// too. The display and indexOf() use the chosen pieces: with piece 1 shown, "1048" is found and
// the full line is not.
TEST(QXListBoxTest, ItemsKeepFullLinesWhileShowingChosenColumns)
{
    TQXListBox list;
    list.setPieces(q("2,3"));
    list.setTabPositions(q("5,45"));
    list.items().add(q("1048^1234^SMITH,JOHN"));
    list.items().add(q("noCaret"));
    EXPECT_EQ(list.items()[0], q("1048^1234^SMITH,JOHN"));
    EXPECT_EQ(list.displayText(0), q("1234\tSMITH,JOHN"));
    EXPECT_EQ(list.items().data(list.items().index(0)).toString(), q("1234\tSMITH,JOHN"));
    EXPECT_EQ(list.items().text(), q("1048^1234^SMITH,JOHN\r\nnoCaret\r\n"));
    list.setPieces(q("1"));
    EXPECT_EQ(list.displayText(1), q("noCaret"));
    EXPECT_EQ(list.items().indexOf(q("1048^1234^SMITH,JOHN")), -1);
    EXPECT_EQ(list.items().indexOf(q("1048")), 0);

    // A bad setting is refused and the previous positions stay.
    EXPECT_THROW(list.setTabPositions(q("45,5")), cvn::ControlError);
    EXPECT_EQ(list.tabPositions(), q("5,45"));
    EXPECT_THROW(list.setHideSynonyms(true), cvn::ControlError);
}

// Sorting follows what is shown. With whole lines the order is a^3, b^2, c^1 and the selected line
// is row 2; by piece 2 it becomes 1, 2, 3 and the same line is row 0.
TEST(QXListBoxTest, SelectionFollowsItsItemWhenPiecesResort)
{
    TQXListBox list;
    list.setSorted(true);
    list.items().assign({q("c^1"), q("a^3"), q("b^2")});
    list.setItemIndex(list.items().indexOf(q("c^1")));
    ASSERT_EQ(list.itemIndex(), 2);
    QSignalSpy change(&list, &TQXListBox::change);
    list.setPieces(q("2"));
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(list.items()[list.itemIndex()], q("c^1"));
    EXPECT_EQ(change.count(), 1); // the selected index moved
}

// Here change also fires for calls from code, unlike in the combo box, whenever the selected index
// becomes a different number. Inserting above the selection moves it from 1 to 2 and fires;
// removing the selected row gives -1 and fires; setting -1 again does not.
TEST(QXListBoxTest, ChangeFiresWhenTheSelectedIndexMoves)
{
    TQXListBox list;
    list.items().assign({q("a^A"), q("b^B"), q("c^C")});
    QSignalSpy change(&list, &TQXListBox::change);

    EXPECT_EQ(list.selectByID(q("b")), 1);
    EXPECT_EQ(change.count(), 1);
    // A miss keeps the earlier selection, while the combo box clears it.
    EXPECT_EQ(list.selectByID(q("B")), -1); // identifiers are case-sensitive
    EXPECT_EQ(list.itemIndex(), 1);
    list.items().add(q("d^D"));
    EXPECT_EQ(change.count(), 1); // the selected item stayed at 1
    list.items().insert(0, q("z^Z"));
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(change.count(), 2);
    list.items().remove(2);
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(change.count(), 3);
    list.setItemIndex(-1);
    EXPECT_EQ(change.count(), 3);
}

TEST(QXListBoxTest, KeysMoveAndSelectTheFocusedRow)
{
    ListFixture f(20, 6); // six whole rows: a page is five
    // A page of five takes row 0 to 5 and row 7 to 2. From row 17 it would reach 22 and stops at
    // the last row, 19; Up on row 0 stays where it is.
    const struct
    {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {5, Qt::Key_Up, 4},       {5, Qt::Key_Left, 4},       {5, Qt::Key_Down, 6},
        {5, Qt::Key_Right, 6},    {5, Qt::Key_Home, 0},       {5, Qt::Key_End, 19},
        {0, Qt::Key_PageDown, 5}, {17, Qt::Key_PageDown, 19}, {7, Qt::Key_PageUp, 2},
        {0, Qt::Key_Up, 0},
    };
    for (const auto &c : cases) {
        f.list->setItemIndex(c.from);
        // Made after the starting row is set, as that call can fire change itself.
        QSignalSpy change(f.list, &TQXListBox::change);
        QTest::keyClick(f.list, c.key);
        EXPECT_EQ(f.list->itemIndex(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(change.count(), c.from == c.to ? 0 : 1);
        // The new row must also have been scrolled into view, or its centre would lie outside the
        // viewport.
        EXPECT_TRUE(f.list->viewport()->rect().contains(f.rowCentre(c.to)));
    }
    QSignalSpy committed(f.list, &TQXListBox::committed);
    f.list->setItemIndex(3);
    QTest::keyClick(f.list, Qt::Key_Return);
    QTest::keyClick(f.list, Qt::Key_Space);
    ASSERT_EQ(committed.count(), 2);
    EXPECT_EQ(committed.at(0).at(0).toInt(), 3);
}

TEST(QXListBoxTest, ClickSelectsTheRow)
{
    ListFixture f;
    QSignalSpy change(f.list, &TQXListBox::change);
    QSignalSpy click(f.list, &TQXListBox::click);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.rowCentre(2));
    EXPECT_EQ(f.list->itemIndex(), 2);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(click.count(), 1);
}

TEST(QXListBoxTest, ItemTipCoversTheRowUnderTheMouse)
{
    ListFixture f;
    cvn::ItemTip *tip = cvn::ItemTip::instance();
    ASSERT_NE(tip, nullptr);
    // Sixty wide letters make this row's text much longer than the list, for the width check
    // further down.
    f.list->items().put(3, q("3^") + QString(60, u'W'));
    f.list->setItemIndex(1);

    QTest::mouseMove(f.list->viewport(), f.rowCentre(2));
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->owner(), f.list);
    EXPECT_EQ(tip->text(), q("Row 2"));
    const QRect row = f.list->visualRect(f.list->items().index(2));
    // When the text fits, the tip covers the row exactly and is as wide as the viewport, not as
    // the text.
    EXPECT_EQ(tip->geometry(),
              QRect(f.list->viewport()->mapToGlobal(row.topLeft()),
                    QSize(f.list->viewport()->width(), row.height())));
    EXPECT_FALSE(tip->selectedLook());

    QTest::mouseMove(f.list->viewport(), f.rowCentre(1));
    EXPECT_TRUE(tip->selectedLook()); // the selected row is tipped in highlight colours

    // Wider than the list when the text needs it, and kept inside the work area.
    QTest::mouseMove(f.list->viewport(), f.rowCentre(3));
    const QRect work = f.list->screen()->availableGeometry();
    const int needed = f.list->fontMetrics().horizontalAdvance(QString(60, u'W')) + 4;
    EXPECT_EQ(tip->width(), needed);
    // A tip that fits the work area ends at or before its right edge; one that is wider than the
    // whole area starts at the left edge, so the beginning of the text can be read.
    if (needed <= work.width()) {
        EXPECT_LE(tip->geometry().right(), work.right());
    } else {
        EXPECT_EQ(tip->x(), work.left());
    }

    // Any key anywhere hides it; so does leaving the list.
    QTest::keyClick(&f.window, Qt::Key_Shift);
    EXPECT_FALSE(tip->isVisible());
    QTest::mouseMove(f.list->viewport(), f.rowCentre(4));
    EXPECT_TRUE(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.list->viewport(), &leave);
    EXPECT_FALSE(tip->isVisible());
    QTest::mouseMove(f.list->viewport(), f.rowCentre(2));
    ASSERT_TRUE(tip->isVisible());
    f.list->verticalScrollBar()->setValue(3); // a scroll ends
    EXPECT_FALSE(tip->isVisible());
    // Brings the first rows back into view for the steps below.
    f.list->verticalScrollBar()->setValue(0);

    // Keyboard moves in the focused list tip the new row.
    f.list->setItemIndex(0);
    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), q("Row 1"));

    // Switching tips off hides the one on show at once and keeps later mouse moves from bringing
    // it back.
    f.list->setItemTipEnable(false);
    EXPECT_FALSE(tip->isVisible());
    QTest::mouseMove(f.list->viewport(), f.rowCentre(2));
    EXPECT_FALSE(tip->isVisible());
}

TEST(QXListBoxTest, TipMovesLeftToEndAtTheWorkAreaEdge)
{
    ListFixture f;
    const QRect work = f.list->screen()->availableGeometry();
    // Leaves 10 pixels between the window and the work area's right edge; the + 1 is there because
    // QRect::right() is the last pixel inside. The list ends 50 pixels before the window does, so
    // a tip has 60 pixels to grow before it must shift left.
    f.window.move(work.right() - f.window.width() + 1 - 10, 50);
    QApplication::processEvents();
    f.list->items().put(2, q("2^Row two with a rather long text that needs more room"));
    QTest::mouseMove(f.list->viewport(), f.rowCentre(2));
    cvn::ItemTip *tip = cvn::ItemTip::instance();
    ASSERT_TRUE(tip->isVisible());
    ASSERT_GT(tip->width(), f.list->viewport()->width());
    EXPECT_EQ(tip->geometry().right(), work.right());
}

// Moving to another list hands the same window over to it. Deleting the owner hides the tip but
// does not destroy it, so the pointer is still good afterwards.
TEST(QXListBoxTest, OneTipWindowServesEveryList)
{
    ListFixture f;
    auto *other = new TQXListBox(&f.window);
    other->items().assign({q("x"), q("y")});
    other->setGeometry(10, 200, 200, 60);
    other->show();
    cvn::ItemTip *tip = cvn::ItemTip::instance();
    QTest::mouseMove(f.list->viewport(), f.rowCentre(0));
    EXPECT_EQ(tip->owner(), f.list);
    QTest::mouseMove(other->viewport(), other->visualRect(other->items().index(1)).center());
    EXPECT_EQ(cvn::ItemTip::instance(), tip);
    EXPECT_EQ(tip->owner(), other);
    EXPECT_EQ(tip->text(), q("y"));
    delete other;
    EXPECT_FALSE(tip->isVisible()); // it went with its list
}

// When the list has a hint of its own, a mouse move alone shows no tip. The tip waits for Qt's
// hint request and then shows the row's text, not the hint.
TEST(QXListBoxTest, AListWithHintsWaitsForTheHint)
{
    ListFixture f;
    f.list->setToolTip(q("a hint"));
    cvn::ItemTip *tip = cvn::ItemTip::instance();
    QTest::mouseMove(f.list->viewport(), f.rowCentre(2));
    EXPECT_FALSE(tip->isVisible());
    const QPoint global = f.list->viewport()->mapToGlobal(f.rowCentre(2));
    // The cursor and the event point at the same spot, so they cannot disagree about the row.
    QCursor::setPos(global);
    QHelpEvent hint(QEvent::ToolTip, f.rowCentre(2), global);
    QApplication::sendEvent(f.list->viewport(), &hint);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), q("Row 2"));
}

} // namespace
