#include "controls/qn508statictext.h"

#include <QAccessible>
#include <QPainter>
#include <QStyleOptionFocusRect>

TQN508StaticText::TQN508StaticText(QWidget *parent)
    : TQN508StaticText(QString(), parent)
{ }

TQN508StaticText::TQN508StaticText(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Reached with Tab like any control; its accessible name is its text. (Setting the
    // interaction flags resets the focus policy, so the policy comes last.)
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::StrongFocus);
}

void TQN508StaticText::setCaption(const QString &text)
{
    if (text == QLabel::text())
        return;
    setText(text);
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TQN508StaticText::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A focused text shows it, as any focused control does.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TQN508StaticText::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    update();
}

void TQN508StaticText::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    update();
}
