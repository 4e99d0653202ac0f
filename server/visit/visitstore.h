// The visit as "QXKT1 COMPTEST" files it, and the lab orders of "QXKT ORDER". A visit is one
// flowsheet entry (historystore.h) with its comment and complication lines, plus what the
// flowsheet does not show: the clinic it was filed for, the hematocrit with its day and
// laboratory, the complication's code and day, and the letter's instructions. A temp-saved
// visit is an entry in progress; the next filing of the patient replaces it.
#pragma once

#include "server/core/store.h"
#include "server/record/historystore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace cvn::srv {

// The visit filings and lab orders, schema version 8 (core/store.cpp runs the steps in
// order).
const char *visitSchema();

struct VisitFiling
{
    FlowsheetEntry entry; // inProgress for a temp save
    qint64 clinicId = 0;
    QString noDrawDays; // weekday digits "1" to "5", or empty
    QString hct; // empty: no hematocrit with this visit
    QDate hctDay;
    QString hctLocation;
    int complicationCode = 0; // 0: none
    QDate complicationDay;
    QStringList letterLines;
};

struct LabOrderRecord
{
    qint64 id = 0;
    qint64 patientId = 0;
    qint64 providerId = 0; // the ordering provider
    qint64 orderedBy = 0; // the signed-on user who placed it
    QString location;
    QString item;
    QDate drawDay;
    QTime drawTime; // invalid when no time of day was given
};

class VisitStore
{
public:
    explicit VisitStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Files the visit in one transaction with its audit row: the patient's entry in
    // progress (if any) is replaced, the entry and its lines are written, a completed
    // visit adds its hematocrit to the lab results and its complication to the
    // complications, and the record's no-draw days and saved-entry status follow
    // ("TEMPSAVE" or empty). Returns why it was refused, or empty text; entryId is the new
    // entry.
    QString file(const Actor &who, const VisitFiling &visit, qint64 &entryId);

    // The letter's instructions and hematocrit kept with an entry (for tests and the
    // administrator's listing).
    std::optional<VisitFiling> filing(qint64 entryId);

    qint64 addOrder(const Actor &who, const LabOrderRecord &order);
    QList<LabOrderRecord> orders(qint64 patientId);

private:
    Store &m_store;
    Database &m_db;
};

// The administrator's listing of a patient's visits, oldest first: one line per entry
// ("entry^day^status^INR^weekly mg^adherence^entered by"), its comment lines indented, then
// the patient's lab orders.
QStringList visitListing(Store &store, qint64 patientId);

} // namespace cvn::srv
