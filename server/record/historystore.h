// The patient's history as the record load reads it: lab results (local and outside INRs,
// hematocrit or hemoglobin) with the time they were drawn, the flowsheet of visits with
// their comment and complication lines, and whether past appointments were kept. The
// reads here write nothing; the writes are for the visit filing and the demo loader.
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn::srv {

// Lab results, flowsheet entries and appointment outcomes, schema version 4
// (core/store.cpp runs the steps in order).
const char *recordHistorySchema();
// Corrections and deletions of flowsheet entries with the values they replaced, schema
// version 12.
const char *flowsheetCorrectionSchema();

enum class LabKind {
    Inr, // drawn and measured by the clinic's own laboratory
    OutsideInr, // reported by an outside laboratory
    Hematocrit, // hematocrit or hemoglobin, the test name tells which
};

struct LabResult
{
    qint64 patientId = 0;
    LabKind kind = LabKind::Inr;
    QDateTime takenAt; // the clinic's wall clock, no zone
    QString value; // as reported: "2.4", "<1.0", ">8"
    QString testName; // "INR", "HCT", "HGB"
    QString location; // an outside laboratory's name; empty for the clinic's own
};

struct FlowsheetEntry
{
    qint64 id = 0; // the entry number, given by the store
    qint64 patientId = 0;
    QDate day; // the INR date (the visit's day when it has no INR)
    QString inr; // may carry "<" or ">"; empty for a visit without an INR
    QString location, locationPhone, locationFax; // "QNMC" = the clinic's own laboratory
    QString pillStrength; // mg, as written
    QString weeklyDose; // total weekly mg, or "---"
    QString dailyMg; // seven values Sunday to Saturday joined by "|", or empty
    QString patientNotice;
    QString encounter; // server date with time
    QString enteredBy; // LAST,FIRST of the user who filed it
    QString indication, goal; // as filed ("2.0-3.0")
    int adherence = -1; // 0 to 3, -1 when not recorded
    bool complex = false; // the patient was complex at this visit
    bool inProgress = false; // a temp-saved visit, not yet completed
    bool deleted = false; // deleted by a correction: kept, shown with empty values
    QStringList comments, complications;
};

// A correction of a flowsheet entry as "QXKT1 LOG" asks for it.
struct EntryCorrection
{
    qint64 entryId = 0;
    qint64 patientId = 0;
    QDate day;
    QString inr, patientNotice, weeklyDose;
    QStringList comments; // the entry's new comment lines, replacing the old ones
    bool removeComplications = false;
    bool deletion = false; // the entry is deleted: kept, with empty values
};

// One correction kept in the history: who, when, and the entry before and after it.
struct CorrectionRecord
{
    qint64 id = 0;
    qint64 entryId = 0;
    qint64 patientId = 0;
    QString action; // "corrected" or "deleted"
    qint64 changedBy = 0; // the signed-on user's DUZ
    QString changedByName;
    QDateTime changedAt; // UTC
    bool complicationsRemoved = false;
    FlowsheetEntry before, after; // day, INR, notice, weekly and daily dose and the lines
};

// The percentage of a patient's INR values in the goal range, and of kept appointments.
struct Rate
{
    int percent = 0; // rounded to a whole number
    int counted = 0; // the denominator; 0 when there is nothing to count
};

// A past appointment and whether the patient came.
struct AppointmentOutcome
{
    qint64 patientId = 0;
    qint64 clinicId = 0;
    QDateTime clinicTime;
    bool kept = true;
};

struct PatientHistory
{
    QList<LabResult> labs;
    QList<FlowsheetEntry> entries;
    QList<AppointmentOutcome> appointments;
};

class HistoryStore
{
public:
    explicit HistoryStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Newest first.
    QList<LabResult> labResults(qint64 patientId, LabKind kind);
    std::optional<LabResult> newestLabResult(qint64 patientId, LabKind kind);

    // Oldest first (by day, then entry number), each with its lines.
    QList<FlowsheetEntry> flowsheet(qint64 patientId);

    // Completed visits with an INR: in goal when the INR, a number, lies within the goal
    // filed with the visit (bounds included), or the record's goal when the visit has
    // none. A value with "<" or ">" is outside the range a laboratory measures and counts
    // as out of goal. stableOnly leaves out visits marked complex.
    Rate percentInGoal(qint64 patientId, bool stableOnly, const QString &recordGoal);
    // Past appointments with an outcome: the share kept. counted 0 when none.
    Rate showRate(qint64 patientId);

    // Refusal text (a text would shift result pieces, a value out of range), or empty.
    static QString refusal(const LabResult &r);
    static QString refusal(const FlowsheetEntry &e);

    // Files lab results, flowsheet entries (numbered in the order given) and appointment
    // outcomes in one transaction with one audit row: all or nothing. Returns why it was
    // refused (refusal() of an item, an unknown patient or clinic), or empty text.
    QString addHistory(const Actor &who, const PatientHistory &h);

    // Inserts one entry with its lines inside the caller's write transaction (the visit
    // filing); the entry must have passed refusal(). Returns its number.
    qint64 insertEntry(const FlowsheetEntry &e);

    // One entry with its lines; none when there is no such entry.
    std::optional<FlowsheetEntry> entry(qint64 entryId);

    // Replaces the entry's values and comment lines (and clears its complications when
    // asked) in one transaction, keeping what it replaced in the history with who and
    // when, and its audit row. A deletion keeps the entry, marked deleted, with empty INR,
    // notice and doses. Returns why it was refused (an unknown entry, another patient's,
    // a visit in progress, an entry deleted before, a text that would shift pieces), or
    // empty text.
    QString correctEntry(const Actor &who, const QString &whoName, const EntryCorrection &c);

    // The entry's corrections, oldest first.
    QList<CorrectionRecord> corrections(qint64 entryId);

private:
    bool patientKnown(qint64 patientId);
    Store &m_store;
    Database &m_db;
};

// The x value of a chart point: days since 30 December 1899 with the time of day as the
// fraction ("46377.375" for 09:00 on 21 Dec 2026), the count a desktop date-time holds.
QString dayNumber(const QDateTime &t);

// The lines of the record load's procedures.
QString hematocritLine(const std::optional<LabResult> &newest);
QStringList inrLines(const QList<LabResult> &newestFirst);
QStringList outsideInrLines(const QList<LabResult> &newestFirst);
QStringList flowsheetLines(const QList<FlowsheetEntry> &entries);
QString rateLine(const Rate &r, bool emptyWhenNone);
// The administrator's listing of an entry's history: the entry as it stands, then each
// correction with its time, who made it and the values before and after.
QStringList correctionListing(Store &store, qint64 entryId);

} // namespace cvn::srv
