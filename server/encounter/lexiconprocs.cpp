// Result lines of a search, "^"-separated: 1 entry number ("+" for a category whose members
// come when it is expanded; "-1" alone when nothing matched), 2 text, 3 coding system,
// 4 code (a category's code is the text that searches its members), 6 target code,
// 8 the 1-based position of the parent line in the client's tree (each category line is
// followed there by a placeholder), 9 the code's internal number (the entry number).
#include "server/encounter/lexiconprocs.h"

#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/encounter/lexiconstore.h"
#include "server/patient/clinicstore.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>

namespace cvn::srv {

namespace {

const QString kNothing = QStringLiteral("-1^No matches found.");

// The words of a search text, or the failure to report.
std::optional<QStringList> searchWords(const QString &text, Outcome &failure)
{
    if (text.trimmed().isEmpty()) {
        failure = Outcome::fail(QStringLiteral("Enter a term to search for."));
        return std::nullopt;
    }
    const QStringList words = lexiconWords(text);
    if (words.size() > kMaxSearchWords) {
        failure = Outcome::fail(u"The search text has more than " + QString::number(kMaxSearchWords)
                                + u" words.");
        return std::nullopt;
    }
    return words;
}

// The date the program sends (the call layer's number form, -1 when it has none). Every
// entry of the training lexicon is current, so the date is checked but selects nothing.
bool dateIsValid(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

Outcome badDate(const QString &text)
{
    return Outcome::fail(u"The date " + text + u" is not a number such as 3261222.");
}

QString entryLine(const LexiconEntry &e, int parentPosition)
{
    const QString parent = parentPosition > 0 ? QString::number(parentPosition) : QString();
    if (e.category)
        return u"+^" + e.text + u'^' + e.system + u'^' + e.code + u"^^" + e.targetCode + u"^^"
            + parent + u'^';
    const QString id = QString::number(e.id);
    return id + u'^' + e.text + u'^' + e.system + u'^' + e.code + u"^^" + e.targetCode + u"^^"
        + parent + u'^' + id;
}

// The lines of a forest, depth first, each level by text; a child names its parent's
// position, counting the placeholder the client puts under each category.
QStringList forestLines(QList<LexiconEntry> roots, const QHash<qint64, QList<LexiconEntry>> &kids)
{
    const auto byText = [](const LexiconEntry &a, const LexiconEntry &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    };
    QStringList lines;
    int position = 0; // of the last line's node in the client's tree
    const std::function<void(QList<LexiconEntry>, int)> walk = [&](QList<LexiconEntry> level,
                                                                   int parent) {
        std::sort(level.begin(), level.end(), byText);
        for (const LexiconEntry &e : level) {
            lines.append(entryLine(e, parent));
            const int mine = ++position;
            if (e.category)
                ++position;
            walk(kids.value(e.id), mine);
        }
    };
    walk(std::move(roots), 0);
    if (lines.isEmpty())
        lines.append(kNothing);
    return lines;
}

// The nearest ancestor of e (through its parent codes) that is among the chosen codes.
const LexiconEntry *chosenAncestor(LexiconStore &lexicon, const LexiconEntry &e,
                                   const QHash<QString, const LexiconEntry *> &chosen)
{
    QString parent = e.parentCode;
    // Parents come before members in every lexicon file, so the chain ends; the bound
    // guards a database edited by hand into a loop.
    for (int depth = 0; depth < 16 && !parent.isEmpty(); ++depth) {
        if (const LexiconEntry *hit = chosen.value(parent))
            return hit;
        const std::optional<LexiconEntry> up = lexicon.entryByCode(e.system, parent);
        if (!up)
            break;
        parent = up->parentCode;
    }
    return nullptr;
}

// A search of one coding system. A text that is a category's code gives its members (the
// expansion of that category); otherwise the entries with every word. A matching entry
// inside a matching category is left to that category's expansion; a matching concept
// inside a matching broader concept is shown beneath it.
QStringList searchSystem(LexiconStore &lexicon, const QString &system, const QStringList &words)
{
    if (words.size() == 1) {
        const std::optional<LexiconEntry> named = lexicon.entryByCode(system, words.first());
        if (named && named->category)
            return forestLines(lexicon.members(system, named->code), {});
    }
    const QList<LexiconEntry> found = lexicon.matchingIn(system, words);
    QHash<QString, const LexiconEntry *> byCode;
    for (const LexiconEntry &e : found)
        byCode.insert(e.code, &e);
    const bool nest = system == QLatin1String(kSnomedCt);
    QList<LexiconEntry> roots;
    QHash<qint64, QList<LexiconEntry>> kids;
    for (const LexiconEntry &e : found) {
        const LexiconEntry *above = chosenAncestor(lexicon, e, byCode);
        if (!above)
            roots.append(e);
        else if (nest)
            kids[above->id].append(e);
    }
    return forestLines(roots, kids);
}

Outcome frequency(CallEnv &env)
{
    Outcome failure;
    const std::optional<QStringList> words = searchWords(env.param(0), failure);
    if (!words)
        return failure;
    LexiconStore lexicon(*env.store);
    return Outcome::result({QString::number(lexicon.matching(*words).size())});
}

Outcome icd10Search(CallEnv &env)
{
    Outcome failure;
    const std::optional<QStringList> words = searchWords(env.param(0), failure);
    if (!words)
        return failure;
    if (!dateIsValid(env.param(1)))
        return badDate(env.param(1));
    LexiconStore lexicon(*env.store);
    return Outcome::result(searchSystem(lexicon, QString::fromLatin1(kIcd10), *words));
}

// The lexicon applications: diagnoses, procedures, problem-list terms.
enum class LexApp { Diagnosis, Procedure, ProblemList, Unknown };

LexApp lexAppOf(const QString &code)
{
    if (code == u"ICD")
        return LexApp::Diagnosis;
    if (code == u"CHP")
        return LexApp::Procedure;
    if (code == u"HRTV")
        return LexApp::ProblemList;
    return LexApp::Unknown;
}

Outcome unknownApp(const QString &code)
{
    return Outcome::fail(u"Unknown lexicon application " + code + u": expected ICD, CHP or HRTV.");
}

// The training lexicon holds no procedure terminology (its codes are licensed).
Outcome noProcedures()
{
    return Outcome::result({QStringLiteral("-1^The training lexicon holds no procedure codes.")});
}

// Diagnoses by concept, or (extended) directly in ICD-9-CM, the coding system of a clinic
// that searches this way; problem-list terms by concept.
Outcome conceptSearch(CallEnv &env)
{
    const LexApp app = lexAppOf(env.param(1));
    if (app == LexApp::Unknown)
        return unknownApp(env.param(1));
    if (!dateIsValid(env.param(2)))
        return badDate(env.param(2));
    const QString extend = env.param(3).trimmed();
    if (extend != u"0" && extend != u"1")
        return Outcome::fail(u"The extend flag " + extend + u" is not 0 or 1.");
    Outcome failure;
    const std::optional<QStringList> words = searchWords(env.param(0), failure);
    if (!words)
        return failure;
    if (app == LexApp::Procedure)
        return noProcedures();
    LexiconStore lexicon(*env.store);
    const bool direct = app == LexApp::Diagnosis && extend == u"1";
    return Outcome::result(
        searchSystem(lexicon, QString::fromLatin1(direct ? kIcd9 : kSnomedCt), *words));
}

// The code of an entry for an application: a concept's diagnosis code is its target.
Outcome entryCode(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    const LexApp app = lexAppOf(env.param(1));
    if (app == LexApp::Unknown)
        return unknownApp(env.param(1));
    if (!dateIsValid(env.param(2)))
        return badDate(env.param(2));
    if (app == LexApp::Procedure)
        return noProcedures();
    LexiconStore lexicon(*env.store);
    const std::optional<LexiconEntry> e = id > 0 ? lexicon.entry(id) : std::nullopt;
    if (!e)
        return Outcome::fail(u"There is no lexicon entry " + env.param(0) + u'.');
    const bool concept = e->system == QLatin1String(kSnomedCt);
    const QString code = concept ? e->targetCode : e->code;
    const QString system = concept ? QString::fromLatin1(kIcd9) : e->system;
    return Outcome::result({code + u'^' + e->text + u'^' + system});
}

} // namespace

void registerLexiconProcedures(ProcedureRegistry &registry)
{
    registry.add(readsOnly({QStringLiteral("QXWLEX GETFREQ"), frequency}));
    registry.add(readsOnly({QStringLiteral("QXWDSN4 LEX"), conceptSearch}));
    registry.add(readsOnly({QStringLiteral("QXWLEX GETI10DX"), icd10Search}));
    registry.add(readsOnly({QStringLiteral("QXWDSN LEXCODE"), entryCode}));
}

} // namespace cvn::srv
