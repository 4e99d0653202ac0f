/*
 * Loads cosignature rules, default cosigners and consults in two passes. The first pass checks
 * each line against the users and patients already in the store and queues a write for it; the
 * second runs the queue through CosignStore. Users and patients must therefore be loaded before
 * this file.
 */
#include "server/documents/cosigndemo.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/documents/cosignstore.h"
#include "server/patient/clinicstore.h"

#include <functional>

namespace cvn::srv {

namespace {

// Puts the number of the user named in field i into duz; an unknown name fails the line and leaves
// duz as it was.
bool userAt(Store &store, DemoLine &l, int i, qint64 &duz)
{
    const std::optional<UserRecord> u = store.userByName(l.at(i));
    if (!u)
        return l.fail(u"unknown user " + l.at(i));
    duz = u->duz;
    return true;
}

} // namespace

bool loadCosignDemoData(Store &store, const QString &path, QString &error)
{
    ClinicStore clinics(store);
    const QDate today = clinicNow(store, ServerConfig {}).date();
    // Every line is read before anything is written, so that a bad file leaves nothing.
    QList<std::function<void(CosignStore &, const Actor &)>> writes;
    const bool read = readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.fields.value(0);
        if (kind == u"cosign") {
            const QString title = l.at(1).toUpper();
            qint64 duz = 0;
            if (title.isEmpty())
                return l.fail(QStringLiteral("the document title is empty"));
            if (!userAt(store, l, 2, duz))
                return false;
            // The values are captured by copy because the write runs after this callback has
            // returned and its locals are gone.
            writes.append([title, duz](CosignStore &s, const Actor &who) {
                s.requireCosignature(who, title, duz);
            });
            return true;
        }
        if (kind == u"defaultcosigner") {
            qint64 user = 0;
            qint64 cosigner = 0;
            if (!userAt(store, l, 1, user) || !userAt(store, l, 2, cosigner))
                return false;
            if (user == cosigner)
                return l.fail(QStringLiteral("a user cannot be his own cosigner"));
            writes.append([user, cosigner](CosignStore &s, const Actor &who) {
                s.setDefaultCosigner(who, user, cosigner);
            });
            return true;
        }
        if (kind == u"consult") {
            ConsultRecord c;
            bool ok = false;
            c.patientId = l.at(1).toLongLong(&ok);
            if (!ok || !clinics.patient(c.patientId))
                return l.fail(u"unknown patient " + l.at(1));
            c.service = l.at(2);
            if (c.service.isEmpty())
                return l.fail(QStringLiteral("the consult service is empty"));
            // The day is counted from today, so "-3" means three days ago. A day that parses but
            // is not valid is refused too, as a consult needs its request date.
            if (!l.dayAt(3, today, c.requestedOn) || !c.requestedOn.isValid())
                return l.fail(QStringLiteral("the request day is not an offset such as -3"));
            c.reason = l.at(4);
            writes.append([c](CosignStore &s, const Actor &who) { s.addConsult(who, c); });
            return true;
        }
        return l.fail(u"unknown line kind " + kind);
    });
    if (!read)
        return false;
    CosignStore cosign(store);
    const Actor demo {0, QStringLiteral("init --demo")};
    // The writes run in file order, each in a transaction of its own. A second default cosigner
    // line for the same user therefore replaces the first, while a repeated cosign line changes
    // nothing.
    for (const auto &write : std::as_const(writes))
        write(cosign, demo);
    return true;
}

} // namespace cvn::srv
