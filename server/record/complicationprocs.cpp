// "QXKT3 COMPENT": complications filed alone, between visits. The program sends the
// patient, the provider, the complication code, the complications text ("^"-separated
// items with the filing stamp as the last one) and the day the complication occurred; the
// items become complication lines of the patient's flowsheet (complicationstore.h).
#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/complicationstore.h"
#include "server/record/procs.h"

namespace cvn::srv {

namespace {

constexpr int kParameterCount = 5;

Outcome fileComplication(CallEnv &env)
{
    if (env.request.params.size() < kParameterCount)
        return Outcome::fail(u"\"QXKT3 COMPENT\" takes 5 parameters (patient, provider, code, "
                             u"text, date); "
                             + QString::number(env.request.params.size()) + u" were sent.");
    ClinicStore clinics(*env.store);
    const QString asked = env.param(0).trimmed();
    const qint64 patientId = positiveNumber(asked);
    const std::optional<PatientRecord> patient =
        patientId > 0 ? clinics.patient(patientId) : std::nullopt;
    if (!patient)
        return Outcome::fail(u"There is no patient with the number " + asked + u'.');
    if (!clinics.isEnrolled(patientId))
        return Outcome::fail(u"The patient " + asked
                             + u" is not in the anticoagulation clinic: there is no chart to "
                               u"file the complication in.");
    // Filed in the signed-on user's name: the number the client names is checked, not
    // trusted.
    const QString provider = env.param(1).trimmed();
    if (positiveNumber(provider) != env.session.duz)
        return Outcome::fail(u"The complication is filed by the signed-on user ("
                             + QString::number(env.session.duz) + u"), not by \"" + provider
                             + u"\".");
    const QString codeText = env.param(2).trimmed();
    bool numeric = !codeText.isEmpty();
    for (QChar c : codeText)
        numeric = numeric && c >= u'0' && c <= u'9';
    if (!numeric)
        return Outcome::fail(u"The complication code \"" + codeText + u"\" is not a number.");
    const int code = codeText.size() <= 4 ? codeText.toInt() : 0;
    if (!isComplicationCode(code))
        return Outcome::fail(u"The complication code " + codeText
                             + u" is not one the complications page makes (units: up to 6 major "
                               u"bleeds, tens: a minor bleed, hundreds: a thrombotic event).");
    const QString dateText = env.param(4).trimmed();
    const QDate today = clinicNow(*env.store, env.config).date();
    const QDate day = dayOfShortDate(dateText, today);
    if (!day.isValid())
        return Outcome::fail(u"The complication date \"" + dateText
                             + u"\" is not a date such as 12/22/26.");
    // A day of grace for a workstation whose clock runs ahead of the clinic's zone.
    if (day > today.addDays(1))
        return Outcome::fail(u"The complication date " + dateText + u" is after today.");
    if (const QString lock = chartLockFlag(clinics, patientId, env.session); lock != u"0")
        return Outcome::fail(u"The chart is in use by " + lock.section(u'|', 1)
                             + u"; the complication was not filed.");

    ComplicationFiling filing;
    filing.patientId = patientId;
    filing.day = day;
    filing.code = code;
    // The items each end in "^" and the stamp follows the last one: empty pieces are no
    // lines.
    for (const QString &item : env.param(3).split(u'^'))
        if (!item.trimmed().isEmpty())
            filing.lines.append(item);
    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    filing.enteredBy = user ? user->name : QString();
    qint64 entry = 0;
    if (const QString why =
            ComplicationStore(*env.store).file(sessionActor(env.session), filing, entry);
        !why.isEmpty())
        return Outcome::fail(why);
    return Outcome::result({QStringLiteral("1^") + QString::number(entry)});
}

} // namespace

void registerComplicationProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT3 COMPENT"), fileComplication});
}

} // namespace cvn::srv
