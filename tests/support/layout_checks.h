// Layout checks of the form tests: each named control exists, is visible, lies inside its
// window and is not squeezed below what its text needs.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace cvn::test {

inline void checkControls(QWidget &window, const QStringList &controls)
{
    const QRect inside = window.rect();
    for (const QString &name : controls) {
        auto *c = window.findChild<QWidget *>(name);
        ASSERT_NE(c, nullptr) << qPrintable(name);
        EXPECT_TRUE(c->isVisible()) << qPrintable(name);
        const QRect r(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_TRUE(inside.contains(r)) << qPrintable(name) << " lies outside its window";
        EXPECT_FALSE(r.isEmpty()) << qPrintable(name);
        if (auto *button = qobject_cast<QAbstractButton *>(c)) {
            QString text = button->text();
            text.remove(u'&');
            const int needed = button->fontMetrics().horizontalAdvance(text) + 8;
            EXPECT_LE(needed, button->width()) << qPrintable(name) << " is cut";
        } else if (auto *label = qobject_cast<QLabel *>(c); label && !label->wordWrap()) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(needed, label->contentsRect().width()) << qPrintable(name) << " is cut";
        }
    }
}

} // namespace cvn::test
