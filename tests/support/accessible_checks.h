// What a screen reader's user finds on a form, read through Qt Accessibility as AT-SPI reads
// it: the nodes a user can reach or work that have no name, and the Tab cycle walked with real
// Tab keys.
#pragma once

#include "controls/qn508accessibilitymanager.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cvn::test {

inline QString roleName(QAccessible::Role role)
{
    const char *key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

// A node a user works with: it needs a name whether or not it takes the focus.
inline bool interactiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::Grouping:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Graphic:
    case QAccessible::Chart:
        return true;
    default:
        return false;
    }
}

inline QString describe(QAccessibleInterface *node)
{
    QString name;
    if (QObject *o = node->object())
        name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                         : o->objectName();
    return roleName(node->role()) + u' ' + name;
}

// Every focusable or interactive node under root without an accessible name ("role
// objectName"), hidden nodes left out unless asked for. Scroll bars are not looked at (nor what
// they hold); the items of lists and tables count like any node (Qt names them by their text).
inline QStringList unnamedNodes(QWidget *root, bool includeHidden = false)
{
    QStringList unnamed;
    QSet<QAccessibleInterface *> seen;
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node,
                                                                      int depth) {
        if (!node || !node->isValid() || depth > 40 || seen.contains(node))
            return;
        seen.insert(node);
        const QAccessible::State state = node->state();
        if (state.invisible && !includeHidden)
            return;
        const QAccessible::Role role = node->role();
        if (role == QAccessible::ScrollBar)
            return;
        const bool reachable = state.focusable || interactiveRole(role);
        if (reachable && node->object() && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(describe(node));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return unnamed;
}

// The accessible node of a widget, for checks of name, role and state.
inline QAccessibleInterface *accessibleOf(QWidget *w)
{
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// The object names of the focus widgets met pressing Tab from start, up to count presses.
inline QStringList tabCycle(QWidget *start, int count)
{
    QStringList names;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < count; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        names.append(now ? now->objectName() : QString());
    }
    return names;
}

// Shows dialog (not modally) and presses key where the focus is after at took it: whether
// the dialog closed, as a keyboard user closes it.
inline bool closesByKey(QWidget *dialog, QWidget *at, Qt::Key key)
{
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog))
        return false;
    at->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, key);
    for (int i = 0; i < 100 && dialog->isVisible(); ++i)
        QTest::qWait(10);
    return !dialog->isVisible();
}

// Shows the dialog and checks it as a screen-reader user meets it: it carries an accessibility
// manager, the focus starts on firstFocus, no reachable control lacks a name, and Tab from the
// first control goes round the expected controls. The dialog is hidden again.
inline void expectDialogAccessible(QWidget *dialog, const QString &firstFocus,
                                   const QStringList &expectedTabCycle)
{
    EXPECT_NE(TQN508AccessibilityManager::of(dialog), nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), firstFocus);
    EXPECT_EQ(unnamedNodes(dialog), QStringList());
    auto *first = dialog->findChild<QWidget *>(firstFocus);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tabCycle(first, int(expectedTabCycle.size())), expectedTabCycle);
    dialog->hide();
}

} // namespace cvn::test
