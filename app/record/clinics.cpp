#include "app/record/clinics.h"

#include "app/record/indications.h"
#include "common/pieces.h"

namespace cvn {

QString ClinicDisplayText(const QString &item)
{
    QString text = Piece(item, 1);
    while (!text.isEmpty()
           && (text.back().isSpace() || text.back().category() == QChar::Other_Control))
        text.chop(1);
    return text;
}

int FindClinicByName(const QStringList &items, const QString &clinicName)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (Piece(items.at(i), 1) == clinicName)
            return static_cast<int>(i);
    }
    return -1;
}

QString ClinicLocationOf(const QString &item)
{
    return Piece(item, 2);
}

AppMessage ClinicRequiredMessage()
{
    return {QStringLiteral("Must have a Clinic selected to proceed."),
            QStringLiteral("Clinic Required"), MB_OK | MB_ICONWARNING};
}

SiteLoad LoadSiteParameters(const ProcedureCall &call, const RunValues &values)
{
    SiteLoad load;
    const QStringList lines =
        call(QStringLiteral("QXKTSET GET"), {values.ClinicLocation, values.EncounterDate});
    if (!SiteRecordPresent(lines)) {
        load.message = SiteParametersMissingMessage();
        return load;
    }
    load.recordPresent = true;
    load.site = ParseSiteParameters(lines);
    load.indications =
        ParseIndications(call(QStringLiteral("QXKTSET INDICS"), {values.EncounterDate}), load.site);
    if (!load.indications)
        load.message = IndicationsCorruptMessage();
    return load;
}

ClinicChange ChangeClinic(const ProcedureCall &call, RunValues &values, const QString &clinicItem)
{
    ClinicChange change;
    if (clinicItem.isEmpty())
        return change;
    change.chosen = true;
    values.ClinicLocation = ClinicLocationOf(clinicItem);
    values.ClinicChanged = values.ClinicLocation != values.HomeClinicLocation;
    change.load = LoadSiteParameters(call, values);
    if (!change.load.recordPresent) {
        change.endProgram = true;
        return change;
    }
    values.EncounterDate =
        call(QStringLiteral("QXKT APPTMTCH"), {values.PatientId, values.ClinicLocation}).value(0);
    if (values.IsNewPatient) {
        if (values.RecordedPillStrength <= 0)
            values.PillStrength = change.load.site.DefaultPillStrength;
        change.pillStrengthUpdated = true;
    }
    return change;
}

} // namespace cvn
