#include "server/signon/secrets.h"

#include "server/core/cp1252.h"

#include <QSemaphore>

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

struct SlotGuard
{
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
    SlotGuard(const SlotGuard &) = delete;
    SlotGuard &operator=(const SlotGuard &) = delete;
};

} // namespace

bool hashCostFromEnvironment(HashCost &cost, QString &error)
{
    const QByteArray name = qgetenv("TESSEL_SERVER_HASH_COST").trimmed().toLower();
    if (name.isEmpty() || name == "interactive") {
        cost = HashCost::Interactive;
    } else if (name == "min") {
        cost = HashCost::Minimum;
    } else if (name == "moderate") {
        cost = HashCost::Moderate;
    } else {
        error = u"unknown TESSEL_SERVER_HASH_COST \"" + QString::fromLatin1(name)
            + u"\" (use min, interactive or moderate)";
        return false;
    }
    return true;
}

bool initSecrets()
{
    return sodium_init() >= 0;
}

QByteArray normaliseCode(const QString &code)
{
    return toWire(code.toUpper());
}

QByteArray hashCode(const QString &code, HashCost cost)
{
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (cost == HashCost::Minimum) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    } else if (cost == HashCost::Moderate) {
        ops = crypto_pwhash_OPSLIMIT_MODERATE;
        mem = crypto_pwhash_MEMLIMIT_MODERATE;
    }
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
    return QByteArray(out);
}

bool verifyCode(const QString &code, const QByteArray &hash)
{
    if (hash.isEmpty())
        return false;
    QByteArray plain = normaliseCode(code);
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

QByteArray lookupHash(const QString &accessCode, const QByteArray &key)
{
    QByteArray plain = normaliseCode(accessCode);
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(
        reinterpret_cast<unsigned char *>(out.data()), static_cast<size_t>(out.size()),
        reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char *>(key.constData()), static_cast<size_t>(key.size()));
    wipe(plain);
    return out;
}

QByteArray randomKey()
{
    QByteArray key(crypto_generichash_KEYBYTES, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return key;
}

void wipe(QByteArray &bytes)
{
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

} // namespace cvn::srv
