// What "QXKT1 ADDTOP" and "QXKT1 TERASE" write: the heading record the program files
// (read into the anticoagulation record over what is stored), and the clinics' team lists
// (the list of patients the clinic calls back, named by the clinic's team-list parameter).
#pragma once

#include "server/core/store.h"
#include "server/record/recordstore.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace cvn::srv {

// The team lists, schema version 5 (core/store.cpp runs the steps in order).
const char *teamListSchema();

// The heading as filed: the record to save and the lists it replaces.
struct HeadingUpdate
{
    AnticoagRecord record;
    unsigned replaceLists = 0;
    qint64 clinicId = 0; // key "8"
};

// Reads the nine keys of "QXKT1 ADDTOP" over the stored record (stored: none for a
// patient without one yet). The short dates are M/D/YY or M/D/YYYY; a two-digit year is
// the one of the hundred years that start 50 years before today's. Returns why the
// parameter cannot be filed, or empty text with out filled.
QString readHeading(const QList<QPair<QString, QString>> &keys,
                    const std::optional<AnticoagRecord> &stored, const QDate &today,
                    HeadingUpdate &out);

class TeamListStore
{
public:
    explicit TeamListStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // The clinic's team list, empty text when the clinic has none.
    QString teamList(qint64 clinicId);
    void setTeamList(const Actor &who, qint64 clinicId, const QString &name);
    void addPatient(const Actor &who, qint64 clinicId, qint64 patientId, const QDate &day);
    // The patients on the clinic's list, by number.
    QList<qint64> patients(qint64 clinicId);
    // Takes the patient off the clinic's list (in one transaction with its audit row);
    // false when the patient was not on it.
    bool removePatient(const Actor &who, qint64 clinicId, qint64 patientId);

private:
    Store &m_store;
    Database &m_db;
};

// The demo clinics' team lists from a tab-separated file ("team clinic name", "member
// clinic patient day-offset"). False with error (file and line) on a bad line.
bool loadTeamListDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
