// "QXKT1 COMPTEST" reads the one list parameter of the completion (subscripts "0" to "N" in
// order: patient, the visit line, the save mode, no-draw days ^ clinic ^^ hematocrit, the
// complication item, n comment lines after their count, m letter lines after theirs) and
// files it in one transaction (visitstore.h). A list that does not add up is refused with
// nothing written. "QXKT1 PTENTER" enters a new patient in the clinic; "QXKT ORDER" stores a
// lab order and answers "1^order" or "0^why".
#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/complicationstore.h"
#include "server/record/recordstore.h"
#include "server/visit/procs.h"
#include "server/visit/visitstore.h"

namespace cvn::srv {

namespace {

// Pieces 0 to 12 are read by index, and the length test refuses only shorter lines. A longer line
// passes and its extra pieces are ignored, as is piece 1.
constexpr int kVisitLinePieces = 13;

Outcome noPatient(const QString &asked)
{
    return Outcome::fail(u"There is no patient with the number " + asked + u'.');
}

// The clinic's own laboratory, as the program names it in the visit line.
const QString kClinicLab = QStringLiteral("QNMC");

// Empty text passes, because the loop finds nothing to refuse. Callers that need at least one
// character must test for it themselves; the no-draw days rely on the empty case to mean none.
bool allDigitsIn(const QString &text, char16_t low, char16_t high)
{
    for (QChar c : text)
        if (c.unicode() < low || c.unicode() > high)
            return false;
    return true;
}

// A count read from the list: digits only, not more than the lines that follow.
bool readCount(const QString &text, int available, int &count)
{
    // The limit of six digits keeps toInt from overflowing, and the empty test is needed because
    // allDigitsIn accepts empty text. The count is written even when it turns out larger than
    // available, so a caller may use it only after a true answer.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 6 || !allDigitsIn(t, u'0', u'9'))
        return false;
    count = t.toInt();
    return count <= available;
}

// Answers an empty string when the line was read and otherwise the reason for the refusal. Pieces
// are copied as they are read, so after a refusal the entry may be half filled and must be
// dropped. The provider goes back as text because only the caller has the session to compare it
// with.
QString readVisitLine(const QString &line, const QDate &today, FlowsheetEntry &e, QString &provider)
{
    const QStringList p = line.split(u'^');
    if (p.size() < kVisitLinePieces)
        return u"The visit line has " + QString::number(p.size()) + u" pieces; it needs "
            + QString::number(kVisitLinePieces)
            + u" (date, -, INR, lab, strength, weekly mg, daily mg, notice, encounter, "
              u"provider, indication, goal, adherence).";
    e.day = dayOfShortDate(p[0].trimmed(), today);
    if (!e.day.isValid())
        return u"The entry date \"" + p[0] + u"\" is not a date such as 12/22/26.";
    // One day ahead is still accepted: with today at 12/22, an entry dated 12/23 passes and one
    // dated 12/24 is refused.
    if (e.day > today.addDays(1))
        return u"The entry date " + p[0] + u" is after today.";
    e.inr = p[2].trimmed();
    // The comparison is exact, without trimming. The clinic's own laboratory sets no phone or fax;
    // another laboratory must bring exactly two bars, though the parts between them may be empty.
    if (p[3] == kClinicLab) {
        e.location = kClinicLab;
    } else {
        const QStringList lab = p[3].split(u'|');
        if (lab.size() != 3)
            return u"The lab \"" + p[3] + u"\" is neither QNMC nor location|phone|fax.";
        e.location = lab[0];
        e.locationPhone = lab[1];
        e.locationFax = lab[2];
    }
    e.pillStrength = p[4];
    e.weeklyDose = p[5];
    e.dailyMg = p[6];
    e.patientNotice = p[7];
    e.encounter = p[8];
    provider = p[9].trimmed();
    e.indication = p[10];
    e.goal = p[11];
    const QString adherence = p[12].trimmed();
    // The length test is what refuses an empty piece, which allDigitsIn alone would accept. It
    // also keeps out values such as "12", whose digits are each in range.
    if (adherence.size() != 1 || !allDigitsIn(adherence, u'0', u'3'))
        return u"The appointment adherence \"" + p[12] + u"\" is not 0, 1, 2 or 3.";
    e.adherence = adherence.toInt();
    return {};
}

// Checks run from the shape of the list to its contents and end with the chart lock; the call to
// VisitStore::file comes last, so a refusal on the way has stored nothing. Seven values is the
// smallest list: five fixed ones and two counts of "0". With two comments and one letter line
// there are ten: the counts sit at 5 and 8, the comments at 6 and 7, the letter line at 9.
Outcome fileVisit(CallEnv &env)
{
    const Param *param = env.paramAt(0);
    if (!param || param->kind != ParamKind::List)
        return Outcome::fail(QStringLiteral(
            "The visit is one list parameter with the subscripts \"0\", \"1\", ... in order."));
    QStringList v;
    for (const auto &[key, value] : param->entries) {
        // The next subscript must equal the number of values taken so far. For "0", "1", "3" the
        // third is compared with "2" and refused. The comparison is of text, so "01" is refused
        // too.
        if (key != QString::number(v.size()))
            return Outcome::fail(u"The visit list has the subscript \"" + key + u"\" where \""
                                 + QString::number(v.size())
                                 + u"\" belongs: a subscript is missing or out of order.");
        v.append(value);
    }
    // patient, line, mode, days^clinic^^hct, complication, n, ..., m, ...
    if (v.size() < 7)
        return Outcome::fail(u"The visit list has " + QString::number(v.size())
                             + u" values; it needs at least 7.");
    ClinicStore clinics(*env.store);
    const QString asked = v[0].trimmed();
    const qint64 patientId = positiveNumber(asked);
    if (patientId == 0 || !clinics.patient(patientId))
        return noPatient(asked);
    if (!clinics.isEnrolled(patientId))
        return Outcome::fail(u"The patient " + asked
                             + u" is not in the anticoagulation clinic; enter the patient "
                               u"(\"QXKT1 PTENTER\") before filing a visit.");
    // Taken once, so that the visit, hematocrit and complication dates are all read against the
    // same day even if midnight passes during the call.
    const QDate today = clinicNow(*env.store, env.config).date();

    VisitFiling visit;
    visit.entry.patientId = patientId;
    QString provider;
    if (const QString why = readVisitLine(v[1], today, visit.entry, provider); !why.isEmpty())
        return Outcome::fail(why);
    // Filed in the signed-on user's name: the number the client names is checked.
    if (positiveNumber(provider) != env.session.duz)
        return Outcome::fail(u"The visit is filed by the signed-on user ("
                             + QString::number(env.session.duz) + u"), not by \"" + provider
                             + u"\".");
    const QString mode = v[2].trimmed();
    if (mode != u"SAVE" && mode != u"TEMPSAVE")
        return Outcome::fail(u"The save mode \"" + v[2] + u"\" is neither SAVE nor TEMPSAVE.");
    // This flag decides what VisitStore::file does with the visit: an entry in progress is
    // replaced by the patient's next filing, and its hematocrit and complication do not yet reach
    // the tables for results and complications.
    visit.entry.inProgress = mode == u"TEMPSAVE";

    const QStringList place = v[3].split(u'^');
    if (place.size() < 4)
        return Outcome::fail(u"The value 3 \"" + v[3]
                             + u"\" is not no-draw days^clinic^^hematocrit.");
    visit.noDrawDays = place[0].trimmed();
    // Empty text passes and means no such days. "135" stands for Monday, Wednesday and Friday;
    // neither order nor repeated digits are checked.
    if (!allDigitsIn(visit.noDrawDays, u'1', u'5'))
        return Outcome::fail(u"The no-draw days \"" + place[0]
                             + u"\" are not weekday digits 1 (Monday) to 5 (Friday).");
    visit.clinicId = positiveNumber(place[1]);
    if (visit.clinicId == 0 || !clinics.clinic(visit.clinicId))
        return Outcome::fail(u"There is no clinic with the number " + place[1] + u'.');
    // The split at carets may have cut the hematocrit too, so everything from piece 3 on is joined
    // again before it is split at the bars. In "135^4^^38|12/20/26|QNMC" this leaves
    // "38|12/20/26|QNMC". Piece 2 is not read.
    const QString hct = place.mid(3).join(u'^');
    if (!hct.isEmpty()) {
        const QStringList h = hct.split(u'|');
        if (h.size() != 3 || h[0].trimmed().isEmpty())
            return Outcome::fail(u"The hematocrit \"" + hct + u"\" is not value|date|lab.");
        visit.hct = h[0].trimmed();
        visit.hctDay = dayOfShortDate(h[1].trimmed(), today);
        visit.hctLocation = h[2];
        // VisitStore::file turns this day into the time of a lab result without testing it again,
        // so a hematocrit without a valid day must stop here.
        if (!visit.hctDay.isValid())
            return Outcome::fail(u"The hematocrit date \"" + h[1] + u"\" is not a date.");
        if (!isPieceSafe(visit.hct) || !isPieceSafe(visit.hctLocation))
            return Outcome::fail(QStringLiteral("The hematocrit holds a control character."));
    }
    if (!v[4].isEmpty()) {
        // The first item is the code and its date; the items after it are free text for the
        // flowsheet entry. "2|12/20/26^bruise^" gives code 2, that day and the single text
        // "bruise", because blank items are skipped.
        const QStringList items = v[4].split(u'^');
        const QString &head = items[0];
        const int code = head.section(u'|', 0, 0).trimmed().toInt();
        visit.complicationCode = code;
        visit.complicationDay = dayOfShortDate(head.section(u'|', 1, 1).trimmed(), today);
        // Zero is refused separately: toInt gives it for text that is no number, and the store
        // takes a code above zero as the sign that there is a complication to file.
        if (!isComplicationCode(code) || code == 0 || !visit.complicationDay.isValid())
            return Outcome::fail(u"The complication \"" + head + u"\" is not code|date.");
        for (const QString &item : items.mid(1))
            if (!item.trimmed().isEmpty())
                visit.entry.complications.append(item);
    }
    int n = 0;
    // The 7 leaves out the five fixed values and the two counts. As n can be at most the size less
    // 7, the index 6 + n used for the second count stays inside the list.
    if (!readCount(v[5], v.size() - 7, n))
        return Outcome::fail(u"The comment count \"" + v[5]
                             + u"\" does not agree with the lines that follow.");
    visit.entry.comments = v.mid(6, n);
    int m = 0;
    // The letter lines must use up the rest exactly. With ten values and n = 2, one line is left,
    // so m must be 1; a 0 would pass readCount but fail the sum.
    if (!readCount(v[6 + n], v.size() - 7 - n, m) || 7 + n + m != v.size())
        return Outcome::fail(u"The letter line count \"" + v[6 + n] + u"\" leaves "
                             + QString::number(v.size() - 7 - n)
                             + u" lines: the counts do not agree with the list.");
    visit.letterLines = v.mid(7 + n, m);

    // Any answer other than "0" stops the filing, and the text after its first bar is shown as the
    // holder of the chart.
    if (const QString lock = chartLockFlag(clinics, patientId, env.session); lock != u"0")
        return Outcome::fail(u"The chart is in use by " + lock.section(u'|', 1)
                             + u"; the visit was not filed.");
    // Whether the visit is complex comes from the stored record, not from the client; a patient
    // without a record counts as not complex.
    const std::optional<AnticoagRecord> record = RecordStore(*env.store).record(patientId);
    visit.entry.complex = record && record->complexity == 1;
    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    visit.entry.enteredBy = user ? user->name : QString();
    qint64 entry = 0;
    if (const QString why = VisitStore(*env.store).file(sessionActor(env.session), visit, entry);
        !why.isEmpty())
        return Outcome::fail(u"The visit cannot be filed: " + why + u'.');
    return Outcome::result({QStringLiteral("1^") + QString::number(entry)});
}

// May be repeated without harm: a patient already enrolled gets the same "1" and no second
// enrolment is made.
Outcome enterPatient(CallEnv &env)
{
    ClinicStore clinics(*env.store);
    const QString asked = env.param(0).trimmed();
    const qint64 patientId = positiveNumber(asked);
    const std::optional<PatientRecord> p =
        patientId > 0 ? clinics.patient(patientId) : std::nullopt;
    if (!p)
        return noPatient(asked);
    if (clinics.isEnrolled(patientId))
        return Outcome::result({QStringLiteral("1")});
    // The clinic is chosen in three steps: the patient's home clinic if it exists, then the clinic
    // of the signed-on user, then the first in the list. With a home clinic 7 that is not found
    // and a user's clinic 3 that is, the patient goes to 3.
    qint64 clinicId = p->homeClinicId > 0 && clinics.clinic(p->homeClinicId)
        ? p->homeClinicId
        : clinics.userClinic(env.session.duz);
    if (clinicId == 0 || !clinics.clinic(clinicId)) {
        const QList<ClinicRecord> all = clinics.clinics();
        clinicId = all.isEmpty() ? 0 : all.first().id;
    }
    if (clinicId == 0)
        return Outcome::fail(QStringLiteral("There is no clinic to enter the patient in."));
    clinics.enrol(sessionActor(env.session), patientId, clinicId, QDateTime::currentDateTimeUtc());
    return Outcome::result({QStringLiteral("1")});
}

// A refused order is a normal result whose text starts with "0^", not a failed call. placeOrder
// keeps Outcome::fail for a wrong number of parameters.
Outcome refused(const QString &why)
{
    return Outcome::result({u"0^" + why});
}

Outcome placeOrder(CallEnv &env)
{
    constexpr int kParameterCount = 5;
    if (env.request.params.size() != kParameterCount)
        return Outcome::fail(u"\"QXKT ORDER\" takes 5 parameters (patient, provider, location, "
                             u"order item, draw date); "
                             + QString::number(env.request.params.size()) + u" were sent.");
    ClinicStore clinics(*env.store);
    const QString asked = env.param(0).trimmed();
    const qint64 patientId = positiveNumber(asked);
    if (patientId == 0 || !clinics.patient(patientId))
        return refused(u"There is no patient with the number " + asked + u'.');
    LabOrderRecord order;
    order.patientId = patientId;
    order.orderedBy = env.session.duz;
    order.providerId = positiveNumber(env.param(1));
    if (order.providerId == 0 || !env.store->userByDuz(order.providerId))
        return refused(u"There is no provider with the number " + env.param(1) + u'.');
    order.location = env.param(2).trimmed();
    // The location must read as a positive number, yet it is stored as the trimmed text, unlike
    // the provider, which is stored as a number.
    if (positiveNumber(order.location) == 0)
        return refused(u"The location \"" + env.param(2) + u"\" is not a location number.");
    order.item = env.param(3).trimmed();
    if (order.item.isEmpty() || !isPieceSafe(order.item))
        return refused(u"The order item \"" + env.param(3) + u"\" is not an orderable item.");
    const QString when = env.param(4).trimmed();
    const QDate today = clinicNow(*env.store, env.config).date();
    // The draw date may carry a time after an at sign: "12/29/26@08:30" gives the day from
    // "12/29/26" and the time from "08:30". Without the sign the time stays invalid, and addOrder
    // stores it as NULL.
    order.drawDay = dayOfShortDate(when.section(u'@', 0, 0), today);
    if (!order.drawDay.isValid())
        return refused(u"The draw date \"" + when + u"\" is not a date such as 12/29/26.");
    // Only the day is compared, so today is accepted whatever the time.
    if (order.drawDay < today)
        return refused(u"The draw date " + when + u" is in the past.");
    if (when.contains(u'@')) {
        order.drawTime = timeOfDay(when.section(u'@', 1));
        if (!order.drawTime.isValid())
            return refused(u"The draw time \"" + when.section(u'@', 1)
                           + u"\" is not hours:minutes.");
    }
    const qint64 id = VisitStore(*env.store).addOrder(sessionActor(env.session), order);
    return Outcome::result({u"1^" + QString::number(id)});
}

} // namespace

void registerVisitProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT1 COMPTEST"), fileVisit});
    registry.add({QStringLiteral("QXKT1 PTENTER"), enterPatient});
    registry.add({QStringLiteral("QXKT ORDER"), placeOrder});
}

} // namespace cvn::srv
