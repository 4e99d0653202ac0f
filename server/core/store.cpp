/*
 * Creates and upgrades the database schema and keeps settings, users, their code hashes,
 * divisions, keys, contexts and the audit trail in it. Changes run inside a WriteTransaction, and
 * the audit row is written in the same transaction, so the two are stored together or not at all;
 * leaving without commit rolls back. A sign-on is counted by reserveSignOnAttempt before its codes
 * are checked, then closed by recordFailedSignOn or acceptSignOnAttempt. DatabasePool at the end
 * lends open connections to threads and makes them wait when none is free.
 */
#include "server/core/store.h"

#include "server/documents/cosignstore.h"
#include "server/documents/documentstore.h"
#include "server/encounter/dsnstore.h"
#include "server/encounter/lexiconstore.h"
#include "server/patient/clinicstore.h"
#include "server/record/complicationstore.h"
#include "server/record/headingstore.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"
#include "server/reports/reportstore.h"
#include "server/signon/secrets.h"
#include "server/visit/visitstore.h"

namespace cvn::srv {

namespace {

// Version 1: what sign-on and the dispatcher need.
const char *baseSchema()
{
    // UNIQUE lets access_lookup be NULL in many rows, so users without an access code can coexist.
    // SQLite acts on the REFERENCES clauses only while foreign key enforcement is on for the
    // connection. audit.duz has no reference on purpose of its own table: its rows do not depend
    // on the user's row.
    return R"sql(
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
)sql";
}

// Each step moves the schema from version index to index + 1; each area keeps the
// tables it adds beside its store. Steps are only ever appended: a database in the field
// is at one of these versions.
const char *(*const kMigrations[])() = {
    baseSchema, // 1: users, keys, divisions, contexts, settings, audit
    clinicSchema, // 2: patient/clinicstore.cpp
    recordSchema, // 3: record/recordstore.cpp
    recordHistorySchema, // 4: record/historystore.cpp
    teamListSchema, // 5: record/headingstore.cpp
    complicationSchema, // 6: record/complicationstore.cpp
    encounterSchema, // 7: encounter/dsnstore.cpp
    lexiconSchema, // 8: encounter/lexiconstore.cpp
    documentSchema, // 9: documents/documentstore.cpp
    cosignSchema, // 10: documents/cosignstore.cpp
    visitSchema, // 11: visit/visitstore.cpp
    flowsheetCorrectionSchema, // 12: record/historystore.cpp
    reportSchema, // 13: reports/reportstore.cpp
};

constexpr int kMigrationCount = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));
// A step appended without raising kSchemaVersion, or the reverse, stops the build. migrate relies
// on this when it uses versions as indexes.
static_assert(kMigrationCount == kSchemaVersion, "one migration per schema version");

struct DefaultSetting
{
    const char *name;
    const char *value;
};

// Starting values, stored as text, numbers included. initialise adds only those whose name is
// missing, so editing a value here does not change a database that already has it.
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

// readUser picks these columns by position, so the order here and the indexes there must change
// together. It differs from the order in the table: verify_expired comes after esig_hash.
const char *const kUserColumns =
    "duz, name, standard_name, title, service, language, timeout_seconds, access_hash, "
    "verify_hash, esig_hash, verify_expired, failed_attempts, locked_until, last_signon, "
    "disabled";

} // namespace

// Security keys and application contexts are both names granted to users: a table of
// names and a table that links users to them. The SQL is put together from these fixed
// table names only, never from a caller's text.
const Store::NamedGrant Store::kKeys {"security_keys", "user_keys", "key_id", "key granted",
                                      "key taken"};
// The fields are the table of names, the link table, the link's id column, and the audit texts for
// giving and taking.
const Store::NamedGrant Store::kContexts {"contexts", "user_contexts", "context_id",
                                          "context allowed", "context denied"};

// duz is also set while a verify change is pending, so such a session is already audited as the
// user. Before that only the peer is known, and the number is 0.
Actor sessionActor(const Session &session)
{
    if (session.duz > 0)
        return {session.duz, u"user " + QString::number(session.duz) + u" from " + session.peer};
    return {0, u"peer " + session.peer};
}

// Runs the missing steps in one transaction: if one throws, the database stays at its old version
// with its old tables. From version 11, with 13 current, it runs kMigrations[11] and
// kMigrations[12]. A new SQLite file reports version 0 and gets all of them.
void Store::migrate()
{
    WriteTransaction tx(m_db);
    const int version = m_db.userVersion();
    // Checked before any step, so that a database from a newer server is left untouched.
    if (version > kSchemaVersion)
        throw StoreError(u"the database has schema version " + QString::number(version)
                         + u", newer than this server's " + QString::number(kSchemaVersion));
    for (int v = version; v < kSchemaVersion; ++v)
        m_db.execScript(kMigrations[v]());
    if (version != kSchemaVersion)
        m_db.setUserVersion(kSchemaVersion);
    tx.commit();
}

// migrate commits its own transaction before the second one begins, so a failure later in this
// method leaves the schema in place but none of the rows added here.
void Store::initialise(HashCost lookupCost)
{
    migrate();
    WriteTransaction tx(m_db);
    // The key is held in memory only; what goes into meta is the name of its cost, which
    // lookupCost reads back.
    m_lookupKey = newLookupKey(lookupCost);
    {
        Statement st(m_db, "INSERT OR REPLACE INTO meta(name, value) VALUES ('lookup_cost', ?1)");
        st.bind(1, hashCostName(lookupCost)).run();
    }
    for (const DefaultSetting &d : kDefaults) {
        Statement st(m_db, "INSERT OR IGNORE INTO settings(name, value) VALUES (?1, ?2)");
        st.bind(1, QString::fromLatin1(d.name)).bind(2, QString::fromUtf8(d.value)).run();
    }
    audit(Actor {0, QStringLiteral("init")}, QStringLiteral("database created"));
    tx.commit();
}

// The fallback stands in for a missing row only; a setting stored as empty text comes back empty.
QString Store::setting(const QString &name, const QString &fallback)
{
    Statement st(m_db, "SELECT value FROM settings WHERE name = ?1");
    st.bind(1, name);
    return st.next() ? st.text(0) : fallback;
}

// Text that is not a whole number, such as "12a", or does not fit an int gives the fallback. Zero
// and negative numbers pass, so callers apply their own limits.
int Store::intSetting(const QString &name, int fallback)
{
    bool ok = false;
    const int value = setting(name).toInt(&ok);
    return ok ? value : fallback;
}

void Store::setSetting(const Actor &who, const QString &name, const QString &value)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO settings(name, value) VALUES (?1, ?2) "
                 "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    st.bind(1, name).bind(2, value).run();
    // The audit row names the setting but not its new value.
    audit(who, QStringLiteral("setting changed"), name);
    tx.commit();
}

// Throws rather than hand out an empty key. The reference is to the member, whose content
// replaceLookupKey changes.
const LookupKey &Store::lookupKey() const
{
    if (!m_lookupKey.isValid())
        throw StoreError(QStringLiteral("the access-code lookup key is not loaded"));
    return m_lookupKey;
}

HashCost Store::lookupCost()
{
    Statement st(m_db, "SELECT value FROM meta WHERE name = 'lookup_cost'");
    // This starting value is no default: a missing row or an unknown cost name throws below.
    HashCost cost = HashCost::Interactive;
    if (!st.next() || !hashCostFromName(st.text(0), cost))
        throw StoreError(QStringLiteral("the database does not say how its access-code lookups "
                                        "were made; it was not created by tessel-server init"));
    return cost;
}

// Tells whether meta has a lookup_key row. replaceLookupKey deletes that row.
bool Store::keepsLookupKeyInside()
{
    Statement st(m_db, "SELECT 1 FROM meta WHERE name = 'lookup_key'");
    return st.next();
}

// Lookups made with the old key cannot be found with the new one, so every user's access code is
// cleared and has to be set again. Verify and signature hashes stay. The removal, the clearing and
// the new cost are committed together, so the stored cost always belongs to the key in use.
void Store::replaceLookupKey(const Actor &who, const LookupKey &key)
{
    WriteTransaction tx(m_db);
    {
        Statement st(m_db, "DELETE FROM meta WHERE name = 'lookup_key'");
        st.run();
    }
    {
        Statement st(m_db, "UPDATE users SET access_lookup = NULL, access_hash = NULL");
        st.run();
    }
    {
        Statement st(m_db, "INSERT OR REPLACE INTO meta(name, value) VALUES ('lookup_cost', ?1)");
        st.bind(1, hashCostName(key.cost)).run();
    }
    audit(who, QStringLiteral("lookup key replaced, access codes cleared"));
    tx.commit();
    // Only after the commit: if the transaction fails, the old key still goes with the old rows.
    m_lookupKey = key;
}

// Expects a statement that selected kUserColumns and stands on a row.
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
    // Built on the first call and kept, so the text passed to the statement stays valid.
    static const QByteArray sql =
        "SELECT " + QByteArray(kUserColumns) + " FROM users WHERE duz = ?1";
    Statement st(m_db, sql.constData());
    st.bind(1, duz);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

// The column is UNIQUE, so at most one user matches. Disabled and locked users are returned too,
// with those facts in the record for the caller to judge.
std::optional<UserRecord> Store::userByAccessLookup(const QByteArray &lookup)
{
    static const QByteArray sql =
        "SELECT " + QByteArray(kUserColumns) + " FROM users WHERE access_lookup = ?1";
    Statement st(m_db, sql.constData());
    // Bound as a blob, as setAccessCode stores it: SQLite never finds a text value equal to a
    // blob.
    st.bindBlob(1, lookup);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

// SQLite compares the name byte by byte here, so case counts.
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

// Takes only the descriptive fields and the time-out from the record. Its duz, hashes and flags
// are ignored: the database assigns the number, and codes are set by the methods below. A name
// already in use breaks the UNIQUE rule and the insert fails.
qint64 Store::addUser(const Actor &who, const UserRecord &user)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO users(name, standard_name, title, service, language, "
                 "timeout_seconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    st.bind(1, user.name)
        .bind(2, user.standardName)
        .bind(3, user.title)
        .bind(4, user.service)
        .bind(5, user.language)
        .bind(6,
              user.timeoutSeconds > 0 ? user.timeoutSeconds
                                      : intSetting(QStringLiteral("user_timeout"), 300))
        .run();
    // Must be read before audit, which inserts a row of its own and would change the last id.
    const qint64 duz = m_db.lastInsertId();
    audit(who, QStringLiteral("user added"), QString::number(duz) + u' ' + user.name);
    tx.commit();
    return duz;
}

// The seconds are stored as given; the fallback to the user_timeout setting belongs to addUser
// alone.
void Store::setUserTimeout(const Actor &who, qint64 duz, int seconds)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET timeout_seconds = ?2 WHERE duz = ?1");
    st.bind(1, duz).bind(2, seconds).run();
    audit(who, QStringLiteral("time-out set"), QString::number(duz));
    tx.commit();
}

// Returns false, with nothing changed, when another user has the same lookup. Success also clears
// the failed count and any lock, so a new access code lets a locked user try again.
bool Store::setAccessCode(const Actor &who, qint64 duz, const QByteArray &lookup,
                          const QByteArray &hash)
{
    WriteTransaction tx(m_db);
    {
        // Asked first because the UNIQUE column would turn a clash into a database error. Leaving
        // out the user's own row lets the same code be set again.
        Statement other(m_db, "SELECT duz FROM users WHERE access_lookup = ?1 AND duz <> ?2");
        other.bindBlob(1, lookup).bind(2, duz);
        if (other.next())
            return false;
    }
    Statement st(m_db,
                 "UPDATE users SET access_lookup = ?2, access_hash = ?3, "
                 "failed_attempts = 0, locked_until = NULL WHERE duz = ?1");
    st.bind(1, duz).bindBlob(2, lookup).bind(3, QString::fromLatin1(hash)).run();
    audit(who, QStringLiteral("access code set"), QString::number(duz));
    tx.commit();
    return true;
}

// Replaces the hash and the expired flag together, so setting a code with expired false ends an
// earlier expiry. Unlike setAccessCode it leaves the failed count and the lock alone.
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
    audit(who, QStringLiteral("signature code set"), QString::number(duz));
    tx.commit();
}

// Clears the count along with the lock; with the count left at the limit, the next attempt would
// lock the user again.
void Store::unlock(const Actor &who, qint64 duz)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET failed_attempts = 0, locked_until = NULL WHERE duz = ?1");
    st.bind(1, duz).run();
    audit(who, QStringLiteral("user unlocked"), QString::number(duz));
    tx.commit();
}

// Counts the attempt before the codes are checked, so that attempts running side by side cannot
// all slip under the limit. With maxAttempts 5, five attempts are admitted and raise the count to
// 5; a sixth, if none was accepted meanwhile, finds 5 and locks the user for lockSeconds. A
// maxAttempts of 0 still counts but never locks. An unknown duz is refused without an audit row.
bool Store::reserveSignOnAttempt(const Actor &who, qint64 duz, int maxAttempts, int lockSeconds,
                                 const QDateTime &now)
{
    WriteTransaction tx(m_db);
    int failed = 0;
    QDateTime lockedUntil;
    {
        Statement st(m_db, "SELECT failed_attempts, locked_until FROM users WHERE duz = ?1");
        st.bind(1, duz);
        if (!st.next())
            return false;
        failed = static_cast<int>(st.integer(0));
        lockedUntil = fromIsoUtc(st.text(1));
    }
    // A lock that ends exactly now is over; the later checks use the strict opposite, so the
    // methods agree at that moment.
    if (lockedUntil.isValid() && lockedUntil <= now) {
        failed = 0; // the lock is over: counting starts again
        lockedUntil = QDateTime();
    }
    // While a lock still runs, the attempt is refused and neither the count nor the end of the
    // lock moves.
    bool admitted = !lockedUntil.isValid();
    if (admitted && maxAttempts > 0 && failed >= maxAttempts) {
        // The attempts counted before this one reach the limit (some may still be checked):
        // the user is locked from now on, whatever they turn out to be.
        lockedUntil = now.addSecs(lockSeconds);
        admitted = false;
    } else if (admitted) {
        ++failed;
    }
    // Written for refused attempts too, since that may be the moment the lock is set. For an
    // admitted one it also removes a lock that has run out.
    Statement st(m_db, "UPDATE users SET failed_attempts = ?2, locked_until = ?3 WHERE duz = ?1");
    st.bind(1, duz).bind(2, failed);
    if (lockedUntil.isValid())
        st.bind(3, isoUtc(lockedUntil));
    else
        st.bindNull(3);
    st.run();
    if (!admitted)
        audit(who, QStringLiteral("sign-on refused, user locked"), QString::number(duz));
    tx.commit();
    return admitted;
}

// Does not raise the count, as reserveSignOnAttempt has already included this attempt. With a
// limit of 5, the failure of the fifth attempt finds 5 and locks at once, without waiting for a
// sixth. Returns whether the user is now locked, by this call or an earlier one.
bool Store::recordFailedSignOn(const Actor &who, qint64 duz, int maxAttempts, int lockSeconds,
                               const QDateTime &now)
{
    WriteTransaction tx(m_db);
    int failed = 0;
    QDateTime lockedUntil;
    {
        Statement st(m_db, "SELECT failed_attempts, locked_until FROM users WHERE duz = ?1");
        st.bind(1, duz);
        if (st.next()) {
            failed = static_cast<int>(st.integer(0));
            lockedUntil = fromIsoUtc(st.text(1));
        }
    }
    const bool lockedAlready = lockedUntil.isValid() && lockedUntil > now;
    // A running lock is not extended, so attempts that fail late do not push its end further away.
    const bool lock = !lockedAlready && maxAttempts > 0 && failed >= maxAttempts;
    if (lock) {
        Statement st(m_db, "UPDATE users SET locked_until = ?2 WHERE duz = ?1");
        st.bind(1, duz).bind(2, isoUtc(now.addSecs(lockSeconds))).run();
    }
    audit(who,
          lock ? QStringLiteral("sign-on failed, user locked") : QStringLiteral("sign-on failed"),
          QString::number(duz));
    tx.commit();
    return lock || lockedAlready;
}

// Looks at the lock again, because another connection may have locked the user while these codes
// were being checked; then even right codes are refused. Otherwise the count returns to 0, which
// also drops attempts of other connections still being checked.
bool Store::acceptSignOnAttempt(const Actor &who, qint64 duz, const QDateTime &now)
{
    WriteTransaction tx(m_db);
    QDateTime lockedUntil;
    {
        Statement st(m_db, "SELECT locked_until FROM users WHERE duz = ?1");
        st.bind(1, duz);
        if (st.next())
            lockedUntil = fromIsoUtc(st.text(0));
    }
    if (lockedUntil.isValid() && lockedUntil > now) {
        audit(who, QStringLiteral("sign-on refused, user locked"), QString::number(duz));
        // Committed although the sign-on is refused, or the audit row would be rolled back.
        tx.commit();
        return false;
    }
    Statement st(m_db, "UPDATE users SET failed_attempts = 0, locked_until = NULL WHERE duz = ?1");
    st.bind(1, duz).run();
    tx.commit();
    return true;
}

// Only notes the time and the audit row; the count and the lock were settled by
// acceptSignOnAttempt.
void Store::recordSignOn(const Actor &who, qint64 duz, const QDateTime &now)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "UPDATE users SET last_signon = ?2 WHERE duz = ?1");
    st.bind(1, duz).bind(2, isoUtc(now)).run();
    audit(who, QStringLiteral("signed on"), QString::number(duz));
    tx.commit();
}

// A number already present keeps its id and gets the new name, so users linked to it stay linked.
qint64 Store::addDivision(const Actor &who, const QString &number, const QString &name)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO divisions(number, name) VALUES (?1, ?2) "
                 "ON CONFLICT(number) DO UPDATE SET name = excluded.name RETURNING id");
    st.bind(1, number).bind(2, name);
    // RETURNING gives the id for an insert and a rename alike; the last inserted id would not be
    // set by a rename.
    const qint64 id = st.next() ? st.integer(0) : 0;
    st.run();
    audit(who, QStringLiteral("division set"), number + u' ' + name);
    tx.commit();
    return id;
}

// Sorted by number as text, so "10" comes before "9".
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

// Replaces the user's whole set of divisions. Returns the numbers that do not exist, and then the
// old set stays; an empty list means success. If defaultNumber is not among numbers, no division
// is marked as default.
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
        qint64 id = 0;
        {
            Statement find(m_db, "SELECT id FROM divisions WHERE number = ?1");
            find.bind(1, number);
            if (find.next())
                id = find.integer(0);
        }
        if (id == 0) {
            // The loop goes on after an unknown number, so that the caller learns of all of them
            // in one call.
            missing.append(number);
            continue;
        }
        Statement ins(m_db,
                      "INSERT OR REPLACE INTO user_divisions(duz, division_id, is_default) "
                      "VALUES (?1, ?2, ?3)");
        // OR REPLACE lets a number appear twice in the list without breaking the primary key.
        ins.bind(1, duz).bind(2, id).bind(3, number == defaultNumber ? 1 : 0).run();
    }
    if (!missing.isEmpty())
        return missing; // rolled back
    audit(who, QStringLiteral("divisions set"), QString::number(duz) + u' ' + numbers.join(u','));
    tx.commit();
    return {};
}

bool Store::hasKey(qint64 duz, const QString &key)
{
    return holds(kKeys, duz, key);
}

QStringList Store::keys(qint64 duz)
{
    return namesHeld(kKeys, duz);
}

void Store::grantKey(const Actor &who, qint64 duz, const QString &key)
{
    grant(kKeys, who, duz, key);
}

bool Store::revokeKey(const Actor &who, qint64 duz, const QString &key)
{
    return revoke(kKeys, who, duz, key);
}

// Tells only that the name is known, not that a user may open it; mayUseContext answers that. A
// name stays known after the last user loses it, since denyContext removes just the link.
bool Store::contextExists(const QString &context)
{
    Statement st(m_db, "SELECT 1 FROM contexts WHERE name = ?1");
    st.bind(1, context);
    return st.next();
}

bool Store::mayUseContext(qint64 duz, const QString &context)
{
    return holds(kContexts, duz, context);
}

QStringList Store::contexts(qint64 duz)
{
    return namesHeld(kContexts, duz);
}

void Store::allowContext(const Actor &who, qint64 duz, const QString &context)
{
    grant(kContexts, who, duz, context);
}

bool Store::denyContext(const Actor &who, qint64 duz, const QString &context)
{
    return revoke(kContexts, who, duz, context);
}

// For keys the text becomes SELECT 1 FROM user_keys l JOIN security_keys n ON n.id = l.key_id,
// then the conditions. The user and the name are bound, not pasted in.
bool Store::holds(const NamedGrant &g, qint64 duz, const QString &name)
{
    const QByteArray sql = QByteArray("SELECT 1 FROM ") + g.links + " l JOIN " + g.names
        + " n ON n.id = l." + g.idColumn + " WHERE l.duz = ?1 AND n.name = ?2";
    Statement st(m_db, sql.constData());
    st.bind(1, duz).bind(2, name);
    return st.next();
}

QStringList Store::namesHeld(const NamedGrant &g, qint64 duz)
{
    const QByteArray sql = QByteArray("SELECT n.name FROM ") + g.links + " l JOIN " + g.names
        + " n ON n.id = l." + g.idColumn + " WHERE l.duz = ?1 ORDER BY n.name";
    Statement st(m_db, sql.constData());
    st.bind(1, duz);
    QStringList out;
    while (st.next())
        out.append(st.text(0));
    return out;
}

// Finds the name's id, adding the name if needed, then links the user to it, all in one
// transaction, so no new name remains if the link fails.
void Store::grant(const NamedGrant &g, const Actor &who, qint64 duz, const QString &name)
{
    WriteTransaction tx(m_db);
    qint64 id = 0;
    {
        const QByteArray sql = QByteArray("SELECT id FROM ") + g.names + " WHERE name = ?1";
        Statement st(m_db, sql.constData());
        st.bind(1, name);
        if (st.next())
            id = st.integer(0);
    }
    // An unknown name is created here, not refused, so a different spelling makes a separate key
    // or context.
    if (id == 0) {
        const QByteArray sql = QByteArray("INSERT INTO ") + g.names + "(name) VALUES (?1)";
        Statement ins(m_db, sql.constData());
        ins.bind(1, name).run();
        id = m_db.lastInsertId();
    }
    // OR IGNORE makes a second grant harmless: the link stays single, though the audit gets
    // another row.
    const QByteArray sql = QByteArray("INSERT OR IGNORE INTO ") + g.links + "(duz, " + g.idColumn
        + ") VALUES (?1, ?2)";
    Statement st(m_db, sql.constData());
    st.bind(1, duz).bind(2, id).run();
    audit(who, QString::fromLatin1(g.granted), QString::number(duz) + u' ' + name);
    tx.commit();
}

// Returns whether the user had the grant. For an unknown name the inner SELECT yields NULL, which
// equals nothing, so no row is deleted. The audit row is written either way.
bool Store::revoke(const NamedGrant &g, const Actor &who, qint64 duz, const QString &name)
{
    WriteTransaction tx(m_db);
    const QByteArray sql = QByteArray("DELETE FROM ") + g.links + " WHERE duz = ?1 AND "
        + g.idColumn + " = (SELECT id FROM " + g.names + " WHERE name = ?2)";
    Statement st(m_db, sql.constData());
    st.bind(1, duz).bind(2, name).run();
    // Read before audit, whose insert would replace the count of deleted rows.
    const bool removed = m_db.changes() > 0;
    audit(who, QString::fromLatin1(g.taken), QString::number(duz) + u' ' + name);
    tx.commit();
    return removed;
}

// For events that change no other table: it gives audit the transaction that other callers already
// have open.
void Store::record(const Actor &who, const QString &action, const QString &detail)
{
    WriteTransaction tx(m_db);
    audit(who, action, detail);
    tx.commit();
}

// Opens no transaction itself, so the row shares the fate of the caller's change. Call it before
// commit.
void Store::audit(const Actor &who, const QString &action, const QString &detail)
{
    Statement st(m_db,
                 "INSERT INTO audit(at, duz, actor, action, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
    // Takes the system time, not the now that the sign-on methods are given, so the two can
    // differ.
    st.bind(1, isoUtc(QDateTime::currentDateTimeUtc()));
    st.bindRowId(2, who.duz).bind(3, who.name).bind(4, action).bind(5, detail).run();
}

// Oldest first, one line per row as duz^actor^action^detail, without the time. A row without a
// user shows 0.
QStringList Store::auditTrail()
{
    Statement st(m_db, "SELECT coalesce(duz, 0), actor, action, detail FROM audit ORDER BY id");
    QStringList out;
    while (st.next())
        out.append(QString::number(st.integer(0)) + u'^' + st.text(1) + u'^' + st.text(2) + u'^'
                   + st.text(3));
    return out;
}

// The databases belong to m_all and go with it, so no lease may outlive the pool.
DatabasePool::~DatabasePool() = default;

// Takes no lock, so it must finish before threads call acquire. After a failure the connections
// opened so far stay in the pool, and error comes from the one that failed.
bool DatabasePool::open(const QString &path, int connections, QString &error)
{
    for (int i = 0; i < connections; ++i) {
        auto db = std::make_unique<Database>();
        if (!db->open(path, false, error))
            return false;
        // m_free holds plain pointers to what m_all owns; the pointer is taken before the move
        // empties db.
        m_free.append(db.get());
        m_all.push_back(std::move(db));
    }
    return true;
}

// Waits without a time limit until a connection is free. A thread that already holds a lease and
// asks for another can end up waiting for itself.
std::unique_ptr<DatabasePool::Lease> DatabasePool::acquire()
{
    QMutexLocker lock(&m_mutex);
    // A loop, not an if: a wake-up may be spurious, or another thread may have taken the
    // connection first.
    while (m_free.isEmpty())
        m_available.wait(&m_mutex);
    return std::make_unique<Lease>(*this, m_free.takeLast());
}

void DatabasePool::release(Database *db)
{
    QMutexLocker lock(&m_mutex);
    m_free.append(db);
    // One connection came back, so waking one waiter is enough.
    m_available.wakeOne();
}

} // namespace cvn::srv
