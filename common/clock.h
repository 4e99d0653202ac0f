// "Today" and "now" for every date rule of the program. Nothing else reads the system
// clock: rules ask cvn::today() / cvn::now(), and tests put a FixedClock in place so that
// date rules give the same answers on any day.
#pragma once

#include <QDate>
#include <QDateTime>

namespace cvn {

class Clock
{
public:
    virtual ~Clock() = default;
    // The workstation's local date and time.
    virtual QDateTime now() const = 0;
};

// The clock in use: the system clock unless one was installed.
const Clock &clock();
// Installs a clock (nullptr: the system clock) and returns the previous one (nullptr when
// it was the system clock). The caller keeps ownership.
const Clock *setClock(const Clock *clock);

inline QDateTime now()
{
    return clock().now();
}
inline QDate today()
{
    return clock().now().date();
}

// A clock that stands still at a set time, installed for its lifetime:
//
//     cvn::FixedClock clock(QDateTime(QDate(2026, 12, 22), QTime(9, 30)));
//     ... cvn::today() is 22 Dec 2026 ...
//
// It restores the previous clock when it goes out of scope.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &at);
    explicit FixedClock(QDate day)
        : FixedClock(QDateTime(day, QTime(12, 0)))
    { }
    ~FixedClock() override;
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    QDateTime now() const override { return m_now; }
    void set(const QDateTime &at) { m_now = at; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }
    void advanceDays(qint64 days) { m_now = m_now.addDays(days); }

private:
    QDateTime m_now;
    const Clock *m_previous;
};

} // namespace cvn
