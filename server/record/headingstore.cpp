/*
 * Turns the nine keyed texts of a filed heading into an updated copy of the patient's
 * anticoagulation record, and keeps the clinics' team lists in two tables. readHeading writes
 * nothing to the database: it fills a HeadingUpdate, and addHeading then checks the clinic and
 * hands the record and its list bits to RecordStore. The team list writes put the change and its
 * audit row in one transaction. A clinic's name row has to exist before patients are added,
 * because the member table refers to it; the demo loader checks that order line by line.
 */
#include "server/record/headingstore.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"

#include <QRegularExpression>

namespace cvn::srv {

// The clinic's team list (its parameter) and the patients on it. A patient is on a
// clinic's list once; the day says from when the clinic calls.
const char *teamListSchema()
{
    // Members refer to team_lists rather than to clinics, so with foreign keys enforced a member
    // needs a named list, and deleting a clinic removes its list and through it the members. The
    // key pair (clinic_id, patient_id) is also what the upsert in addPatient conflicts on.
    return R"sql(
CREATE TABLE team_lists (
    clinic_id INTEGER PRIMARY KEY REFERENCES clinics(id) ON DELETE CASCADE,
    name TEXT NOT NULL CHECK (name <> ''));
CREATE TABLE team_list_patients (
    clinic_id INTEGER NOT NULL REFERENCES team_lists(clinic_id) ON DELETE CASCADE,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    PRIMARY KEY (clinic_id, patient_id));
CREATE INDEX team_list_patients_by_patient ON team_list_patients(patient_id);
)sql";
}

namespace {

// A whole number from low to high; false for anything else (an empty text too).
bool smallNumber(const QString &text, int low, int high, int &out)
{
    // Two digits at most, so toInt cannot overflow; a sign or a leading blank does not match. "07"
    // does match and reads as 7.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    if (!digits.match(text).hasMatch())
        return false;
    // out is set before the range is tested: "7" against 0 to 2 returns false with out already 7,
    // so a caller must not use out after false.
    out = text.toInt();
    return out >= low && out <= high;
}

// A start, stop or orientation date: a date, a word ("pending", "Indefinite"), or empty.
// Anything that begins with a digit is meant as a date and must be one.
bool dayOrWordOf(const QString &text, const QDate &today, DayOrWord &out)
{
    const QString t = text.trimmed();
    // Empty text is a valid answer that clears the field, and the test also makes the at(0) below
    // possible.
    if (t.isEmpty()) {
        out = {};
        return true;
    }
    // "Jan 5, 2027" is a date, "Indefinite" a word.
    const QDate d = dayOfShortDate(t, today);
    // The date is tried first, and what fails is kept as a word unless it begins with a digit.
    // "pending" becomes a word, while a mistyped "13/45/27" goes on to the false return instead of
    // being filed as text.
    if (!d.isValid() && !t.at(0).isDigit()) {
        out = DayOrWord::of(t);
        return true;
    }
    out = DayOrWord::of(d);
    return d.isValid();
}

} // namespace

// Works on a copy of the stored record and stops at the first piece it cannot read. The record and
// the list bits reach out at the very end, so a refusal leaves those two as they were.
QString readHeading(const QList<QPair<QString, QString>> &keys,
                    const std::optional<AnticoagRecord> &stored, const QDate &today,
                    HeadingUpdate &out)
{
    QString values[9];
    // seen tells a missing key from one sent with an empty value. The difference matters because
    // an empty list value means "leave the stored lines alone".
    bool seen[9] = {};
    for (const auto &[key, value] : keys) {
        // k indexes two arrays of nine, so the range test must come before its use. The length
        // test refuses "07", which smallNumber would take for 7.
        int k = -1;
        if (!smallNumber(key, 0, 8, k) || key.size() != 1)
            return QString(u"The heading has a key \"" + key + u"\"; its keys are \"0\" to \"8\".");
        if (seen[k])
            return QString(u"The heading has the key \"" + key + u"\" twice.");
        seen[k] = true;
        values[k] = value;
    }
    for (int k = 0; k < 9; ++k)
        if (!seen[k])
            return QString(u"The heading lacks the key \"" + QString::number(k) + u"\".");

    // Starting from the stored record keeps what the heading does not set, such as the saved-entry
    // status and the lists sent empty.
    AnticoagRecord r = stored.value_or(AnticoagRecord());
    r.patientId = positiveNumber(values[0]);
    if (r.patientId == 0)
        return QString(u"The heading's patient \"" + values[0] + u"\" is not a patient number.");
    // split keeps empty pieces, so 19 "^" give 20 pieces even when the last ones are blank. The
    // comments below count pieces from 1 and the indexes from 0: piece 4 is p.at(3).
    const QStringList p = values[1].split(u'^');
    if (p.size() != 20)
        return QString(u"The heading record has " + QString::number(p.size())
                       + u" pieces; it has 20.");
    if (positiveNumber(p.at(0)) != r.patientId)
        return QString(u"The heading record is about patient \"" + p.at(0) + u"\", not "
                       + QString::number(r.patientId) + u'.');

    // Piece 2: the goal "low-high", or nothing.
    r.goalLow = p.at(1).section(u'-', 0, 0).trimmed();
    // Takes what follows the first "-": "2.0-3.0" gives "2.0" and "3.0". An empty piece empties
    // both bounds.
    r.goalHigh = p.at(1).section(u'-', 1).trimmed();
    if (!p.at(1).isEmpty() && !p.at(1).contains(u'-'))
        return QString(u"The goal \"" + p.at(1) + u"\" is not two numbers joined by \"-\".");
    // Piece 3: indication "=" code.
    if (!p.at(2).contains(u'='))
        return QString(u"The indication \"" + p.at(2) + u"\" is not text \"=\" code.");
    r.indication = p.at(2).section(u'=', 0, 0).trimmed();
    // A second "=" stays in the code: "a=b=c" gives the indication "a" and the code "b=c".
    r.indicationCode = p.at(2).section(u'=', 1).trimmed();
    // Piece 4: the next draw, with its time after "@"; empty for a discharged patient.
    r.nextDrawDay = {};
    // The stored time has to go even when a new day follows, or a date sent without "@" would keep
    // the old time.
    r.nextDrawTime = {};
    if (!p.at(3).isEmpty()) {
        r.nextDrawDay = dayOfShortDate(p.at(3).section(u'@', 0, 0), today);
        if (!r.nextDrawDay.isValid())
            return QString(u"The next draw \"" + p.at(3) + u"\" is not a date such as 12/29/26.");
        // Without "@" this is empty and the draw has a day alone; "12/29/26@14:30" gives "14:30".
        // The condition below stores the time and tests it in one step.
        const QString time = p.at(3).section(u'@', 1).trimmed();
        if (!time.isEmpty() && !(r.nextDrawTime = timeOfDay(time)).isValid())
            return QString(u"The next draw time \"" + time
                           + u"\" is not a time such as 14:30 or "
                             u"2:30 PM.");
    }
    // The field pointers lead into r, the working copy, so a value that parses is already in the
    // record to be filed.
    const struct
    {
        int piece;
        DayOrWord *field;
        const char16_t *name;
    } dates[] = {{4, &r.startDate, u"start date"},
                 {5, &r.stopDate, u"stop date"},
                 {8, &r.orientationDate, u"orientation date"}};
    for (const auto &d : dates)
        if (!dayOrWordOf(p.at(d.piece), today, *d.field))
            return QString(u"The " + QString::fromUtf16(d.name) + u" \"" + p.at(d.piece)
                           + u"\" is not a date such as 12/29/26.");
    r.duration = p.at(6).trimmed();
    r.signedAgreement = p.at(7);
    int morning = 0;
    if (!smallNumber(p.at(9), 0, 2, r.complexity))
        return QString(u"The complexity \"" + p.at(9) + u"\" is not 0, 1 or 2.");
    if (!smallNumber(p.at(10), 0, 2, r.messagePermission))
        return QString(u"The message permission \"" + p.at(10) + u"\" is not 0, 1 or 2.");
    if (!smallNumber(p.at(11), 0, 1, morning))
        return QString(u"The morning medication flag \"" + p.at(11) + u"\" is not 0 or 1.");
    r.morningMeds = morning == 1;
    // Piece 13 (the saved-entry status) is the program's copy of what it loaded: only
    // filing a visit changes it.
    if (!smallNumber(p.at(13), 0, 2, r.feeBasis))
        return QString(u"The fee basis \"" + p.at(13) + u"\" is not 0, 1 or 2.");
    int callback = 0;
    if (!smallNumber(p.at(19), 0, 1, callback))
        return QString(u"The next-day callback flag \"" + p.at(19) + u"\" is not 0 or 1.");

    unsigned replace = 0;
    // Replaces one list and sets its bit. The value is split on "^", so "a^^b" becomes three lines
    // with an empty one between.
    const auto list = [&](RecordList l, const QString &value) {
        if (value.isEmpty())
            return; // not changed in the program: the stored lines stay
        r.list(l) = value.split(u'^');
        replace |= RecordStore::listBit(l);
    };
    list(RecordList::Instructions, values[2]);
    list(RecordList::Risks, values[3]);
    list(RecordList::People, values[4]);
    // Piece 18 with key "5": the reminder. No date clears it (the reminder was shown or
    // cleared in the program); a date with text replaces both.
    if (p.at(17).isEmpty()) {
        // An empty value passed to list() would mean "unchanged", so clearing is done by hand: no
        // day, no lines, and the bit set so that the stored lines are replaced by nothing.
        r.reminderDay = {};
        r.list(RecordList::Reminder).clear();
        replace |= RecordStore::listBit(RecordList::Reminder);
    } else {
        r.reminderDay = dayOfShortDate(p.at(17), today);
        if (!r.reminderDay.isValid())
            return QString(u"The reminder date \"" + p.at(17)
                           + u"\" is not a date such as 12/29/26.");
        // With a date but an empty key "5", the day moves and the stored reminder lines stay.
        list(RecordList::Reminder, values[5]);
    }
    if (values[6] != u"0" && values[6] != u"1")
        return QString(u"The bridging flag \"" + values[6] + u"\" is not 0 or 1.");
    r.bridgingEligible = values[6] == u"1";
    list(RecordList::Bridging, values[7]);
    // Just the number's form is checked here; addHeading looks up whether the clinic exists.
    out.clinicId = positiveNumber(values[8]);
    if (out.clinicId == 0)
        return QString(u"The clinic \"" + values[8] + u"\" is not a clinic number.");
    out.record = r;
    out.replaceLists = replace;
    return {};
}

// Empty text can stand for "no list" because the table refuses an empty name.
QString TeamListStore::teamList(qint64 clinicId)
{
    Statement st(m_db, "SELECT name FROM team_lists WHERE clinic_id = ?1");
    st.bind(1, clinicId);
    return st.next() ? st.text(0) : QString();
}

// Renaming updates the row in place. Deleting and inserting it again would take the members along
// through the cascade.
void TeamListStore::setTeamList(const Actor &who, qint64 clinicId, const QString &name)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO team_lists(clinic_id, name) VALUES (?1, ?2) "
                 "ON CONFLICT(clinic_id) DO UPDATE SET name = excluded.name");
    st.bind(1, clinicId).bind(2, name).run();
    m_store.audit(who, QStringLiteral("team list set"), QString::number(clinicId) + u' ' + name);
    tx.commit();
}

// Adding a patient who is already listed moves the day and makes no second row.
void TeamListStore::addPatient(const Actor &who, qint64 clinicId, qint64 patientId,
                               const QDate &day)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO team_list_patients(clinic_id, patient_id, day) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT(clinic_id, patient_id) DO UPDATE SET day = excluded.day");
    st.bind(1, clinicId).bind(2, patientId).bind(3, isoDay(day)).run();
    m_store.audit(who, QStringLiteral("team list patient added"),
                  QString::number(clinicId) + u' ' + QString::number(patientId));
    tx.commit();
}

QList<qint64> TeamListStore::patients(qint64 clinicId)
{
    Statement st(m_db,
                 "SELECT patient_id FROM team_list_patients WHERE clinic_id = ?1 "
                 "ORDER BY patient_id");
    st.bind(1, clinicId);
    QList<qint64> out;
    while (st.next())
        out.append(st.integer(0));
    return out;
}

bool TeamListStore::removePatient(const Actor &who, qint64 clinicId, qint64 patientId)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "DELETE FROM team_list_patients WHERE clinic_id = ?1 AND patient_id = ?2");
    st.bind(1, clinicId).bind(2, patientId).run();
    // Read before the audit call, which writes a row of its own and would change the count.
    const bool removed = m_db.changes() > 0;
    m_store.audit(who,
                  removed ? QStringLiteral("team list patient removed")
                          : QStringLiteral("team list patient not listed"),
                  QString::number(clinicId) + u' ' + QString::number(patientId));
    tx.commit();
    return removed;
}

// Reads one line at a time: field 0 is the kind, field 1 the clinic, which is checked first for
// both kinds. Whatever fits neither kind, such as a team line with an empty name, ends at the last
// failure.
bool loadTeamListDemoData(Store &store, const QString &path, QString &error)
{
    ClinicStore clinics(store);
    TeamListStore teams(store);
    const Actor who {0, QStringLiteral("init --demo")};
    const QDate today = clinicNow(store, ServerConfig {}).date();
    return readDemoFile(path, error, [&](DemoLine &l) {
        const qint64 clinic = positiveNumber(l.at(1));
        if (clinic == 0 || !clinics.clinic(clinic))
            return l.fail(u"unknown clinic " + l.at(1));
        if (l.at(0) == u"team" && l.fields.size() >= 3 && !l.at(2).isEmpty()) {
            teams.setTeamList(who, clinic, l.at(2));
            return true;
        }
        if (l.at(0) == u"member" && l.fields.size() >= 4) {
            const qint64 patient = positiveNumber(l.at(2));
            bool ok = false;
            // The offset counts days from today and may be negative: "-3" is three days ago.
            const int offset = l.at(3).toInt(&ok);
            if (patient == 0 || !clinics.patient(patient))
                return l.fail(u"unknown patient " + l.at(2));
            if (!ok)
                return l.fail(u"the day offset " + l.at(3) + u" is not a number");
            // Tested here so that the error names the file's line; without the list's row the
            // insert would break the foreign key.
            if (teams.teamList(clinic).isEmpty())
                return l.fail(u"clinic " + l.at(1) + u" has no team line before this line");
            teams.addPatient(who, clinic, patient, today.addDays(offset));
            return true;
        }
        return l.fail(QStringLiteral("not a team or member line with all its fields"));
    });
}

} // namespace cvn::srv
