// Runs an action once, right after a widget's first paint: for scripted runs and
// benchmarks that measure a start to the moment the user sees the window.
#pragma once

#include <functional>

class QWidget;

namespace cvn {

// The action runs from the event loop once the widget's first paint is done, at most once;
// nothing runs when the widget goes before it paints.
void afterFirstPaint(QWidget *widget, std::function<void()> action);

} // namespace cvn
