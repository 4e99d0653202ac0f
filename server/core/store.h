// The server's data that every area builds on: the schema with its migrations, users with
// their hashed codes, security keys, divisions and application contexts (what sign-on and
// the dispatcher check), settings, and the audit trail. Every write runs in one
// BEGIN IMMEDIATE transaction together with its audit row. The areas keep their own
// tables in their own stores (patient/clinicstore.h, record/recordstore.h).
#pragma once

#include "server/core/database.h"
#include "server/core/dates.h"
#include "server/core/session.h"
#include "server/signon/secrets.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include <memory>
#include <optional>
#include <vector>

namespace cvn::srv {

inline constexpr int kSchemaVersion = 13;

struct UserRecord
{
    qint64 duz = 0;
    QString name; // LAST,FIRST
    QString standardName;
    QString title;
    QString service;
    QString language;
    int timeoutSeconds = 0;
    QByteArray accessHash;
    QByteArray verifyHash;
    QByteArray esigHash;
    bool verifyExpired = false;
    int failedAttempts = 0;
    QDateTime lockedUntil; // invalid when not locked
    QDateTime lastSignOn;
    bool disabled = false;
};

struct DivisionRecord
{
    qint64 id = 0;
    QString number;
    QString name;
    bool isDefault = false;
};

// Who did a write, for the audit trail: a signed-on user or an administrator command.
struct Actor
{
    qint64 duz = 0; // 0 when nobody is signed on
    QString name; // "user 12", "admin root", "peer 127.0.0.1:5000"
};

// Who the session is, for the audit trail: the user from where, or only the peer.
Actor sessionActor(const Session &session);

class Store
{
public:
    explicit Store(Database &db)
        : m_db(db)
    { }

    // Brings the schema up to kSchemaVersion. Fails for a file written by a newer server.
    void migrate();
    // A fresh database: schema, default settings, and a new lookup key (kept by this
    // store: the caller writes it to the key file beside the database).
    void initialise(HashCost lookupCost = HashCost::Interactive);

    QString setting(const QString &name, const QString &fallback = {});
    int intSetting(const QString &name, int fallback);
    void setSetting(const Actor &who, const QString &name, const QString &value);

    // The access-code lookup key. It lives outside the database (the key file); the
    // database only says at which cost its lookups were made.
    const LookupKey &lookupKey() const;
    void setLookupKey(const LookupKey &key) { m_lookupKey = key; }
    HashCost lookupCost();
    // True for a database of an earlier server, which kept the lookup key in the file.
    bool keepsLookupKeyInside();
    // Starts over with a new key: the key kept inside (if any) is deleted and every access
    // code's lookup and hash with it, so the access codes must be set again.
    void replaceLookupKey(const Actor &who, const LookupKey &key);

    std::optional<UserRecord> userByDuz(qint64 duz);
    std::optional<UserRecord> userByAccessLookup(const QByteArray &lookup);
    std::optional<UserRecord> userByName(const QString &name);
    QList<UserRecord> users();

    qint64 addUser(const Actor &who, const UserRecord &user);
    void setUserTimeout(const Actor &who, qint64 duz, int seconds);
    // False when another user already has this access code.
    bool setAccessCode(const Actor &who, qint64 duz, const QByteArray &lookup,
                       const QByteArray &hash);
    void setVerifyCode(const Actor &who, qint64 duz, const QByteArray &hash, bool expired);
    void setSignatureCode(const Actor &who, qint64 duz, const QByteArray &hash);
    void unlock(const Actor &who, qint64 duz);

    // The lock-out of sign-on attempts for a known user. An attempt is counted before its
    // codes are checked (the check is slow, and attempts run in parallel), in one
    // transaction with the test of the lock, so that no burst of attempts gets more
    // checks than the limit: false when the user is locked (or is locked now, the limit
    // being reached by attempts counted before), and then the codes must not be checked.
    bool reserveSignOnAttempt(const Actor &who, qint64 duz, int maxAttempts, int lockSeconds,
                              const QDateTime &now);
    // The reserved attempt failed; locks the user when the limit is reached. True when
    // the user is now locked.
    bool recordFailedSignOn(const Actor &who, qint64 duz, int maxAttempts, int lockSeconds,
                            const QDateTime &now);
    // The reserved attempt had the right codes: the count starts again, unless attempts of
    // the same burst locked the user meanwhile (false: the sign-on is refused).
    bool acceptSignOnAttempt(const Actor &who, qint64 duz, const QDateTime &now);
    void recordSignOn(const Actor &who, qint64 duz, const QDateTime &now);

    qint64 addDivision(const Actor &who, const QString &number, const QString &name);
    QList<DivisionRecord> divisions(qint64 duz);
    // Replaces the user's divisions; numbers must exist. Returns the numbers not found.
    QStringList setUserDivisions(const Actor &who, qint64 duz, const QStringList &numbers,
                                 const QString &defaultNumber);

    bool hasKey(qint64 duz, const QString &key);
    QStringList keys(qint64 duz);
    void grantKey(const Actor &who, qint64 duz, const QString &key);
    bool revokeKey(const Actor &who, qint64 duz, const QString &key);

    bool contextExists(const QString &context);
    bool mayUseContext(qint64 duz, const QString &context);
    QStringList contexts(qint64 duz);
    void allowContext(const Actor &who, qint64 duz, const QString &context);
    bool denyContext(const Actor &who, qint64 duz, const QString &context);

    // An audit row in a transaction of its own, for events that change nothing else.
    void record(const Actor &who, const QString &action, const QString &detail = {});
    // Appends to the audit trail inside the caller's transaction.
    void audit(const Actor &who, const QString &action, const QString &detail = {});
    // The audit rows (oldest first) as "duz^actor^action^detail", for administrators and tests.
    QStringList auditTrail();

    Database &db() { return m_db; }

private:
    struct NamedGrant
    {
        const char *names; // the table of names
        const char *links; // the table linking users to them
        const char *idColumn; // the links' column naming the name's row
        const char *granted; // audit actions
        const char *taken;
    };
    static const NamedGrant kKeys;
    static const NamedGrant kContexts;
    bool holds(const NamedGrant &g, qint64 duz, const QString &name);
    QStringList namesHeld(const NamedGrant &g, qint64 duz);
    void grant(const NamedGrant &g, const Actor &who, qint64 duz, const QString &name);
    bool revoke(const NamedGrant &g, const Actor &who, qint64 duz, const QString &name);

    UserRecord readUser(Statement &st);
    Database &m_db;
    LookupKey m_lookupKey;
};

// A fixed set of connections to one database file, handed out to worker threads.
class DatabasePool
{
public:
    DatabasePool() = default;
    ~DatabasePool();
    DatabasePool(const DatabasePool &) = delete;
    DatabasePool &operator=(const DatabasePool &) = delete;

    bool open(const QString &path, int connections, QString &error);

    class Lease
    {
    public:
        Lease(DatabasePool &pool, Database *db)
            : m_pool(pool)
            , m_db(db)
        { }
        ~Lease() { m_pool.release(m_db); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Database &db() { return *m_db; }

    private:
        DatabasePool &m_pool;
        Database *m_db;
    };
    std::unique_ptr<Lease> acquire();

private:
    void release(Database *db);
    std::vector<std::unique_ptr<Database>> m_all;
    QList<Database *> m_free;
    QMutex m_mutex;
    QWaitCondition m_available;
};

} // namespace cvn::srv
