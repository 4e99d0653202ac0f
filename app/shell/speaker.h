// Having the running screen reader speak a text (the hint of the locked-record list, later
// the chart description and the reminder). Speech goes through the platform's engine;
// without one, or without a screen reader, nothing is said.
#pragma once

#include <QString>

#include <functional>

namespace cvn {

using Speaker = std::function<void(const QString &text)>;

// Speaks text when a screen reader runs.
void speakToScreenReader(const QString &text);

// Replaces how text is spoken (empty: the speech engine) and returns the previous one.
Speaker setSpeaker(Speaker speaker);

} // namespace cvn
