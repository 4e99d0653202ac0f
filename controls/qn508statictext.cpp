#include "controls/qn508statictext.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

bool g_screenReaderTabStops = false;

} // namespace

TQN508StaticText::TQN508StaticText(QWidget *parent)
    : TQN508StaticText(QString(), parent)
{ }

TQN508StaticText::TQN508StaticText(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Its accessible name is its text. (Setting the interaction flags resets the focus
    // policy, so the policy comes last.)
    setTextInteractionFlags(Qt::NoTextInteraction);
    updateTabStop();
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
    updateTabStop();
    Q_EMIT captionChanged(text);
}

void TQN508StaticText::setTabStop(bool tabStop)
{
    m_tabStop = tabStop;
    updateTabStop();
}

void TQN508StaticText::setScreenReaderTabStops(bool active)
{
    if (active == g_screenReaderTabStops)
        return;
    g_screenReaderTabStops = active;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *text = qobject_cast<TQN508StaticText *>(w))
            text->updateTabStop();
    }
}

bool TQN508StaticText::screenReaderTabStops()
{
    return g_screenReaderTabStops;
}

void TQN508StaticText::updateTabStop()
{
    const bool readable = !text().trimmed().isEmpty() || !accessibleName().trimmed().isEmpty();
    setFocusPolicy(m_tabStop && readable && g_screenReaderTabStops ? Qt::StrongFocus : Qt::NoFocus);
}

void TQN508StaticText::showEvent(QShowEvent *event)
{
    // A form that changed the text's interaction flags has reset its focus policy with them.
    updateTabStop();
    QLabel::showEvent(event);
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
