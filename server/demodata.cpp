/*
 * Fills a store with demo divisions, settings and users from a tab-separated file. Each line is
 * applied as soon as it has been parsed, so a division line has to stand above the user lines that
 * name it. The first bad line ends the load, with its path and line number in the error. After the
 * last line the companion files in the same directory are loaded where they exist, clinic before
 * records.
 */
#include "server/demodata.h"

#include "server/clinicstore.h"
#include "server/recordstore.h"
#include "server/signon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace cvn::srv {

namespace {

// A lone "-" means an empty list, as a blank field does. Otherwise blank parts are dropped, so "A,
// B,,C" gives A, B and C.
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

QString plainField(const QString &field)
{
    return field.trimmed() == u"-" ? QString() : field.trimmed();
}

// "DEMO,CLINICIAN" -> "Clinician Demo"
QString standardName(const QString &name)
{
    const QString last = name.section(u',', 0, 0).toLower();
    // All text after the first comma is the first name; a name without a comma, such as "DEMO",
    // becomes just "Demo".
    const QString first = name.section(u',', 1).toLower();
    auto cap = [](QString s) {
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    };
    return first.isEmpty() ? cap(last) : cap(first) + u' ' + cap(last);
}

} // namespace

QString findDemoData(const QString &executableDir)
{
    const QStringList candidates {
        executableDir + QStringLiteral("/demo-users.tsv"),
        executableDir + QStringLiteral("/../share/tessel-server/demo-users.tsv"),
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return {};
}

bool loadDemoData(Store &store, const QString &path, HashCost cost, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = path + u": " + file.errorString();
        return false;
    }
    const Actor who {0, QStringLiteral("init --demo")};
    const QByteArray key = store.lookupKey();
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QString where = path + u':' + QString::number(lineNo) + u": ";
        // A "#" starts a comment only in the first column; after a space it is taken for a line
        // kind and refused.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        const QString kind = f.at(0).trimmed();
        // A known kind with too few fields falls through to the last branch and is refused; extra
        // fields are ignored.
        if (kind == u"division" && f.size() >= 3) {
            store.addDivision(who, f.at(1).trimmed(), f.at(2).trimmed());
        } else if (kind == u"setting" && f.size() >= 3) {
            store.setSetting(who, f.at(1).trimmed(), f.at(2));
        } else if (kind == u"user" && f.size() >= 11) {
            // Fields 1 to 10 are name, access code, verify code, signature code, title, service,
            // keys, divisions, contexts and flags. The codes are checked and hashed before
            // addUser, so a failure there adds no user for this line.
            UserRecord u;
            u.name = f.at(1).trimmed();
            u.standardName = standardName(u.name);
            u.title = plainField(f.at(5));
            u.service = plainField(f.at(6));
            if (store.userByName(u.name)) {
                error = where + u"user " + u.name + u" appears twice";
                return false;
            }
            const QString access = f.at(2).trimmed();
            const QString verify = f.at(3).trimmed();
            const QString esig = plainField(f.at(4));
            for (const QString &code : {access, verify}) {
                const QString problem = codeFormatProblem(code);
                if (!problem.isEmpty()) {
                    error = where + problem;
                    return false;
                }
            }
            const QStringList flags = listField(f.at(10));
            const QByteArray accessHash = hashCode(access, cost);
            const QByteArray verifyHash = hashCode(verify, cost);
            // A missing signature code gets a non-empty marker, so that the test below finds an
            // empty hash only when hashing failed. The marker is never stored, because
            // setSignatureCode is then skipped.
            const QByteArray esigHash = esig.isEmpty() ? QByteArray("-") : hashCode(esig, cost);
            if (accessHash.isEmpty() || verifyHash.isEmpty() || esigHash.isEmpty()) {
                error = where + u"the codes could not be hashed (out of memory?)";
                return false;
            }
            const qint64 duz = store.addUser(who, u);
            // The store is given two hashes of the access code: one made with its own lookup key
            // and one made with the given cost.
            if (!store.setAccessCode(who, duz, lookupHash(access, key), accessHash)) {
                error = where + u"the access code of " + u.name + u" is used by another user";
                return false;
            }
            store.setVerifyCode(who, duz, verifyHash, flags.contains(u"expired"));
            if (!esig.isEmpty())
                store.setSignatureCode(who, duz, esigHash);
            for (const QString &k : listField(f.at(7)))
                store.grantKey(who, duz, k);
            QStringList numbers;
            QString defaultNumber;
            // A trailing star marks the default division: "500,600*" gives the numbers 500 and 600
            // with 600 as the default. With several stars the last one wins; with none the default
            // stays empty. The loop variable is a copy because chop() changes it.
            for (QString d : listField(f.at(8))) {
                if (d.endsWith(u'*')) {
                    d.chop(1);
                    defaultNumber = d;
                }
                numbers.append(d);
            }
            const QStringList missing = store.setUserDivisions(who, duz, numbers, defaultNumber);
            if (!missing.isEmpty()) {
                error = where + u"unknown division " + missing.join(u", ");
                return false;
            }
            for (const QString &c : listField(f.at(9)))
                store.allowContext(who, duz, c);
        } else {
            error = where + u"not a division, setting or user line with all its fields";
            return false;
        }
    }
    // The clinic's patients and parameters come in a file of their own beside this one.
    const QString clinicPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-clinic.tsv"));
    if (QFileInfo::exists(clinicPath) && !loadClinicDemoData(store, clinicPath, error))
        return false;
    const QString recordPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-records.tsv"));
    if (QFileInfo::exists(recordPath))
        return loadRecordDemoData(store, recordPath, error);
    return true;
}

} // namespace cvn::srv
