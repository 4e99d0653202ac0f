/*
 * Takes clinic items apart and loads from the server what belongs to the chosen clinic.
 * changeClinic() first writes the item's location into the run values, because
 * loadSiteParameters() reads location and encounter date from there. Messages travel back in the
 * results; nothing is shown here.
 */
#include "app/record/clinics.h"

#include "app/record/indications.h"
#include "common/pieces.h"

namespace cvn {

QString clinicDisplayText(const QString &item)
{
    QString text = Piece(item, 1);
    // Emptiness is tested first because back() needs a character; a name of blanks only ends
    // empty.
    while (!text.isEmpty()
           && (text.back().isSpace() || text.back().category() == QChar::Other_Control))
        text.chop(1);
    return text;
}

int findClinicByName(const QStringList &items, const QString &clinicName)
{
    // The first of several equal names wins, and blanks at the end count.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (Piece(items.at(i), 1) == clinicName)
            return static_cast<int>(i);
    }
    return -1;
}

QString clinicLocationOf(const QString &item)
{
    return Piece(item, 2);
}

AppMessage clinicRequiredMessage()
{
    return {QStringLiteral("Must have a Clinic selected to proceed."),
            QStringLiteral("Clinic Required"), MB_OK | MB_ICONWARNING};
}

SiteLoad loadSiteParameters(const ProcedureCall &call, const RunValues &values)
{
    SiteLoad load;
    const QStringList lines =
        call(QStringLiteral("QXKTSET GET"), {values.ClinicLocation, values.EncounterDate});
    if (!siteRecordPresent(lines)) {
        load.message = siteParametersMissingMessage();
        return load;
    }
    load.recordPresent = true;
    load.site = parseSiteParameters(lines);
    load.indications =
        parseIndications(call(QStringLiteral("QXKTSET INDICS"), {values.EncounterDate}), load.site);
    // recordPresent stays true, so changeClinic() still goes on with the clinic.
    if (!load.indications)
        load.message = indicationsCorruptMessage();
    return load;
}

ClinicChange changeClinic(const ProcedureCall &call, RunValues &values, const QString &clinicItem)
{
    ClinicChange change;
    if (clinicItem.isEmpty())
        return change;
    change.chosen = true;
    values.ClinicLocation = clinicLocationOf(clinicItem);
    values.ClinicChanged = values.ClinicLocation != values.HomeClinicLocation;
    change.load = loadSiteParameters(call, values);
    if (!change.load.recordPresent) {
        change.endProgram = true;
        return change;
    }
    // Replaced only after the load, which was thus asked with the earlier date; an empty reply
    // gives an empty date.
    values.EncounterDate =
        call(QStringLiteral("QXKT APPTMTCH"), {values.PatientId, values.ClinicLocation}).value(0);
    if (values.IsNewPatient) {
        // The clinic's default steps in only when no positive strength is recorded.
        if (values.RecordedPillStrength <= 0)
            values.PillStrength = change.load.site.DefaultPillStrength;
        change.pillStrengthUpdated = true;
    }
    return change;
}

} // namespace cvn
