// The program's picture for the splash screen and the About box, and the accessibility
// statement both show.
#pragma once

#include <QPixmap>
#include <QString>

namespace cvn {

// A drawn logo of the given side length in pixels.
QPixmap corvaneLogo(int size);
QString accessibilityStatement();

} // namespace cvn
