// Small helpers the page frames build their documented controls with: the control's name,
// its hint (tip and accessible description) and the caption that names it for a screen
// reader.
#pragma once

#include "controls/qn508statictext.h"

#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace cvn {

template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The hint is both the tip a mouse user sees and the description a screen reader reads.
inline void setHint(QWidget *control, const QString &hint)
{
    control->setToolTip(hint);
    control->setAccessibleDescription(hint);
}

// A caption without its mnemonic marker and closing colon, as a screen reader says it.
inline QString spokenCaption(QString caption)
{
    // Compiled once: every labelled control of every page is named with it at start.
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    caption.remove(mnemonic);
    caption = caption.trimmed();
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption.trimmed();
}

// The label names the control it stands beside: its buddy and its accessible name.
inline void nameBy(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    control->setAccessibleName(spokenCaption(label->text()));
}

// Whether a layout of the widget's parent places it (its geometry is then the layout's).
inline bool placedByLayout(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent || !parent->layout())
        return false;
    const std::function<bool(const QLayout *)> holds = [&](const QLayout *layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == widget || (item->layout() && holds(item->layout())))
                return true;
        }
        return false;
    };
    return holds(parent->layout());
}

// A field a new patient must fill: yellow, its caption tagged with "* " (once). The tag goes
// in front of the caption without moving it: a caption placed by position moves left by the
// tag's width and grows by as much, so its text stays where it was.
inline void markRequired(QWidget *control, QLabel *caption = nullptr)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, Qt::yellow);
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::Button, Qt::yellow);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    if (!caption || caption->text().contains(u'*'))
        return;
    const QString tagged = QStringLiteral("* ") + caption->text();
    const bool leftAligned = !(caption->alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    if (leftAligned && !placedByLayout(caption)) {
        const QFontMetrics fm = caption->fontMetrics();
        const int shift = std::min(
            caption->x(), fm.horizontalAdvance(tagged) - fm.horizontalAdvance(caption->text()));
        caption->setGeometry(caption->geometry().adjusted(-shift, 0, 0, 0));
    }
    caption->setText(tagged);
}

// A text cut to width with "…" where it does not fit; the whole text is then the tip, and
// always the accessible name.
inline void showWhole(TQN508StaticText *label, const QString &text, int width)
{
    label->setCaption(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text == label->caption() ? QString() : text);
    label->setAccessibleName(text.trimmed());
}

} // namespace cvn
