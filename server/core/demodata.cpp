#include "server/core/demodata.h"

#include "server/documents/cosigndemo.h"
#include "server/encounter/encounterdemo.h"
#include "server/patient/clinicdemo.h"
#include "server/record/headingstore.h"
#include "server/record/recorddemo.h"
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
    // The clinic's patients and parameters come in a file of their own beside this one.
    const QString clinicPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-clinic.tsv"));
    if (QFileInfo::exists(clinicPath) && !loadClinicDemoData(store, clinicPath, error))
        return false;
    const QString recordPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-records.tsv"));
    if (QFileInfo::exists(recordPath) && !loadRecordDemoData(store, recordPath, error))
        return false;
    const QString teamPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-teams.tsv"));
    if (QFileInfo::exists(teamPath) && !loadTeamListDemoData(store, teamPath, error))
        return false;
    const QString encounterPath =
        QFileInfo(path).dir().filePath(QStringLiteral("demo-encounter.tsv"));
    if (QFileInfo::exists(encounterPath) && !loadEncounterDemoData(store, encounterPath, error))
        return false;
    const QString cosignPath = QFileInfo(path).dir().filePath(QStringLiteral("demo-cosign.tsv"));
    if (QFileInfo::exists(cosignPath))
        return loadCosignDemoData(store, cosignPath, error);
    return true;
}

} // namespace cvn::srv
