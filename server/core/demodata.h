// The demo database that init --demo fills: the users' file (signon/signondemo.h) and,
// when they lie beside it, the clinic's (patient/clinicdemo.h), the records'
// (record/recorddemo.h), the clinics' team lists (record/headingstore.h), the veterans' service
// connection (encounter/encounterdemo.h) and the training lexicon (encounter/lexicondemo.h).
// Nothing of the demo clinic is built into the server.
#pragma once

#include "server/core/store.h"
#include "server/signon/secrets.h"

#include <QString>

namespace cvn::srv {

// Where the demo file is found when --demo-data does not name one: next to the
// executable, then in ../share/tessel-server/.
QString findDemoData(const QString &executableDir);

// Loads the users' file and the files beside it into the store. False with error (file
// and line) on a bad line.
bool loadDemoData(Store &store, const QString &path, HashCost cost, QString &error);

// The large demo clinic that init --demo generates after loadDemoData, from
// demo-large-clinic.tsv beside the users' file (reports/reportsdemo.h); nothing when that
// file is not there. Kept apart from loadDemoData so that the small hand-written clinic
// (and every test built on it) stays as it is. False with error on a bad line.
bool loadGeneratedDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
