// The demo patients' anticoagulation records, read from a tab-separated text file at init
// time. Days are offsets from the day of init, so next draws and reminders stay current
// whenever the demo database is made.
#pragma once

#include <QString>

namespace cvn::srv {

class Store;

// Loads the demo patients' records from a tab-separated file. False with error (file and
// line) on a bad line.
bool loadRecordDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
