/*
 * An event filter owned by the widget waits for the first paint event, removes itself and queues
 * the action on a zero-delay timer.
 */
#include "common/firstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace cvn {

namespace {

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *widget, std::function<void()> action)
        : QObject(widget)
        , m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            // After the paint itself, not before it.
            QTimer::singleShot(0, this, [this]() {
                // The action moves to a local first, so running it no longer needs this object,
                // which goes with the widget if the action destroys that.
                const std::function<void()> action = std::move(m_action);
                deleteLater();
                action();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void afterFirstPaint(QWidget *widget, std::function<void()> action)
{
    new FirstPaintWatch(widget, std::move(action));
}

} // namespace cvn
