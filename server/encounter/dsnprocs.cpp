// Service connection and the encounter of a completed visit. The question set does not
// change with the encounter's date or location here (the demo keeps one set per patient),
// but both are checked, since a caller that sends something else is confused.
#include "server/encounter/dsnprocs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"

#include <QStringList>

namespace cvn::srv {

namespace {

Outcome noPatient(const QString &asked)
{
    return Outcome::fail(u"There is no patient with the number " + asked + u'.');
}

// Text that is not a positive number and a number without a patient both give nullopt, so callers
// answer both with noPatient().
std::optional<PatientRecord> patientNamed(CallEnv &env, const QString &asked)
{
    const qint64 id = positiveNumber(asked);
    return id > 0 ? ClinicStore(*env.store).patient(id) : std::nullopt;
}

// Why the encounter's date and location cannot be used, or empty text.
QString encounterPlaceRefusal(const QString &date, const QString &location)
{
    if (!dayOfServerDate(date.trimmed()).isValid())
        return u"The encounter date \"" + date + u"\" is not a server date such as 3261222.0930.";
    // The number is read up to ";" by the same call that fileEncounter() uses for the stored
    // location, so a location that passes here is not 0 there.
    if (leadingNumber(location, u';') == 0)
        return u"The encounter location \"" + location + u"\" is not a location number.";
    return {};
}

// "Allow^Dflt" for each question, ";"-separated, in the order of the questions. A patient
// without veteran data has none of the questions.
Outcome scSelect(CallEnv &env)
{
    const std::optional<PatientRecord> p = patientNamed(env, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    const QString why = encounterPlaceRefusal(env.param(1), env.param(2));
    if (!why.isEmpty())
        return Outcome::fail(why);
    const std::optional<ServiceConnection> sc = EncounterStore(*env.store).serviceConnection(p->id);
    QStringList pieces;
    // The loop covers every question even without veteran data, because the caller tells the
    // questions apart by position alone. A question that is not asked gives "0^0", one asked
    // without a default "1^0" and one with a default "1^1".
    for (int q = 0; q < kScQuestions; ++q) {
        const ScAsk ask = sc ? sc->questions.at(q) : ScAsk::No;
        pieces.append(QLatin1String(ask == ScAsk::No ? "0" : "1") + u'^'
                      + QLatin1String(ask == ScAsk::YesWithDefault ? "1" : "0"));
    }
    return Outcome::result({pieces.join(u';')});
}

// The lines for the user: the combined rating, then each rated disability.
Outcome scDisabilities(CallEnv &env)
{
    const std::optional<PatientRecord> p = patientNamed(env, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    const std::optional<ServiceConnection> sc = EncounterStore(*env.store).serviceConnection(p->id);
    // No data at all and data without a combined rating are different answers: the first ends
    // here, the second says "NO" and still lists the disabilities.
    if (!sc)
        return Outcome::result({QStringLiteral("No service-connection data on file.")});
    // percent is tested for being present, not for being above zero, so a rating of 0 is shown as
    // "0%" and not as "NO".
    QStringList lines {sc->percent ? u"Service Connected: " + QString::number(*sc->percent) + u'%'
                                   : QStringLiteral("Service Connected: NO")};
    // A disability named "Knee strain" rated at 30 becomes "Knee strain (30% SC)".
    for (const RatedDisability &d : sc->disabilities)
        lines.append(d.name + u" (" + QString::number(d.percent) + u"% SC)");
    return Outcome::result(lines);
}

// The service categories of an encounter: ambulatory, telecommunications, and the others
// the encounter package knows.
bool knownServiceCategory(const QString &c)
{
    // The comparison is exact, so "a" and empty text are not known. The list is static and is
    // built on the first call only.
    static const QStringList known {QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("H"),
                                    QStringLiteral("I"), QStringLiteral("E"), QStringLiteral("C"),
                                    QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("R"),
                                    QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("N")};
    return known.contains(c);
}

// "code^text" of an automatic indication; "^" when the site has none.
bool splitIndication(const QString &text, QString &code, QString &title)
{
    // Splits at the first "^" only: "A1^left^upper" gives the code "A1" and the text "left^upper",
    // and a bare "^" gives two empty strings. Text without "^" is refused and leaves both outputs
    // as they were.
    if (!text.contains(u'^'))
        return false;
    code = text.section(u'^', 0, 0).trimmed();
    title = text.section(u'^', 1);
    return true;
}

std::optional<qint64> knownUser(CallEnv &env, qint64 duz)
{
    // Numbers of 0 or less are turned away before the store is asked.
    if (duz <= 0 || !env.store->userByDuz(duz))
        return std::nullopt;
    return duz;
}

// Nothing is written unless every parameter reads.
Outcome fileEncounter(CallEnv &env)
{
    // The checks run in the order patient, encounter data, users, place, category, indications,
    // and the first that fails gives the error. The record is stored only at the end.
    const std::optional<PatientRecord> p = patientNamed(env, env.param(0));
    if (!p)
        return noPatient(env.param(0));
    QString error;
    const std::optional<EncounterDataFields> f = parseEncounterData(env.param(1), error);
    if (!f)
        return Outcome::fail(error);
    // A cosigner of 0 means there is none and is skipped. The provider cannot be 0 here, since
    // parseEncounterData() refuses that.
    for (const qint64 duz : {f->providerDuz, f->cosignerDuz}) {
        if (duz != 0 && !knownUser(env, duz))
            return Outcome::fail(u"The provider " + QString::number(duz)
                                 + u" of the encounter data is not a user of this server.");
    }
    // In this procedure the location (index 2) comes before the date (index 3), the reverse of
    // scSelect(), while the helper takes the date first in both.
    const QString why = encounterPlaceRefusal(env.param(3), env.param(2));
    if (!why.isEmpty())
        return Outcome::fail(why);
    EncounterRecord e;
    e.patientId = p->id;
    e.providerDuz = f->providerDuz;
    e.cosignerDuz = f->cosignerDuz;
    e.extraItem = f->extraItem;
    e.visitCode = f->visitCode;
    e.indicationCode = f->indicationCode;
    e.answers = f->answers;
    e.locationId = leadingNumber(env.param(2), u';');
    e.encounterDate = env.param(3).trimmed();
    e.serviceCategory = env.param(4).trimmed();
    if (!knownServiceCategory(e.serviceCategory))
        return Outcome::fail(u"The service category \"" + env.param(4)
                             + u"\" is not one of A (ambulatory), T (telecommunications) or the "
                               u"other encounter categories.");
    e.indicationText = env.param(5);
    // Both indications must be sent even when there are none: an empty parameter has no "^" and is
    // refused, "^" is accepted.
    if (!splitIndication(env.param(6), e.primaryCode, e.primaryText)
        || !splitIndication(env.param(7), e.secondaryCode, e.secondaryText))
        return Outcome::fail(QStringLiteral(
            "The automatic indications (parameters 7 and 8) are not code^text (\"^\" for none)."));
    // The user who files the encounter is kept apart from its provider; the two may differ.
    e.filedBy = env.session.duz;
    const qint64 id =
        EncounterStore(*env.store).addEncounter(sessionActor(env.session), e, env.config.clock());
    return Outcome::result({QString::number(id)});
}

} // namespace

// The eight tags give nine parts, as the text starts with "^". One missing, extra or misplaced tag
// refuses the whole text, so there is never a partial set of answers.
std::optional<std::array<ScAnswer, kScQuestions>> parseScString(const QString &text)
{
    const QStringList parts = text.split(u'^');
    // An empty text before the first "^", then one part per question.
    if (parts.size() != kScQuestions + 1 || !parts.first().isEmpty())
        return std::nullopt;
    std::array<ScAnswer, kScQuestions> answers {};
    for (int q = 0; q < kScQuestions; ++q) {
        const QString &part = parts.at(q + 1);
        // The "~" is part of the prefix, so the tag has to match in full. For "SC~1" the prefix is
        // "SC~" and the value "1".
        const QString prefix = scQuestionTag(q) + u'~';
        if (!part.startsWith(prefix))
            return std::nullopt;
        const QString value = part.mid(prefix.size());
        // An empty value passes and leaves the element as it was initialised, so "not answered"
        // stays distinct from "0".
        if (value == u"1")
            answers.at(q) = true;
        else if (value == u"0")
            answers.at(q) = false;
        else if (!value.isEmpty())
            return std::nullopt;
    }
    return answers;
}

// On every failure error is set and nullopt returned; on success error is left alone, so callers
// test the result and not the text.
std::optional<EncounterDataFields> parseEncounterData(const QString &text, QString &error)
{
    // None of the fields can contain "|" itself, as a further one makes six fields and the text is
    // refused.
    const QStringList fields = text.split(u'|');
    if (fields.size() != 5) {
        error = u"The encounter data \"" + text + u"\" has " + QString::number(fields.size())
            + u" fields separated by \"|\"; it needs five: provider, extra item, visit code, "
              u"indication code and the service-connection string.";
        return std::nullopt;
    }
    EncounterDataFields f;
    const QStringList providers = fields.at(0).split(u'~');
    // Sets the error and returns nullopt, so that both provider checks below can end with one
    // return statement.
    const auto badProvider = [&]() {
        error = u"The provider field \"" + fields.at(0)
            + u"\" of the encounter data is not a user number, or a cosigner's and a user's "
              u"number joined by \"~\".";
        return std::nullopt;
    };
    if (providers.size() > 2)
        return badProvider();
    // The provider is the last piece in either form: "7" gives provider 7 and no cosigner, "3~7"
    // gives cosigner 3 and provider 7. split() returns at least one piece, so first() and last()
    // always have something to read.
    f.providerDuz = positiveNumber(providers.last());
    f.cosignerDuz = providers.size() == 2 ? positiveNumber(providers.first()) : 0;
    // A cosigner of 0 is fine only when no "~" was sent; "0~7" names a cosigner that is not a user
    // number and is refused.
    if (f.providerDuz == 0 || (providers.size() == 2 && f.cosignerDuz == 0))
        return badProvider();
    // The extra item is kept exactly as sent and may be empty, unlike the visit and indication
    // codes, which are trimmed and required.
    f.extraItem = fields.at(1);
    f.visitCode = fields.at(2).trimmed();
    if (f.visitCode.isEmpty()) {
        error = QStringLiteral("The encounter data has no visit code (its third field).");
        return std::nullopt;
    }
    f.indicationCode = fields.at(3).trimmed();
    if (f.indicationCode.isEmpty()) {
        error = QStringLiteral("The encounter data has no indication code (its fourth field).");
        return std::nullopt;
    }
    const std::optional<std::array<ScAnswer, kScQuestions>> answers = parseScString(fields.at(4));
    if (!answers) {
        error = u"The service-connection string \"" + fields.at(4)
            + u"\" is not ^SC~a^AO~a^IR~a^EC~a^MST~a^HNC~a^CV~a^SHAD~a with each answer 1, 0 or "
              u"nothing.";
        return std::nullopt;
    }
    f.answers = *answers;
    return f;
}

// The two queries are marked with readsOnly(); "QXKTX DSNSET" stores an encounter and so must not
// be.
void registerDsnProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXWDSN SCSEL"), scSelect}));
    registry.add(readsOnly({QStringLiteral("QXWDSN SCDIS"), scDisabilities}));
    registry.add({QStringLiteral("QXKTX DSNSET"), fileEncounter});
}

} // namespace cvn::srv
