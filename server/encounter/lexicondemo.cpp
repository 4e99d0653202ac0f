/*
 * Checks the lines of a lexicon file one by one and adds each good one to the LexiconStore at
 * once. All of it happens inside one transaction that is committed only after the last line, so
 * leaving early drops the entries already added. Two sets of system and code pairs remember what
 * came before, for the duplicate and parent checks.
 */
#include "server/encounter/lexicondemo.h"

#include "server/core/demofile.h"
#include "server/encounter/lexiconstore.h"
#include "server/patient/clinicstore.h"

#include <QSet>

namespace cvn::srv {

bool loadLexiconDemoData(Store &store, const QString &path, QString &error)
{
    LexiconStore lexicon(store);
    WriteTransaction tx(store.db());
    // Parents come first, so that each member's category is known when it is read.
    QSet<QPair<QString, QString>> categories;
    QSet<QPair<QString, QString>> known;
    const bool ok = readDemoFile(path, error, [&](DemoLine &l) {
        // The sixth field, the target code read below, is not demanded here; only concepts must
        // have it.
        if (l.fields.size() < 5)
            return l.fail(QStringLiteral("a lexicon line needs kind, system, code, text and "
                                         "parent"));
        LexiconEntry e;
        const QString kind = l.at(0);
        e.system = l.at(1);
        e.code = l.at(2);
        e.text = l.at(3);
        e.parentCode = l.at(4);
        e.targetCode = l.at(5);
        e.category = kind == u"category";
        const bool concept = kind == u"concept";
        if (!e.category && kind != u"code" && !concept)
            return l.fail(u"unknown kind " + kind + u": expected category, code or concept");
        // Comparing the two flags rejects both mismatches: a concept in another system, and a
        // category or code in SNOMED CT.
        if (concept != (e.system == QLatin1String(kSnomedCt)))
            return l.fail(QStringLiteral("concepts, and only they, are in SNOMED CT"));
        if (e.system != QLatin1String(kIcd10) && e.system != QLatin1String(kIcd9)
            && e.system != QLatin1String(kSnomedCt))
            return l.fail(u"unknown coding system " + e.system);
        if (e.code.isEmpty() || e.text.isEmpty())
            return l.fail(QStringLiteral("an entry needs a code and a text"));
        if (concept && e.targetCode.isEmpty())
            return l.fail(QStringLiteral("a concept needs the diagnosis code mapped to it"));
        // The table's UNIQUE constraint forbids this as well, but the check here can name the
        // code. The same code in two systems is allowed.
        if (known.contains({e.system, e.code}))
            return l.fail(u"code " + e.code + u" appears twice in " + e.system);
        if (!e.parentCode.isEmpty()) {
            const QPair<QString, QString> parent {e.system, e.parentCode};
            // A concept may sit under any earlier concept, while codes and categories need a
            // category above them. The entry itself is not yet in either set, so it cannot be its
            // own parent.
            if (concept ? !known.contains(parent) : !categories.contains(parent))
                return l.fail(u"parent " + e.parentCode + u" is not an earlier "
                              + (concept ? u"concept" : u"category"));
        }
        known.insert({e.system, e.code});
        if (e.category)
            categories.insert({e.system, e.code});
        lexicon.add(e);
        return true;
    });
    if (!ok)
        return false;
    tx.commit();
    return true;
}

} // namespace cvn::srv
