/*
 * Fills a store from a text file, one line at a time, where the first field says whether the line
 * is a division, a setting or a user. A user line is checked and its codes hashed before the user
 * is added, since the codes, keys, divisions and contexts that follow need the new duz. Divisions
 * have to stand above the users that name them. The first bad line is reported through
 * DemoLine::fail.
 */
#include "server/signon/signondemo.h"

#include "server/core/demofile.h"
#include "server/core/store.h"
#include "server/signon/coderules.h"

namespace cvn::srv {

namespace {

// Splits a comma-separated field, dropping blanks: "A, ,B" gives A and B. A lone "-" or an empty
// field means no entries.
QStringList listField(const QString &field)
{
    if (field.trimmed() == u"-" || field.trimmed().isEmpty())
        return {};
    QStringList out;
    for (const QString &part : field.split(u','))
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
    return out;
}

// "DEMO,CLINICIAN" -> "Clinician Demo"
QString standardName(const QString &name)
{
    // Without a comma the whole name counts as the last name, so "DEMO" becomes "Demo".
    const QString last = name.section(u',', 0, 0).toLower();
    const QString first = name.section(u',', 1).toLower();
    auto cap = [](QString s) {
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    };
    return first.isEmpty() ? cap(last) : cap(first) + u' ' + cap(last);
}

} // namespace

bool loadSignonDemoData(Store &store, const QString &path, HashCost cost, QString &error)
{
    const Actor who {0, QStringLiteral("init --demo")};
    const LookupKey key = store.lookupKey();
    return readDemoFile(path, error, [&](DemoLine &l) {
        const QStringList &f = l.fields;
        const QString kind = l.at(0);
        if (kind == u"division" && f.size() >= 3) {
            store.addDivision(who, f.at(1).trimmed(), f.at(2).trimmed());
            return true;
        }
        if (kind == u"setting" && f.size() >= 3) {
            store.setSetting(who, f.at(1).trimmed(), f.at(2));
            return true;
        }
        if (kind != u"user" || f.size() < 11)
            return l.fail(QStringLiteral("not a division, setting or user line with all its "
                                         "fields"));
        UserRecord u;
        u.name = f.at(1).trimmed();
        u.standardName = standardName(u.name);
        u.title = l.at(5);
        u.service = l.at(6);
        // Checked before hashing, so a repeated name gets a clear message and costs no Argon2id
        // runs.
        if (store.userByName(u.name))
            return l.fail(u"user " + u.name + u" appears twice");
        const QString access = f.at(2).trimmed();
        const QString verify = f.at(3).trimmed();
        const QString esig = l.at(4);
        for (const QString &code : {access, verify}) {
            const QString problem = codeFormatProblem(code);
            if (!problem.isEmpty())
                return l.fail(problem);
        }
        const QStringList flags = listField(f.at(10));
        const QByteArray accessHash = hashCode(access, cost);
        const QByteArray verifyHash = hashCode(verify, cost);
        // The "-" marks an absent signature code, so that the test below does not take it for a
        // failed hash. It is not stored, because setSignatureCode is skipped for an empty code.
        const QByteArray esigHash = esig.isEmpty() ? QByteArray("-") : hashCode(esig, cost);
        if (accessHash.isEmpty() || verifyHash.isEmpty() || esigHash.isEmpty())
            return l.fail(QStringLiteral("the codes could not be hashed (out of memory?)"));
        const qint64 duz = store.addUser(who, u);
        if (!store.setAccessCode(who, duz, lookupHash(access, key), accessHash))
            return l.fail(u"the access code of " + u.name + u" is used by another user");
        store.setVerifyCode(who, duz, verifyHash, flags.contains(u"expired"));
        if (!esig.isEmpty())
            store.setSignatureCode(who, duz, esigHash);
        for (const QString &k : listField(f.at(7)))
            store.grantKey(who, duz, k);
        QStringList numbers;
        QString defaultNumber;
        // A trailing star marks the default: "500*,501" gives the numbers 500 and 501 with 500 as
        // default. With several stars the last one wins.
        for (QString d : listField(f.at(8))) {
            if (d.endsWith(u'*')) {
                d.chop(1);
                defaultNumber = d;
            }
            numbers.append(d);
        }
        const QStringList missing = store.setUserDivisions(who, duz, numbers, defaultNumber);
        if (!missing.isEmpty())
            return l.fail(u"unknown division " + missing.join(u", "));
        for (const QString &c : listField(f.at(9)))
            store.allowContext(who, duz, c);
        return true;
    });
}

} // namespace cvn::srv
