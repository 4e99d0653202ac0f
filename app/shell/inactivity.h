// The inactivity time-out: after a period without key releases or mouse-button input
// the main form is closed, after a countdown in which the user can keep working. The
// timing itself is a TimerBackend (a QTimer in the program, a fake one in tests) and the
// countdown dialog is a function, so every rule here runs without waiting or a window.
#pragma once

#include "app/shell/runvalues.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace cvn {

// One pending expiry at a time: start replaces a pending one.
class TimerBackend
{
public:
    virtual ~TimerBackend() = default;
    virtual void start(quint32 milliseconds) = 0;
    virtual void stop() = 0;
};

// A single-shot QTimer that calls back on expiry.
class QtTimerBackend : public TimerBackend
{
public:
    explicit QtTimerBackend(std::function<void()> expired);
    void start(quint32 milliseconds) override;
    void stop() override;

private:
    QTimer m_timer;
};

// Input that counts as activity: a key being released, a mouse button pressed, released
// or double-clicked, a wheel turn. Plain mouse movement does not count.
bool isActivityEvent(QEvent::Type type);

// An application-wide event filter that reports activity and passes every event on.
class ActivityFilter : public QObject
{
public:
    explicit ActivityFilter(std::function<void()> onActivity);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onActivity;
};

// The main form's condition: time out at once, without asking, while start-up has not
// reached the anticoagulation data.
bool TimeoutCondition(const RunValues &values);

class InactivityTimeout
{
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;
    // Shows the countdown dialog modally; true when the user chose to keep working.
    using Countdown = std::function<bool()>;

    static constexpr quint32 InitialInterval = 120000;

    InactivityTimeout(TimerBackend &timer, Countdown countdown);
    ~InactivityTimeout();
    InactivityTimeout(const InactivityTimeout &) = delete;
    InactivityTimeout &operator=(const InactivityTimeout &) = delete;

    // Starts watching with the initial interval; does nothing when already installed.
    // With an application object the activity filter is installed on it.
    void install(Action action, Condition condition);
    // A new interval, applied at once with a fresh start (when installed).
    void setInterval(quint32 milliseconds);
    // Stops the timer and the activity filter.
    void remove();

    // Activity: a full new interval starts.
    void activity();
    // The timer ran out.
    void expire();

    bool installed() const { return m_installed; }
    bool hooked() const { return m_filter != nullptr; }
    bool running() const { return m_running; }
    quint32 interval() const { return m_interval; }
    // The outcome of the last expiry (GetTimedOut).
    bool timedOut() const { return m_timedOut; }

private:
    void restart();

    TimerBackend &m_timer;
    Countdown m_countdown;
    Action m_action;
    Condition m_condition;
    std::unique_ptr<ActivityFilter> m_filter;
    quint32 m_interval = InitialInterval;
    bool m_installed = false;
    bool m_running = false;
    bool m_timedOut = false;
};

// The counter of the countdown dialog (TfrmTimeout): 20 at the start, a first tick after
// 5 seconds with a second beep, then one tick a second; at 0 the dialog closes by itself
// (timed out), 24 seconds after it opened.
class TimeoutCountdown
{
public:
    static constexpr int StartCount = 20;
    static constexpr quint32 FirstTickInterval = 5000;
    static constexpr quint32 TickInterval = 1000;

    struct Tick
    {
        bool beep = false;
        quint32 nextInterval = TickInterval;
        bool finished = false; // stop ticking and close: timed out
    };

    // The interval until the next tick.
    quint32 interval() const { return m_interval; }
    Tick tick();
    int count() const { return m_count; }
    QString countText() const { return QString::number(m_count); }

    // "Don't Close CVN" (or Escape): close, the user continues.
    void pressContinue() { m_continue = true; }
    bool continued() const { return m_continue; }

private:
    int m_count = StartCount;
    quint32 m_interval = FirstTickInterval;
    bool m_continue = false;
};

} // namespace cvn
