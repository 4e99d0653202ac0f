/*
 * Stores filed visits and lab orders and reads them back. A filing clears the patient's entry in
 * progress, inserts the flowsheet entry through HistoryStore and ties the visit's details and
 * letter lines to the new entry's id; a completed visit also adds its hematocrit and complication
 * to tables of their own. Filings and orders are each written inside one transaction that ends
 * with an explicit commit. Numbers, dates and clinics are expected to be checked by the caller,
 * since little is tested here. The listing at the end turns entries and orders into lines of text.
 */
#include "server/visit/visitstore.h"

#include "server/core/dates.h"

namespace cvn::srv {

// The entry id is the primary key of visit_filings, so an entry has at most one filing. Filings
// and letter lines go away with their flowsheet entry through the cascades, which is why file()
// can drop a temp-saved visit with one DELETE. SQLite follows the cascades only while foreign key
// enforcement is on for the connection.
const char *visitSchema()
{
    return R"sql(
CREATE TABLE visit_filings (
    entry_id INTEGER PRIMARY KEY REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    clinic_id INTEGER NOT NULL,
    hct TEXT NOT NULL DEFAULT '',
    hct_day TEXT,
    hct_location TEXT NOT NULL DEFAULT '',
    complication_code INTEGER NOT NULL DEFAULT 0,
    complication_day TEXT,
    filed_by INTEGER NOT NULL,
    filed_at TEXT NOT NULL);
CREATE INDEX visit_filings_by_patient ON visit_filings(patient_id);
CREATE TABLE visit_letter_lines (
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (entry_id, seq));
CREATE TABLE lab_orders (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    provider INTEGER NOT NULL,
    ordered_by INTEGER NOT NULL,
    location TEXT NOT NULL,
    item TEXT NOT NULL,
    draw_day TEXT NOT NULL,
    draw_time TEXT,
    ordered_at TEXT NOT NULL);
CREATE INDEX lab_orders_by_patient ON lab_orders(patient_id, draw_day);
)sql";
}

// Answers an empty string on success and otherwise the reason, with entryId left at 0. Both
// refusals come before the transaction is opened, so they have nothing to undo.
QString VisitStore::file(const Actor &who, const VisitFiling &visit, qint64 &entryId)
{
    entryId = 0;
    if (QString why = HistoryStore::refusal(visit.entry); !why.isEmpty())
        return why;
    for (const QString &line : visit.letterLines)
        for (QChar c : line)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return QStringLiteral("a letter line holds a control character");
    const qint64 patient = visit.entry.patientId;
    WriteTransaction tx(m_db);
    int replaced = 0;
    {
        // This must run before the insert below: a new entry that is itself in progress would
        // match the condition and be deleted again. It runs for completed visits as well, so
        // completing a visit removes its temp-saved forerunner.
        Statement old(m_db,
                      "DELETE FROM flowsheet_entries WHERE patient_id = ?1 AND in_progress = 1");
        old.bind(1, patient).run();
        // Read straight after the delete, because the following inserts would change the count.
        replaced = m_db.changes();
    }
    const qint64 entry = HistoryStore(m_store).insertEntry(visit.entry);
    const QString now = isoUtc(QDateTime::currentDateTimeUtc());
    {
        Statement ins(m_db,
                      "INSERT INTO visit_filings(entry_id, patient_id, clinic_id, hct, hct_day, "
                      "hct_location, complication_code, complication_day, filed_by, filed_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        ins.bind(1, entry).bind(2, patient).bind(3, visit.clinicId).bind(4, visit.hct);
        // A visit without a hematocrit has no valid day here, and the column then gets NULL; the
        // complication day is treated the same way.
        if (visit.hctDay.isValid())
            ins.bindDay(5, visit.hctDay);
        else
            ins.bindNull(5);
        ins.bind(6, visit.hctLocation).bind(7, visit.complicationCode);
        if (visit.complicationDay.isValid())
            ins.bindDay(8, visit.complicationDay);
        else
            ins.bindNull(8);
        ins.bind(9, who.duz).bind(10, now).run();
    }
    int seq = 0;
    for (const QString &line : visit.letterLines) {
        Statement ins(m_db,
                      "INSERT INTO visit_letter_lines(entry_id, seq, text) VALUES (?1, ?2, ?3)");
        // Numbering starts at 1 and follows the order of the list, which filing() restores by
        // sorting on seq.
        ins.bind(1, entry).bind(2, ++seq).bind(3, line).run();
    }
    // A temp-saved visit keeps its hematocrit and complication in visit_filings only. The
    // lab_results row written below carries no entry id, so one added for a temp-saved visit could
    // not be found by its entry when that entry is replaced.
    const bool completed = !visit.entry.inProgress;
    if (completed && !visit.hct.isEmpty()) {
        Statement ins(m_db,
                      "INSERT INTO lab_results(patient_id, kind, taken_at, value, test_name, "
                      "location) VALUES (?1, 'hct', ?2, ?3, 'HCT', ?4)");
        // Only the day is known, so the result is timed at its start: 12/20/26 becomes
        // "2026-12-20T00:00". Where a clock change skips midnight, startOfDay gives the first
        // moment that exists.
        ins.bind(1, patient)
            .bind(2, visit.hctDay.startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm")))
            .bind(3, visit.hct)
            .bind(4, visit.hctLocation)
            .run();
    }
    if (completed && visit.complicationCode > 0) {
        Statement ins(m_db,
                      "INSERT INTO complications(patient_id, entry_id, day, code, filed_by, "
                      "filed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        ins.bind(1, patient)
            .bind(2, entry)
            .bindDay(3, visit.complicationDay)
            .bind(4, visit.complicationCode)
            .bind(5, who.duz)
            .bind(6, now)
            .run();
    }
    {
        // The no-draw days belong to the patient's record, not to the filing, so each visit
        // overwrites those of the one before. Completing a visit also clears the TEMPSAVE mark.
        // For a patient without a record the UPDATE matches no row and changes nothing.
        Statement rec(m_db,
                      "UPDATE anticoag_records SET no_draw_days = ?2, saved_entry_status = ?3 "
                      "WHERE patient_id = ?1");
        rec.bind(1, patient)
            .bind(2, visit.noDrawDays)
            .bind(3, completed ? QString() : QStringLiteral("TEMPSAVE"))
            .run();
    }
    m_store.audit(
        who, completed ? QStringLiteral("visit filed") : QStringLiteral("visit temp-saved"),
        u"patient " + QString::number(patient) + u" entry " + QString::number(entry) + u" day "
            + isoDay(visit.entry.day)
            + (replaced > 0 ? QStringLiteral(" (replaces the entry in progress)") : QString()));
    tx.commit();
    // Set only after the commit, so the caller never receives the id of an entry that was not
    // kept.
    entryId = entry;
    return {};
}

// Of the flowsheet entry only the id and the patient are filled in, and the no-draw days are not
// read either. The result therefore describes a filing but is not complete enough to be passed to
// file() again. An entry without a filing gives nullopt.
std::optional<VisitFiling> VisitStore::filing(qint64 entryId)
{
    Statement st(m_db,
                 "SELECT patient_id, clinic_id, hct, hct_day, hct_location, complication_code, "
                 "complication_day FROM visit_filings WHERE entry_id = ?1");
    st.bind(1, entryId);
    if (!st.next())
        return std::nullopt;
    VisitFiling f;
    f.entry.id = entryId;
    f.entry.patientId = st.integer(0);
    f.clinicId = st.integer(1);
    f.hct = st.text(2);
    f.hctDay = dayOfIso(st.text(3));
    f.hctLocation = st.text(4);
    f.complicationCode = static_cast<int>(st.integer(5));
    f.complicationDay = dayOfIso(st.text(6));
    Statement lines(m_db, "SELECT text FROM visit_letter_lines WHERE entry_id = ?1 ORDER BY seq");
    lines.bind(1, entryId);
    while (lines.next())
        f.letterLines.append(lines.text(0));
    return f;
}

qint64 VisitStore::addOrder(const Actor &who, const LabOrderRecord &order)
{
    WriteTransaction tx(m_db);
    Statement ins(m_db,
                  "INSERT INTO lab_orders(patient_id, provider, ordered_by, location, item, "
                  "draw_day, draw_time, ordered_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                  "RETURNING id");
    ins.bind(1, order.patientId)
        .bind(2, order.providerId)
        .bind(3, order.orderedBy)
        .bind(4, order.location)
        .bind(5, order.item)
        .bindDay(6, order.drawDay);
    if (order.drawTime.isValid())
        ins.bind(7, order.drawTime.toString(QStringLiteral("HH:mm")));
    else
        ins.bindNull(7);
    ins.bind(8, isoUtc(QDateTime::currentDateTimeUtc()));
    // SQLite does the insert on the first step and hands back the new id as the single RETURNING
    // row; 0 is used if no row comes.
    const qint64 id = ins.next() ? ins.integer(0) : 0;
    ins.run();
    m_store.audit(who, QStringLiteral("lab order placed"),
                  u"patient " + QString::number(order.patientId) + u" order " + QString::number(id)
                      + u" item " + order.item + u" provider " + QString::number(order.providerId)
                      + u" draw " + isoDay(order.drawDay));
    tx.commit();
    return id;
}

// Orders come by id, not by draw date, so a later order for an earlier day is listed after the
// others.
QList<LabOrderRecord> VisitStore::orders(qint64 patientId)
{
    Statement st(m_db,
                 "SELECT id, provider, ordered_by, location, item, draw_day, draw_time "
                 "FROM lab_orders WHERE patient_id = ?1 ORDER BY id");
    st.bind(1, patientId);
    QList<LabOrderRecord> out;
    while (st.next()) {
        LabOrderRecord o;
        o.id = st.integer(0);
        o.patientId = patientId;
        o.providerId = st.integer(1);
        o.orderedBy = st.integer(2);
        o.location = st.text(3);
        o.item = st.text(4);
        o.drawDay = dayOfIso(st.text(5));
        // Text that does not fit the format gives an invalid QTime, which visitListing takes as an
        // order without a time.
        o.drawTime = QTime::fromString(st.text(6), QStringLiteral("HH:mm"));
        out.append(o);
    }
    return out;
}

// Each entry gives one line of seven caret pieces, such as "40^2026-12-22^completed^2.4^35^1^"
// followed by the name of who entered it. Its comments and complications follow, indented by four
// spaces. A negative adherence leaves its piece empty, so the later pieces keep their places.
QStringList visitListing(Store &store, qint64 patientId)
{
    QStringList out;
    for (const FlowsheetEntry &e : HistoryStore(store).flowsheet(patientId)) {
        out.append(QString::number(e.id) + u'^' + isoDay(e.day) + u'^'
                   + (e.inProgress ? QStringLiteral("in progress") : QStringLiteral("completed"))
                   + u'^' + e.inr + u'^' + e.weeklyDose + u'^'
                   + (e.adherence >= 0 ? QString::number(e.adherence) : QString()) + u'^'
                   + e.enteredBy);
        for (const QString &line : e.comments)
            out.append(u"    " + line);
        for (const QString &line : e.complications)
            out.append(u"    complication: " + line);
    }
    // Orders follow after all the entries. The time shares a piece with the day, as in "2026-12-29
    // 08:30", so the number of pieces is the same with and without a time.
    for (const LabOrderRecord &o : VisitStore(store).orders(patientId))
        out.append(u"order " + QString::number(o.id) + u'^' + o.item + u'^' + isoDay(o.drawDay)
                   + (o.drawTime.isValid() ? u' ' + o.drawTime.toString(QStringLiteral("HH:mm"))
                                           : QString())
                   + u"^provider " + QString::number(o.providerId));
    return out;
}

} // namespace cvn::srv
