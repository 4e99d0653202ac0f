// The demo clinic's records, read from a tab-separated text file at init time: nothing
// of the demo clinic is built into the program. Days are written relative to the day of
// init ("+0" today, "-30" a month ago), so appointments and temporary addresses stay
// current whenever the demo database is made.
#pragma once

#include <QString>

namespace cvn::srv {

class Store;

// Loads the clinic's demo records (clinics, parameters, indications, patients, ...) from
// a tab-separated file. False with error (file and line) on a bad line.
bool loadClinicDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
