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

TEST(AccessibleControlsTest, StaticTextTakesTheFocusAndIsReadByItsText)
{
    QWidget form;
    auto *before = new QLineEdit(&form);
    auto *label = new TQN508StaticText(q("Select from one of the following items:"), &form);
    label->setAccessibleDescription(q("list heading"));
    auto *after = new QLineEdit(&form);
    before->move(0, 0);
    label->setGeometry(0, 30, 250, 20);
    after->move(0, 60);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_TRUE(iface->state().focusable);
    EXPECT_EQ(iface->text(QAccessible::Name), q("Select from one of the following items:"));
    EXPECT_EQ(iface->text(QAccessible::Description), q("list heading"));
    label->setCaption(q("Nothing found"));
    EXPECT_EQ(iface->text(QAccessible::Name), q("Nothing found"));
    label->setFocus();
    EXPECT_TRUE(iface->state().focused);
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
    EXPECT_EQ(label->geometry(), QRect(11, 20, 0, 0));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), q("Search for Diagnosis"));
    // The screen reader finds the label as the edit box's label.
    const auto relations = iface->relations(QAccessible::Label);
    ASSERT_FALSE(relations.isEmpty());
    EXPECT_EQ(relations.first().first->object(), label);

    // The label follows the edit box and goes with it.
    edit->move(40, 50);
    EXPECT_EQ(label->pos(), QPoint(40, 50));
    edit->setCaption(q("Other"));
    EXPECT_EQ(label->text(), q("Other"));
    delete edit;
    EXPECT_TRUE(form.findChildren<QLabel *>().isEmpty());
}

TEST(AccessibleControlsTest, CaptionFindsItsParentLater)
{
    TCaptionEdit edit;
    edit.setCaption(q("Enter the co-signer's name"));
    EXPECT_EQ(edit.accessibleName(), q("Enter the co-signer's name"));
    QWidget form;
    edit.setParent(&form);
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->buddy(), &edit);
    edit.setParent(nullptr);
    EXPECT_TRUE(form.findChildren<QLabel *>().isEmpty());
}

} // namespace
