// What the program installs at start and the services its main window runs on: the
// on-screen message boxes, the sign-on windows, the busy cursor, and the connection of the
// one broker object.
#pragma once

#include "app/shell/fCorvane.h"

namespace cvn {

// The message boxes, the sign-on windows, the server list and the hourglass of the
// broker's calls.
// A scripted run (no one at the screen) keeps the message boxes on standard error, each
// answered with its default button.
void installProgramServices(bool onScreenMessages = true);

// The main window's services over the program's call layer.
CorvaneServices makeServices(const QStringList &arguments);

} // namespace cvn
