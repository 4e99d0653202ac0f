/*
 * Drives a combo box with key and mouse events and checks the text, its selected part, the row
 * index, the list, the focus and the signals. A base form holds the combo box and a second field
 * that can take the focus; two derived fixtures load a list, set options and show the form before
 * the test body runs. Signal spies are made after that set-up, so their counts cover only the
 * test's own steps. Keys go to the inner edit box, mouse events to the list's viewport.
 */
#include "controls/itemtip.h"
#include "controls/qxcombobox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The tests name these rows by index, so the order matters. Rows 2 and 3 both begin with a D, in
// different case: "d" alone must stop at the first of them and "de" must go on to the second.
const QStringList kIndications {
    q("Atrial fibrillation^I48.91"),  q("Aortic valve^Z95.2"),        q("DVT^I82.409"),
    q("deep vein thrombosis^I82.40"), q("Pulmonary embolism^I26.99"), q("Other")};
// Several entries are beginnings of others: "1" of "10" (rows 0 and 8) and "2" of "2.5" (rows 1
// and 2). There are no carets, so the whole line is the identifier and the text.
const QStringList kStrengths {q("1"), q("2"), q("2.5"), q("3"), q("4"),
                              q("5"), q("6"), q("7.5"), q("10")};

// A shown, active form with one combo box and a record of the keys that reach the form.
class Form : public QWidget
{
public:
    // Leaves the form hidden, so a test can still set the combo box up before showActive(). The
    // height of 0 is no mistake: the drop-down style works out its own height from the font.
    Form()
    {
        combo = new TQXComboBox(this);
        combo->setGeometry(20, 20, 220, 0);
        other = new QLineEdit(this);
        other->setGeometry(20, 200, 100, 24);
        resize(300, 260);
    }
    // Keyboard focus takes effect only in an active window, so this waits for activation before
    // any test sends keys or checks hasFocus().
    void showActive()
    {
        show();
        activateWindow();
        combo->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    QLineEdit *edit() const { return combo->editBox(); }
    // Sends the characters one by one, so completion runs after each of them and not once for the
    // whole string.
    void type(const char *text) { QTest::keyClicks(edit(), q(text)); }

    TQXComboBox *combo;
    QLineEdit *other;
    QList<int> keysSeen;

protected:
    // Qt offers a key to the parent when the child ignores it, so a key listed here is one the
    // combo box let through. The base class is not called, and the key ends here.
    void keyPressEvent(QKeyEvent *event) override { keysSeen << event->key(); }
};

struct Indic : Form
{
    // The drop-down count of 10 is more than the six items, so the floating list is as tall as its
    // items and not as the limit.
    Indic()
    {
        combo->setPieces(q("1"));
        combo->setDropDownCount(10);
        combo->items().assign(kIndications);
        showActive();
    }
};

struct PillStrength : Form
{
    // The limit of 4 characters has room for the longest strength, which has three. A test that
    // wants free text has to switch the list-only mode off first.
    PillStrength()
    {
        combo->items().assign(kStrengths);
        combo->setMaxLength(4);
        combo->setListItemsOnly(true);
        showActive();
    }
};

// Each of the four keys changes the text once, which gives the final change count of 4. Only the
// untyped rest is selected, so the next key replaces it.
TEST(QXComboBoxTest, TypingCompletesFromTheList)
{
    Indic f;
    QSignalSpy change(f.combo, &TQXComboBox::change);
    f.type("d");
    EXPECT_EQ(f.combo->text(), q("DVT"));
    EXPECT_EQ(f.combo->itemIndex(), 2);
    EXPECT_EQ(f.edit()->selectedText(), q("VT"));
    EXPECT_EQ(change.count(), 1);
    f.type("e");
    EXPECT_EQ(f.combo->text(), q("deep vein thrombosis"));
    EXPECT_EQ(f.edit()->selectedText(), q("ep vein thrombosis"));
    EXPECT_EQ(f.combo->itemIndex(), 3);
    // The completed part goes first, then one typed character.
    QTest::keyClick(f.edit(), Qt::Key_Backspace);
    // The typed part "de" has shrunk to "d", and completion runs again from there, back to row 2.
    EXPECT_EQ(f.combo->text(), q("DVT"));
    EXPECT_EQ(f.edit()->selectedText(), q("VT"));
    f.type("x");
    EXPECT_EQ(f.combo->text(), q("Dx")); // the completed letter keeps the item's case
    EXPECT_EQ(f.combo->itemIndex(), -1);
    EXPECT_EQ(change.count(), 4);
}

// The lines start at "Item 10", so "Item 20", the first match for "item 2", is row 10. A point two
// pixels inside the list's corner must then belong to that row.
TEST(QXComboBoxTest, MatchedRowScrollsToTheTop)
{
    Form f;
    QStringList lines;
    for (int i = 10; i < 40; ++i)
        lines << QStringLiteral("Item %1").arg(i);
    f.combo->items().assign(lines);
    f.showActive();
    f.combo->setDroppedDown(true);
    f.combo->setTextAutoComplete(q("item 2"));
    EXPECT_EQ(f.combo->text(), q("Item 20"));
    EXPECT_EQ(f.combo->listBox()->indexAt(QPoint(2, 2)).row(), 10);
}

// A key is judged by the text it would produce: "19" begins no item and is dropped, while "10" is
// row 8.
TEST(QXComboBoxTest, ListItemsOnlyRefusesKeysThatMatchNothing)
{
    PillStrength f;
    QSignalSpy change(f.combo, &TQXComboBox::change);
    f.type("1");
    f.type("9");
    EXPECT_EQ(f.combo->text(), q("1"));
    EXPECT_EQ(f.combo->itemIndex(), 0);
    EXPECT_EQ(change.count(), 1); // the refused key fires nothing
    f.type("0");
    EXPECT_EQ(f.combo->text(), q("10"));
    EXPECT_EQ(f.combo->itemIndex(), 8);

    // Clearing the index empties the text too. Without this the next keys would be added to "10".
    f.combo->setItemIndex(-1);
    f.type("2.");
    EXPECT_EQ(f.combo->text(), q("2.5"));
    f.type("x");
    EXPECT_EQ(f.combo->text(), q("2.5"));
    // The refused key also leaves the selection alone, so "5" is still the completed part that the
    // next accepted key replaces.
    EXPECT_EQ(f.edit()->selectedText(), q("5"));
}

// Setting the value from code is silent, unlike typing. An identifier is compared as text, not as
// a number, so "2.50" does not find "2.5"; a miss clears both the index and the text.
TEST(QXComboBoxTest, SelectByIdAndItemIndexDoNotFireChange)
{
    PillStrength f;
    QSignalSpy change(f.combo, &TQXComboBox::change);
    EXPECT_EQ(f.combo->selectByID(q("2.5")), 2);
    EXPECT_EQ(f.combo->text(), q("2.5"));
    EXPECT_EQ(f.edit()->selectedText(), q("2.5"));
    EXPECT_EQ(f.combo->lastMatch(), q("2.5"));
    EXPECT_EQ(f.combo->selectByID(q("2.50")), -1);
    EXPECT_EQ(f.combo->itemIndex(), -1);
    EXPECT_EQ(f.combo->text(), QString());
    f.combo->setItemIndex(7);
    EXPECT_EQ(f.combo->text(), q("7.5"));
    EXPECT_EQ(change.count(), 0);

    // A written text stays as written, even when it is not an item.
    f.combo->setItemIndex(-1);
    f.combo->setText(q("2.25"));
    EXPECT_EQ(f.combo->text(), q("2.25"));
    EXPECT_EQ(change.count(), 0);
    // Typed as a whole it completes like any typing.
    f.combo->setTextAutoComplete(q("7"));
    EXPECT_EQ(f.combo->text(), q("7.5"));
    EXPECT_EQ(f.combo->itemIndex(), 7);
    EXPECT_EQ(change.count(), 1);
}

// With two characters needed, "d" stays as typed and only "dv" is completed to row 2. The setting
// is kept within 1 to 15, so 40 becomes 15 and -2 becomes 1.
TEST(QXComboBoxTest, CharsNeedMatchDelaysTheSelection)
{
    Indic f;
    f.combo->setCharsNeedMatch(2);
    f.type("d");
    EXPECT_EQ(f.combo->itemIndex(), -1);
    EXPECT_EQ(f.combo->text(), q("d"));
    f.type("v");
    EXPECT_EQ(f.combo->itemIndex(), 2);
    f.combo->setCharsNeedMatch(40);
    EXPECT_EQ(f.combo->charsNeedMatch(), 15);
    f.combo->setCharsNeedMatch(-2);
    EXPECT_EQ(f.combo->charsNeedMatch(), 1);
}

// The first Down does two things: it opens the list and, with nothing selected, picks row 0.
// Unlike setItemIndex(), each move by key fires click and change.
TEST(QXComboBoxTest, ArrowKeysOpenTheListAndPickRows)
{
    Indic f;
    QSignalSpy click(f.combo, &TQXComboBox::click);
    QSignalSpy change(f.combo, &TQXComboBox::change);
    QSignalSpy dropDown(f.combo, &TQXComboBox::dropDown);
    QTest::keyClick(f.edit(), Qt::Key_Down);
    EXPECT_TRUE(f.combo->droppedDown());
    EXPECT_EQ(dropDown.count(), 1);
    EXPECT_EQ(f.combo->itemIndex(), 0);
    EXPECT_EQ(f.combo->text(), q("Atrial fibrillation"));
    EXPECT_EQ(f.combo->lastMatch(), q("Atrial fibrillation"));
    QTest::keyClick(f.edit(), Qt::Key_Down);
    EXPECT_EQ(f.combo->text(), q("Aortic valve"));
    EXPECT_EQ(click.count(), 2);
    EXPECT_EQ(change.count(), 2);
    // The floating list is the active list: its focused row is tipped.
    ASSERT_NE(cvn::ItemTip::instance(), nullptr);
    EXPECT_TRUE(cvn::ItemTip::instance()->isVisible());
    EXPECT_EQ(cvn::ItemTip::instance()->text(), q("Aortic valve"));

    // Enter with the list open closes it and is swallowed.
    QSignalSpy closed(f.combo, &TQXComboBox::dropDownClose);
    QTest::keyClick(f.edit(), Qt::Key_Return);
    EXPECT_FALSE(f.combo->droppedDown());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(cvn::ItemTip::instance()->isVisible());
    EXPECT_TRUE(f.keysSeen.isEmpty());
    // Two clicks came from the arrow keys; the third comes from Enter confirming the row.
    EXPECT_EQ(click.count(), 3);
    // With the list closed Enter and Esc reach the form.
    QTest::keyClick(f.edit(), Qt::Key_Return);
    QTest::keyClick(f.edit(), Qt::Key_Escape);
    EXPECT_EQ(f.keysSeen, (QList<int> {Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_EQ(f.combo->text(), q("Aortic valve"));

    QTest::keyClick(f.edit(), Qt::Key_F4);
    EXPECT_TRUE(f.combo->droppedDown());
    QTest::keyClick(f.edit(), Qt::Key_F4);
    EXPECT_FALSE(f.combo->droppedDown());
}

// The signals report keys pressed in the inner edit box. Escape must show up in keyDown and keyUp
// even though it types nothing, and keyPress carries the character, not the key code.
TEST(QXComboBoxTest, PassesKeyboardEventsThrough)
{
    Indic f;
    QSignalSpy down(f.combo, &TQXComboBox::keyDown);
    QSignalSpy press(f.combo, &TQXComboBox::keyPress);
    QSignalSpy up(f.combo, &TQXComboBox::keyUp);
    QTest::keyClick(f.edit(), Qt::Key_A);
    QTest::keyClick(f.edit(), Qt::Key_Escape);
    ASSERT_EQ(down.count(), 2);
    EXPECT_EQ(down.at(1).at(0).toInt(), int(Qt::Key_Escape));
    EXPECT_EQ(press.at(0).at(0).toString(), q("a"));
    EXPECT_EQ(up.count(), 2);
}

TEST(QXComboBoxTest, MousePicksARowOfTheFloatingList)
{
    Indic f;
    f.combo->setDroppedDown(true);
    TQXListBox *list = f.combo->listBox();
    QList<QString> order;
    // Both handlers write to one list because separate spies would give the counts but not which
    // signal came first.
    QObject::connect(f.combo, &TQXComboBox::click, f.combo, [&] { order << q("click"); });
    QObject::connect(f.combo, &TQXComboBox::change, f.combo, [&] { order << q("change"); });
    const QPoint row4 = list->visualRect(list->items().index(4)).center();
    // The press alone selects the row and fires the signals; the list stays open until the
    // release, which is why the two halves are sent separately.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row4);
    EXPECT_EQ(f.combo->text(), q("Pulmonary embolism"));
    EXPECT_EQ(f.edit()->selectedText(), q("Pulmonary embolism"));
    EXPECT_EQ(f.combo->itemIndex(), 4);
    EXPECT_EQ(order, (QList<QString> {q("click"), q("change")}));
    EXPECT_TRUE(f.combo->droppedDown());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row4);
    EXPECT_FALSE(f.combo->droppedDown());
    EXPECT_TRUE(f.edit()->hasFocus());
}

// The floating list is placed in screen coordinates, so it would be left behind when the combo box
// or its window moves. It has to be opened again before each cause is tried.
TEST(QXComboBoxTest, FloatingListClosesOnFocusLossMovesAndFontChanges)
{
    Indic f;
    f.combo->setDroppedDown(true);
    f.other->setFocus();
    EXPECT_FALSE(f.combo->droppedDown());
    f.combo->setFocus();
    f.combo->setDroppedDown(true);
    f.combo->move(f.combo->pos() + QPoint(0, 5));
    EXPECT_FALSE(f.combo->droppedDown());
    f.combo->setDroppedDown(true);
    f.move(f.pos() + QPoint(7, 0));
    // The window's move may still be waiting in the event queue, so the queue is run before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(f.combo->droppedDown());
    f.combo->setDroppedDown(true);
    f.combo->setFont(QFont(f.combo->font().family(), 14));
    EXPECT_FALSE(f.combo->droppedDown());
    EXPECT_EQ(f.combo->height(), f.combo->fontMetrics().height() + 8);
}

// Counts the hints it is asked to show.
class HintTarget : public QWidget
{
public:
    using QWidget::QWidget;
    int hints = 0;

protected:
    // Counts before passing the event on. A hint request that is stopped on its way to the widget
    // never gets here and leaves the count unchanged.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            ++hints;
        return QWidget::event(event);
    }
};

TEST(QXComboBoxTest, HintsWaitWhileTheListFloats)
{
    Indic f;
    auto *target = new HintTarget(&f);
    target->setToolTip(q("a hint"));
    // Sends the request Qt would make after the mouse has rested on the widget, without waiting
    // for that delay.
    auto askForHint = [&] {
        QHelpEvent hint(QEvent::ToolTip, QPoint(1, 1), target->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(target, &hint);
    };
    f.combo->setDroppedDown(true);
    askForHint();
    EXPECT_EQ(target->hints, 0);
    f.combo->setDroppedDown(false);
    askForHint();
    EXPECT_EQ(target->hints, 1);
}

// List-only mode has to be off, since "12" already matches no strength and would be refused before
// the length limit is reached. A limit of 0 means no limit, so "56" is added to "1234".
TEST(QXComboBoxTest, MaxLengthLimitsTyping)
{
    PillStrength f;
    f.combo->setListItemsOnly(false);
    f.type("123456");
    EXPECT_EQ(f.combo->text(), q("1234"));
    f.combo->setMaxLength(0);
    f.type("56");
    EXPECT_EQ(f.combo->text(), q("123456"));
}

// The height of the drop-down style comes from the font alone and ignores resize(). The simple
// style takes the height it is given and fills the space under the edit box with the list.
TEST(QXComboBoxTest, LayoutOfBothStyles)
{
    Indic f;
    const int editH = f.combo->fontMetrics().height() + 8;
    EXPECT_EQ(f.combo->height(), editH);
    f.combo->resize(220, 90); // the drop-down style keeps its height
    EXPECT_EQ(f.combo->height(), editH);
    EXPECT_EQ(f.edit()->geometry(), QRect(0, 0, 220, editH));
    ASSERT_NE(f.combo->dropButton(), nullptr);
    // The button starts 18 pixels from the right edge and is 13 wide, which leaves 5 free: x is
    // 202 and its end is at 215 of 220.
    EXPECT_EQ(f.combo->dropButton()->geometry(), QRect(220 - 18, 2, 13, editH - 5));

    f.combo->setDroppedDown(true);
    QWidget *panel = f.combo->dropDownPanel();
    const int rows = std::min(10, int(kIndications.size()));
    // The panel hangs directly below the edit box and is as wide as it. It shows the smaller of
    // the limit and the item count, here min(10, 6) = 6 rows, plus 5 pixels.
    EXPECT_EQ(panel->geometry(),
              QRect(f.edit()->mapToGlobal(QPoint(0, editH)),
                    QSize(220, rows * f.combo->listBox()->itemHeight() + 5)));
    f.combo->setDroppedDown(false);

    f.combo->setStyle(TQXComboBox::Simple);
    EXPECT_EQ(f.combo->dropButton(), nullptr);
    f.combo->resize(220, 150);
    EXPECT_EQ(f.combo->height(), 150);
    EXPECT_TRUE(f.combo->listBox()->isVisible());
    EXPECT_EQ(f.combo->listBox()->geometry(), QRect(0, editH, 220, 150 - editH));
    f.combo->resize(220, 3);
    EXPECT_EQ(f.combo->height(), editH); // never lower than the edit box
}

// Completion looks at the shown fields, so "s4" finds "S4321" although its line starts with 77.
// The text holds the fields joined by a tab, while items() still returns the whole line with its
// identifier.
TEST(QXComboBoxTest, SimpleSortedColumnsCompleteOnTheShownFields)
{
    Form f;
    f.combo->setStyle(TQXComboBox::Simple);
    f.combo->setPieces(q("2,3"));
    f.combo->setTabPositions(q("5,45"));
    f.combo->setSorted(true);
    f.combo->setCaption(q("Choose a Patient whose Corvane Record is locked."));
    f.combo->items().assign({q("77^S4321^SMITH,ANN"), q("12^J1234^JONES,BOB")});
    f.combo->resize(300, 120);
    f.showActive();
    EXPECT_EQ(f.combo->items()[0], q("12^J1234^JONES,BOB"));
    f.type("s4");
    EXPECT_EQ(f.combo->itemIndex(), 1);
    EXPECT_EQ(f.combo->text(), q("S4321\tSMITH,ANN"));
    EXPECT_EQ(f.combo->items()[f.combo->itemIndex()], q("77^S4321^SMITH,ANN"));
    // The simple style never floats its list.
    QTest::keyClick(f.edit(), Qt::Key_Up);
    EXPECT_FALSE(f.combo->droppedDown());
    EXPECT_EQ(f.combo->itemIndex(), 0);
    // Its rows are picked with the mouse as in the floating list.
    TQXListBox *list = f.combo->listBox();
    QSignalSpy dblClick(f.combo, &TQXComboBox::dblClick);
    const QPoint row1 = list->visualRect(list->items().index(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(f.combo->itemIndex(), 1);
    EXPECT_EQ(f.combo->text(), q("S4321\tSMITH,ANN"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(dblClick.count(), 1);

    EXPECT_EQ(f.edit()->accessibleName(), q("Choose a Patient whose Corvane Record is locked."));
    // The caption is also held by a label tied to the edit box. It counts as visible but has no
    // area, so it is there for accessibility and draws nothing.
    const QList<QLabel *> labels = f.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.at(0)->buddy(), f.edit());
    EXPECT_EQ(labels.at(0)->size(), QSize(0, 0));
    EXPECT_TRUE(labels.at(0)->isVisible());
}

// The focus first leaves the combo box before the spies exist, so that exit is not counted. A
// QLineEdit selects its text by itself when entered with Tab, so the second half also shows that
// switching the option off suppresses this.
TEST(QXComboBoxTest, AutoSelectOnEntering)
{
    Indic f;
    f.combo->setItemIndex(1);
    f.other->setFocus();
    QSignalSpy enter(f.combo, &TQXComboBox::enter);
    QSignalSpy exit(f.combo, &TQXComboBox::exit);
    f.combo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.edit()->selectedText(), q("Aortic valve"));
    EXPECT_EQ(enter.count(), 1);
    f.combo->setAutoSelect(false);
    f.other->setFocus();
    EXPECT_EQ(exit.count(), 1);
    f.combo->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(f.edit()->hasSelectedText());
}

} // namespace
