/*
 * Reads the demo file in two phases. While lines are read, veteran and disability lines are
 * checked and gathered in memory, keyed by patient; once the whole file has passed, EncounterStore
 * writes the veterans one after another. A bad line therefore stops the load before any service
 * connection is stored. A veteran line has to precede that patient's disability lines.
 */
#include "server/encounter/encounterdemo.h"

#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/encounter/dsnstore.h"
#include "server/patient/clinicstore.h"

#include <QMap>

namespace cvn::srv {

namespace {

// Takes a zero-based field index but reports it counted from 1, so index 2 is named field 3. out
// is overwritten even when the check fails, so callers use it only after true.
bool percentAt(DemoLine &l, int i, int &out)
{
    bool ok = false;
    out = l.at(i).toInt(&ok);
    return (ok && out >= 0 && out <= 100)
        || l.fail(u"field " + QString::number(i + 1) + u" is not a percentage from 0 to 100");
}

// "veteran	patient	percent	questions": the questions as eight digits in the order SC AO IR
// EC MST HNC CV SHAD, 0 not asked, 1 asked, 2 asked with the default flag.
bool veteranLine(ClinicStore &clinics, DemoLine &l, ServiceConnection &sc)
{
    bool ok = false;
    sc.patientId = l.at(1).toLongLong(&ok);
    if (!ok || !clinics.patient(sc.patientId))
        return l.fail(u"unknown patient " + l.at(1));
    // An empty field leaves percent unset, meaning not service connected; a field of 0 is a real
    // rating and is kept.
    if (!l.at(2).isEmpty()) {
        int percent = 0;
        if (!percentAt(l, 2, percent))
            return false;
        sc.percent = percent;
    }
    const QString questions = l.at(3);
    if (questions.size() != kScQuestions)
        return l.fail(QStringLiteral("the questions are not eight digits 0, 1 or 2"));
    for (int q = 0; q < kScQuestions; ++q) {
        const QChar c = questions.at(q);
        if (c < u'0' || c > u'2')
            return l.fail(QStringLiteral("the questions are not eight digits 0, 1 or 2"));
        // The range check above makes the subtraction yield 0, 1 or 2, so the cast always hits a
        // ScAsk value.
        sc.questions.at(q) = static_cast<ScAsk>(c.unicode() - u'0');
    }
    return true;
}

} // namespace

bool loadEncounterDemoData(Store &store, const QString &path, QString &error)
{
    ClinicStore clinics(store);
    // Kept in file order, written once each veteran's lines are all read.
    QMap<qint64, ServiceConnection> veterans;
    // QMap iterates by key, so the file order needs its own list: patients 9 and 4 in that order
    // would come out of the map as 4, 9.
    QList<qint64> order;
    const bool read = readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.fields.value(0);
        if (kind == u"veteran") {
            ServiceConnection sc;
            if (!veteranLine(clinics, l, sc))
                return false;
            if (veterans.contains(sc.patientId))
                return l.fail(u"patient " + l.at(1) + u" appears twice");
            veterans.insert(sc.patientId, sc);
            order.append(sc.patientId);
            return true;
        }
        if (kind == u"disability") {
            bool ok = false;
            const qint64 id = l.at(1).toLongLong(&ok);
            // Must come before the uses of veterans[id] below, since operator[] would silently
            // insert an empty record for an unknown patient.
            if (!ok || !veterans.contains(id))
                return l.fail(u"no veteran line for patient " + l.at(1) + u" before this line");
            if (veterans[id].percent == std::nullopt)
                return l.fail(QStringLiteral("a rated disability of a veteran who is not service "
                                             "connected"));
            RatedDisability d;
            d.name = l.at(2);
            if (d.name.isEmpty())
                return l.fail(QStringLiteral("the disability has no name"));
            if (!percentAt(l, 3, d.percent))
                return false;
            veterans[id].disabilities.append(d);
            return true;
        }
        return l.fail(u"unknown line kind " + kind);
    });
    if (!read)
        return false;
    EncounterStore encounters(store);
    const Actor demo {0, QStringLiteral("init --demo")};
    // Each call is a transaction of its own and replaces what the patient had before.
    for (const qint64 id : std::as_const(order))
        encounters.setServiceConnection(demo, veterans.value(id));
    return true;
}

} // namespace cvn::srv
