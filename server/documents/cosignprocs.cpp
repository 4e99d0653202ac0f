// Cosignature rules are kept per document title and user: a note of that title written by
// that user is not complete until a provider cosigns it. Cosigners are the users holding
// the PROVIDER key.
#include "server/documents/cosignprocs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/text.h"
#include "server/documents/cosignstore.h"

namespace cvn::srv {

namespace {

// More would not help anyone choose: the user types more of the name instead.
constexpr int kCosignerListLimit = 100;

QString cosignerLine(const CosignerEntry &e)
{
    return QString::number(e.duz) + u'^' + e.name + u'^' + e.title;
}

bool isWholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n >= 0;
}

Outcome requiresCosignature(CallEnv &env)
{
    const QString title = env.param(0).trimmed();
    if (title.isEmpty())
        return Outcome::fail(QStringLiteral("The document title (parameter 1) is empty."));
    if (!isWholeNumber(env.param(1)))
        return Outcome::fail(u"The document number \"" + env.param(1)
                             + u"\" (parameter 2) is not a whole number (0 for a new note).");
    const qint64 duz = positiveNumber(env.param(2));
    if (duz == 0 || !env.store->userByDuz(duz))
        return Outcome::fail(u"The author \"" + env.param(2)
                             + u"\" (parameter 3) is not a user of this server.");
    const bool required = CosignStore(*env.store).requiresCosignature(title, duz);
    return Outcome::result({required ? QStringLiteral("1") : QStringLiteral("0")});
}

// The providers whose names begin with the text, forwards (1) or backwards (-1) in name
// order. The third parameter, a date the providers must be active on, may be empty.
Outcome searchCosigners(CallEnv &env)
{
    const QString direction = env.param(1).trimmed();
    if (direction != u"1" && direction != u"-1")
        return Outcome::fail(u"The direction \"" + env.param(1)
                             + u"\" (parameter 2) is not 1 (forwards) or -1 (backwards).");
    const QString date = env.param(2).trimmed();
    if (!date.isEmpty() && !dayOfServerDate(date).isValid())
        return Outcome::fail(u"The date \"" + env.param(2)
                             + u"\" (parameter 3) is not empty or a server date such as 3261222.");
    QStringList lines;
    const QList<CosignerEntry> found =
        CosignStore(*env.store)
            .cosigners(env.param(0).trimmed().toUpper(), direction == u"-1", kCosignerListLimit);
    for (const CosignerEntry &e : found)
        lines.append(cosignerLine(e));
    return Outcome::result(lines);
}

// "number^name" of the signed-on user's default cosigner; no lines when there is none.
Outcome defaultCosigner(CallEnv &env)
{
    const std::optional<CosignerEntry> d = CosignStore(*env.store).defaultCosigner(env.session.duz);
    if (!d)
        return Outcome::result({});
    return Outcome::result({QString::number(d->duz) + u'^' + d->name});
}

} // namespace

void registerCosignProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("DQM REQUIRES COSIGNATURE"), requiresCosignature}));
    registry.add(readsOnly({QStringLiteral("QXWTPP GETCOS"), searchCosigners}));
    registry.add(readsOnly({QStringLiteral("QXWTPP GETDCOS"), defaultCosigner}));
}

} // namespace cvn::srv
