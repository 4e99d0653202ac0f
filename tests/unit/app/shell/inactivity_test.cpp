/*
 * Runs the inactivity timeout against a fake clock, so that minutes pass in one call, then checks
 * the countdown and the real Qt timer on their own. FakeTimer reports a due expiry through
 * onExpire, which TimeoutRig wires to InactivityTimeout::expire(). The timeout then either runs
 * the installed action at once or first calls the countdown callback, whose answer decides. The
 * rig's RunValues feed the condition that picks between the two, so a test sets FCreateProgress
 * before it advances the clock.
 */
#include "app/shell/inactivity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

// A timer over a fake clock: advancing the clock fires a due expiry.
class FakeTimer : public TimerBackend
{
public:
    void start(quint32 ms) override
    {
        // The due time is absolute, so a start while running replaces the old one: started at 0
        // and again at 100000 with 120000 ms, the timer falls due at 220000.
        m_due = m_now + ms;
        m_running = true;
        ++starts;
    }
    // m_due keeps its old value, so dueIn() describes a pending expiry only while running() is
    // true.
    void stop() override { m_running = false; }

    // Moves the clock on, firing the expiry when it falls due (at most once per call).
    void advance(qint64 ms)
    {
        m_now += ms;
        if (m_running && m_now >= m_due) {
            // Cleared before the callback, because the callback may start the timer again;
            // clearing it afterwards would undo that restart.
            m_running = false;
            if (onExpire)
                onExpire();
        }
    }
    bool running() const { return m_running; }
    qint64 dueIn() const { return m_due - m_now; }

    std::function<void()> onExpire;
    int starts = 0;

private:
    qint64 m_now = 0;
    qint64 m_due = 0;
    bool m_running = false;
};

struct TimeoutRig
{
    // Must stay above timeout, whose initializer takes the timer: members are built in this order
    // and destroyed in reverse.
    FakeTimer timer;
    int countdowns = 0;
    bool userContinues = false;
    int actions = 0;
    RunValues values;
    // The callback counts the questions and answers with userContinues: true starts a new
    // interval, false lets the action run.
    InactivityTimeout timeout {timer, [this] {
                                   ++countdowns;
                                   return userContinues;
                               }};

    TimeoutRig()
    {
        // Wired before install(), which starts the timer. The condition reads values at each
        // evaluation, so a test may change the progress after the rig is built.
        timer.onExpire = [this] { timeout.expire(); };
        timeout.install([this] { ++actions; }, [this] { return TimeoutCondition(values); });
    }
};

TEST(InactivityTest, InstallStartsTheInitialIntervalOnce)
{
    TimeoutRig rig;
    EXPECT_TRUE(rig.timeout.installed());
    EXPECT_TRUE(rig.timeout.hooked());
    EXPECT_EQ(rig.timeout.interval(), 120000U);
    EXPECT_EQ(rig.timer.dueIn(), 120000);

    rig.timeout.setInterval(300000);
    // A second install keeps the first timer, its interval and its action.
    int otherActions = 0;
    // The second action has a counter of its own, so it would show up below if it replaced or
    // joined the first one.
    rig.timeout.install([&] { ++otherActions; }, [] { return true; });
    EXPECT_EQ(rig.timeout.interval(), 300000U);
    rig.values.FCreateProgress = ProgressComplete;
    rig.timer.advance(300000);
    EXPECT_EQ(rig.countdowns, 1);
    EXPECT_EQ(otherActions, 0);
    EXPECT_EQ(rig.actions, 1);
}

TEST(InactivityTest, WhileLoadingItClosesWithoutAsking)
{
    TimeoutRig rig;
    rig.values.FCreateProgress = ProgressSiteParametersLoaded; // 60
    // With the progress at 60 the expiry goes straight to the action, and userContinues plays no
    // part.
    rig.timer.advance(120000);
    EXPECT_EQ(rig.countdowns, 0);
    EXPECT_EQ(rig.actions, 1);
    EXPECT_TRUE(rig.timeout.timedOut());
    EXPECT_FALSE(rig.timer.running());
}

TEST(InactivityTest, AfterLoadingItAsksAndTheAnswerDecides)
{
    TimeoutRig rig;
    rig.values.FCreateProgress = ProgressAnticoagDataNext; // 70: no longer loading
    rig.timeout.setInterval(300000);

    rig.userContinues = true;
    rig.timer.advance(300000);
    EXPECT_EQ(rig.countdowns, 1);
    EXPECT_EQ(rig.actions, 0);
    EXPECT_FALSE(rig.timeout.timedOut());
    EXPECT_EQ(rig.timer.dueIn(), 300000); // a full new interval

    // The same rig goes on from 300000: the interval started by the first answer runs out at
    // 600000, and now the action runs.
    rig.userContinues = false;
    rig.timer.advance(300000);
    EXPECT_EQ(rig.countdowns, 2);
    EXPECT_EQ(rig.actions, 1);
    EXPECT_TRUE(rig.timeout.timedOut());
}

TEST(InactivityTest, ActivityPostponesTheExpiry)
{
    TimeoutRig rig;
    rig.values.FCreateProgress = ProgressComplete;
    rig.timer.advance(100000);
    // Activity at 100000 moves the due time to 220000, so nothing fires at 200000 and the last
    // step of 20000 reaches it exactly.
    rig.timeout.activity();
    rig.timer.advance(100000);
    EXPECT_EQ(rig.countdowns, 0);
    rig.timer.advance(20000);
    EXPECT_EQ(rig.countdowns, 1);
}

TEST(InactivityTest, OnlyKeyReleasesAndButtonsCountAsActivity)
{
    const struct
    {
        QEvent::Type type;
        bool activity;
    } cases[] = {
        {QEvent::KeyRelease, true},
        {QEvent::MouseButtonPress, true},
        {QEvent::MouseButtonRelease, true},
        {QEvent::MouseButtonDblClick, true},
        {QEvent::Wheel, true},
        {QEvent::KeyPress, false},
        {QEvent::MouseMove, false},
        {QEvent::HoverMove, false},
        {QEvent::Timer, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isActivityEvent(c.type), c.activity) << int(c.type);

    // Through the application's event filter, for any object of the program.
    TimeoutRig rig;
    rig.values.FCreateProgress = ProgressComplete;
    QObject target;
    // Leaves 10000 of the 120000 ms: an ignored event keeps that remainder, one that counts brings
    // back the full interval.
    rig.timer.advance(110000);
    QEvent move(QEvent::MouseMove);
    // sendEvent() passes through the application's event filters before it returns, so the effect
    // can be checked on the next line without an event loop.
    QCoreApplication::sendEvent(&target, &move);
    EXPECT_EQ(rig.timer.dueIn(), 10000);
    QEvent release(QEvent::KeyRelease);
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_EQ(rig.timer.dueIn(), 120000);

    // The release that restarted the timer above is sent once more after this, to show that the
    // filter is gone and nothing starts again.
    rig.timeout.remove();
    EXPECT_FALSE(rig.timeout.hooked());
    EXPECT_FALSE(rig.timer.running());
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_FALSE(rig.timer.running());
}

TEST(InactivityTest, InputDuringTheCountdownDoesNotRestartTheTimer)
{
    FakeTimer timer;
    // The callback needs the timeout that is still being constructed, so it goes through this
    // pointer, set before the clock moves.
    InactivityTimeout *self = nullptr;
    // Starts as true, so the check below passes only if the callback ran and found the timer
    // stopped.
    bool runningDuringCountdown = true;
    InactivityTimeout timeout(timer, [&] {
        self->activity();
        runningDuringCountdown = timer.running();
        return false;
    });
    self = &timeout;
    timer.onExpire = [&] { timeout.expire(); };
    int actions = 0;
    // No condition is given, and the expiry still goes through the countdown.
    timeout.install([&] { ++actions; }, {});
    timer.advance(120000);
    EXPECT_FALSE(runningDuringCountdown);
    EXPECT_EQ(actions, 1);
}

TEST(InactivityTest, NothingBeforeInstall)
{
    FakeTimer timer;
    InactivityTimeout timeout(timer, [] { return false; });
    // Calls before install() have no effect: the interval stays at 120000 instead of 5000 and the
    // timer is not started.
    timeout.setInterval(5000);
    timeout.activity();
    timeout.expire();
    EXPECT_EQ(timer.starts, 0);
    EXPECT_FALSE(timeout.timedOut());
    EXPECT_EQ(timeout.interval(), 120000U);
}

TEST(CountdownTest, ClosesByItselfAfterTwentyFourSeconds)
{
    TimeoutCountdown countdown;
    EXPECT_EQ(countdown.countText(), QStringLiteral("20"));
    quint32 elapsed = 0;
    int beeps = 0;
    int ticks = 0;
    TimeoutCountdown::Tick tick;
    // The limit of 100 ticks makes a countdown that never finishes fail the test instead of
    // hanging it.
    do {
        // Read before tick(), as this is the wait that leads up to it; the check against
        // TickInterval covers the waits that follow.
        elapsed += countdown.interval();
        tick = countdown.tick();
        beeps += tick.beep ? 1 : 0;
        ++ticks;
        EXPECT_EQ(countdown.interval(), TimeoutCountdown::TickInterval);
    } while (!tick.finished && ticks < 100);
    EXPECT_EQ(elapsed, 24000U);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(beeps, 1); // the second beep; the first sounds when the dialog opens
    EXPECT_EQ(countdown.countText(), QStringLiteral("0"));
    EXPECT_FALSE(countdown.continued());
}

TEST(CountdownTest, ContinueIsRemembered)
{
    TimeoutCountdown countdown;
    countdown.tick();
    countdown.pressContinue();
    EXPECT_TRUE(countdown.continued());
    EXPECT_EQ(countdown.count(), 19);
}

TEST(QtTimerBackendTest, FiresOnceAfterItsInterval)
{
    int fired = 0;
    QtTimerBackend timer([&] { ++fired; });
    timer.start(5);
    QElapsedTimer clock;
    clock.start();
    // Leaves as soon as the timer fires; the 5000 ms are only an upper bound for a slow machine.
    while (fired == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(fired, 1);
    timer.start(5);
    timer.stop();
    // Events are processed for 30 ms, six times the interval, so a timer that survived stop()
    // would have time to fire.
    clock.restart();
    while (clock.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 1);
}

} // namespace
