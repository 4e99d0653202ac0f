// "QXKT1 LOG" corrects or deletes a flowsheet entry: one list parameter (patient, entry,
// date, INR, patient notice, weekly dose, provider, n and the n comment lines under the
// subscripts "0" to 7 + n) and a literal "0" when the entry's complications are removed.
// The correction is filed in the signed-on user's name, in one transaction with the values
// it replaces kept in the history (historystore.h); a list that does not add up, an
// unknown entry or a provider who is not the signed-on user is refused with nothing
// written.
#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/record/procs.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace cvn::srv {

namespace {

// The program writes this line as the last comment of an entry it deletes.
const QString kDeletedBy = QStringLiteral("Entry deleted by: ");

// Digits only, at most six of them; -1 for anything else.
int subscriptOf(const QString &key)
{
    if (key.isEmpty() || key.size() > 6)
        return -1;
    for (QChar c : key)
        if (c < u'0' || c > u'9')
            return -1;
    return key.toInt();
}

// An INR as a laboratory reports it: a number from 0 to 999, perhaps after "<" or ">".
bool isInrText(const QString &text)
{
    const QString bare = text.startsWith(u'<') || text.startsWith(u'>') ? text.mid(1) : text;
    if (bare.isEmpty())
        return false;
    for (QChar c : bare)
        if (!(c.isDigit() || c == u'.'))
            return false;
    bool ok = false;
    const double v = bare.toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0 && v <= 999;
}

Outcome logCorrection(CallEnv &env)
{
    const Param *param = env.paramAt(0);
    if (!param || param->kind != ParamKind::List)
        return Outcome::fail(QStringLiteral(
            "The correction is one list parameter with the subscripts \"0\" to \"7\" and the "
            "comment lines after them."));
    QHash<int, QString> v;
    for (const auto &[key, value] : param->entries) {
        const int k = subscriptOf(key);
        if (k < 0)
            return Outcome::fail(u"The correction has the subscript \"" + key
                                 + u"\"; its subscripts are numbers from \"0\".");
        if (v.contains(k))
            return Outcome::fail(u"The correction has the subscript \"" + key + u"\" twice.");
        v.insert(k, value);
    }
    for (int k = 0; k <= 7; ++k)
        if (!v.contains(k))
            return Outcome::fail(u"The correction lacks the subscript \"" + QString::number(k)
                                 + u"\".");
    const QString count = v.value(7).trimmed();
    const int n = subscriptOf(count);
    if (n < 0 || v.size() != 8 + n)
        return Outcome::fail(u"The comment count \"" + v.value(7) + u"\" does not agree with the "
                             + QString::number(v.size() - 8) + u" comment lines sent.");
    EntryCorrection c;
    for (int k = 8; k < 8 + n; ++k) {
        if (!v.contains(k))
            return Outcome::fail(u"The comment line \"" + QString::number(k) + u"\" is missing.");
        c.comments.append(v.value(k));
    }
    const QString removal = env.param(1).trimmed();
    if (!removal.isEmpty() && removal != u"0")
        return Outcome::fail(u"The second parameter \"" + env.param(1)
                             + u"\" is neither \"0\" (remove the complications) nor empty.");
    c.removeComplications = removal == u"0";

    ClinicStore clinics(*env.store);
    const QString asked = v.value(0).trimmed();
    c.patientId = positiveNumber(asked);
    if (c.patientId == 0 || !clinics.patient(c.patientId))
        return Outcome::fail(u"There is no patient with the number " + asked + u'.');
    c.entryId = positiveNumber(v.value(1));
    if (c.entryId == 0)
        return Outcome::fail(u"The entry \"" + v.value(1) + u"\" is not an entry number.");
    // The correction is stamped with the signed-on user; a provider number that is someone
    // else's would put a change in another's name.
    const QString provider = v.value(6).trimmed();
    if (positiveNumber(provider) != env.session.duz)
        return Outcome::fail(u"The correction is filed by the signed-on user ("
                             + QString::number(env.session.duz) + u"), not by \"" + provider
                             + u"\"; nothing was changed.");
    const QDate today = clinicNow(*env.store, env.config).date();
    c.day = dayOfShortDate(v.value(2).trimmed(), today);
    if (!c.day.isValid())
        return Outcome::fail(u"The entry date \"" + v.value(2)
                             + u"\" is not a date such as 12/22/26.");
    if (c.day > today.addDays(1))
        return Outcome::fail(u"The entry date " + v.value(2) + u" is after today.");
    c.inr = v.value(3).trimmed();
    if (!c.inr.isEmpty() && !isInrText(c.inr))
        return Outcome::fail(u"The INR \"" + v.value(3)
                             + u"\" is not a value such as 2.4, <1.0 or >8.");
    c.patientNotice = v.value(4);
    c.weeklyDose = v.value(5);
    // A deletion is what the program sends for one: no INR, notice or dose, and its
    // "Entry deleted by: " line.
    c.deletion = c.inr.isEmpty() && c.patientNotice.trimmed().isEmpty()
        && c.weeklyDose.trimmed().isEmpty()
        && std::any_of(c.comments.cbegin(), c.comments.cend(),
                       [](const QString &line) { return line.startsWith(kDeletedBy); });

    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    const QString why =
        HistoryStore(*env.store)
            .correctEntry(sessionActor(env.session), user ? user->name : QString(), c);
    if (!why.isEmpty())
        return Outcome::fail(u"The flowsheet entry cannot be changed: " + why + u'.');
    return Outcome::result({QStringLiteral("1")});
}

} // namespace

void registerFlowsheetProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("QXKT1 LOG"), logCorrection});
}

} // namespace cvn::srv
