/*
 * Keeps clinics, their parameter records, indications, patients, enrolments, appointments and
 * chart locks in database tables. A method that changes something does so in one WriteTransaction,
 * adds an audit entry and commits last, so the change and its entry stand or fall together. One
 * field table drives the parameter names, the access to single columns and the delimited record
 * lines. A chart lock is a stored row bearing a session key, while the keys of live sessions are
 * counted in memory; comparing the two tells a lock in use from one left behind.
 */
#include "server/patient/clinicstore.h"

#include "server/core/dates.h"
#include "server/signon/secrets.h"

#include <QHash>
#include <QMutex>

namespace cvn::srv {

namespace {

// Where each value of a parameter record travels: line, piece and, for the pieces that
// join several values with "|", the sub-field.
struct ParameterField
{
    // Joined into SQL text as it stands, so it must be exactly the name of a column of
    // clinic_params.
    const char *column;
    int line;
    int piece;
    int sub;
};

const ParameterField kParameterFields[] = {
    {"intake_note_title", 1, 4, 1},
    {"interim_note_title", 1, 5, 1},
    {"discharge_note_title", 1, 6, 1},
    {"visit_phone_simple", 1, 7, 1},
    {"visit_subsequent_office", 1, 8, 1},
    {"visit_phone_complex", 1, 9, 1},
    {"visit_orientation_class", 1, 10, 1},
    {"visit_initial_office", 1, 11, 1},
    {"consults_enabled", 1, 12, 1},
    {"encounter_data_enabled", 1, 13, 1},
    {"visit_letter", 1, 14, 1},
    {"site_address1", 1, 16, 1},
    {"site_address2", 1, 17, 1},
    {"site_address3", 1, 18, 1},
    {"letter_signer", 2, 1, 1},
    {"letter_signer_title", 2, 2, 1},
    {"letter_clinic_name", 2, 3, 1},
    {"clinic_phone", 2, 4, 1},
    {"clinic_fax", 2, 4, 2},
    {"letter_heading", 2, 5, 1},
    {"default_pill_strength", 2, 6, 1},
    {"appt_time_mode", 2, 7, 1},
    {"toll_free_phone", 2, 8, 1},
    {"face_to_face_location", 3, 1, 1},
    {"phone_location", 3, 1, 2},
    {"no_visit_location", 3, 1, 3},
    {"inr_order_item", 3, 2, 1},
    {"cbc_order_item", 3, 2, 2},
    {"encounter_extra_item", 3, 5, 1},
    {"consult_service", 3, 6, 1},
    {"report_template_folder", 3, 8, 1},
    {"auto_primary_code", 3, 9, 1},
    {"auto_primary_text", 3, 10, 1},
    {"icd10_active", 3, 11, 1},
    {"auto_secondary_code", 4, 1, 1},
    {"auto_secondary_text", 4, 2, 1},
};

// The number of pieces of each line of the record.
constexpr int kPiecesPerLine[] = {18, 8, 11, 2};

// Compares names exactly, case included. The result points into the static table and stays valid;
// nullptr is how the callers learn that a name must not reach their SQL.
const ParameterField *fieldNamed(const QString &name)
{
    for (const ParameterField &f : kParameterFields)
        if (name == QLatin1String(f.column))
            return &f;
    return nullptr;
}

// The clinic's appointment times are wall-clock times of the clinic, kept without zone.
const QString kClinicTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm");

// Drawn on the first call and kept until the process ends. Lock rows outlive the process, so
// without this token a row left by an earlier run could match a new session that has the same
// connection and sign-on numbers.
const QString &runToken()
{
    static const QString token = QString::fromLatin1(randomKey().toHex().left(12));
    return token;
}

} // namespace

// The clinic: clinics with their parameter records, indications, patients, their
// enrolment, appointments and chart locks.
const char *clinicSchema()
{
    // The primary keys carry rules the methods rely on: one clinic and one selected patient for a
    // user, one enrolment and one chart lock for a patient. Deleting a clinic removes its
    // parameters and appointments, but only clears the clinic of its patients and enrolments,
    // since those columns may be null.
    return R"sql(
CREATE TABLE clinics (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    location TEXT NOT NULL);
CREATE TABLE clinic_params (
    clinic_id INTEGER PRIMARY KEY REFERENCES clinics(id) ON DELETE CASCADE,
    intake_note_title TEXT NOT NULL DEFAULT '',
    interim_note_title TEXT NOT NULL DEFAULT '',
    discharge_note_title TEXT NOT NULL DEFAULT '',
    visit_phone_simple TEXT NOT NULL DEFAULT '',
    visit_subsequent_office TEXT NOT NULL DEFAULT '',
    visit_phone_complex TEXT NOT NULL DEFAULT '',
    visit_orientation_class TEXT NOT NULL DEFAULT '',
    visit_initial_office TEXT NOT NULL DEFAULT '',
    consults_enabled TEXT NOT NULL DEFAULT '',
    encounter_data_enabled TEXT NOT NULL DEFAULT '',
    visit_letter TEXT NOT NULL DEFAULT '',
    site_address1 TEXT NOT NULL DEFAULT '',
    site_address2 TEXT NOT NULL DEFAULT '',
    site_address3 TEXT NOT NULL DEFAULT '',
    letter_signer TEXT NOT NULL DEFAULT '',
    letter_signer_title TEXT NOT NULL DEFAULT '',
    letter_clinic_name TEXT NOT NULL DEFAULT '',
    clinic_phone TEXT NOT NULL DEFAULT '',
    clinic_fax TEXT NOT NULL DEFAULT '',
    letter_heading TEXT NOT NULL DEFAULT '',
    default_pill_strength TEXT NOT NULL DEFAULT '',
    appt_time_mode TEXT NOT NULL DEFAULT '',
    toll_free_phone TEXT NOT NULL DEFAULT '',
    face_to_face_location TEXT NOT NULL DEFAULT '',
    phone_location TEXT NOT NULL DEFAULT '',
    no_visit_location TEXT NOT NULL DEFAULT '',
    inr_order_item TEXT NOT NULL DEFAULT '',
    cbc_order_item TEXT NOT NULL DEFAULT '',
    encounter_extra_item TEXT NOT NULL DEFAULT '',
    consult_service TEXT NOT NULL DEFAULT '',
    report_template_folder TEXT NOT NULL DEFAULT '',
    auto_primary_code TEXT NOT NULL DEFAULT '',
    auto_primary_text TEXT NOT NULL DEFAULT '',
    icd10_active TEXT NOT NULL DEFAULT '',
    auto_secondary_code TEXT NOT NULL DEFAULT '',
    auto_secondary_text TEXT NOT NULL DEFAULT '');
CREATE TABLE user_clinics (
    duz INTEGER PRIMARY KEY REFERENCES users(duz) ON DELETE CASCADE,
    clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE);
CREATE TABLE indications (
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL,
    code TEXT NOT NULL,
    code_system TEXT NOT NULL,
    UNIQUE (code_system, code));
CREATE TABLE patients (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    ssn TEXT NOT NULL,
    birth_date TEXT NOT NULL,
    street1 TEXT NOT NULL DEFAULT '',
    street2 TEXT NOT NULL DEFAULT '',
    street3 TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    zip TEXT NOT NULL DEFAULT '',
    phone_home TEXT NOT NULL DEFAULT '',
    phone_work TEXT NOT NULL DEFAULT '',
    phone_cell TEXT NOT NULL DEFAULT '',
    bad_address INTEGER NOT NULL DEFAULT 0,
    temp_street1 TEXT NOT NULL DEFAULT '',
    temp_street2 TEXT NOT NULL DEFAULT '',
    temp_city TEXT NOT NULL DEFAULT '',
    temp_state TEXT NOT NULL DEFAULT '',
    temp_zip TEXT NOT NULL DEFAULT '',
    temp_phone TEXT NOT NULL DEFAULT '',
    temp_from TEXT,
    temp_to TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    home_clinic_id INTEGER REFERENCES clinics(id) ON DELETE SET NULL);
CREATE INDEX patients_by_name ON patients(name);
CREATE TABLE selected_patients (
    duz INTEGER PRIMARY KEY REFERENCES users(duz) ON DELETE CASCADE,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE);
CREATE TABLE clinic_patients (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id) ON DELETE CASCADE,
    clinic_id INTEGER REFERENCES clinics(id) ON DELETE SET NULL,
    entered_at TEXT NOT NULL);
CREATE TABLE appointments (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
    at TEXT NOT NULL);
CREATE INDEX appointments_by_patient ON appointments(patient_id, clinic_id, at);
CREATE TABLE chart_locks (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id) ON DELETE CASCADE,
    duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    session_key TEXT NOT NULL,
    peer TEXT NOT NULL DEFAULT '',
    locked_at TEXT NOT NULL);
)sql";
}

// The change falls on the day itself: 2015-09-30 gives kIcd9 and 2015-10-01 gives kIcd10. A null
// date sorts before every valid one and so gives kIcd9.
QString codeSystemOn(const QDate &day)
{
    return QString::fromLatin1(day < QDate(2015, 10, 1) ? kIcd9 : kIcd10);
}

std::optional<PatientRecord> ClinicStore::patient(qint64 id)
{
    // The columns are read back by position, 0 to 24, so one added in the middle shifts every
    // index after it. The coalesce turns a missing home clinic into 0.
    Statement st(m_db,
                 "SELECT id, name, sex, ssn, birth_date, street1, street2, street3, city, state, "
                 "zip, phone_home, phone_work, phone_cell, bad_address, temp_street1, "
                 "temp_street2, temp_city, temp_state, temp_zip, temp_phone, temp_from, "
                 "temp_to, active, coalesce(home_clinic_id, 0) FROM patients WHERE id = ?1");
    st.bind(1, id);
    if (!st.next())
        return std::nullopt;
    PatientRecord p;
    p.id = st.integer(0);
    p.name = st.text(1);
    p.sex = st.text(2);
    p.ssn = st.text(3);
    p.birthDate = dayOfIso(st.text(4));
    p.street1 = st.text(5);
    p.street2 = st.text(6);
    p.street3 = st.text(7);
    p.city = st.text(8);
    p.state = st.text(9);
    p.zip = st.text(10);
    p.phoneHome = st.text(11);
    p.phoneWork = st.text(12);
    p.phoneCell = st.text(13);
    p.badAddress = st.integer(14) != 0;
    p.tempStreet1 = st.text(15);
    p.tempStreet2 = st.text(16);
    p.tempCity = st.text(17);
    p.tempState = st.text(18);
    p.tempZip = st.text(19);
    p.tempPhone = st.text(20);
    p.tempFrom = dayOfIso(st.text(21));
    p.tempTo = dayOfIso(st.text(22));
    p.active = st.integer(23) != 0;
    p.homeClinicId = st.integer(24);
    return p;
}

// The caller chooses the id, and one already in the table breaks the primary key rather than
// replacing the patient.
void ClinicStore::addPatient(const Actor &who, const PatientRecord &p)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO patients(id, name, sex, ssn, birth_date, street1, street2, "
                 "street3, city, state, zip, phone_home, phone_work, phone_cell, bad_address, "
                 "temp_street1, temp_street2, temp_city, temp_state, temp_zip, temp_phone, "
                 "temp_from, temp_to, active, home_clinic_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                 "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
                 "?23, ?24, ?25)");
    // The three columns that may be null, the two temporary days and the home clinic, go through
    // bindDay and bindRowId. The date of birth is NOT NULL and is bound as plain text.
    st.bind(1, p.id)
        .bind(2, p.name)
        .bind(3, p.sex)
        .bind(4, p.ssn)
        .bind(5, isoDay(p.birthDate))
        .bind(6, p.street1)
        .bind(7, p.street2)
        .bind(8, p.street3)
        .bind(9, p.city)
        .bind(10, p.state)
        .bind(11, p.zip)
        .bind(12, p.phoneHome)
        .bind(13, p.phoneWork)
        .bind(14, p.phoneCell)
        .bind(15, p.badAddress ? 1 : 0)
        .bind(16, p.tempStreet1)
        .bind(17, p.tempStreet2)
        .bind(18, p.tempCity)
        .bind(19, p.tempState)
        .bind(20, p.tempZip)
        .bind(21, p.tempPhone)
        .bindDay(22, p.tempFrom)
        .bindDay(23, p.tempTo)
        .bind(24, p.active ? 1 : 0)
        .bindRowId(25, p.homeClinicId)
        .run();
    m_store.audit(who, QStringLiteral("patient added"), QString::number(p.id));
    tx.commit();
}

// Gives 0 for a user who has selected no patient.
qint64 ClinicStore::selectedPatient(qint64 duz)
{
    Statement st(m_db, "SELECT patient_id FROM selected_patients WHERE duz = ?1");
    st.bind(1, duz);
    return st.next() ? st.integer(0) : 0;
}

// The user's row is inserted the first time and overwritten afterwards, so a new choice replaces
// the old one. The audit entry holds the user and then the patient: "5 12" for user 5 and patient
// 12.
void ClinicStore::selectPatient(const Actor &who, qint64 duz, qint64 patientId)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO selected_patients(duz, patient_id) VALUES (?1, ?2) "
                 "ON CONFLICT(duz) DO UPDATE SET patient_id = excluded.patient_id");
    st.bind(1, duz).bind(2, patientId).run();
    m_store.audit(who, QStringLiteral("patient selected"),
                  QString::number(duz) + u' ' + QString::number(patientId));
    tx.commit();
}

// Only the presence of the row counts. A patient whose clinic was deleted keeps the row with a
// null clinic_id and is still enrolled.
bool ClinicStore::isEnrolled(qint64 patientId)
{
    Statement st(m_db, "SELECT 1 FROM clinic_patients WHERE patient_id = ?1");
    st.bind(1, patientId);
    return st.next();
}

// The first enrolment stands: for a patient who already has a row, the conflict clause leaves both
// the clinic and the time of entry as they were. Unlike appointment times, this time is stored in
// UTC.
void ClinicStore::enrol(const Actor &who, qint64 patientId, qint64 clinicId, const QDateTime &at)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO clinic_patients(patient_id, clinic_id, entered_at) "
                 "VALUES (?1, ?2, ?3) ON CONFLICT(patient_id) DO NOTHING");
    st.bind(1, patientId).bindRowId(2, clinicId).bind(3, isoUtc(at)).run();
    m_store.audit(who, QStringLiteral("patient entered in the clinic"), QString::number(patientId));
    tx.commit();
}

// The id comes from the caller, and both the id and the name must be new to the table.
void ClinicStore::addClinic(const Actor &who, const ClinicRecord &clinic)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "INSERT INTO clinics(id, name, location) VALUES (?1, ?2, ?3)");
    st.bind(1, clinic.id).bind(2, clinic.name).bind(3, clinic.location).run();
    m_store.audit(who, QStringLiteral("clinic added"),
                  QString::number(clinic.id) + u' ' + clinic.name);
    tx.commit();
}

std::optional<ClinicRecord> ClinicStore::clinic(qint64 id)
{
    Statement st(m_db, "SELECT id, name, location FROM clinics WHERE id = ?1");
    st.bind(1, id);
    if (!st.next())
        return std::nullopt;
    return ClinicRecord {st.integer(0), st.text(1), st.text(2)};
}

QList<ClinicRecord> ClinicStore::clinics()
{
    Statement st(m_db, "SELECT id, name, location FROM clinics ORDER BY name, id");
    QList<ClinicRecord> out;
    while (st.next())
        out.append({st.integer(0), st.text(1), st.text(2)});
    return out;
}

// Gives 0 for a user without a clinic of their own.
qint64 ClinicStore::userClinic(qint64 duz)
{
    Statement st(m_db, "SELECT clinic_id FROM user_clinics WHERE duz = ?1");
    st.bind(1, duz);
    return st.next() ? st.integer(0) : 0;
}

// Works as selectPatient() does: a user has one row, and setting another clinic overwrites it.
void ClinicStore::setUserClinic(const Actor &who, qint64 duz, qint64 clinicId)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO user_clinics(duz, clinic_id) VALUES (?1, ?2) "
                 "ON CONFLICT(duz) DO UPDATE SET clinic_id = excluded.clinic_id");
    st.bind(1, duz).bind(2, clinicId).run();
    m_store.audit(who, QStringLiteral("user's clinic set"),
                  QString::number(duz) + u' ' + QString::number(clinicId));
    tx.commit();
}

QStringList ClinicStore::parameterNames()
{
    QStringList out;
    for (const ParameterField &f : kParameterFields)
        out.append(QString::fromLatin1(f.column));
    return out;
}

// Works in two steps, first making sure that the clinic has a parameter row and then updating the
// one column. An unknown name returns false before the transaction opens, so it leaves no row
// behind.
bool ClinicStore::setParameter(const Actor &who, qint64 clinicId, const QString &name,
                               const QString &value)
{
    const ParameterField *field = fieldNamed(name);
    if (!field)
        return false;
    WriteTransaction tx(m_db);
    {
        // Without this row the update below would match nothing for a clinic that has no
        // parameters yet. A new row starts with every parameter empty, and an existing one is left
        // alone.
        Statement row(m_db,
                      "INSERT INTO clinic_params(clinic_id) VALUES (?1) "
                      "ON CONFLICT(clinic_id) DO NOTHING");
        row.bind(1, clinicId).run();
    }
    // The column name comes from the fixed field table above, never from the caller.
    const QByteArray sql =
        "UPDATE clinic_params SET " + QByteArray(field->column) + " = ?2 WHERE clinic_id = ?1";
    // The text is held in a named variable because constData() points into it; a temporary would
    // be gone before the statement runs.
    Statement st(m_db, sql.constData());
    st.bind(1, clinicId).bind(2, value).run();
    m_store.audit(who, QStringLiteral("clinic parameter set"),
                  QString::number(clinicId) + u' ' + name);
    tx.commit();
    return true;
}

// An empty result may mean an unknown name, a clinic without a parameter row or a parameter left
// blank. hasParameterRecord() tells the second case from the third.
QString ClinicStore::parameter(qint64 clinicId, const QString &name)
{
    const ParameterField *field = fieldNamed(name);
    if (!field)
        return {};
    const QByteArray sql =
        "SELECT " + QByteArray(field->column) + " FROM clinic_params WHERE clinic_id = ?1";
    Statement st(m_db, sql.constData());
    st.bind(1, clinicId);
    return st.next() ? st.text(0) : QString();
}

// True once any parameter has been set, even to an empty text, because setParameter() creates the
// row.
bool ClinicStore::hasParameterRecord(qint64 clinicId)
{
    Statement st(m_db, "SELECT 1 FROM clinic_params WHERE clinic_id = ?1");
    st.bind(1, clinicId);
    return st.next();
}

// Builds the record as four lines, with "^" between pieces and "|" between sub-fields. A clinic
// that does not exist and one that has no parameter row both give nullopt.
std::optional<QStringList> ClinicStore::parameterLines(qint64 clinicId)
{
    const std::optional<ClinicRecord> c = clinic(clinicId);
    if (!c || !hasParameterRecord(clinicId))
        return std::nullopt;
    // Built once, on the first call. The columns follow kParameterFields, which lets the loop
    // below pair each column with its field by counting.
    static const QByteArray sql = []() -> QByteArray {
        QByteArray columns;
        for (const ParameterField &f : kParameterFields)
            columns += (columns.isEmpty() ? "" : ", ") + QByteArray(f.column);
        return "SELECT " + columns + " FROM clinic_params WHERE clinic_id = ?1";
    }();
    Statement st(m_db, sql.constData());
    st.bind(1, clinicId);
    if (!st.next())
        return std::nullopt;
    // pieces[line][piece] holds the sub-fields of one piece.
    QList<QList<QStringList>> pieces;
    // Every line gets its full number of pieces in advance, so pieces nobody fills still hold
    // their place: the first line has 18 pieces and therefore 17 separators, however many are
    // empty.
    for (int count : kPiecesPerLine)
        pieces.append(QList<QStringList>(count));
    int column = 0;
    for (const ParameterField &f : kParameterFields) {
        // The table counts from 1 and the lists from 0. The piece is widened with empty sub-fields
        // until the wanted one exists: the fax finds one sub-field, set by the phone, and adds a
        // second before it is written.
        QStringList &subs = pieces[f.line - 1][f.piece - 1];
        while (subs.size() < f.sub)
            subs.append(QString());
        subs[f.sub - 1] = st.text(column++);
    }
    // The first three pieces have no entry in the field table and come from the clinics row read
    // above.
    pieces[0][0] = QStringList {c->name};
    pieces[0][1] = QStringList {QString::number(c->id)};
    pieces[0][2] = QStringList {c->location};
    QStringList lines;
    for (const QList<QStringList> &line : std::as_const(pieces)) {
        QStringList joined;
        for (const QStringList &subs : line)
            joined.append(subs.join(u'|'));
        lines.append(joined.join(u'^'));
    }
    return lines;
}

// A code can be stored once within its code system, by the table's UNIQUE rule, while the same
// code may appear in another system.
void ClinicStore::addIndication(const Actor &who, const QString &text, const QString &code,
                                const QString &codeSystem)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "INSERT INTO indications(text, code, code_system) VALUES (?1, ?2, ?3)");
    st.bind(1, text).bind(2, code).bind(3, codeSystem).run();
    m_store.audit(who, QStringLiteral("indication added"), codeSystem + u' ' + code);
    tx.commit();
}

// Gives each indication as "text^code", in the order of the row ids.
QStringList ClinicStore::indications(const QString &codeSystem)
{
    Statement st(m_db, "SELECT text, code FROM indications WHERE code_system = ?1 ORDER BY id");
    st.bind(1, codeSystem);
    QStringList out;
    while (st.next())
        out.append(st.text(0) + u'^' + st.text(1));
    return out;
}

// The time is written as the clinic's clock shows it, to the minute, with no conversion to UTC.
// Seconds are dropped.
void ClinicStore::addAppointment(const Actor &who, qint64 patientId, qint64 clinicId,
                                 const QDateTime &clinicTime)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "INSERT INTO appointments(patient_id, clinic_id, at) VALUES (?1, ?2, ?3)");
    st.bind(1, patientId).bind(2, clinicId).bind(3, clinicTime.toString(kClinicTimeFormat)).run();
    m_store.audit(who, QStringLiteral("appointment made"),
                  QString::number(patientId) + u' ' + QString::number(clinicId));
    tx.commit();
}

// Times are stored as text of fixed width, so comparing them as text orders them by time. For
// 2024-03-05 the range runs from "2024-03-05" up to but not including "2024-03-06";
// "2024-03-05T00:00" is inside it, since a longer text sorts after its own beginning.
std::optional<QDateTime> ClinicStore::firstAppointmentOn(qint64 patientId, qint64 clinicId,
                                                         const QDate &day)
{
    Statement st(m_db,
                 "SELECT at FROM appointments WHERE patient_id = ?1 AND clinic_id = ?2 "
                 "AND at >= ?3 AND at < ?4 ORDER BY at LIMIT 1");
    st.bind(1, patientId).bind(2, clinicId).bind(3, isoDay(day)).bind(4, isoDay(day.addDays(1)));
    if (!st.next())
        return std::nullopt;
    return QDateTime::fromString(st.text(0), kClinicTimeFormat);
}

// The holder may call this again and gets Taken with a renewed time. The test for another holder
// and the write share one write transaction, so that two sessions cannot both find the chart free
// and both take it.
LockResult ClinicStore::lockChart(const Actor &who, qint64 patientId, qint64 duz,
                                  const QString &sessionKey, const QString &peer,
                                  const QDateTime &now)
{
    WriteTransaction tx(m_db);
    {
        Statement known(m_db, "SELECT 1 FROM patients WHERE id = ?1");
        known.bind(1, patientId);
        if (!known.next())
            return LockResult::NoSuchPatient;
    }
    {
        Statement held(m_db, "SELECT session_key, duz FROM chart_locks WHERE patient_id = ?1");
        held.bind(1, patientId);
        // Both the session and the user must match. The same user signed on in a second session is
        // therefore refused like anybody else.
        if (held.next() && (held.text(0) != sessionKey || held.integer(1) != duz))
            return LockResult::HeldByOther;
    }
    // A conflict can only be with the caller's own lock here, as the test above has turned away
    // the others. That is why the update touches the time alone and leaves the holder's columns as
    // they are.
    Statement st(m_db,
                 "INSERT INTO chart_locks(patient_id, duz, session_key, peer, locked_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(patient_id) DO UPDATE SET "
                 "locked_at = excluded.locked_at");
    st.bind(1, patientId).bind(2, duz).bind(3, sessionKey).bind(4, peer).bind(5, isoUtc(now));
    st.run();
    m_store.audit(who, QStringLiteral("chart locked"), QString::number(patientId));
    tx.commit();
    return LockResult::Taken;
}

// A user may release their own lock from any session, since only duz is compared. Somebody else's
// lock is released only when its session is no longer live. If user 5 holds a chart and user 7
// asks, the answer is HeldByOther while the session of user 5 lasts and Released after it has
// ended.
UnlockResult ClinicStore::unlockChart(const Actor &who, qint64 patientId, qint64 duz)
{
    WriteTransaction tx(m_db);
    const std::optional<ChartLock> lock = chartLock(patientId);
    if (!lock)
        return UnlockResult::NotLocked; // nothing changed, nothing to record
    // Describes the lock as it was found, for the audit entry of either outcome; after the delete
    // the row could no longer supply it.
    const QString holder = QString::number(patientId) + u" held by user "
        + QString::number(lock->duz) + u" from " + lock->peer;
    const bool own = lock->duz == duz;
    if (!own && isLiveSession(lock->sessionKey)) {
        m_store.audit(who, QStringLiteral("chart unlock refused, holder signed on"), holder);
        // The refusal commits as well: the lock is unchanged, but the audit entry has to be kept.
        tx.commit();
        return UnlockResult::HeldByOther;
    }
    Statement st(m_db, "DELETE FROM chart_locks WHERE patient_id = ?1");
    st.bind(1, patientId).run();
    m_store.audit(
        who, own ? QStringLiteral("chart unlocked") : QStringLiteral("stale chart lock released"),
        holder);
    tx.commit();
    return UnlockResult::Released;
}

// Releases whatever the session holds and returns the number of charts, 0 when it held none. Each
// chart gets its own audit entry, with the reason given in why.
int ClinicStore::releaseSessionLocks(const Actor &who, const QString &sessionKey,
                                     const QString &why)
{
    WriteTransaction tx(m_db);
    QStringList released;
    {
        // RETURNING hands back the patients of the deleted rows, so no separate query is needed to
        // learn which charts to record. The loop has to read to the end to collect them all.
        Statement st(m_db, "DELETE FROM chart_locks WHERE session_key = ?1 RETURNING patient_id");
        st.bind(1, sessionKey);
        while (st.next())
            released.append(QString::number(st.integer(0)));
    }
    if (released.isEmpty())
        return 0;
    for (const QString &patient : std::as_const(released))
        m_store.audit(who, QStringLiteral("chart unlocked"), patient + u", " + why);
    tx.commit();
    return static_cast<int>(released.size());
}

namespace {

// The locks come first (CROSS JOIN fixes the order): there are a handful of them. Left
// to itself the planner walks every patient by name to spare the sort of the lock list.
const char *const kLockSelect =
    "SELECT l.patient_id, p.name, p.ssn, l.duz, u.name, l.session_key, l.peer, l.locked_at "
    "FROM chart_locks l CROSS JOIN patients p ON p.id = l.patient_id "
    "CROSS JOIN users u ON u.duz = l.duz ";

// Reads by position: the columns of kLockSelect and the members of ChartLock must keep the same
// order, the time coming last.
ChartLock readLock(Statement &st)
{
    return {st.integer(0), st.text(1), st.text(2), st.integer(3),
            st.text(4),    st.text(5), st.text(6), fromIsoUtc(st.text(7))};
}

} // namespace

std::optional<ChartLock> ClinicStore::chartLock(qint64 patientId)
{
    static const QByteArray sql = QByteArray(kLockSelect) + "WHERE l.patient_id = ?1";
    Statement st(m_db, sql.constData());
    st.bind(1, patientId);
    if (!st.next())
        return std::nullopt;
    return readLock(st);
}

QList<ChartLock> ClinicStore::chartLocks()
{
    // The patient id settles the order of patients who share a name, so the list comes out the
    // same each time.
    static const QByteArray sql = QByteArray(kLockSelect) + "ORDER BY p.name, l.patient_id";
    Statement st(m_db, sql.constData());
    QList<ChartLock> out;
    while (st.next())
        out.append(readLock(st));
    return out;
}

// The form is token/connection.sign-on, such as "0a1b2c3d4e5f/7.2" for connection 7 and sign-on
// number 2. Another sign-on number on the same connection gives another key, so it does not
// inherit the locks of the one before.
QString sessionKey(const Session &session)
{
    return runToken() + u'/' + QString::number(session.connectionId) + u'.'
        + QString::number(session.signOnNumber);
}

namespace {

struct LiveSessions
{
    // Guards holds; every access to the counts takes it first.
    QMutex mutex;
    // The number of holds for each session key. A key is removed when its count reaches 0, so its
    // presence alone means that the session is live.
    QHash<QString, int> holds;
};

LiveSessions &liveSessions()
{
    static LiveSessions live;
    return live;
}

} // namespace

// Marks the session as live for as long as the returned pointer or a copy of it exists. Calls for
// the same key add up: after two calls the count is 2, dropping the first pointer leaves 1, and
// dropping the second removes the key.
std::shared_ptr<const void> liveSessionHold(const QString &sessionKey)
{
    LiveSessions &live = liveSessions();
    {
        QMutexLocker lock(&live.mutex);
        ++live.holds[sessionKey];
    }
    // The pointer owns its own copy of the key, which the deleter needs to find the count. The
    // type is erased to void, so the deleter must cast back to QString before it can delete the
    // copy.
    return std::shared_ptr<const void>(new QString(sessionKey), [](const void *p) {
        const auto *key = static_cast<const QString *>(p);
        LiveSessions &all = liveSessions();
        {
            // The last copy of the pointer may be dropped on any thread, hence the lock here as
            // well. Its block ends before the key is deleted.
            QMutexLocker lock(&all.mutex);
            auto it = all.holds.find(*key);
            if (it != all.holds.end() && --it.value() <= 0)
                all.holds.erase(it);
        }
        delete key;
    });
}

// Tells only of sessions of this process. The key of a lock left by an earlier run is not in the
// table, which is what lets unlockChart() treat that lock as stale.
bool isLiveSession(const QString &sessionKey)
{
    LiveSessions &live = liveSessions();
    QMutexLocker lock(&live.mutex);
    return live.holds.contains(sessionKey);
}

// Gives "0" when the chart is free or held by this very session and user, and otherwise "1|" with
// the holder's name. It compares session and user as lockChart() does, so a user's own lock from
// another session is shown as held.
QString chartLockFlag(ClinicStore &clinics, qint64 patientId, const Session &session)
{
    const std::optional<ChartLock> lock = clinics.chartLock(patientId);
    if (!lock || (lock->sessionKey == sessionKey(session) && lock->duz == session.duz))
        return QStringLiteral("0");
    return u"1|" + lock->holderName;
}

} // namespace cvn::srv
