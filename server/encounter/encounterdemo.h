// The demo veterans' service connection, read from a tab-separated text file at init time.
#pragma once

#include <QString>

namespace cvn::srv {

class Store;

// Loads the demo patients' service connection from a tab-separated file. False with error
// (file and line) on a bad line.
bool loadEncounterDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
