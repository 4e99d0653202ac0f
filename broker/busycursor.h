// The hourglass while the broker waits on the server. The broker has no widgets, so the
// program installs hooks that reach its cursor; without hooks nothing is shown.
#pragma once

#include <functional>

namespace cvn {

struct BusyCursorHooks
{
    // Shows the hourglass when the cursor is the default one; true when it did.
    std::function<bool()> show;
    // Puts back the cursor that show() replaced.
    std::function<void()> restore;
    // Back to the default arrow, whatever is shown (on an error).
    std::function<void()> reset;
};

void setBusyCursorHooks(BusyCursorHooks hooks);
void resetBusyCursor();

// Shows the hourglass for its lifetime when the cursor was the default.
class BusyCursor
{
public:
    explicit BusyCursor(bool wanted = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown = false;
};

} // namespace cvn
