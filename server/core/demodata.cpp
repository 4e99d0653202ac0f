/*
 * Finds the demo users' file and loads it, followed by the area files that lie in the same
 * directory. Each area's loader parses its own file; the code here only decides the paths, the
 * order and when to stop. The first loader that fails ends the run, and its error text reaches the
 * caller unchanged.
 */
#include "server/core/demodata.h"

#include "server/documents/cosigndemo.h"
#include "server/encounter/encounterdemo.h"
#include "server/encounter/lexicondemo.h"
#include "server/patient/clinicdemo.h"
#include "server/record/headingstore.h"
#include "server/record/recorddemo.h"
#include "server/reports/reportsdemo.h"
#include "server/signon/signondemo.h"

#include <QDir>
#include <QFileInfo>

namespace cvn::srv {

QString findDemoData(const QString &executableDir)
{
    const QStringList candidates {
        executableDir + QStringLiteral("/demo-users.tsv"),
        executableDir + QStringLiteral("/../share/tessel-server/demo-users.tsv"),
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return {};
}

bool loadDemoData(Store &store, const QString &path, HashCost cost, QString &error)
{
    if (!loadSignonDemoData(store, path, cost, error))
        return false;
    // Each area's demo data comes in a file of its own beside this one, loaded in this order
    // (the clinic's patients before their records, the users before their cosigners).
    static const struct
    {
        // Loaders in this table share one signature; the sign-on loader also takes the hash cost,
        // so it is called separately above.
        const char *file;
        bool (*load)(Store &, const QString &, QString &);
    } parts[] = {
        {"demo-clinic.tsv", loadClinicDemoData},   {"demo-records.tsv", loadRecordDemoData},
        {"demo-teams.tsv", loadTeamListDemoData},  {"demo-encounter.tsv", loadEncounterDemoData},
        {"demo-lexicon.tsv", loadLexiconDemoData}, {"demo-cosign.tsv", loadCosignDemoData},
    };
    for (const auto &part : parts) {
        const QString partPath = QFileInfo(path).dir().filePath(QLatin1String(part.file));
        // An absent file is skipped and counts as success, but a file that is present must load.
        // Parts loaded before a failing one are not undone here.
        if (QFileInfo::exists(partPath) && !part.load(store, partPath, error))
            return false;
    }
    return true;
}

bool loadGeneratedDemoData(Store &store, const QString &path, QString &error)
{
    const QString file = QFileInfo(path).dir().filePath(QStringLiteral("demo-large-clinic.tsv"));
    // Without the file this is true and error stays untouched; otherwise the loader's result
    // decides.
    return !QFileInfo::exists(file) || loadGeneratedClinicDemoData(store, file, error);
}

} // namespace cvn::srv
