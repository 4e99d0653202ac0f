#include "server/record/recorddemo.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/patient/clinicstore.h"
#include "server/record/recordstore.h"

#include <QMap>

namespace cvn::srv {

namespace {

// An offset, or a word such as "pending" or "Indefinite".
DayOrWord dayOrWord(const QString &text, const QDate &today)
{
    QDate d;
    if (offsetDay(text, today, d))
        return DayOrWord::of(d);
    return DayOrWord::of(text);
}

bool integer(DemoLine &l, int i, int &out)
{
    bool ok = false;
    out = l.at(i).toInt(&ok);
    return ok || l.fail(u"field " + QString::number(i + 1) + u" is not a whole number");
}

bool recordLine(ClinicStore &clinics, DemoLine &l, const QDate &today, AnticoagRecord &r)
{
    bool ok = false;
    r.patientId = l.at(1).toLongLong(&ok);
    if (!ok || !clinics.patient(r.patientId))
        return l.fail(u"unknown patient " + l.at(1));
    if (!clinics.isEnrolled(r.patientId))
        return l.fail(u"patient " + l.at(1) + u" is not enrolled in the clinic");
    if (!l.at(2).isEmpty()) {
        r.goalLow = l.at(2).section(u'-', 0, 0);
        r.goalHigh = l.at(2).section(u'-', 1);
    }
    if (!l.at(3).isEmpty()) {
        // The indication as the clinic's list names it, so the program's box finds it.
        for (const QString &entry : clinics.indications(QString::fromLatin1(kIcd10)))
            if (entry.section(u'^', 1, 1) == l.at(3))
                r.indication = entry.section(u'^', 0, 0);
        if (r.indication.isEmpty())
            return l.fail(u"indication " + l.at(3)
                          + u" is not one of the clinic's ICD-10-CM "
                            u"indications");
        r.indicationCode = l.at(3);
    }
    const QString draw = l.at(4);
    if (!offsetDay(draw.section(u'@', 0, 0), today, r.nextDrawDay))
        return l.fail(QStringLiteral("the next draw is not a day offset, optionally @HH:MM"));
    if (draw.contains(u'@')) {
        r.nextDrawTime = QTime::fromString(draw.section(u'@', 1), u"HH:mm");
        if (!r.nextDrawTime.isValid())
            return l.fail(QStringLiteral("the next draw time is not HH:MM"));
    }
    r.startDate = dayOrWord(l.at(5), today);
    r.stopDate = dayOrWord(l.at(6), today);
    r.duration = l.at(7);
    r.signedAgreement = l.at(8);
    r.orientationDate = dayOrWord(l.at(9), today);
    int morning = 0, bridging = 0;
    if (!integer(l, 10, r.complexity) || !integer(l, 11, r.messagePermission)
        || !integer(l, 12, morning) || !integer(l, 13, r.feeBasis)
        || !l.dayAt(14, today, r.feeBasisExpires) || !l.dayAt(15, today, r.standingOrderExpires)
        || !l.dayAt(16, today, r.reminderDay) || !integer(l, 18, bridging))
        return false;
    if ((morning != 0 && morning != 1) || (bridging != 0 && bridging != 1))
        return l.fail(QStringLiteral("morning medication and bridging are 0 or 1"));
    r.morningMeds = morning == 1;
    r.bridgingEligible = bridging == 1;
    r.noDrawDays = l.at(17);
    const QString why = RecordStore::refusal(r);
    return why.isEmpty() || l.fail(why);
}

} // namespace

bool loadRecordDemoData(Store &store, const QString &path, QString &error)
{
    ClinicStore clinics(store);
    const QDate today = clinicNow(store, ServerConfig {}).date();
    QMap<qint64, AnticoagRecord> records;
    QMap<qint64, QString> recordWhere;
    const bool read = readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.at(0);
        bool ok = true;
        if (kind == u"record" && l.fields.size() >= 19) {
            AnticoagRecord r;
            ok = recordLine(clinics, l, today, r);
            if (ok && records.contains(r.patientId))
                ok = l.fail(u"patient " + l.at(1) + u" has a second record line");
            if (ok) {
                records.insert(r.patientId, r);
                recordWhere.insert(r.patientId, l.where);
            }
        } else if (kind == u"line" && l.fields.size() >= 4) {
            RecordList list {};
            const qint64 id = l.at(1).toLongLong();
            if (!records.contains(id))
                ok = l.fail(u"no record line for patient " + l.at(1) + u" before this line");
            else if (!recordListNamed(l.at(2), list))
                ok = l.fail(u"unknown list " + l.at(2));
            else if (l.at(3).isEmpty())
                ok = l.fail(QStringLiteral("a list line needs a text"));
            else
                records[id].list(list).append(l.at(3));
        } else {
            ok = l.fail(QStringLiteral("not a record or line line with all its fields"));
        }
        return ok;
    });
    if (!read)
        return false;
    const Actor who {0, QStringLiteral("init --demo")};
    RecordStore recordStore(store);
    for (const AnticoagRecord &r : std::as_const(records)) {
        const QString why = recordStore.save(who, r);
        if (!why.isEmpty()) {
            error = recordWhere.value(r.patientId) + why;
            return false;
        }
    }
    return true;
}

} // namespace cvn::srv
