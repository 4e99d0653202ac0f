// The demo clinic: divisions, users with their codes, keys and contexts, read from a
// text file at init time. The codes live only in that file (and are published as
// demo-only); nothing of it is built into the program.
#pragma once

#include "server/secrets.h"
#include "server/store.h"

#include <QString>

namespace cvn::srv {

// Where the demo file is found when --demo-data does not name one: next to the
// executable, then in ../share/tessel-server/.
QString findDemoData(const QString &executableDir);

// Loads the file into the store. False with error (file and line) on a bad line.
bool loadDemoData(Store &store, const QString &path, HashCost cost, QString &error);

} // namespace cvn::srv
