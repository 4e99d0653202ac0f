/*
 * Keeps patients' lab results, flowsheet entries, appointment outcomes and the corrections made to
 * entries, and formats them as the "^"-joined lines the program reads. New history comes in
 * through addHistory; changes go through correctEntry, which reads the entry, files a before and
 * an after copy and then updates the row. Both work in one transaction and return a reason, or
 * empty text on success. A deleted entry stays in its table with a mark, and flowsheet() returns
 * it like the others, so its callers must look at the flag. The formatting functions near the end
 * work on what the readers returned; correctionListing does its own reading.
 */
#include "server/record/historystore.h"

#include "server/core/dates.h"
#include "server/core/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace cvn::srv {

namespace {

// kindName indexes this by the value of LabKind, so the order must follow the enumerators. The
// same words stand in the CHECK on lab_results; a new kind needs both.
const char *const kLabKinds[] = {"inr", "outside_inr", "hct"};

QString kindName(LabKind k)
{
    return QLatin1String(kLabKinds[static_cast<int>(k)]);
}

// Lab times and appointments are the clinic's wall clock, kept without a zone.
const QString kClinicTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm");

// Seconds are dropped. The fixed width makes text order the same as time order, which the ORDER BY
// taken_at in the lab queries relies on.
QString clinicTimeText(const QDateTime &t)
{
    return t.toString(kClinicTimeFormat);
}

// Read back as a zone-less value (marked Qt::UTC, never converted): a local-time value
// would consult the time-zone rules for each of a thousand results.
QDateTime clinicTimeOf(const QString &text)
{
    // The stored form, yyyy-MM-ddTHH:mm, read digit by digit: a history holds a time per row.
    static constexpr char kForm[] = "0000-00-00T00:00";
    // kForm is the pattern: a "0" stands for one ASCII digit, and other characters must match
    // exactly. number() below can subtract u'0' without checks because this test has passed.
    bool stored = text.size() == 16;
    for (qsizetype i = 0; stored && i < text.size(); ++i)
        stored = kForm[i] == '0' ? (text.at(i) >= u'0' && text.at(i) <= u'9')
                                 : text.at(i) == QLatin1Char(kForm[i]);
    if (stored) {
        const auto number = [&text](qsizetype from, qsizetype length) {
            int n = 0;
            for (qsizetype i = from; i < from + length; ++i)
                n = n * 10 + (text.at(i).unicode() - u'0');
            return n;
        };
        // An impossible time such as 25:00 becomes midnight, so the result keeps its day.
        const QTime time(number(11, 2), number(14, 2));
        return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                         time.isValid() ? time : QTime(0, 0), Qt::UTC);
    }
    // Texts in another form are read more loosely: "2026-12-22" alone has no hour or minute to cut
    // out, both read as 0, and the result is midnight of that day. An unreadable day gives an
    // invalid value.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt());
    return QDateTime(day, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

bool isNumber(const QString &text, double &out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// "2.0-3.0" into its bounds; false when it is not two numbers.
bool goalBounds(const QString &goal, double &low, double &high)
{
    // The search starts at the second character so that a leading minus is not taken for the
    // separator. In "2.0-3.0" the dash is at 3, giving "2.0" and "3.0". A text without a dash
    // leaves low and high untouched, which percentInGoal uses for its default bounds.
    const qsizetype dash = goal.indexOf(u'-', 1);
    return dash > 0 && isNumber(goal.left(dash), low) && isNumber(goal.mid(dash + 1), high);
}

// 100.0 makes the division a floating one; 2 of 3 is 66.67 and gives 67. A whole of 0 gives 0
// instead of a division by zero.
int roundedPercent(int part, int whole)
{
    return whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * part / whole));
}

QString shortOrEmpty(const QDate &d)
{
    return d.isValid() ? shortDate(d) : QString();
}

} // namespace

// Version 4: the history the record load shows. Lab times are the clinic's wall clock
// (yyyy-MM-ddTHH:mm), flowsheet days YYYY-MM-DD. Every history is read by patient and
// date, so each table has its index in that order.
const char *recordHistorySchema()
{
    // adherence may be null, which insertEntry writes for -1 and flowsheet() reads back as -1. An
    // appointment's outcome may be null as well, and showRate leaves such rows out. Lines are
    // numbered separately for each kind, since the kind is part of their key.
    return R"sql(
CREATE TABLE lab_results (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('inr', 'outside_inr', 'hct')),
    taken_at TEXT NOT NULL,
    value TEXT NOT NULL CHECK (value <> ''),
    test_name TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '');
CREATE INDEX lab_results_by_patient ON lab_results(patient_id, kind, taken_at);
CREATE TABLE flowsheet_entries (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    inr TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    location_phone TEXT NOT NULL DEFAULT '',
    location_fax TEXT NOT NULL DEFAULT '',
    pill_strength TEXT NOT NULL DEFAULT '',
    weekly_dose TEXT NOT NULL DEFAULT '',
    daily_mg TEXT NOT NULL DEFAULT '',
    patient_notice TEXT NOT NULL DEFAULT '',
    encounter TEXT NOT NULL DEFAULT '',
    entered_by TEXT NOT NULL DEFAULT '',
    indication TEXT NOT NULL DEFAULT '',
    goal TEXT NOT NULL DEFAULT '',
    adherence INTEGER CHECK (adherence BETWEEN 0 AND 3),
    complex INTEGER NOT NULL DEFAULT 0 CHECK (complex IN (0, 1)),
    in_progress INTEGER NOT NULL DEFAULT 0 CHECK (in_progress IN (0, 1)),
    filed_at TEXT NOT NULL);
CREATE INDEX flowsheet_by_patient ON flowsheet_entries(patient_id, day);
CREATE TABLE flowsheet_lines (
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('comment', 'complication')),
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (entry_id, kind, seq));
ALTER TABLE appointments ADD COLUMN outcome TEXT CHECK (outcome IN ('kept', 'missed'));
CREATE INDEX appointments_by_outcome ON appointments(patient_id, outcome);
)sql";
}

// Version 12: corrections of flowsheet entries. A correction never destroys what it
// replaced: the values and lines before and after go into the history, with the DUZ and
// name of the user who made it. A deleted entry stays, marked, so that its row and its
// history remain; the visits the clinic reports count are read through the partial index
// of completed, undeleted entries, which also holds the INR and goal they read, so that a
// report over a clinic never reads the entries' rows.
const char *flowsheetCorrectionSchema()
{
    // The correction tables refer to entries and patients without a cascade, so with foreign keys
    // enforced a row that has corrections cannot be removed from under them. SQLite uses the
    // partial index just for queries that themselves ask for in_progress = 0 and deleted = 0.
    return R"sql(
ALTER TABLE flowsheet_entries ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0
    CHECK (deleted IN (0, 1));
CREATE INDEX flowsheet_visits_by_patient
    ON flowsheet_entries(patient_id, day, id, inr, goal, in_progress, deleted)
    WHERE in_progress = 0 AND deleted = 0;
CREATE TABLE flowsheet_corrections (
    id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id),
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    action TEXT NOT NULL CHECK (action IN ('corrected', 'deleted')),
    changed_by INTEGER NOT NULL,
    changed_by_name TEXT NOT NULL DEFAULT '',
    changed_at TEXT NOT NULL,
    complications_removed INTEGER NOT NULL DEFAULT 0 CHECK (complications_removed IN (0, 1)),
    old_day TEXT NOT NULL,
    old_inr TEXT NOT NULL,
    old_patient_notice TEXT NOT NULL,
    old_weekly_dose TEXT NOT NULL,
    old_daily_mg TEXT NOT NULL,
    new_day TEXT NOT NULL,
    new_inr TEXT NOT NULL,
    new_patient_notice TEXT NOT NULL,
    new_weekly_dose TEXT NOT NULL,
    new_daily_mg TEXT NOT NULL);
CREATE INDEX flowsheet_corrections_by_entry ON flowsheet_corrections(entry_id, id);
CREATE TABLE flowsheet_correction_lines (
    correction_id INTEGER NOT NULL REFERENCES flowsheet_corrections(id),
    side TEXT NOT NULL CHECK (side IN ('before', 'after')),
    kind TEXT NOT NULL CHECK (kind IN ('comment', 'complication')),
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (correction_id, side, kind, seq));
)sql";
}

// Gives the days since 30 December 1899 with the time of day as a fraction: noon on 1 January 1900
// is 2 days and 720 of 1440 minutes, "2.500000", returned as "2.5". Six decimals are enough to
// tell minutes apart, one minute being about 0.000694.
QString dayNumber(const QDateTime &t)
{
    static const QDate epoch(1899, 12, 30);
    const double minutes = t.time().hour() * 60 + t.time().minute();
    QString text =
        QString::number(static_cast<double>(epoch.daysTo(t.date())) + minutes / 1440.0, 'f', 6);
    // The text has six decimals at this point, so the loop stops at the decimal point at the
    // latest and the zeros of a whole number survive: "10.000000" becomes "10." and then "10".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

bool HistoryStore::patientKnown(qint64 patientId)
{
    Statement known(m_db, "SELECT 1 FROM patients WHERE id = ?1");
    known.bind(1, patientId);
    return known.next();
}

// Newest first, and of two results with the same time the one with the higher id comes first.
// outsideInrLines reverses the list and so depends on this order.
QList<LabResult> HistoryStore::labResults(qint64 patientId, LabKind kind)
{
    Statement st(m_db,
                 "SELECT taken_at, value, test_name, location FROM lab_results "
                 "WHERE patient_id = ?1 AND kind = ?2 ORDER BY taken_at DESC, id DESC");
    st.bind(1, patientId).bind(2, kindName(kind));
    QList<LabResult> out;
    while (st.next())
        out.append({patientId, kind, clinicTimeOf(st.text(0)), st.text(1), st.text(2), st.text(3)});
    return out;
}

std::optional<LabResult> HistoryStore::newestLabResult(qint64 patientId, LabKind kind)
{
    // The same order as in labResults, so this is the first result of that list without reading
    // the rest. A change to one ORDER BY has to be made in the other.
    Statement st(m_db,
                 "SELECT taken_at, value, test_name, location FROM lab_results "
                 "WHERE patient_id = ?1 AND kind = ?2 ORDER BY taken_at DESC, id DESC LIMIT 1");
    st.bind(1, patientId).bind(2, kindName(kind));
    if (!st.next())
        return std::nullopt;
    return LabResult {patientId,  kind,       clinicTimeOf(st.text(0)),
                      st.text(1), st.text(2), st.text(3)};
}

// Reads the entries first and their lines in a second query, and joins the two through the entry
// id. The result runs from the oldest day to the newest and includes visits in progress and
// deleted entries.
QList<FlowsheetEntry> HistoryStore::flowsheet(qint64 patientId)
{
    QList<FlowsheetEntry> out;
    // Maps an entry's id to its position in out. A position stays right while out grows, where a
    // pointer could be left behind when the list moves its storage.
    QHash<qint64, qsizetype> at;
    {
        Statement st(m_db,
                     "SELECT id, day, inr, location, location_phone, location_fax, "
                     "pill_strength, weekly_dose, daily_mg, patient_notice, encounter, "
                     "entered_by, indication, goal, coalesce(adherence, -1), complex, "
                     "in_progress, deleted FROM flowsheet_entries WHERE patient_id = ?1 "
                     "ORDER BY day, id");
        st.bind(1, patientId);
        while (st.next()) {
            FlowsheetEntry e;
            e.id = st.integer(0);
            e.patientId = patientId;
            e.day = dayOfIso(st.text(1));
            e.inr = st.text(2);
            e.location = st.text(3);
            e.locationPhone = st.text(4);
            e.locationFax = st.text(5);
            e.pillStrength = st.text(6);
            e.weeklyDose = st.text(7);
            e.dailyMg = st.text(8);
            e.patientNotice = st.text(9);
            e.encounter = st.text(10);
            e.enteredBy = st.text(11);
            e.indication = st.text(12);
            e.goal = st.text(13);
            // -1 stands for "not recorded", because 0 is a value of its own.
            e.adherence = static_cast<int>(st.integer(14));
            e.complex = st.integer(15) != 0;
            e.inProgress = st.integer(16) != 0;
            e.deleted = st.integer(17) != 0;
            at.insert(e.id, out.size());
            out.append(e);
        }
    }
    if (out.isEmpty())
        return out;
    // All lines of the patient in one pass, in the entries' order, so that the index
    // gives the order and nothing is sorted.
    Statement lines(m_db,
                    "SELECT l.entry_id, l.kind, l.text FROM flowsheet_entries e "
                    "JOIN flowsheet_lines l ON l.entry_id = e.id "
                    "WHERE e.patient_id = ?1 ORDER BY e.day, e.id, l.kind, l.seq");
    lines.bind(1, patientId);
    while (lines.next()) {
        const auto it = at.constFind(lines.integer(0));
        // Lines can turn up for an entry that the first query did not return, for example one
        // filed between the two reads; they have no place in out.
        if (it == at.constEnd())
            continue;
        FlowsheetEntry &e = out[*it];
        (lines.text(1) == u"comment" ? e.comments : e.complications).append(lines.text(2));
    }
    return out;
}

// Counts completed visits with a usable INR and returns the share in goal along with that count.
// With the goal 2.0-3.0 and the INRs "2.5", "3.4", ">8" and "pending", three are counted, one is
// in goal, and the rate is 33 percent of 3.
Rate HistoryStore::percentInGoal(qint64 patientId, bool stableOnly, const QString &recordGoal)
{
    double recordLow = 0, recordHigh = 0;
    const bool hasRecordGoal = goalBounds(recordGoal, recordLow, recordHigh);
    // There is no test for deleted entries: correctEntry empties the INR of an entry it deletes,
    // so the condition on inr leaves them out. A deletion that kept the INR would count here.
    Statement st(m_db,
                 "SELECT inr, goal, complex FROM flowsheet_entries "
                 "WHERE patient_id = ?1 AND in_progress = 0 AND inr <> ''");
    st.bind(1, patientId);
    int counted = 0, inGoal = 0;
    while (st.next()) {
        // stableOnly leaves out the visits marked complex.
        if (stableOnly && st.integer(2) != 0)
            continue;
        const QString inr = st.text(0).trimmed();
        // The bounds start as the record's goal, and the entry's own goal overwrites them when it
        // has one. Older visits are thus judged by the goal filed with them.
        double low = recordLow, high = recordHigh;
        const bool hasGoal = goalBounds(st.text(1), low, high) || hasRecordGoal;
        double value = 0;
        // A result such as "<1.0" or ">8" gives a limit and no exact value. It counts as a visit
        // if a number follows the sign, but not as in goal.
        const bool qualified = inr.startsWith(u'<') || inr.startsWith(u'>');
        if (!qualified && (!isNumber(inr, value) || value < 0 || value == 999))
            continue; // not a result: nothing to count
        if (qualified) {
            const QString bare = inr.mid(1);
            if (!isNumber(bare, value))
                continue;
        }
        // Counted before the goal is looked at, so a visit for which neither the entry nor the
        // record has a goal adds to the total but not to the share.
        ++counted;
        if (hasGoal && !qualified && value >= low && value <= high)
            ++inGoal;
    }
    return {roundedPercent(inGoal, counted), counted};
}

// The grouping returns at most one row per outcome, and an outcome without a row stays 0. Three
// kept and one missed give 75 percent of 4; no outcomes at all give 0 of 0.
Rate HistoryStore::showRate(qint64 patientId)
{
    Statement st(m_db,
                 "SELECT outcome, count(*) FROM appointments "
                 "WHERE patient_id = ?1 AND outcome IS NOT NULL GROUP BY outcome");
    st.bind(1, patientId);
    int kept = 0, missed = 0;
    while (st.next())
        (st.text(0) == u"kept" ? kept : missed) = static_cast<int>(st.integer(1));
    return {roundedPercent(kept, kept + missed), kept + missed};
}

// The lab texts are later joined with "^" into one line, so a separator inside a value would shift
// the pieces after it.
QString HistoryStore::refusal(const LabResult &r)
{
    for (const QString &t : {r.value, r.testName, r.location})
        if (!isPieceSafe(t))
            return QStringLiteral("a lab text holds \"^\", \"|\" or a control character");
    // Tested after trimming because addHistory stores the trimmed value, and the table refuses an
    // empty one.
    if (r.value.trimmed().isEmpty())
        return QStringLiteral("a lab result needs a value");
    if (!r.takenAt.isValid())
        return QStringLiteral("a lab result needs the time it was drawn");
    return {};
}

QString HistoryStore::refusal(const FlowsheetEntry &e)
{
    // dailyMg is left out of this list because it holds "|" by design; it has its own test below.
    // Comments and complications may hold "^" and "|", since they are sent as whole lines.
    const QString texts[] = {e.inr,          e.location,   e.locationPhone, e.locationFax,
                             e.pillStrength, e.weeklyDose, e.patientNotice, e.encounter,
                             e.enteredBy,    e.indication, e.goal};
    for (const QString &t : texts)
        if (!isPieceSafe(t))
            return QStringLiteral("a flowsheet text holds \"^\", \"|\" or a control character");
    // The program reads the lines by count; a line break would add one it did not count.
    for (const QStringList *l : {&e.comments, &e.complications})
        for (const QString &t : *l)
            for (QChar c : t)
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    return QStringLiteral("a flowsheet line holds a control character");
    if (!e.day.isValid())
        return QStringLiteral("a flowsheet entry needs its day");
    // Empty, or seven numbers from 0 up joined by "|", such as "5|5|2.5|5|5|2.5|5". Six numbers,
    // or a blank among the seven, are refused.
    if (!e.dailyMg.isEmpty()) {
        const QStringList days = e.dailyMg.split(u'|');
        double mg = 0;
        if (days.size() != 7 || !std::all_of(days.cbegin(), days.cend(), [&mg](const QString &d) {
                return isNumber(d, mg) && mg >= 0;
            }))
            return QStringLiteral("the daily doses are not seven numbers");
    }
    // -1 passes as "not recorded" and is stored as null.
    if (e.adherence < -1 || e.adherence > 3)
        return QStringLiteral("the appointment adherence is not 0 to 3");
    return {};
}

// Stores the entry and its lines without checking them and opens no transaction: the caller runs
// refusal() first and holds the transaction, or a failure halfway could leave an entry without its
// lines.
qint64 HistoryStore::insertEntry(const FlowsheetEntry &e)
{
    qint64 id = 0;
    {
        Statement st(m_db,
                     "INSERT INTO flowsheet_entries(patient_id, day, inr, location, "
                     "location_phone, location_fax, pill_strength, weekly_dose, daily_mg, "
                     "patient_notice, encounter, entered_by, indication, goal, adherence, "
                     "complex, in_progress, filed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                     "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18) RETURNING id");
        st.bind(1, e.patientId)
            .bindDay(2, e.day)
            .bind(3, e.inr)
            .bind(4, e.location)
            .bind(5, e.locationPhone)
            .bind(6, e.locationFax)
            .bind(7, e.pillStrength)
            .bind(8, e.weeklyDose)
            .bind(9, e.dailyMg)
            .bind(10, e.patientNotice)
            .bind(11, e.encounter)
            .bind(12, e.enteredBy)
            .bind(13, e.indication)
            .bind(14, e.goal);
        // Null, because the column's CHECK takes 0 to 3 and would refuse -1.
        if (e.adherence >= 0)
            st.bind(15, e.adherence);
        else
            st.bindNull(15);
        st.bind(16, e.complex ? 1 : 0)
            .bind(17, e.inProgress ? 1 : 0)
            .bind(18, isoUtc(QDateTime::currentDateTimeUtc()));
        // The id comes from the insert's own RETURNING row; the lines below need it as their
        // entry_id.
        if (st.next())
            id = st.integer(0);
        st.run();
    }
    const struct
    {
        const char *kind;
        const QStringList &lines;
    } lists[] = {{"comment", e.comments}, {"complication", e.complications}};
    for (const auto &l : lists) {
        // Numbering restarts at 1 for each kind and keeps the lines in the order given.
        int seq = 0;
        for (const QString &text : l.lines) {
            Statement ins(m_db,
                          "INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
                          "VALUES (?1, ?2, ?3, ?4)");
            ins.bind(1, id).bind(2, QLatin1String(l.kind)).bind(3, ++seq).bind(4, text).run();
        }
    }
    return id;
}

// Finds the patient the entry belongs to, then picks the entry out of that patient's flowsheet.
// Deleted entries and visits in progress are found too; correctEntry needs them to give its
// reasons for refusing.
std::optional<FlowsheetEntry> HistoryStore::entry(qint64 entryId)
{
    qint64 patient = 0;
    {
        Statement st(m_db, "SELECT patient_id FROM flowsheet_entries WHERE id = ?1");
        st.bind(1, entryId);
        if (!st.next())
            return std::nullopt;
        patient = st.integer(0);
    }
    // The patient's flowsheet is short (a visit every few weeks); reading it whole keeps
    // one reader of entries and lines.
    for (const FlowsheetEntry &e : flowsheet(patient))
        if (e.id == entryId)
            return e;
    // Reached when the entry disappears between the two reads.
    return std::nullopt;
}

namespace {

// Copies one side's comments and complications in full, changed or not, so that a correction can
// be read later without the entry's current lines. side has to be "before" or "after", the two
// words the table accepts.
void insertCorrectionLines(Database &db, qint64 correction, const char *side,
                           const FlowsheetEntry &e)
{
    const struct
    {
        const char *kind;
        const QStringList &lines;
    } lists[] = {{"comment", e.comments}, {"complication", e.complications}};
    for (const auto &l : lists) {
        int seq = 0;
        for (const QString &text : l.lines) {
            Statement ins(db,
                          "INSERT INTO flowsheet_correction_lines(correction_id, side, kind, seq, "
                          "text) VALUES (?1, ?2, ?3, ?4, ?5)");
            ins.bind(1, correction)
                .bind(2, QLatin1String(side))
                .bind(3, QLatin1String(l.kind))
                .bind(4, ++seq)
                .bind(5, text)
                .run();
        }
    }
}

} // namespace

// Corrects an entry or marks it deleted. The values are checked first, then the entry is read and
// its state checked, then come the history, the row, the lines and the audit row. Returns why it
// refused, or empty text once everything is committed.
QString HistoryStore::correctEntry(const Actor &who, const QString &whoName,
                                   const EntryCorrection &c)
{
    for (const QString &t : {c.inr, c.patientNotice, c.weeklyDose})
        if (!isPieceSafe(t))
            return QStringLiteral("a value holds \"^\", \"|\" or a control character");
    // "^" is allowed in a comment because it is sent as a line of its own; a control character
    // such as a line break would upset the line count in the entry's header.
    for (const QString &t : c.comments)
        for (QChar ch : t)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                return QStringLiteral("a comment line holds a control character");
    if (!c.day.isValid())
        return QStringLiteral("the entry needs its day");
    // Opened before the entry is read, so that the checks, the before copy and the update see the
    // same row. The refusals below return without a commit.
    WriteTransaction tx(m_db);
    const std::optional<FlowsheetEntry> found = entry(c.entryId);
    if (!found)
        return u"there is no flowsheet entry " + QString::number(c.entryId);
    const FlowsheetEntry &before = *found;
    // The patient number is a cross-check on the entry number: a wrong entry number that happens
    // to exist would otherwise change another patient's flowsheet.
    if (before.patientId != c.patientId)
        return u"the flowsheet entry " + QString::number(c.entryId) + u" is not patient "
            + QString::number(c.patientId) + u"'s";
    if (before.inProgress)
        return u"the flowsheet entry " + QString::number(c.entryId)
            + u" is a visit in progress; complete the visit before correcting it";
    // A deletion is therefore the last correction an entry can have.
    if (before.deleted)
        return u"the flowsheet entry " + QString::number(c.entryId) + u" was deleted";

    // Begins as a full copy, so what a correction does not touch, such as the complications when
    // they are not removed, shows up unchanged on the after side.
    FlowsheetEntry after = before;
    after.day = c.day;
    // A deletion blanks the INR, notice and dose whatever c holds. percentInGoal depends on the
    // empty INR to leave the entry out.
    after.inr = c.deletion ? QString() : c.inr.trimmed();
    after.patientNotice = c.deletion ? QString() : c.patientNotice;
    after.weeklyDose = c.deletion ? QString() : c.weeklyDose;
    // The daily doses make up the weekly dose the program cannot edit; a deleted entry has
    // none, so that no later reading takes them for the patient's schedule.
    if (c.deletion)
        after.dailyMg.clear();
    // The comments sent replace the old ones and are not added to them, so a caller has to send
    // the ones it wants to keep as well.
    after.comments = c.comments;
    if (c.removeComplications)
        after.complications.clear();
    after.deleted = c.deletion;

    qint64 correction = 0;
    {
        // The old values are filed before the row is overwritten, and both happen in this
        // transaction, so there is no change without its history. The returned id ties the line
        // copies and the audit text to this correction.
        Statement ins(m_db,
                      "INSERT INTO flowsheet_corrections(entry_id, patient_id, action, "
                      "changed_by, changed_by_name, changed_at, complications_removed, old_day, "
                      "old_inr, old_patient_notice, old_weekly_dose, old_daily_mg, new_day, "
                      "new_inr, new_patient_notice, new_weekly_dose, new_daily_mg) VALUES (?1, "
                      "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17) "
                      "RETURNING id");
        ins.bind(1, c.entryId)
            .bind(2, c.patientId)
            .bind(3, c.deletion ? QStringLiteral("deleted") : QStringLiteral("corrected"))
            .bind(4, who.duz)
            .bind(5, whoName)
            .bind(6, isoUtc(QDateTime::currentDateTimeUtc()))
            .bind(7, c.removeComplications ? 1 : 0)
            .bind(8, isoDay(before.day))
            .bind(9, before.inr)
            .bind(10, before.patientNotice)
            .bind(11, before.weeklyDose)
            .bind(12, before.dailyMg)
            .bind(13, isoDay(after.day))
            .bind(14, after.inr)
            .bind(15, after.patientNotice)
            .bind(16, after.weeklyDose)
            .bind(17, after.dailyMg);
        if (ins.next())
            correction = ins.integer(0);
        ins.run();
    }
    insertCorrectionLines(m_db, correction, "before", before);
    insertCorrectionLines(m_db, correction, "after", after);
    {
        // Sets just the columns a correction can change; entered_by and filed_at go on naming the
        // first filing, while the correction row holds who changed it and when.
        Statement up(m_db,
                     "UPDATE flowsheet_entries SET day = ?2, inr = ?3, patient_notice = ?4, "
                     "weekly_dose = ?5, daily_mg = ?6, deleted = ?7 WHERE id = ?1");
        up.bind(1, c.entryId)
            .bindDay(2, after.day)
            .bind(3, after.inr)
            .bind(4, after.patientNotice)
            .bind(5, after.weeklyDose)
            .bind(6, after.dailyMg)
            .bind(7, after.deleted ? 1 : 0)
            .run();
    }
    // The comments are rewritten in every case, the complications are deleted on request. The old
    // lines must go before the insert below, whose numbers start at 1 again and would collide with
    // them on the primary key.
    for (const QString &kind : c.removeComplications
             ? QStringList {QStringLiteral("comment"), QStringLiteral("complication")}
             : QStringList {QStringLiteral("comment")}) {
        Statement del(m_db, "DELETE FROM flowsheet_lines WHERE entry_id = ?1 AND kind = ?2");
        del.bind(1, c.entryId).bind(2, kind).run();
    }
    int seq = 0;
    for (const QString &text : after.comments) {
        Statement ins(m_db,
                      "INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
                      "VALUES (?1, 'comment', ?2, ?3)");
        ins.bind(1, c.entryId).bind(2, ++seq).bind(3, text).run();
    }
    // Written before the commit, so the change and its audit row are stored together or not at
    // all.
    m_store.audit(
        who,
        c.deletion ? QStringLiteral("flowsheet entry deleted")
                   : QStringLiteral("flowsheet entry corrected"),
        u"patient " + QString::number(c.patientId) + u" entry " + QString::number(c.entryId)
            + u" correction " + QString::number(correction)
            + (c.removeComplications ? QStringLiteral(" (complications removed)") : QString()));
    tx.commit();
    return {};
}

// Returns the corrections of an entry, oldest first. The before and after entries carry the five
// corrected values, the ids and the lines; fields such as location and goal are not kept in the
// history and stay at their defaults.
QList<CorrectionRecord> HistoryStore::corrections(qint64 entryId)
{
    QList<CorrectionRecord> out;
    QHash<qint64, qsizetype> at;
    {
        Statement st(m_db,
                     "SELECT id, patient_id, action, changed_by, changed_by_name, changed_at, "
                     "complications_removed, old_day, old_inr, old_patient_notice, "
                     "old_weekly_dose, old_daily_mg, new_day, new_inr, new_patient_notice, "
                     "new_weekly_dose, new_daily_mg FROM flowsheet_corrections "
                     "WHERE entry_id = ?1 ORDER BY id");
        st.bind(1, entryId);
        while (st.next()) {
            CorrectionRecord r;
            r.id = st.integer(0);
            r.entryId = entryId;
            r.patientId = st.integer(1);
            r.action = st.text(2);
            r.changedBy = st.integer(3);
            r.changedByName = st.text(4);
            r.changedAt = fromIsoUtc(st.text(5));
            r.complicationsRemoved = st.integer(6) != 0;
            FlowsheetEntry *sides[] = {&r.before, &r.after};
            // The five old values start at column 7 and the five new ones at column 12, in the
            // same order, so 5 * s moves from one side to the other: the INR is column 8 for
            // before and 13 for after. A column added to the SELECT must not break this spacing.
            for (int s = 0; s < 2; ++s) {
                FlowsheetEntry &e = *sides[s];
                e.id = entryId;
                e.patientId = r.patientId;
                e.day = dayOfIso(st.text(7 + 5 * s));
                e.inr = st.text(8 + 5 * s);
                e.patientNotice = st.text(9 + 5 * s);
                e.weeklyDose = st.text(10 + 5 * s);
                e.dailyMg = st.text(11 + 5 * s);
            }
            // The mark is derived from the action. before needs none, because correctEntry refuses
            // an entry that is already deleted.
            r.after.deleted = r.action == u"deleted";
            at.insert(r.id, out.size());
            out.append(r);
        }
    }
    for (CorrectionRecord &r : out) {
        // seq keeps the lines of one kind in order; which side and list a line belongs to is
        // decided row by row below.
        Statement lines(m_db,
                        "SELECT side, kind, text FROM flowsheet_correction_lines "
                        "WHERE correction_id = ?1 ORDER BY side, kind, seq");
        lines.bind(1, r.id);
        while (lines.next()) {
            FlowsheetEntry &e = lines.text(0) == u"before" ? r.before : r.after;
            (lines.text(1) == u"comment" ? e.comments : e.complications).append(lines.text(2));
        }
    }
    return out;
}

// Files a batch as a whole or not at all. Everything is checked before the first insert: the
// values without the database, then the patients and clinics inside the transaction. Returns the
// first reason found, or empty text.
QString HistoryStore::addHistory(const Actor &who, const PatientHistory &h)
{
    for (const LabResult &r : h.labs)
        if (QString why = refusal(r); !why.isEmpty())
            return why;
    for (const FlowsheetEntry &e : h.entries)
        if (QString why = refusal(e); !why.isEmpty())
            return why;
    for (const AppointmentOutcome &a : h.appointments)
        if (!a.clinicTime.isValid())
            return QStringLiteral("an appointment needs its time");
    WriteTransaction tx(m_db);
    // Holds each patient once, however many rows the batch has for them, for the check below and
    // for the audit text.
    QSet<qint64> patients;
    for (const LabResult &r : h.labs)
        patients.insert(r.patientId);
    for (const FlowsheetEntry &e : h.entries)
        patients.insert(e.patientId);
    for (const AppointmentOutcome &a : h.appointments)
        patients.insert(a.patientId);
    for (qint64 id : std::as_const(patients))
        if (!patientKnown(id))
            return u"there is no patient " + QString::number(id);
    // A clinic is looked up by hand so that the caller gets a reason it can show instead of a
    // failed insert.
    for (const AppointmentOutcome &a : h.appointments) {
        Statement known(m_db, "SELECT 1 FROM clinics WHERE id = ?1");
        known.bind(1, a.clinicId);
        if (!known.next())
            return u"there is no clinic " + QString::number(a.clinicId);
    }
    for (const LabResult &r : h.labs) {
        Statement st(m_db,
                     "INSERT INTO lab_results(patient_id, kind, taken_at, value, test_name, "
                     "location) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        st.bind(1, r.patientId)
            .bind(2, kindName(r.kind))
            .bind(3, clinicTimeText(r.takenAt))
            .bind(4, r.value.trimmed())
            .bind(5, r.testName)
            .bind(6, r.location)
            .run();
    }
    // The returned ids are not needed here; refusal() has already passed these entries, as
    // insertEntry expects.
    for (const FlowsheetEntry &e : h.entries)
        insertEntry(e);
    for (const AppointmentOutcome &a : h.appointments) {
        Statement st(m_db,
                     "INSERT INTO appointments(patient_id, clinic_id, at, outcome) "
                     "VALUES (?1, ?2, ?3, ?4)");
        st.bind(1, a.patientId)
            .bind(2, a.clinicId)
            .bind(3, clinicTimeText(a.clinicTime))
            .bind(4, a.kept ? QStringLiteral("kept") : QStringLiteral("missed"))
            .run();
    }
    QStringList ids;
    for (qint64 id : std::as_const(patients))
        ids.append(QString::number(id));
    // A set has no fixed order, so the ids are sorted to make the audit text repeatable. They are
    // sorted as text: "10" comes before "9".
    ids.sort();
    m_store.audit(who, QStringLiteral("history filed"),
                  ids.join(u',') + u": " + QString::number(h.labs.size()) + u" lab results, "
                      + QString::number(h.entries.size()) + u" flowsheet entries, "
                      + QString::number(h.appointments.size()) + u" appointments");
    tx.commit();
    return {};
}

// Gives value, date and test name, or empty text when there is no result.
QString hematocritLine(const std::optional<LabResult> &newest)
{
    if (!newest)
        return {};
    return newest->value + u'^' + shortOrEmpty(newest->takenAt.date()) + u'^' + newest->testName;
}

// Pieces: value, test name, date, day number. The order of the list is kept, so the newest result
// comes first.
QStringList inrLines(const QList<LabResult> &newestFirst)
{
    QStringList out;
    out.reserve(newestFirst.size());
    for (const LabResult &r : newestFirst)
        out.append(r.value + u'^' + r.testName + u'^' + shortDate(r.takenAt.date()) + u'^'
                   + dayNumber(r.takenAt));
    return out;
}

// Unlike inrLines, this runs backwards through the list and returns the oldest result first, and
// it puts the day number before the date without a test name. The two formats cannot be swapped.
QStringList outsideInrLines(const QList<LabResult> &newestFirst)
{
    QStringList out;
    out.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        out.append(it->value + u'^' + dayNumber(it->takenAt) + u'^'
                   + shortDate(it->takenAt.date()));
    return out;
}

// Writes a header line per entry, followed by its comments and then its complications. Entries are
// written as they come, deleted ones and visits in progress included, so a caller that wants them
// left out has to filter first.
QStringList flowsheetLines(const QList<FlowsheetEntry> &entries)
{
    // A patient without visits: one header whose counts are zero and whose date is empty.
    if (entries.isEmpty())
        return {QStringLiteral("0,0|")};
    QStringList out;
    for (const FlowsheetEntry &e : entries) {
        QStringList pieces(13);
        // The reader finds the next header by these counts: "2,1|" before the day means that two
        // comments and one complication follow, and the fourth line after this is the next entry's
        // header. The counts must match the lines appended below.
        pieces[0] = QString::number(e.comments.size()) + u','
            + QString::number(e.complications.size()) + u'|' + shortDate(e.day);
        pieces[1] = QString::number(e.id);
        pieces[2] = e.inr;
        // Stays empty when nothing is known about the place, instead of "||".
        if (!e.location.isEmpty() || !e.locationPhone.isEmpty() || !e.locationFax.isEmpty())
            pieces[3] = e.location + u'|' + e.locationPhone + u'|' + e.locationFax;
        pieces[4] = e.pillStrength;
        pieces[5] = e.weeklyDose;
        pieces[6] = e.dailyMg;
        pieces[7] = e.patientNotice;
        pieces[8] = e.encounter;
        pieces[9] = e.enteredBy;
        pieces[10] = e.indication;
        pieces[11] = e.goal;
        // Empty means "not recorded", which the reader can tell from a real 0.
        pieces[12] = e.adherence >= 0 ? QString::number(e.adherence) : QString();
        out.append(pieces.join(u'^'));
        // An empty line is sent as one blank: a reader that drops an empty last line of a
        // result would otherwise count one line short and lose the block boundaries.
        for (const QStringList *l : {&e.comments, &e.complications})
            for (const QString &text : *l)
                out.append(text.isEmpty() ? QStringLiteral(" ") : text);
    }
    return out;
}

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Writes one entry's values and lines as indented text; the current state and both sides of a
// correction share it, so they can be compared line by line.
void listEntry(QStringList &out, const QString &indent, const FlowsheetEntry &e)
{
    out.append(indent + u"day " + isoDay(e.day) + u"  INR " + orDash(e.inr) + u"  notice "
               + orDash(e.patientNotice) + u"  weekly mg " + orDash(e.weeklyDose) + u"  daily mg "
               + orDash(e.dailyMg));
    for (const QString &line : e.comments)
        out.append(indent + u"  comment: " + line);
    for (const QString &line : e.complications)
        out.append(indent + u"  complication: " + line);
}

} // namespace

// An empty list means that there is no such entry; an entry that was never corrected gives its
// current state and "no corrections".
QStringList correctionListing(Store &store, qint64 entryId)
{
    HistoryStore history(store);
    const std::optional<FlowsheetEntry> e = history.entry(entryId);
    if (!e)
        return {};
    QStringList out;
    out.append(u"entry " + QString::number(entryId) + u" of patient "
               + QString::number(e->patientId) + u", filed by " + orDash(e->enteredBy)
               + (e->deleted ? QStringLiteral(" (deleted)") : QString())
               + (e->inProgress ? QStringLiteral(" (in progress)") : QString()) + u", now:");
    listEntry(out, QStringLiteral("  "), *e);
    const QList<CorrectionRecord> all = history.corrections(entryId);
    if (all.isEmpty())
        out.append(QStringLiteral("no corrections"));
    for (const CorrectionRecord &r : all) {
        out.append(
            r.action + u' ' + isoUtc(r.changedAt) + u" by " + QString::number(r.changedBy) + u' '
            + r.changedByName
            + (r.complicationsRemoved ? QStringLiteral(", complications removed") : QString()));
        out.append(QStringLiteral("  before:"));
        listEntry(out, QStringLiteral("    "), r.before);
        out.append(QStringLiteral("  after:"));
        listEntry(out, QStringLiteral("    "), r.after);
    }
    return out;
}

// Three of four gives "75^4". With nothing counted, emptyWhenNone decides between "^0", no
// percentage at all, and "0^0", which reads as a rate of zero.
QString rateLine(const Rate &r, bool emptyWhenNone)
{
    if (r.counted == 0 && emptyWhenNone)
        return QStringLiteral("^0");
    return QString::number(r.percent) + u'^' + QString::number(r.counted);
}

} // namespace cvn::srv
