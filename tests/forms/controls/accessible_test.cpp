/*
 * Checks what assistive technology gets from two controls in real, shown windows. For the static
 * text, Tab is pressed from a line edit in front of it and the focus is compared with the state
 * its accessible node reports. For the caption edit, the helper label it creates is looked up
 * among the children of the form and followed as the edit is moved, renamed, given a parent and
 * removed. The tab stop setting of static texts is shared by all of them, so the test that changes
 * it turns it off again at the end.
 */
#include "controls/captionedit.h"
#include "controls/qn508statictext.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// With a screen reader Tab reaches a static text, which is read by its text; without one, or
// when it has nothing to read, Tab goes past it.
TEST(AccessibleControlsTest, StaticTextIsATabStopForAScreenReaderAndIsReadByItsText)
{
    const struct
    {
        // A text is reached only if all three hold: a reader is present, there is text to read and
        // its tab stop is on. Each of the last three rows takes one of these away.
        bool reader;
        const char *text;
        bool tabStop;
        bool reached;
    } cases[] = {
        {true, "Select from one of the following items:", true, true},
        {false, "Select from one of the following items:", true, false},
        {true, "", true, false},
        {true, "Select from one of the following items:", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.reader << " '" << c.text << "' " << c.tabStop);
        TQN508StaticText::setScreenReaderTabStops(c.reader);
        QWidget form;
        auto *before = new QLineEdit(&form);
        auto *label = new TQN508StaticText(q(c.text), &form);
        label->setTabStop(c.tabStop);
        label->setAccessibleDescription(q("list heading"));
        // Tab follows the order in which the widgets were made, not their positions, so the label
        // has to be created between the two edits.
        auto *after = new QLineEdit(&form);
        before->move(0, 0);
        label->setGeometry(0, 30, 250, 20);
        after->move(0, 60);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(label->hasFocus(), c.reached);
        EXPECT_EQ(after->hasFocus(), !c.reached);

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::StaticText);
        EXPECT_EQ(iface->state().focusable, c.reached);
        EXPECT_EQ(iface->text(QAccessible::Name), q(c.text));
        EXPECT_EQ(iface->text(QAccessible::Description), q("list heading"));
        label->setCaption(q("Nothing found"));
        // The node was fetched before the change, so this shows that it reads the caption afresh.
        // In the row with the empty text the label now becomes focusable.
        EXPECT_EQ(iface->text(QAccessible::Name), q("Nothing found"));
        // A text that now has something to read becomes a tab stop.
        EXPECT_EQ(iface->state().focusable, c.reader && c.tabStop);
        // The program's answer comes later: texts already made follow it.
        TQN508StaticText::setScreenReaderTabStops(!c.reader);
        // Reversed answer, same label: the row without a reader becomes focusable and the rows
        // with one stop being so.
        EXPECT_EQ(iface->state().focusable, !c.reader && c.tabStop);
    }
    TQN508StaticText::setScreenReaderTabStops(false);
}

TEST(AccessibleControlsTest, CaptionEditIsNamedByAZeroSizedLabelBesideIt)
{
    QWidget form;
    auto *edit = new TCaptionEdit(&form);
    edit->setObjectName(q("txtSearch"));
    edit->setGeometry(11, 20, 200, 24);
    edit->setCaption(q("Search for Diagnosis"));
    form.show();

    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    const QLabel *label = labels.first();
    EXPECT_EQ(label->text(), q("Search for Diagnosis"));
    EXPECT_EQ(label->buddy(), edit);
    // At the corner of the edit box but without any size, so it counts as visible to a screen
    // reader and yet covers nothing.
    EXPECT_EQ(label->geometry(), QRect(11, 20, 0, 0));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), q("Search for Diagnosis"));
    // The screen reader finds the label as the edit box's label.
    const auto relations = iface->relations(QAccessible::Label);
    ASSERT_FALSE(relations.isEmpty());
    // A relation is a pair of the related node and the kind of relation; first is the node.
    EXPECT_EQ(relations.first().first->object(), label);

    // The label follows the edit box and goes with it.
    edit->move(40, 50);
    EXPECT_EQ(label->pos(), QPoint(40, 50));
    edit->setCaption(q("Other"));
    EXPECT_EQ(label->text(), q("Other"));
    delete edit;
    // The label is a child of the form, so deleting the edit box does not remove it by itself; the
    // edit box has to take it along.
    EXPECT_TRUE(form.findChildren<QLabel *>().isEmpty());
}

TEST(AccessibleControlsTest, CaptionFindsItsParentLater)
{
    TCaptionEdit edit;
    edit.setCaption(q("Enter the co-signer's name"));
    // Without a parent there is nowhere to put a label, but the name is already set on the edit
    // box itself.
    EXPECT_EQ(edit.accessibleName(), q("Enter the co-signer's name"));
    QWidget form;
    edit.setParent(&form);
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->buddy(), &edit);
    // The edit lives on the stack and the form is destroyed first. Were it still a child then, the
    // form would try to delete it.
    edit.setParent(nullptr);
    EXPECT_TRUE(form.findChildren<QLabel *>().isEmpty());
}

} // namespace
