// Hashing of sign-on and signature codes. Codes are kept only as Argon2id hashes; the
// access code additionally gets a keyed, deterministic lookup hash so that the user can
// be found by it without ever storing it.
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

// Keyed lookup hash of an access code (BLAKE2b with the database's own key).
QByteArray lookupHash(const QString &accessCode, const QByteArray &key);
QByteArray randomKey();

// Wipes a buffer that held a code.
void wipe(QByteArray &bytes);
void wipe(QString &text);

} // namespace cvn::srv
