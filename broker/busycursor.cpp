/*
 * Passes cursor requests to process-wide hooks; a BusyCursor restores only when its own show()
 * returned true, so a nested one leaves the outer hourglass standing.
 */
#include "broker/busycursor.h"

namespace cvn {

namespace {

BusyCursorHooks &hooks()
{
    static BusyCursorHooks h;
    return h;
}

} // namespace

void setBusyCursorHooks(BusyCursorHooks h)
{
    hooks() = std::move(h);
}

void resetBusyCursor()
{
    if (hooks().reset)
        hooks().reset();
}

BusyCursor::BusyCursor(bool wanted)
{
    if (wanted && hooks().show)
        m_shown = hooks().show();
}

BusyCursor::~BusyCursor()
{
    if (m_shown && hooks().restore)
        hooks().restore();
}

} // namespace cvn
