// The demo clinic's cosignature rules, default cosigners and pending consults, read from a
// tab-separated text file at init time.
#pragma once

#include <QString>

namespace cvn::srv {

class Store;

// Loads the file; false with error (file and line) on a bad line, with nothing written.
bool loadCosignDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
