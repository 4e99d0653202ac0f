/*
 * Turns codes into Argon2id hashes and wipes the buffers that held them. A code is upper-cased and
 * converted to bytes by normaliseCode, hashed while a SlotGuard holds one of four slots, and its
 * plain bytes are wiped before the result is checked. hashCode and verifyCode work with salted
 * strings for checking a known user, while lookupHash gives a repeatable value for finding one.
 * The slots and the run counter are shared by all threads of the process.
 */
#include "server/signon/secrets.h"

#include "server/core/cp1252.h"

#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <sodium.h>

namespace cvn::srv {

namespace {

// Each Argon2id run takes tens of megabytes; bounding how many run at once bounds the
// memory a burst of sign-ons can take.
QSemaphore &hashSlots()
{
    static QSemaphore slots(4);
    return slots;
}

std::atomic<quint64> g_slowHashRuns {0};

// Waits for a free slot, then counts the run. Callers scope it tightly around the libsodium call,
// so the slot is free again before wiping and copying.
struct SlotGuard
{
    SlotGuard()
    {
        hashSlots().acquire();
        ++g_slowHashRuns;
    }
    ~SlotGuard() { hashSlots().release(); }
    SlotGuard(const SlotGuard &) = delete;
    SlotGuard &operator=(const SlotGuard &) = delete;
};

// Starts from the interactive limits and overrides them for the other two costs.
void costLimits(HashCost cost, unsigned long long &ops, size_t &mem)
{
    ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (cost == HashCost::Minimum) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    } else if (cost == HashCost::Moderate) {
        ops = crypto_pwhash_OPSLIMIT_MODERATE;
        mem = crypto_pwhash_MEMLIMIT_MODERATE;
    }
}

const unsigned char *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

} // namespace

QString hashCostName(HashCost cost)
{
    switch (cost) {
    case HashCost::Minimum:
        return QStringLiteral("min");
    case HashCost::Moderate:
        return QStringLiteral("moderate");
    case HashCost::Interactive:
        break;
    }
    return QStringLiteral("interactive");
}

// Compares with the names hashCostName gives, so both directions share one spelling. The match is
// case-sensitive, and cost stays untouched when nothing fits.
bool hashCostFromName(const QString &name, HashCost &cost)
{
    for (const HashCost c : {HashCost::Minimum, HashCost::Interactive, HashCost::Moderate}) {
        if (name == hashCostName(c)) {
            cost = c;
            return true;
        }
    }
    return false;
}

bool hashCostFromEnvironment(HashCost &cost, QString &error)
{
    // Trimming and lower-casing come first, so " MIN " is read as "min".
    const QString name =
        QString::fromLatin1(qgetenv("TESSEL_SERVER_HASH_COST").trimmed().toLower());
    if (name.isEmpty()) {
        cost = HashCost::Interactive;
        return true;
    }
    if (hashCostFromName(name, cost))
        return true;
    error = u"unknown TESSEL_SERVER_HASH_COST \"" + name + u"\" (use min, interactive or moderate)";
    return false;
}

bool initSecrets()
{
    // sodium_init returns 1 when it has run before, so a repeated call also succeeds.
    return sodium_init() >= 0;
}

// The caller owns the plain bytes returned and has to wipe them. The caller's own string is left
// as it was.
QByteArray normaliseCode(const QString &code)
{
    QString upper = code.toUpper();
    QByteArray bytes = toWire(upper);
    wipe(upper);
    return bytes;
}

QByteArray hashCode(const QString &code, HashCost cost)
{
    unsigned long long ops = 0;
    size_t mem = 0;
    costLimits(cost, ops, mem);
    QByteArray plain = normaliseCode(code);
    char out[crypto_pwhash_STRBYTES];
    int rc = 0;
    {
        SlotGuard slot;
        rc = crypto_pwhash_str_alg(out, plain.constData(),
                                   static_cast<unsigned long long>(plain.size()), ops, mem,
                                   crypto_pwhash_ALG_ARGON2ID13);
    }
    wipe(plain);
    if (rc != 0)
        return {};
    // The string carries its random salt and cost limits, which is why verifyCode needs no cost
    // and why hashing one code twice gives two different strings.
    return QByteArray(out);
}

bool verifyCode(const QString &code, const QByteArray &hash)
{
    if (hash.isEmpty())
        return false;
    QByteArray plain = normaliseCode(code);
    // libsodium reads a C string here, so the terminator is added explicitly.
    const QByteArray terminated = hash + '\0';
    int rc = -1;
    {
        SlotGuard slot;
        rc = crypto_pwhash_str_verify(terminated.constData(), plain.constData(),
                                      static_cast<unsigned long long>(plain.size()));
    }
    wipe(plain);
    return rc == 0;
}

QByteArray randomKey()
{
    QByteArray key(LookupKey::kBytes, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return key;
}

LookupKey newLookupKey(HashCost cost)
{
    LookupKey key;
    key.cost = cost;
    key.secret = randomKey();
    return key;
}

// Changing the key, its cost or the label changes the result for the same code, and lookups
// already stored would no longer be found.
QByteArray lookupHash(const QString &accessCode, const LookupKey &key)
{
    if (!key.isValid())
        return {};
    // The salt is a keyed hash of a fixed label: the same for every code (the lookup must
    // be deterministic) and unknown to anyone without the key.
    static const QByteArray label("tessel-server access-code lookup 1");
    unsigned char salt[crypto_pwhash_SALTBYTES];
    crypto_generichash(salt, sizeof salt, bytesOf(label),
                       static_cast<unsigned long long>(label.size()), bytesOf(key.secret),
                       static_cast<size_t>(key.secret.size()));
    unsigned long long ops = 0;
    size_t mem = 0;
    costLimits(key.cost, ops, mem);
    QByteArray plain = normaliseCode(accessCode);
    unsigned char stretched[32];
    int rc = 0;
    {
        SlotGuard slot;
        rc = crypto_pwhash(stretched, sizeof stretched, plain.constData(),
                           static_cast<unsigned long long>(plain.size()), salt, ops, mem,
                           crypto_pwhash_ALG_ARGON2ID13);
    }
    wipe(plain);
    if (rc != 0)
        return {};
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()),
                       static_cast<size_t>(out.size()), stretched, sizeof stretched,
                       bytesOf(key.secret), static_cast<size_t>(key.secret.size()));
    sodium_memzero(stretched, sizeof stretched);
    return out;
}

quint64 slowHashRuns()
{
    return g_slowHashRuns.load();
}

void wipe(QByteArray &bytes)
{
    // The non-const data() detaches a shared buffer first, so this clears one holder's copy;
    // wipeShared reaches the others.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipeShared(const QString &text)
{
    // Text that points at read-only data (a literal: no capacity) held no code.
    if (text.isEmpty() || text.capacity() == 0)
        return;
    // constData() does not detach, so the write lands in the buffer that all the copies share.
    sodium_memzero(const_cast<QChar *>(text.constData()),
                   static_cast<size_t>(text.size()) * sizeof(QChar));
}

void wipeShared(const QByteArray &bytes)
{
    wipeFront(bytes, bytes.size());
}

void wipeFront(const QByteArray &bytes, qsizetype count)
{
    // A count beyond the end is cut to the size: 20 on an 8-byte buffer wipes 8. Zero or less
    // wipes nothing.
    count = std::min(count, bytes.size());
    if (count <= 0 || bytes.capacity() == 0)
        return;
    sodium_memzero(const_cast<char *>(bytes.constData()), static_cast<size_t>(count));
}

} // namespace cvn::srv
