// The demo clinic's divisions, settings and users with their codes, keys and contexts,
// read from a text file at init time. The codes live only in that file (and are published
// as demo-only); nothing of it is built into the program.
#pragma once

#include "server/signon/secrets.h"

#include <QString>

namespace cvn::srv {

class Store;

// Loads the users' file into the store. False with error (file and line) on a bad line.
bool loadSignonDemoData(Store &store, const QString &path, HashCost cost, QString &error);

} // namespace cvn::srv
