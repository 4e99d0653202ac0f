/*
 * Turns the lines of the demo file into clinic records, one line at a time. The first field of a
 * line names its kind, which picks the branch that checks the other fields and then writes the
 * record. The checks are chained with the write last, so a line that fails a check writes nothing.
 * Lines refer to users, clinics and patients that must exist already, so a clinic or patient line
 * has to come before the lines that use it.
 */
#include "server/patient/clinicdemo.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/patient/clinicstore.h"

namespace cvn::srv {

namespace {

// Reads field i as a row id. Fields count from 0 here and from 1 in the message, so a bad field 1
// is reported as field 2. Zero is refused along with negative numbers because the store uses 0 for
// "none", as for a user without a selected patient.
bool number(DemoLine &line, int i, qint64 &out)
{
    bool ok = false;
    out = line.at(i).toLongLong(&ok);
    if (!ok || out <= 0)
        return line.fail(u"field " + QString::number(i + 1) + u" is not a positive number");
    return true;
}

// The demo file gives users by name; duz is set only when the user is found.
bool userNamed(Store &store, DemoLine &line, int i, qint64 &duz)
{
    const std::optional<UserRecord> u = store.userByName(line.at(i));
    if (!u)
        return line.fail(u"unknown user " + line.at(i));
    duz = u->duz;
    return true;
}

// The id is set before the lookup, so after a false return it may hold the number of a clinic that
// does not exist.
bool knownClinic(ClinicStore &clinics, DemoLine &line, int i, qint64 &id)
{
    if (!number(line, i, id))
        return false;
    if (!clinics.clinic(id))
        return line.fail(u"unknown clinic " + line.at(i));
    return true;
}

bool knownPatient(ClinicStore &clinics, DemoLine &line, int i, qint64 &id)
{
    if (!number(line, i, id))
        return false;
    if (!clinics.patient(id))
        return line.fail(u"unknown patient " + line.at(i));
    return true;
}

// Checks every field before the single write at the end; the first bad field ends the work on the
// line.
bool patientLine(ClinicStore &clinics, DemoLine &l)
{
    PatientRecord p;
    if (!number(l, 1, p.id))
        return false;
    // Caught here, a repeated id gives a message for this line; addPatient would run into the
    // primary key instead.
    if (clinics.patient(p.id))
        return l.fail(u"patient " + l.at(1) + u" appears twice");
    p.name = l.at(2);
    if (!p.name.contains(u','))
        return l.fail(QStringLiteral("the name is not LAST,FIRST"));
    p.sex = l.at(3);
    if (p.sex != u"M" && p.sex != u"F")
        return l.fail(QStringLiteral("sex is not M or F"));
    p.ssn = l.at(4);
    if (p.ssn.size() != 9
        || !std::all_of(p.ssn.cbegin(), p.ssn.cend(), [](QChar c) { return c.isDigit(); }))
        return l.fail(QStringLiteral("the social security number is not nine digits"));
    p.birthDate = QDate::fromString(l.at(5), Qt::ISODate);
    if (!p.birthDate.isValid())
        return l.fail(QStringLiteral("the date of birth is not YYYY-MM-DD"));
    p.street1 = l.at(6);
    p.street2 = l.at(7);
    p.city = l.at(8);
    p.state = l.at(9);
    p.zip = l.at(10);
    p.phoneHome = l.at(11);
    p.phoneWork = l.at(12);
    p.phoneCell = l.at(13);
    // The home clinic is optional: an empty field skips the lookup and leaves homeClinicId at its
    // default, while a filled one must name a clinic that is already stored.
    if (!l.at(14).isEmpty() && !knownClinic(clinics, l, 14, p.homeClinicId))
        return false;
    // Flags are separated by commas, so "inactive, bad-address" sets both. An empty field gives no
    // parts and keeps the record's defaults, but a part made of blanks alone is not skipped and
    // fails as unknown.
    for (const QString &flag : l.at(15).split(u',', Qt::SkipEmptyParts)) {
        if (flag.trimmed() == u"inactive")
            p.active = false;
        else if (flag.trimmed() == u"bad-address")
            p.badAddress = true;
        else
            return l.fail(u"unknown patient flag " + flag);
    }
    clinics.addPatient({0, QStringLiteral("init --demo")}, p);
    return true;
}

// Updates the row of a patient already stored, because patient lines carry no temporary address; a
// second line for the same patient replaces the first.
bool tempAddressLine(Store &store, ClinicStore &clinics, DemoLine &l, const QDate &today)
{
    qint64 id = 0;
    if (!knownPatient(clinics, l, 1, id))
        return false;
    QDate from, to;
    if (!l.dayAt(7, today, from) || !l.dayAt(8, today, to))
        return false;
    // The two days may be equal, which gives an address for a single day.
    if (!from.isValid() || !to.isValid() || to < from)
        return l.fail(QStringLiteral("a temporary address needs a first and a last day"));
    WriteTransaction tx(store.db());
    Statement st(store.db(),
                 "UPDATE patients SET temp_street1 = ?2, temp_street2 = ?3, temp_city = ?4, "
                 "temp_state = ?5, temp_zip = ?6, temp_phone = ?7, temp_from = ?8, "
                 "temp_to = ?9 WHERE id = ?1");
    // The phone follows the two days in the file but precedes them in the statement, so field 9
    // goes to ?7 and fields 7 and 8 go to ?8 and ?9.
    st.bind(1, id)
        .bind(2, l.at(2))
        .bind(3, l.at(3))
        .bind(4, l.at(4))
        .bind(5, l.at(5))
        .bind(6, l.at(6))
        .bind(7, l.at(9))
        .bind(8, isoDay(from))
        .bind(9, isoDay(to))
        .run();
    store.audit({0, QStringLiteral("init --demo")}, QStringLiteral("temporary address set"),
                QString::number(id));
    tx.commit();
    return true;
}

} // namespace

bool loadClinicDemoData(Store &store, const QString &path, QString &error)
{
    const Actor who {0, QStringLiteral("init --demo")};
    ClinicStore clinics(store);
    // Taken once, so that all relative days of the file count from the same day even if midnight
    // passes during the load.
    const QDate today = clinicNow(store, ServerConfig {}).date();
    return readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.at(0);
        bool ok = true;
        qint64 a = 0, b = 0;
        // The size test of each branch covers the highest field it reads: a patient line reads
        // field 15 and so needs 16 fields. A known kind with too few fields ends in the last
        // branch, and extra fields are ignored.
        if (kind == u"clinic" && l.fields.size() >= 4) {
            ok = number(l, 1, a);
            if (ok && clinics.clinic(a))
                ok = l.fail(u"clinic " + l.at(1) + u" appears twice");
            if (ok)
                clinics.addClinic(who, {a, l.at(2), l.at(3)});
        } else if (kind == u"param" && l.fields.size() >= 4) {
            ok = knownClinic(clinics, l, 1, a);
            if (ok && !clinics.setParameter(who, a, l.at(2), l.at(3)))
                ok = l.fail(u"unknown clinic parameter " + l.at(2));
        } else if (kind == u"userclinic" && l.fields.size() >= 3) {
            ok = userNamed(store, l, 1, a) && knownClinic(clinics, l, 2, b);
            if (ok)
                clinics.setUserClinic(who, a, b);
        } else if (kind == u"indication" && l.fields.size() >= 4) {
            if (l.at(1) != QLatin1String(kIcd10) && l.at(1) != QLatin1String(kIcd9))
                ok = l.fail(u"unknown code system " + l.at(1));
            else if (l.at(2).isEmpty() || l.at(3).isEmpty() || l.at(3) == u"Other")
                ok = l.fail(QStringLiteral("an indication needs a code and a text other than "
                                           "\"Other\""));
            else
                clinics.addIndication(who, l.at(3), l.at(2), l.at(1));
        } else if (kind == u"patient" && l.fields.size() >= 16) {
            ok = patientLine(clinics, l);
        } else if (kind == u"tempaddress" && l.fields.size() >= 10) {
            ok = tempAddressLine(store, clinics, l, today);
        } else if (kind == u"enrol" && l.fields.size() >= 4) {
            QDate day;
            ok = knownPatient(clinics, l, 1, a) && knownClinic(clinics, l, 2, b)
                && l.dayAt(3, today, day);
            // The file gives only a day, so the entry is timed at 09:00 local time.
            if (ok)
                clinics.enrol(who, a, b, QDateTime(day, QTime(9, 0)));
        } else if (kind == u"appointment" && l.fields.size() >= 5) {
            QDate day;
            const QTime time = QTime::fromString(l.at(4), QStringLiteral("HH:mm"));
            ok = knownPatient(clinics, l, 1, a) && knownClinic(clinics, l, 2, b)
                && l.dayAt(3, today, day);
            if (ok && (!day.isValid() || !time.isValid()))
                ok = l.fail(QStringLiteral("an appointment needs a day and a time HH:MM"));
            if (ok)
                clinics.addAppointment(who, a, b, QDateTime(day, time));
        } else if (kind == u"select" && l.fields.size() >= 3) {
            ok = userNamed(store, l, 1, a) && knownPatient(clinics, l, 2, b);
            if (ok)
                clinics.selectPatient(who, a, b);
        } else if (kind == u"lock" && l.fields.size() >= 3) {
            // A chart left locked by a connection that is gone, for the unlock utility.
            ok = knownPatient(clinics, l, 1, a) && userNamed(store, l, 2, b);
            // Tested first because lockChart would not report a repeat: its result is not looked
            // at here, and for the same key and user it would only renew the time.
            if (ok && clinics.chartLock(a))
                ok = l.fail(u"patient " + l.at(1) + u" is locked twice");
            if (ok)
                clinics.lockChart(who, a, b, QStringLiteral("init/0"), QString(),
                                  QDateTime::currentDateTimeUtc());
        } else {
            ok = l.fail(QStringLiteral("not a clinic, param, userclinic, indication, patient, "
                                       "tempaddress, enrol, appointment, select or lock line "
                                       "with all its fields"));
        }
        return ok;
    });
}

} // namespace cvn::srv
