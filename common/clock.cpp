/*
 * Keeps one replaceable clock pointer, null meaning the system clock, through which date queries
 * are answered.
 */
#include "common/clock.h"

namespace cvn {

namespace {

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock g_systemClock;
const Clock *g_clock = nullptr;

} // namespace

const Clock &clock()
{
    return g_clock ? *g_clock : g_systemClock;
}

const Clock *setClock(const Clock *newClock)
{
    const Clock *previous = g_clock;
    g_clock = newClock;
    return previous;
}

FixedClock::FixedClock(const QDateTime &at)
    : m_now(at)
    , m_previous(setClock(this))
{ }

// Nested fixed clocks must end in reverse order, since each reinstates the one it found.
FixedClock::~FixedClock()
{
    setClock(m_previous);
}

} // namespace cvn
