/*
 * Keeps users, divisions, keys, contexts, settings and the audit trail in SQLite, and shares out
 * database connections among threads. A Store method that changes records opens a
 * WriteTransaction, makes the change, writes its audit line and commits, so the change and its
 * trace are saved together. Leaving before the commit gives up the whole change. A new database
 * goes through initialise, which runs migrate first because the key and the default settings need
 * their tables. DatabasePool owns its connections and lends each to one holder at a time.
 */
#include "server/store.h"

#include "server/secrets.h"

#include <QTimeZone>

namespace cvn::srv {

namespace {

// Each step moves the schema from version index to index + 1. Steps are only ever
// appended: a database in the field is at one of these versions.
const char *const kMigrations[] = {
    R"sql(
CREATE TABLE meta (name TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE divisions (
    id INTEGER PRIMARY KEY,
    number TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL);
CREATE TABLE users (
    duz INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    standard_name TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL DEFAULT '',
    service TEXT NOT NULL DEFAULT '',
    language TEXT NOT NULL DEFAULT '',
    timeout_seconds INTEGER NOT NULL DEFAULT 300,
    access_lookup BLOB UNIQUE,
    access_hash TEXT,
    verify_hash TEXT,
    verify_expired INTEGER NOT NULL DEFAULT 0,
    esig_hash TEXT,
    failed_attempts INTEGER NOT NULL DEFAULT 0,
    locked_until TEXT,
    last_signon TEXT,
    disabled INTEGER NOT NULL DEFAULT 0);
CREATE TABLE user_divisions (
    duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    division_id INTEGER NOT NULL REFERENCES divisions(id) ON DELETE CASCADE,
    is_default INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (duz, division_id));
CREATE TABLE security_keys (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE user_keys (
    duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    key_id INTEGER NOT NULL REFERENCES security_keys(id) ON DELETE CASCADE,
    PRIMARY KEY (duz, key_id));
CREATE TABLE contexts (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE user_contexts (
    duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    context_id INTEGER NOT NULL REFERENCES contexts(id) ON DELETE CASCADE,
    PRIMARY KEY (duz, context_id));
CREATE TABLE audit (
    id INTEGER PRIMARY KEY,
    at TEXT NOT NULL,
    duz INTEGER,
    actor TEXT NOT NULL,
    action TEXT NOT NULL,
    detail TEXT NOT NULL DEFAULT '');
)sql",
    // The clinic: clinics with their parameter records, indications, patients, their
    // enrolment, appointments and chart locks.
    R"sql(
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
)sql",
    // The patients' anticoagulation records. Dates are YYYY-MM-DD (clinic days); the start,
    // stop and orientation dates may hold a word instead ("pending", "Indefinite").
    R"sql(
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
)sql",
};

constexpr int kMigrationCount = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));
// A script added without raising kSchemaVersion, or the reverse, stops the build. Otherwise the
// loop in migrate could run past the end of the array or leave out the newest script.
static_assert(kMigrationCount == kSchemaVersion, "one migration per schema version");

// One row for the settings table. Numbers are kept as text too and are parsed by intSetting when
// read.
struct DefaultSetting
{
    const char *name;
    const char *value;
};

// These values are written by initialise where a name has no row yet. Changing one here does not
// alter a database that already holds that setting.
const DefaultSetting kDefaults[] = {
    {"broker_timeout", "180"},
    {"server_name", "TESSEL"},
    {"volume", "TSL"},
    {"uci", "CLINIC"},
    {"domain", "TESSEL.TRAINING"},
    {"production", "0"},
    {"lockout_attempts", "5"},
    {"lockout_seconds", "1200"},
    {"session_attempts", "3"},
    {"user_timeout", "300"},
    {"intro",
     "This is the Tessel training server.\n"
     "It holds demonstration data only; never enter real patient information.\n"
     "Unauthorized use of this system is prohibited."},
};

// The order is a contract with readUser, which reads by position: duz is column 0, access_hash 7
// and disabled 14. Adding or moving a column means changing both places. The access_lookup column
// is not among them, so a UserRecord does not carry it.
const char *const kUserColumns =
    "duz, name, standard_name, title, service, language, timeout_seconds, access_hash, "
    "verify_hash, esig_hash, verify_expired, failed_attempts, locked_until, last_signon, "
    "disabled";

// Finds the row with this name or creates it, and returns its id either way. The select must yield
// the id in its first column, and both statements take the name as ?1. The callers hold a write
// transaction, so a newly made name is kept only if the grant that needed it is committed.
qint64 idOfName(Database &db, const char *select, const char *insert, const QString &name)
{
    {
        // The inner scope ends the select before the insert is prepared.
        Statement st(db, select);
        st.bind(1, name);
        if (st.next())
            return st.integer(0);
    }
    Statement ins(db, insert);
    ins.bind(1, name).run();
    return db.lastInsertId();
}

} // namespace

// Times are stored in UTC to the whole second, so 14:30 at two hours ahead of UTC is written as
// 12:30:00 with a Z. Fractions of a second are dropped.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

QDateTime fromIsoUtc(const QString &text)
{
    // Empty text gives an invalid QDateTime, which is how a UserRecord shows that there is no lock
    // or no earlier sign-on.
    if (text.isEmpty())
        return {};
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // This labels the clock reading as UTC without shifting it, so text lacking the Z is also
    // taken as UTC rather than as local time.
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Brings the schema up to kSchemaVersion by running the scripts that are still due. A database at
// version 1 gets the scripts at index 1 and 2 and is then marked as version 3. An empty one, at
// version 0, gets all three.
void Store::migrate()
{
    WriteTransaction tx(m_db);
    const int version = m_db.userVersion();
    // A newer schema may have tables and rules this program does not know, so it is refused before
    // anything is changed.
    if (version > kSchemaVersion)
        throw StoreError(u"the database has schema version " + QString::number(version)
                         + u", newer than this server's " + QString::number(kSchemaVersion));
    for (int v = version; v < kSchemaVersion; ++v)
        m_db.execScript(kMigrations[v]);
    // The version is set in the same transaction as the scripts. If one fails, the old number
    // stays with the old tables and the next start can try again.
    if (version != kSchemaVersion)
        m_db.setUserVersion(kSchemaVersion);
    tx.commit();
}

// Migrates, then adds the lookup key and default settings in a second transaction. Running it
// again keeps the existing key and any changed settings, but adds another audit line.
void Store::initialise()
{
    migrate();
    WriteTransaction tx(m_db);
    {
        // An existing key must survive. With a new one, the access_lookup values already stored
        // would no longer match the hash of the same code, and userByAccessLookup would not find
        // those users.
        Statement st(m_db, "INSERT OR IGNORE INTO meta(name, value) VALUES ('lookup_key', ?1)");
        st.bindBlob(1, randomKey()).run();
    }
    for (const DefaultSetting &d : kDefaults) {
        Statement st(m_db, "INSERT OR IGNORE INTO settings(name, value) VALUES (?1, ?2)");
        st.bind(1, QString::fromLatin1(d.name)).bind(2, QString::fromUtf8(d.value)).run();
    }
    // The actor has duz 0 because no user is behind this; audit stores that as NULL.
    audit(Actor {0, QStringLiteral("init")}, QStringLiteral("database created"));
    tx.commit();
}

// The fallback stands for a missing row only. A setting stored as empty text is returned empty.
QString Store::setting(const QString &name, const QString &fallback)
{
    Statement st(m_db, "SELECT value FROM settings WHERE name = ?1");
    st.bind(1, name);
    return st.next() ? st.text(0) : fallback;
}

// Text that is not a whole number in int range gives the fallback: "180" is read as 180, while
// "180s" yields the fallback.
int Store::intSetting(const QString &name, int fallback)
{
    bool ok = false;
    const int value = setting(name).toInt(&ok);
    return ok ? value : fallback;
}

void Store::setSetting(const Actor &who, const QString &name, const QString &value)
{
    WriteTransaction tx(m_db);
    // Inserts the setting or overwrites its value, so callers need not know whether the name
    // exists.
    Statement st(m_db,
                 "INSERT INTO settings(name, value) VALUES (?1, ?2) "
                 "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    st.bind(1, name).bind(2, value).run();
    // The trail names the setting but leaves out its value.
    audit(who, QStringLiteral("setting changed"), name);
    tx.commit();
}

// Migrating alone does not create the key; initialise does. A database without one is refused
// here, since lookups could not be matched with any other key.
QByteArray Store::lookupKey()
{
    Statement st(m_db, "SELECT value FROM meta WHERE name = 'lookup_key'");
    if (!st.next())
        throw StoreError(QStringLiteral("the database has no lookup key; it was not created "
                                        "by tessel-server init"));
    return st.blob(0);
}

// Reads the current row by position, so st must come from a select of kUserColumns and its next()
// must have just returned true.
UserRecord Store::readUser(Statement &st)
{
    UserRecord u;
    u.duz = st.integer(0);
    u.name = st.text(1);
    u.standardName = st.text(2);
    u.title = st.text(3);
    u.service = st.text(4);
    u.language = st.text(5);
    u.timeoutSeconds = static_cast<int>(st.integer(6));
    // The hashes are printable ASCII strings, so they pass through Latin-1 unchanged in both
    // directions.
    u.accessHash = st.text(7).toLatin1();
    u.verifyHash = st.text(8).toLatin1();
    u.esigHash = st.text(9).toLatin1();
    u.verifyExpired = st.integer(10) != 0;
    u.failedAttempts = static_cast<int>(st.integer(11));
    u.lockedUntil = fromIsoUtc(st.text(12));
    u.lastSignOn = fromIsoUtc(st.text(13));
    u.disabled = st.integer(14) != 0;
    return u;
}

std::optional<UserRecord> Store::userByDuz(qint64 duz)
{
    // The text is joined once and lives as long as the program, so the pointer given to Statement
    // stays valid.
    static const QByteArray sql =
        "SELECT " + QByteArray(kUserColumns) + " FROM users WHERE duz = ?1";
    Statement st(m_db, sql.constData());
    st.bind(1, duz);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

// Finds the user by the deterministic hash of the access code. The column is UNIQUE, so one row at
// most can match, and users without an access code hold NULL there, which equals nothing.
std::optional<UserRecord> Store::userByAccessLookup(const QByteArray &lookup)
{
    static const QByteArray sql =
        "SELECT " + QByteArray(kUserColumns) + " FROM users WHERE access_lookup = ?1";
    Statement st(m_db, sql.constData());
    // The value must be bound as a blob, as setAccessCode stores it: SQLite does not treat a text
    // and a blob as equal even when their bytes are the same.
    st.bindBlob(1, lookup);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

// The comparison is exact, including upper and lower case, and the UNIQUE column allows one match
// at most.
std::optional<UserRecord> Store::userByName(const QString &name)
{
    static const QByteArray sql =
        "SELECT " + QByteArray(kUserColumns) + " FROM users WHERE name = ?1";
    Statement st(m_db, sql.constData());
    st.bind(1, name);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

QList<UserRecord> Store::users()
{
    static const QByteArray sql = "SELECT " + QByteArray(kUserColumns) + " FROM users ORDER BY duz";
    Statement st(m_db, sql.constData());
    QList<UserRecord> out;
    while (st.next())
        out.append(readUser(st));
    return out;
}

// Stores the descriptive fields and the time-out; the codes, lock state and duz in the record are
// ignored. SQLite assigns the duz, which is returned for the calls that set codes, keys and
// divisions. A name already in use breaks the UNIQUE rule of the table.
qint64 Store::addUser(const Actor &who, const UserRecord &user)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO users(name, standard_name, title, service, language, "
                 "timeout_seconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // A time-out of zero or less means none was given. It is replaced by the user_timeout setting,
    // or by 300 seconds if that cannot be read, and later changes of the setting do not reach this
    // user.
    st.bind(1, user.name)
        .bind(2, user.standardName)
        .bind(3, user.title)
        .bind(4, user.service)
        .bind(5, user.language)
        .bind(6,
              user.timeoutSeconds > 0 ? user.timeoutSeconds
                                      : intSetting(QStringLiteral("user_timeout"), 300))
        .run();
    // The id must be fetched before audit runs, because audit inserts a row of its own and the
    // last id would then be that one.
    const qint64 duz = m_db.lastInsertId();
    audit(who, QStringLiteral("user added"), QString::number(duz) + u' ' + user.name);
    tx.commit();
    return duz;
}

// The seconds are stored as given; the replacement of zero by the user_timeout setting happens in
// addUser, not here.
void Store::setUserTimeout(const Actor &who, qint64 duz, int seconds)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET timeout_seconds = ?2 WHERE duz = ?1");
    st.bind(1, duz).bind(2, seconds).run();
    audit(who, QStringLiteral("time-out set"), QString::number(duz));
    tx.commit();
}

// Stores the pair made from one access code: the lookup finds the user and the hash checks the
// code. Returns false, with nothing changed and nothing audited, when another user has the same
// lookup.
bool Store::setAccessCode(const Actor &who, qint64 duz, const QByteArray &lookup,
                          const QByteArray &hash)
{
    WriteTransaction tx(m_db);
    {
        // The user's own row is left out, so setting the same code again is allowed. Asking first
        // turns a clash into a plain false instead of an error from the UNIQUE column.
        Statement other(m_db, "SELECT duz FROM users WHERE access_lookup = ?1 AND duz <> ?2");
        other.bindBlob(1, lookup).bind(2, duz);
        if (other.next())
            return false;
    }
    // A new access code also clears the failure count and the lock, so the user can sign on with
    // it at once.
    Statement st(m_db,
                 "UPDATE users SET access_lookup = ?2, access_hash = ?3, "
                 "failed_attempts = 0, locked_until = NULL WHERE duz = ?1");
    st.bind(1, duz).bindBlob(2, lookup).bind(3, QString::fromLatin1(hash)).run();
    audit(who, QStringLiteral("access code set"), QString::number(duz));
    tx.commit();
    return true;
}

// The expired flag is overwritten along with the hash, so storing a new code with expired false
// also ends an earlier expiry. The failure count and the lock are left alone.
void Store::setVerifyCode(const Actor &who, qint64 duz, const QByteArray &hash, bool expired)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET verify_hash = ?2, verify_expired = ?3 WHERE duz = ?1");
    st.bind(1, duz).bind(2, QString::fromLatin1(hash)).bind(3, expired ? 1 : 0).run();
    audit(who,
          expired ? QStringLiteral("verify code set, expired") : QStringLiteral("verify code set"),
          QString::number(duz));
    tx.commit();
}

void Store::setSignatureCode(const Actor &who, qint64 duz, const QByteArray &hash)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET esig_hash = ?2 WHERE duz = ?1");
    st.bind(1, duz).bind(2, QString::fromLatin1(hash)).run();
    // As with the other codes, the trail says whose code was set and holds neither the code nor
    // its hash.
    audit(who, QStringLiteral("signature code set"), QString::number(duz));
    tx.commit();
}

// Clears the count together with the lock, so the user gets the full number of attempts again.
void Store::unlock(const Actor &who, qint64 duz)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET failed_attempts = 0, locked_until = NULL WHERE duz = ?1");
    st.bind(1, duz).run();
    audit(who, QStringLiteral("user unlocked"), QString::number(duz));
    tx.commit();
}

// Counts one failure and locks the user when the limit is reached; true means this very failure
// set the lock. With a limit of 5 and 1200 seconds, the first four calls return false, and the
// fifth sets locked_until to now plus 1200 seconds and returns true. For an unknown duz no row
// changes and failed stays 0.
bool Store::recordFailedSignOn(const Actor &who, qint64 duz, int maxAttempts, int lockSeconds,
                               const QDateTime &now)
{
    WriteTransaction tx(m_db);
    int failed = 0;
    {
        // The addition is done inside the database rather than on a count read earlier, so
        // failures arriving on two connections are both counted.
        Statement st(m_db,
                     "UPDATE users SET failed_attempts = failed_attempts + 1 WHERE duz = ?1 "
                     "RETURNING failed_attempts");
        st.bind(1, duz);
        if (st.next())
            failed = static_cast<int>(st.integer(0));
        st.run();
    }
    // A limit of zero or less turns locking off, though failures are still counted.
    const bool lock = maxAttempts > 0 && failed >= maxAttempts;
    if (lock) {
        // The count restarts at zero with the lock, so once the lock has run out a single failure
        // does not lock the user again.
        Statement st(m_db,
                     "UPDATE users SET locked_until = ?2, failed_attempts = 0 WHERE duz = ?1");
        st.bind(1, duz).bind(2, isoUtc(now.addSecs(lockSeconds))).run();
    }
    audit(who,
          lock ? QStringLiteral("sign-on failed, user locked") : QStringLiteral("sign-on failed"),
          QString::number(duz));
    tx.commit();
    return lock;
}

// A successful sign-on wipes out earlier failures, so only failures since the last success add up
// towards a lock.
void Store::recordSignOn(const Actor &who, qint64 duz, const QDateTime &now)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "UPDATE users SET failed_attempts = 0, locked_until = NULL, "
                 "last_signon = ?2 WHERE duz = ?1");
    st.bind(1, duz).bind(2, isoUtc(now)).run();
    audit(who, QStringLiteral("signed on"), QString::number(duz));
    tx.commit();
}

// Adds a division or, when the number is known, renames it. The id is returned in both cases.
qint64 Store::addDivision(const Actor &who, const QString &number, const QString &name)
{
    WriteTransaction tx(m_db);
    // Updating on conflict keeps the row and its id, so the user_divisions rows that point to it
    // stay right. Replacing the row would give it a new id.
    Statement st(m_db,
                 "INSERT INTO divisions(number, name) VALUES (?1, ?2) "
                 "ON CONFLICT(number) DO UPDATE SET name = excluded.name RETURNING id");
    st.bind(1, number).bind(2, name);
    const qint64 id = st.next() ? st.integer(0) : 0;
    st.run();
    audit(who, QStringLiteral("division set"), number + u' ' + name);
    tx.commit();
    return id;
}

// The list is ordered by number as text, so "10" comes before "9".
QList<DivisionRecord> Store::divisions(qint64 duz)
{
    Statement st(m_db,
                 "SELECT d.id, d.number, d.name, ud.is_default FROM user_divisions ud "
                 "JOIN divisions d ON d.id = ud.division_id WHERE ud.duz = ?1 "
                 "ORDER BY d.number");
    st.bind(1, duz);
    QList<DivisionRecord> out;
    while (st.next())
        out.append({st.integer(0), st.text(1), st.text(2), st.integer(3) != 0});
    return out;
}

// Replaces the user's whole set of divisions, or changes nothing. If 500 exists and 501 does not,
// the call with both returns 501 and the user keeps the earlier set. An empty result means
// success, and an empty list of numbers takes all divisions away.
QStringList Store::setUserDivisions(const Actor &who, qint64 duz, const QStringList &numbers,
                                    const QString &defaultNumber)
{
    WriteTransaction tx(m_db);
    QStringList missing;
    {
        Statement del(m_db, "DELETE FROM user_divisions WHERE duz = ?1");
        del.bind(1, duz).run();
    }
    for (const QString &number : numbers) {
        // Zero marks a number that was not found; ids handed out by SQLite start at 1.
        qint64 id = 0;
        {
            Statement find(m_db, "SELECT id FROM divisions WHERE number = ?1");
            find.bind(1, number);
            if (find.next())
                id = find.integer(0);
        }
        // The loop goes on after a miss, so the caller gets all the unknown numbers in one answer.
        if (id == 0) {
            missing.append(number);
            continue;
        }
        // A number listed twice replaces its own row instead of breaking the primary key.
        Statement ins(m_db,
                      "INSERT OR REPLACE INTO user_divisions(duz, division_id, is_default) "
                      "VALUES (?1, ?2, ?3)");
        // If defaultNumber is empty or not in the list, no division is marked as the default.
        ins.bind(1, duz).bind(2, id).bind(3, number == defaultNumber ? 1 : 0).run();
    }
    if (!missing.isEmpty())
        return missing; // rolled back
    audit(who, QStringLiteral("divisions set"), QString::number(duz) + u' ' + numbers.join(u','));
    tx.commit();
    return {};
}

// True when the user holds the key under exactly this name. A key name that does not exist gives
// false, just like one not granted.
bool Store::hasKey(qint64 duz, const QString &key)
{
    Statement st(m_db,
                 "SELECT 1 FROM user_keys uk JOIN security_keys k ON k.id = uk.key_id "
                 "WHERE uk.duz = ?1 AND k.name = ?2");
    st.bind(1, duz).bind(2, key);
    return st.next();
}

QStringList Store::keys(qint64 duz)
{
    Statement st(m_db,
                 "SELECT k.name FROM user_keys uk JOIN security_keys k ON k.id = uk.key_id "
                 "WHERE uk.duz = ?1 ORDER BY k.name");
    st.bind(1, duz);
    QStringList out;
    while (st.next())
        out.append(st.text(0));
    return out;
}

// A key name seen for the first time is created on the spot, so a misspelt name becomes a new key
// rather than an error. Granting a key twice leaves one row but writes two audit lines.
void Store::grantKey(const Actor &who, qint64 duz, const QString &key)
{
    WriteTransaction tx(m_db);
    const qint64 id = idOfName(m_db, "SELECT id FROM security_keys WHERE name = ?1",
                               "INSERT INTO security_keys(name) VALUES (?1)", key);
    Statement st(m_db, "INSERT OR IGNORE INTO user_keys(duz, key_id) VALUES (?1, ?2)");
    st.bind(1, duz).bind(2, id).run();
    audit(who, QStringLiteral("key granted"), QString::number(duz) + u' ' + key);
    tx.commit();
}

// Returns whether the user held the key. The attempt is audited either way, and the key's name
// stays in security_keys for other users.
bool Store::revokeKey(const Actor &who, qint64 duz, const QString &key)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "DELETE FROM user_keys WHERE duz = ?1 AND key_id = "
                 "(SELECT id FROM security_keys WHERE name = ?2)");
    st.bind(1, duz).bind(2, key).run();
    // The count must be read before audit, whose insert would make it 1 whether or not a key was
    // removed.
    const bool removed = m_db.changes() > 0;
    audit(who, QStringLiteral("key taken"), QString::number(duz) + u' ' + key);
    tx.commit();
    return removed;
}

// Together with mayUseContext this tells an unknown context from one the user is not allowed. A
// context comes into being the first time allowContext names it.
bool Store::contextExists(const QString &context)
{
    Statement st(m_db, "SELECT 1 FROM contexts WHERE name = ?1");
    st.bind(1, context);
    return st.next();
}

// Needs a row linking this user to the context; that the context exists is not enough.
bool Store::mayUseContext(qint64 duz, const QString &context)
{
    Statement st(m_db,
                 "SELECT 1 FROM user_contexts uc JOIN contexts c ON c.id = uc.context_id "
                 "WHERE uc.duz = ?1 AND c.name = ?2");
    st.bind(1, duz).bind(2, context);
    return st.next();
}

QStringList Store::contexts(qint64 duz)
{
    Statement st(m_db,
                 "SELECT c.name FROM user_contexts uc JOIN contexts c ON c.id = uc.context_id "
                 "WHERE uc.duz = ?1 ORDER BY c.name");
    st.bind(1, duz);
    QStringList out;
    while (st.next())
        out.append(st.text(0));
    return out;
}

// Works like grantKey: an unknown context is created, and allowing it again adds no second link.
void Store::allowContext(const Actor &who, qint64 duz, const QString &context)
{
    WriteTransaction tx(m_db);
    const qint64 id = idOfName(m_db, "SELECT id FROM contexts WHERE name = ?1",
                               "INSERT INTO contexts(name) VALUES (?1)", context);
    Statement st(m_db, "INSERT OR IGNORE INTO user_contexts(duz, context_id) VALUES (?1, ?2)");
    st.bind(1, duz).bind(2, id).run();
    audit(who, QStringLiteral("context allowed"), QString::number(duz) + u' ' + context);
    tx.commit();
}

// Removes the link between user and context but leaves the context itself, so contextExists still
// returns true. The result says whether there was a link to remove.
bool Store::denyContext(const Actor &who, qint64 duz, const QString &context)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "DELETE FROM user_contexts WHERE duz = ?1 AND context_id = "
                 "(SELECT id FROM contexts WHERE name = ?2)");
    st.bind(1, duz).bind(2, context).run();
    // Read before audit for the same reason as in revokeKey.
    const bool removed = m_db.changes() > 0;
    audit(who, QStringLiteral("context denied"), QString::number(duz) + u' ' + context);
    tx.commit();
    return removed;
}

// For events that change no other table: audit opens no transaction of its own, so this supplies
// one.
void Store::record(const Actor &who, const QString &action, const QString &detail)
{
    WriteTransaction tx(m_db);
    audit(who, action, detail);
    tx.commit();
}

// Must be called inside the caller's transaction, so that the line is kept or dropped along with
// the change it describes.
void Store::audit(const Actor &who, const QString &action, const QString &detail)
{
    Statement st(m_db,
                 "INSERT INTO audit(at, duz, actor, action, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.bind(1, isoUtc(QDateTime::currentDateTimeUtc()));
    // Actors that are not users carry duz 0 and are stored as NULL; their name still says who
    // acted.
    if (who.duz > 0)
        st.bind(2, who.duz);
    else
        st.bindNull(2);
    st.bind(3, who.name).bind(4, action).bind(5, detail).run();
}

// Gives the lines oldest first as duz, actor, action and detail joined by "^", for instance
// "0^init --demo^division set^500 Main". The NULL of an actor that is not a user is turned back
// into 0, and the time is left out.
QStringList Store::auditTrail()
{
    Statement st(m_db, "SELECT coalesce(duz, 0), actor, action, detail FROM audit ORDER BY id");
    QStringList out;
    while (st.next())
        out.append(QString::number(st.integer(0)) + u'^' + st.text(1) + u'^' + st.text(2) + u'^'
                   + st.text(3));
    return out;
}

// The connections go away with m_all, so leases must be given back before the pool is destroyed:
// each one refers to the pool and to one of its connections.
DatabasePool::~DatabasePool() = default;

// Opens the connections one after another and stops at the first failure, with the reason in
// error. It does not take the mutex, so it has to finish before other threads call acquire.
bool DatabasePool::open(const QString &path, int connections, QString &error)
{
    for (int i = 0; i < connections; ++i) {
        auto db = std::make_unique<Database>();
        if (!db->open(path, false, error))
            return false;
        // m_free only borrows the pointer, while m_all owns the connection. The pointer has to be
        // taken before the move, which leaves db empty.
        m_free.append(db.get());
        m_all.push_back(std::move(db));
    }
    return true;
}

// Blocks without a time limit until a connection is free. A thread that already holds a lease and
// asks for another may wait forever if all the other holders do the same.
std::unique_ptr<DatabasePool::Lease> DatabasePool::acquire()
{
    QMutexLocker lock(&m_mutex);
    // The test is repeated after each wake-up, because another thread may have taken the
    // connection first or the wake-up may have been spurious. The wait releases the mutex, which
    // lets release get in.
    while (m_free.isEmpty())
        m_available.wait(&m_mutex);
    return std::make_unique<Lease>(*this, m_free.takeLast());
}

// Takes back a pointer handed out by acquire, once per lease; returning it twice would lend one
// connection to two threads. One waiter is woken because one connection became free.
void DatabasePool::release(Database *db)
{
    QMutexLocker lock(&m_mutex);
    m_free.append(db);
    m_available.wakeOne();
}

} // namespace cvn::srv
