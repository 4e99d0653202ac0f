// Hashing of sign-on and signature codes. Codes are kept only as Argon2id hashes; the
// access code additionally gets a deterministic lookup hash so that the user can be found
// by it without ever storing it. The lookup is itself an Argon2id hash, salted and keyed
// with a secret kept outside the database (the key file beside it): the file alone gives
// no way to test a guess, and with the key a guess costs as much as any Argon2id check.
#pragma once

#include <QByteArray>
#include <QString>

namespace cvn::srv {

enum class HashCost {
    Minimum, // libsodium's minimum: for tests only
    Interactive, // the default
    Moderate,
};

// The cost named by the environment variable TESSEL_SERVER_HASH_COST ("min",
// "interactive", "moderate"); Interactive when unset. Unknown names are rejected so a
// typo never silently weakens the hashes.
bool hashCostFromEnvironment(HashCost &cost, QString &error);

// Initialises libsodium once; false when it cannot be used.
bool initSecrets();

// Codes compare case-blind: the sign-on window sends them upper-cased.
QByteArray normaliseCode(const QString &code);

// An Argon2id hash string of the code (empty on failure, e.g. out of memory).
QByteArray hashCode(const QString &code, HashCost cost);
// True when code matches the stored hash. The comparison runs in constant time.
bool verifyCode(const QString &code, const QByteArray &hash);

// The secret of the access-code lookup and the cost its hashes were made at (fixed for a
// database: a lookup must come out the same at every start).
struct LookupKey
{
    static constexpr qsizetype kBytes = 32;
    QByteArray secret;
    HashCost cost = HashCost::Interactive;
    bool isValid() const { return secret.size() == kBytes; }
};

LookupKey newLookupKey(HashCost cost);
// 32 random bytes.
QByteArray randomKey();
// The lookup hash of an access code: Argon2id with a salt derived from the key, then
// BLAKE2b keyed with it. Empty on failure (out of memory) or with an invalid key.
QByteArray lookupHash(const QString &accessCode, const LookupKey &key);

// The cost as it is written down ("min", "interactive", "moderate") and read back.
QString hashCostName(HashCost cost);
bool hashCostFromName(const QString &name, HashCost &cost);

// How many Argon2id computations this process has run: every sign-on path must cost the
// same number, so that timing does not tell real codes from unknown ones.
quint64 slowHashRuns();

// Wipes a buffer that held a code.
void wipe(QByteArray &bytes);
void wipe(QString &text);
// Overwrites the characters in place for every copy that shares them (the request's
// parameters are shared with the decoder's copies), leaving the size as it was.
void wipeShared(const QString &text);
void wipeShared(const QByteArray &bytes);
// The same for the first count bytes.
void wipeFront(const QByteArray &bytes, qsizetype count);

} // namespace cvn::srv
