/*
 * Keeps the anticoagulation records in two tables, one row for each patient and one row for each
 * line of its five text lists, and turns a record into the text lines sent to the program. Writes
 * follow one path: check the input, open a transaction, change the rows, write the audit entry,
 * commit. Problems come back as a text, where empty means success, except in setSavedEntryStatus,
 * which answers with a bool. Values may not hold the separators of the outgoing lines, so refusal
 * turns them away before anything is stored.
 */
#include "server/record/recordstore.h"

#include "server/core/dates.h"
#include "server/core/text.h"

namespace cvn::srv {

namespace {

// The position is the number of the RecordList value and also its bit in save's replaceLists. The
// names are stored in the database and repeated in the CHECK of anticoag_record_lines, so renaming
// one means changing the schema and the stored rows too.
const char *const kListNames[kRecordListCount] = {"instructions", "risks", "people", "reminder",
                                                  "bridging"};

// A valid day wins over the word. dayOrWordOf is the way back: a text that reads as an ISO date
// becomes a day again, and anything else, the empty text included, stays a word.
QString stored(const DayOrWord &v)
{
    return v.day.isValid() ? isoDay(v.day) : v.word;
}

DayOrWord dayOrWordOf(const QString &text)
{
    const QDate d = dayOfIso(text);
    return d.isValid() ? DayOrWord::of(d) : DayOrWord::of(text);
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// Digits 1 to 5, each at most once, in ascending order.
bool isNoDrawDays(const QString &days)
{
    // Starting at "0" makes the first comparison refuse a 0. "135" passes; "31" and "11" fail at
    // their second digit because it is not greater than the first. The empty text passes and means
    // no such days.
    QChar last = u'0';
    for (QChar c : days) {
        if (c <= last || c > u'5')
            return false;
        last = c;
    }
    return true;
}

// A piece of line 4: a date as the workstation writes it, or the word.
QString shortText(const DayOrWord &v)
{
    return v.day.isValid() ? shortDate(v.day) : v.word;
}

QString shortOrEmpty(const QDate &d)
{
    return d.isValid() ? shortDate(d) : QString();
}

// The items follow the first piece, so with an empty first piece "a" and "b" give "^a^b" and the
// first item is the second piece. Without items the first piece stands alone, with no "^" after
// it.
QString listLine(const QString &first, const QStringList &items)
{
    return items.isEmpty() ? first : first + u'^' + items.join(u'^');
}

} // namespace

// Finds the list by its stored name, matched exactly. An unknown name leaves out unchanged.
bool recordListNamed(const QString &name, RecordList &out)
{
    for (int i = 0; i < kRecordListCount; ++i) {
        if (name == QLatin1String(kListNames[i])) {
            out = static_cast<RecordList>(i);
            return true;
        }
    }
    return false;
}

// The patients' anticoagulation records. Dates are YYYY-MM-DD (clinic days); the start,
// stop and orientation dates may hold a word instead ("pending", "Indefinite").
const char *recordSchema()
{
    // The limits here repeat those in refusal, which gives a readable message before the database
    // has to reject a row; change both together. Optional days and the draw time are NULL when
    // missing, while the three columns that may hold a word use the empty text. Deleting a patient
    // removes the record, and that removes its lines.
    return R"sql(
CREATE TABLE anticoag_records (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id) ON DELETE CASCADE,
    goal_low TEXT NOT NULL DEFAULT '',
    goal_high TEXT NOT NULL DEFAULT '',
    indication TEXT NOT NULL DEFAULT '',
    indication_code TEXT NOT NULL DEFAULT '',
    next_draw_day TEXT,
    next_draw_time TEXT,
    start_date TEXT NOT NULL DEFAULT '',
    stop_date TEXT NOT NULL DEFAULT '',
    duration TEXT NOT NULL DEFAULT '',
    signed_agreement TEXT NOT NULL DEFAULT '' CHECK (signed_agreement IN ('', 'Y', 'N')),
    orientation_date TEXT NOT NULL DEFAULT '',
    complexity INTEGER NOT NULL DEFAULT 0 CHECK (complexity BETWEEN 0 AND 2),
    message_permission INTEGER NOT NULL DEFAULT 0 CHECK (message_permission BETWEEN 0 AND 2),
    morning_meds INTEGER NOT NULL DEFAULT 0 CHECK (morning_meds IN (0, 1)),
    saved_entry_status TEXT NOT NULL DEFAULT '',
    fee_basis INTEGER NOT NULL DEFAULT 0 CHECK (fee_basis BETWEEN 0 AND 2),
    fee_basis_expires TEXT,
    standing_order_expires TEXT,
    reminder_day TEXT,
    no_draw_days TEXT NOT NULL DEFAULT '',
    bridging_eligible INTEGER NOT NULL DEFAULT 0 CHECK (bridging_eligible IN (0, 1)),
    updated_at TEXT NOT NULL);
CREATE TABLE anticoag_record_lines (
    patient_id INTEGER NOT NULL REFERENCES anticoag_records(patient_id) ON DELETE CASCADE,
    list TEXT NOT NULL
        CHECK (list IN ('instructions', 'risks', 'people', 'reminder', 'bridging')),
    seq INTEGER NOT NULL,
    text TEXT NOT NULL CHECK (text <> ''),
    PRIMARY KEY (patient_id, list, seq));
)sql";
}

// Names the first rule the record breaks, or gives an empty text when it may be stored. It reads
// no database, so the demo loader can call it for each line before anything is written.
QString RecordStore::refusal(const AnticoagRecord &r)
{
    // The signed agreement and the no-draw days are missing from this list because their own
    // checks below allow just a few fixed characters.
    const QString texts[] = {
        r.goalLow,         r.goalHigh,      r.indication,           r.indicationCode,
        r.startDate.word,  r.stopDate.word, r.orientationDate.word, r.duration,
        r.savedEntryStatus};
    for (const QString &t : texts)
        if (!isPieceSafe(t))
            return QStringLiteral("a text holds \"^\", \"|\" or a control character");
    for (const QStringList &l : r.lists)
        for (const QString &t : l)
            if (!isPieceSafe(t))
                return QStringLiteral("a list line holds \"^\", \"|\" or a control character");
    // anticoagDataLines sends name and code as one piece joined by "=", so a second "=" would make
    // the split unclear.
    if (r.indication.contains(u'=') || r.indicationCode.contains(u'='))
        return QStringLiteral("the indication or its code holds \"=\"");
    // Both or neither. Other code relies on this and tests the low value alone before it joins the
    // two with "-".
    if (r.goalLow.isEmpty() != r.goalHigh.isEmpty())
        return QStringLiteral("the goal needs both a low and a high value");
    // Compared as numbers, since as text "10" would sort before "2". Equal values pass: 2.5 to 2.5
    // is accepted, 3.0 to 2.0 is not.
    if (!r.goalLow.isEmpty()
        && (!isNumber(r.goalLow) || !isNumber(r.goalHigh)
            || r.goalLow.toDouble() > r.goalHigh.toDouble()))
        return QStringLiteral("the goal is not two numbers, low before high");
    if (!r.nextDrawDay.isValid() && r.nextDrawTime.isValid())
        return QStringLiteral("a next draw time needs a day");
    if (!r.signedAgreement.isEmpty() && r.signedAgreement != u"Y" && r.signedAgreement != u"N")
        return QStringLiteral("the signed agreement is not Y, N or empty");
    if (r.complexity < 0 || r.complexity > 2)
        return QStringLiteral("the complexity is not 0, 1 or 2");
    if (r.messagePermission < 0 || r.messagePermission > 2)
        return QStringLiteral("the message permission is not 0, 1 or 2");
    if (r.feeBasis < 0 || r.feeBasis > 2)
        return QStringLiteral("the fee basis is not 0, 1 or 2");
    if (!isNoDrawDays(r.noDrawDays))
        return QStringLiteral("the no-draw days are not weekday digits 1 to 5 in order");
    return {};
}

// Reads the record's row and then its list lines. A patient without a row gives nullopt, which is
// different from a record whose fields are all empty.
std::optional<AnticoagRecord> RecordStore::record(qint64 patientId)
{
    AnticoagRecord r;
    {
        // The values are fetched by their position in this SELECT, counted from 0, so a column
        // added in the middle shifts all the numbers after it. The block ends this statement
        // before the next one starts.
        Statement st(m_db,
                     "SELECT goal_low, goal_high, indication, indication_code, next_draw_day, "
                     "next_draw_time, start_date, stop_date, duration, signed_agreement, "
                     "orientation_date, complexity, message_permission, morning_meds, "
                     "saved_entry_status, fee_basis, fee_basis_expires, "
                     "standing_order_expires, reminder_day, no_draw_days, bridging_eligible "
                     "FROM anticoag_records WHERE patient_id = ?1");
        st.bind(1, patientId);
        if (!st.next())
            return std::nullopt;
        r.patientId = patientId;
        r.goalLow = st.text(0);
        r.goalHigh = st.text(1);
        r.indication = st.text(2);
        r.indicationCode = st.text(3);
        r.nextDrawDay = dayOfIso(st.text(4));
        // A missing time is NULL and becomes an invalid QTime, the form that save turns back into
        // NULL.
        r.nextDrawTime = st.isNull(5) ? QTime() : QTime::fromString(st.text(5), u"HH:mm");
        r.startDate = dayOrWordOf(st.text(6));
        r.stopDate = dayOrWordOf(st.text(7));
        r.duration = st.text(8);
        r.signedAgreement = st.text(9);
        r.orientationDate = dayOrWordOf(st.text(10));
        r.complexity = static_cast<int>(st.integer(11));
        r.messagePermission = static_cast<int>(st.integer(12));
        r.morningMeds = st.integer(13) != 0;
        r.savedEntryStatus = st.text(14);
        r.feeBasis = static_cast<int>(st.integer(15));
        r.feeBasisExpires = dayOfIso(st.text(16));
        r.standingOrderExpires = dayOfIso(st.text(17));
        r.reminderDay = dayOfIso(st.text(18));
        r.noDrawDays = st.text(19);
        r.bridgingEligible = st.integer(20) != 0;
    }
    // seq restores the order in which the lines were saved. Sorting by list just groups the rows,
    // as each line is put in its list by name.
    Statement lines(m_db,
                    "SELECT list, text FROM anticoag_record_lines WHERE patient_id = ?1 "
                    "ORDER BY list, seq");
    lines.bind(1, patientId);
    while (lines.next()) {
        RecordList list {};
        if (recordListNamed(lines.text(0), list))
            r.list(list).append(lines.text(1));
    }
    return r;
}

// Writes the whole record, but of the lists just those whose bit is set in replaceLists: 1u << 3,
// which is 8, replaces the reminder lines and leaves the other four as stored. The saved-entry
// status in r is checked but not written.
QString RecordStore::save(const Actor &who, const AnticoagRecord &r, unsigned replaceLists)
{
    QString why = refusal(r);
    if (!why.isEmpty())
        return why;
    WriteTransaction tx(m_db);
    {
        // Gives a clear message for an unknown patient instead of a foreign key error from the
        // insert. Nothing has been written when it returns here.
        Statement known(m_db, "SELECT 1 FROM patients WHERE id = ?1");
        known.bind(1, r.patientId);
        if (!known.next())
            return u"there is no patient " + QString::number(r.patientId);
    }
    {
        // One statement for new and existing records. An INSERT OR REPLACE would delete the old
        // row first, losing the saved-entry status and, through the cascade, the lines of lists
        // that are not being replaced. saved_entry_status is left out on purpose of both halves: a
        // new row gets the empty default, an old one keeps its value.
        Statement st(m_db,
                     "INSERT INTO anticoag_records(patient_id, goal_low, goal_high, indication, "
                     "indication_code, next_draw_day, next_draw_time, start_date, stop_date, "
                     "duration, signed_agreement, orientation_date, complexity, "
                     "message_permission, morning_meds, fee_basis, fee_basis_expires, "
                     "standing_order_expires, reminder_day, no_draw_days, bridging_eligible, "
                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                     "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22) "
                     "ON CONFLICT(patient_id) DO UPDATE SET goal_low = excluded.goal_low, "
                     "goal_high = excluded.goal_high, indication = excluded.indication, "
                     "indication_code = excluded.indication_code, "
                     "next_draw_day = excluded.next_draw_day, "
                     "next_draw_time = excluded.next_draw_time, "
                     "start_date = excluded.start_date, stop_date = excluded.stop_date, "
                     "duration = excluded.duration, "
                     "signed_agreement = excluded.signed_agreement, "
                     "orientation_date = excluded.orientation_date, "
                     "complexity = excluded.complexity, "
                     "message_permission = excluded.message_permission, "
                     "morning_meds = excluded.morning_meds, fee_basis = excluded.fee_basis, "
                     "fee_basis_expires = excluded.fee_basis_expires, "
                     "standing_order_expires = excluded.standing_order_expires, "
                     "reminder_day = excluded.reminder_day, "
                     "no_draw_days = excluded.no_draw_days, "
                     "bridging_eligible = excluded.bridging_eligible, "
                     "updated_at = excluded.updated_at");
        // The numbers follow the column list of the INSERT, from 1 to 22. A new column needs its
        // place in that list, in VALUES, in the update part and here.
        st.bind(1, r.patientId)
            .bind(2, r.goalLow)
            .bind(3, r.goalHigh)
            .bind(4, r.indication)
            .bind(5, r.indicationCode)
            .bindDay(6, r.nextDrawDay);
        if (r.nextDrawTime.isValid())
            st.bind(7, r.nextDrawTime.toString(u"HH:mm"));
        else
            st.bindNull(7);
        st.bind(8, stored(r.startDate))
            .bind(9, stored(r.stopDate))
            .bind(10, r.duration)
            .bind(11, r.signedAgreement)
            .bind(12, stored(r.orientationDate))
            .bind(13, r.complexity)
            .bind(14, r.messagePermission)
            .bind(15, r.morningMeds ? 1 : 0)
            .bind(16, r.feeBasis);
        st.bindDay(17, r.feeBasisExpires)
            .bindDay(18, r.standingOrderExpires)
            .bindDay(19, r.reminderDay)
            .bind(20, r.noDrawDays)
            .bind(21, r.bridgingEligible ? 1 : 0)
            .bind(22, isoUtc(QDateTime::currentDateTimeUtc()))
            .run();
    }
    // A chosen list is deleted and written anew, so an empty list with its bit set clears the
    // stored lines.
    for (int i = 0; i < kRecordListCount; ++i) {
        if (!(replaceLists & (1u << i)))
            continue;
        const QString name = QLatin1String(kListNames[i]);
        {
            Statement del(m_db,
                          "DELETE FROM anticoag_record_lines WHERE patient_id = ?1 AND list = ?2");
            del.bind(1, r.patientId).bind(2, name).run();
        }
        int seq = 0;
        for (const QString &text : r.lists[i]) {
            // The table refuses an empty text. Since ++seq runs just for stored lines, the numbers
            // have no holes: "a", "", "b" are stored as 1 and 2.
            if (text.isEmpty())
                continue;
            Statement ins(m_db,
                          "INSERT INTO anticoag_record_lines(patient_id, list, seq, text) "
                          "VALUES (?1, ?2, ?3, ?4)");
            ins.bind(1, r.patientId).bind(2, name).bind(3, ++seq).bind(4, text).run();
        }
    }
    // Called before the commit, while the transaction is still open, and so not reached by a save
    // that was refused.
    m_store.audit(who, QStringLiteral("anticoagulation record saved"),
                  QString::number(r.patientId));
    tx.commit();
    return {};
}

// Replaces the reminder day and lines and leaves the rest of the record alone. It needs an
// existing record and does not create one.
QString RecordStore::setReminder(const Actor &who, qint64 patientId, const QDate &day,
                                 const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!isPieceSafe(line))
            return QStringLiteral("a reminder line holds \"|\" or a control character");
        // Lines of nothing but spaces are dropped, where save skips just the empty ones. If no
        // line is left, the call clears the reminder, whatever day was passed.
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    if (!kept.isEmpty() && !day.isValid())
        return QStringLiteral("a reminder needs its day");
    WriteTransaction tx(m_db);
    {
        Statement st(m_db,
                     "UPDATE anticoag_records SET reminder_day = ?2, updated_at = ?3 "
                     "WHERE patient_id = ?1");
        // Without lines the day is stored as missing, so no day remains without its text.
        st.bind(1, patientId).bindDay(2, kept.isEmpty() ? QDate() : day);
        st.bind(3, isoUtc(QDateTime::currentDateTimeUtc())).run();
        // SQLite counts the rows the UPDATE matched, even when the values stay the same, so 0
        // means that the patient has no record. It has to be read before the DELETE below, which
        // sets a new count.
        if (m_db.changes() == 0)
            return u"the patient " + QString::number(patientId)
                + u" has no anticoagulation record yet";
    }
    {
        Statement del(m_db,
                      "DELETE FROM anticoag_record_lines WHERE patient_id = ?1 AND list = ?2");
        // The same name as in kListNames; record finds the lines by it.
        del.bind(1, patientId).bind(2, QStringLiteral("reminder")).run();
    }
    int seq = 0;
    for (const QString &text : kept) {
        Statement ins(m_db,
                      "INSERT INTO anticoag_record_lines(patient_id, list, seq, text) "
                      "VALUES (?1, 'reminder', ?2, ?3)");
        ins.bind(1, patientId).bind(2, ++seq).bind(3, text).run();
    }
    m_store.audit(
        who, kept.isEmpty() ? QStringLiteral("reminder cleared") : QStringLiteral("reminder set"),
        QString::number(patientId) + (kept.isEmpty() ? QString() : u' ' + isoDay(day)));
    tx.commit();
    return {};
}

// The one place that writes this status after the row is created. It gives false when the patient
// has no record, and it leaves updated_at as it was.
bool RecordStore::setSavedEntryStatus(const Actor &who, qint64 patientId, const QString &status)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE anticoag_records SET saved_entry_status = ?2 WHERE patient_id = ?1");
    st.bind(1, patientId).bind(2, status).run();
    if (m_db.changes() == 0)
        return false;
    m_store.audit(who, QStringLiteral("saved entry status set"),
                  QString::number(patientId) + u' ' + status);
    tx.commit();
    return true;
}

// Builds the six lines of the answer: instructions, risks, people, heading, reminder and bridging.
// The order is fixed, and a list without items still sends its line so that the later ones keep
// their place.
QStringList anticoagDataLines(const std::optional<AnticoagRecord> &record, const QString &lockFlag)
{
    // Heading pieces are found by position, so all 21 are sent, empty or not. Indexes 0, 15 and 19
    // are not filled here.
    QStringList heading(21);
    // Set before the test for a record, since the lock is sent for a patient without one too. In
    // that answer the rest of the heading is empty and the bridging line is "0".
    heading[18] = lockFlag;
    if (!record)
        return {QString(),          QString(), QString(),
                heading.join(u'^'), QString(), QStringLiteral("0")};
    const AnticoagRecord &r = *record;
    // Sent as one piece, such as "2.0-3.0"; without a goal the piece stays empty instead of
    // holding a lone "-".
    if (!r.goalLow.isEmpty())
        heading[1] = r.goalLow + u'-' + r.goalHigh;
    // Either part is enough to send the piece, and the "=" is kept even if one side is empty, so
    // name and code can be told apart.
    if (!r.indication.isEmpty() || !r.indicationCode.isEmpty())
        heading[2] = r.indication + u'=' + r.indicationCode;
    // The time follows the day after a space and is left out when there is none. refusal allows no
    // time without a day, so nothing is lost by testing the day first.
    if (r.nextDrawDay.isValid())
        heading[3] = shortDate(r.nextDrawDay)
            + (r.nextDrawTime.isValid() ? u' ' + r.nextDrawTime.toString(u"HH:mm") : QString());
    heading[4] = shortText(r.startDate);
    heading[5] = shortText(r.stopDate);
    heading[6] = r.duration;
    heading[7] = r.signedAgreement;
    heading[8] = shortText(r.orientationDate);
    heading[9] = QString::number(r.complexity);
    heading[10] = QString::number(r.messagePermission);
    heading[11] = r.morningMeds ? QStringLiteral("1") : QStringLiteral("0");
    heading[12] = r.savedEntryStatus;
    heading[13] = QString::number(r.feeBasis);
    heading[14] = shortOrEmpty(r.feeBasisExpires);
    heading[16] = shortOrEmpty(r.standingOrderExpires);
    heading[17] = shortOrEmpty(r.reminderDay);
    heading[20] = r.noDrawDays;
    // The first three lists and the reminder begin with an empty piece, so their items start at
    // the second. The bridging line uses that first piece for its 0 or 1.
    return {
        listLine({}, r.list(RecordList::Instructions)),
        listLine({}, r.list(RecordList::Risks)),
        listLine({}, r.list(RecordList::People)),
        heading.join(u'^'),
        listLine({}, r.list(RecordList::Reminder)),
        listLine(r.bridgingEligible ? QStringLiteral("1") : QStringLiteral("0"),
                 r.list(RecordList::Bridging)),
    };
}

} // namespace cvn::srv
