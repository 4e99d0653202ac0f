/*
 * Detects that the user has stopped working and runs an action when the idle period ends. An
 * application-wide event filter reports input to InactivityTimeout, which restarts its timer each
 * time while m_running is set. On expiry, a condition may skip the countdown; otherwise the
 * countdown decides between a restart and the action. TimeoutCountdown holds the counting logic
 * apart from any window.
 */
#include "app/shell/inactivity.h"

#include <QCoreApplication>

#include <utility>

namespace cvn {

QtTimerBackend::QtTimerBackend(std::function<void()> expired)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(expired));
}

void QtTimerBackend::start(quint32 milliseconds)
{
    // QTimer takes a signed interval; longer periods than it holds are cut to its limit.
    constexpr quint32 limit = 0x7FFFFFFF;
    // For example, 3000000000 would turn negative in the cast; it becomes 2147483647, nearly 25
    // days.
    m_timer.start(static_cast<int>(milliseconds > limit ? limit : milliseconds));
}

void QtTimerBackend::stop()
{
    m_timer.stop();
}

bool isActivityEvent(QEvent::Type type)
{
    // Mouse movement and key presses do not count; a key counts on its release.
    switch (type) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

ActivityFilter::ActivityFilter(std::function<void()> onActivity)
    : m_onActivity(std::move(onActivity))
{ }

bool ActivityFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event && isActivityEvent(event->type()) && m_onActivity)
        m_onActivity();
    // The base class returns false, so the input still reaches its target.
    return QObject::eventFilter(watched, event);
}

bool TimeoutCondition(const RunValues &values)
{
    // Relies on the order of the progress values: true means that the run has not yet reached
    // ProgressAnticoagDataNext.
    return values.FCreateProgress < ProgressAnticoagDataNext;
}

InactivityTimeout::InactivityTimeout(TimerBackend &timer, Countdown countdown)
    : m_timer(timer)
    , m_countdown(std::move(countdown))
{ }

InactivityTimeout::~InactivityTimeout()
{
    // Stops the timer, so the backend must outlive this object.
    remove();
}

void InactivityTimeout::install(Action action, Condition condition)
{
    if (m_installed)
        return;
    m_installed = true;
    m_action = std::move(action);
    m_condition = std::move(condition);
    m_interval = InitialInterval;
    // Without an application object there is no filter, and the period runs out regardless of
    // input.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_filter = std::make_unique<ActivityFilter>([this] { activity(); });
        app->installEventFilter(m_filter.get());
    }
    restart();
}

void InactivityTimeout::setInterval(quint32 milliseconds)
{
    if (!m_installed)
        return;
    m_interval = milliseconds;
    restart();
}

void InactivityTimeout::remove()
{
    if (!m_installed)
        return;
    m_timer.stop();
    m_running = false;
    if (m_filter) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(m_filter.get());
        m_filter.reset();
    }
    m_installed = false;
}

void InactivityTimeout::activity()
{
    // While the countdown is open the timer is stopped and input must not restart it.
    if (m_running)
        restart();
}

void InactivityTimeout::restart()
{
    m_timer.stop();
    m_timer.start(m_interval);
    m_running = true;
}

void InactivityTimeout::expire()
{
    if (!m_running)
        return;
    m_timer.stop();
    // Cleared before the countdown opens, so that input during it does not restart the timer.
    m_running = false;
    bool timedOut = true;
    // A true condition times out without asking. With no countdown set, the result is a time-out
    // as well.
    if (!(m_condition && m_condition()))
        timedOut = !(m_countdown && m_countdown());
    // Stored before the action runs, so the action can already read the outcome.
    m_timedOut = timedOut;
    if (!timedOut) {
        restart();
        return;
    }
    if (m_action)
        m_action();
}

TimeoutCountdown::Tick TimeoutCountdown::tick()
{
    Tick t;
    // Only the first tick beeps and switches to TickInterval.
    if (m_count == StartCount) {
        t.beep = true;
        m_interval = TickInterval;
    }
    // A count of 1 drops to 0 and finishes; a further tick stays at 0 and reports finished again.
    if (m_count > 0)
        --m_count;
    t.nextInterval = m_interval;
    t.finished = m_count == 0;
    return t;
}

} // namespace cvn
