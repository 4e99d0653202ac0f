// Layout checks for form tests: a window's documented controls are there and usable, and no
// text is cut by the control that shows it.
//
//     cvn::test::checkWindowLayout(form, u"callviewer"_qs, {u"udMax"_qs, u"btnClose"_qs});
//     cvn::test::expectDropDownFits(*form.findChild<QComboBox *>(u"cboServer"_qs));
//
// checkWindowLayout shows the window and checks that each named control exists, is visible,
// lies inside its parent and its window, and is not squeezed below the size it needs; then,
// for every visible label, push button, check box and radio button of the window, that its
// text fits in what the control shows of it (the font's metrics against the geometry, less
// the style's frame, margins, indicator and the label's own margin and indent). With
// CORVANE_SCREENSHOT_DIR set, the window is also saved there as <shotName>.png for a look by
// eye.
#pragma once

#include "widget_steps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

#include <gtest/gtest.h>

namespace cvn::test {

// Why the control's text does not fit, or empty when it does (or the control shows no text
// this check knows about).
inline QString textOverflow(const QWidget &control)
{
    const auto tooSmall = [](const char *what, int needed, int shown) {
        return QStringLiteral("%1 needs %2 px, shows %3")
            .arg(QLatin1String(what))
            .arg(needed)
            .arg(shown);
    };
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        const QString text = label->text();
        if (text.isEmpty())
            return QString();
        // The area QLabel draws its text in.
        QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
        if (indent > 0) {
            const Qt::Alignment align = label->alignment();
            if (align & (Qt::AlignLeft | Qt::AlignRight))
                area.setWidth(area.width() - indent);
            if (align & (Qt::AlignTop | Qt::AlignBottom))
                area.setHeight(area.height() - indent);
        }
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize needed;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            if (label->wordWrap())
                doc.setTextWidth(area.width());
            needed = QSize(qCeil(label->wordWrap() ? doc.size().width() : doc.idealWidth()),
                           qCeil(doc.size().height()));
        } else {
            const QFontMetrics fm = label->fontMetrics();
            const int flags = (label->buddy() ? Qt::TextShowMnemonic : 0) | Qt::TextExpandTabs;
            if (label->wordWrap()) {
                const QRect bounds = fm.boundingRect(QRect(0, 0, area.width(), 1 << 20),
                                                     flags | Qt::TextWordWrap, text);
                needed = bounds.size();
            } else {
                needed = fm.size(flags, text);
            }
        }
        if (needed.width() > area.width())
            return tooSmall("text width", needed.width(), area.width());
        if (needed.height() > area.height())
            return tooSmall("text height", needed.height(), area.height());
        return QString();
    }
    const auto *button = qobject_cast<const QAbstractButton *>(&control);
    if (!button || button->text().isEmpty())
        return QString();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents;
    int margin = 0;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        contents = QStyle::SE_PushButtonContents;
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    } else if (qobject_cast<const QCheckBox *>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        return QString(); // tool buttons and the like draw their own way
    }
    const QRect shown = button->style()->subElementRect(contents, &option, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, option.text);
    const int iconWidth = option.icon.isNull() ? 0 : option.iconSize.width() + 4;
    const int needed = text.width() + iconWidth + margin;
    if (needed > shown.width())
        return tooSmall("text width", needed, shown.width());
    if (text.height() > shown.height())
        return tooSmall("text height", text.height(), shown.height());
    return QString();
}

// The height of the line a line edit draws its text in.
inline int lineEditTextHeight(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame()
        ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return contents.marginsRemoved(edit.textMargins()).height();
}

// Every visible label's, push button's, check box's and radio button's text fits.
inline void expectTextsFit(const QWidget &window, const QString &where)
{
    const QList<QWidget *> children = window.findChildren<QWidget *>();
    for (const QWidget *child : children) {
        // A control of no size shows nothing: the list controls' accessible captions are such
        // labels, there for a screen reader only.
        if (!child->isVisibleTo(&window) || child->size().isEmpty())
            continue;
        const QString overflow = textOverflow(*child);
        EXPECT_TRUE(overflow.isEmpty())
            << qPrintable(where) << ": " << qPrintable(child->objectName()) << " \""
            << qPrintable(child->property("text").toString())
            << "\" is cut: " << qPrintable(overflow);
    }
}

// What a drop-down item needs beside its text, in the view the combo box uses: a list shown
// as a menu needs what QComboBox itself widens its list by (the item's text as the box's
// contents); a plain list what its item delegate asks for. Measured on a text long enough that
// no minimum width hides it.
inline int dropDownItemOverhead(QComboBox &combo)
{
    QAbstractItemView *view = combo.view();
    const QString probe(200, u'x');
    const QFontMetrics fm(view->font());
    const int probeWidth = fm.horizontalAdvance(probe);
    if (qstrcmp(view->itemDelegate()->metaObject()->className(), "QComboMenuDelegate") == 0) {
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        option.editable = combo.isEditable();
        option.frame = combo.hasFrame();
        option.iconSize = combo.iconSize();
        const QSize contents(probeWidth, fm.height());
        return combo.style()
                   ->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo)
                   .width()
            - probeWidth;
    }
    QStandardItemModel model;
    model.appendRow(new QStandardItem(probe));
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = fm;
    return view->itemDelegate()->sizeHint(option, model.index(0, 0)).width() - probeWidth;
}

// The drop-down list shows each item whole, or the item's tip holds its whole text.
inline void expectDropDownFits(QComboBox &combo, const QString &where)
{
    combo.showPopup();
    QAbstractItemView *view = combo.view();
    // The list's window, less a scroll bar, counted as QComboBox counts when it widens it.
    QWidget *list = view->window();
    const int shown = list->width()
        - (view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0);
    const int overhead = dropDownItemOverhead(combo);
    for (int row = 0; row < combo.count(); ++row) {
        const QModelIndex index =
            combo.model()->index(row, combo.modelColumn(), combo.rootModelIndex());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : view->font());
        const int needed = fm.horizontalAdvance(text) + overhead;
        const bool tipHoldsIt = index.data(Qt::ToolTipRole).toString().contains(text);
        EXPECT_TRUE(needed <= shown || tipHoldsIt)
            << qPrintable(where) << ": " << qPrintable(combo.objectName()) << " item \""
            << qPrintable(text) << "\" needs " << needed << " px, the list shows " << shown;
    }
    combo.hidePopup();
}

// Shows the window and runs the checks above over it and the named controls.
inline void checkWindowLayout(QWidget &window, const QString &shotName, const QStringList &controls)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect inside = window.rect();
    for (const QString &name : controls) {
        auto *c = window.findChild<QWidget *>(name);
        if (!c) {
            ADD_FAILURE() << qPrintable(shotName) << ": " << qPrintable(name) << " is missing";
            continue;
        }
        const QByteArray whatText = (shotName + QStringLiteral(": ") + name).toLocal8Bit();
        const char *what = whatText.constData();
        EXPECT_TRUE(c->isVisible()) << what;
        const QRect r(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_FALSE(r.isEmpty()) << what;
        EXPECT_TRUE(inside.contains(r)) << what << " lies outside the window";
        if (QWidget *parent = c->parentWidget(); parent && parent != &window) {
            EXPECT_TRUE(parent->rect().contains(c->geometry())) << what << " is cut by its parent";
        }
        // Squeezed: lower or narrower than the least size the control asks for. A push
        // button's width is judged by its text instead (styles ask for a comfortable
        // minimum width that says nothing about the text being cut), and a line edit's
        // height by the line of text it shows (an edit inside a spin box or combo box is
        // sized by its owner, without the margins of a free-standing one).
        if (const auto *edit = qobject_cast<const QLineEdit *>(c)) {
            const int shown = lineEditTextHeight(*edit);
            EXPECT_GE(shown, edit->fontMetrics().height()) << what << " is squeezed";
        } else {
            const QSize least = c->minimumSizeHint();
            if (!qobject_cast<const QPushButton *>(c) && least.width() > 0) {
                EXPECT_GE(c->width(), least.width()) << what << " is squeezed";
            }
            if (least.height() > 0) {
                EXPECT_GE(c->height(), least.height()) << what << " is squeezed";
            }
        }
    }
    expectTextsFit(window, shotName);
    cvn::test::saveScreenshot(window, shotName + QStringLiteral(".png"));
}

} // namespace cvn::test
