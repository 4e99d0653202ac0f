// Reading the answers of the start-up procedures: the patient, the new-patient check, the
// signed-on provider, the clinic list and the chart lock.
#pragma once

#include "app/shell/runvalues.h"

#include <QString>
#include <QStringList>

namespace cvn {

// The patient number of the command line: the value of the last argument whose key (the
// text before its first "=", or the whole argument) is "D" in any case. Empty when none.
// arguments are as QCoreApplication::arguments() gives them: the program comes first and
// is skipped.
QString patientIdFromArguments(const QStringList &arguments);

// Social security number for display: a "-" before the 4th and before the (new) 7th
// character, when the text reaches that far (123456789 gives 123-45-6789).
QString formatSsn(const QString &ssn);

// The "QXKT PATIENT" line (its first result line). The values are written only when the
// patient was identified; PatientId is always written with piece 1.
struct PatientLine
{
    QString PatientId;
    QString PatientName;
    QString PatientSex;
    QString SsnText; // piece 6 with dashes, for lblSSN only
    QString ServerToday;
    QString ClinicLocation;
    int TimeoutSeconds = 300;
    QString EncounterDate;

    // Piece 1 was neither empty nor "0".
    bool identified() const;
};
PatientLine parsePatientLine(const QString &line);
// Takes the parsed line into the run values: PatientId always; the rest (and
// HomeClinicLocation) only for an identified patient.
void applyPatientLine(const PatientLine &patient, RunValues &values);

// Timeout seconds of piece 9: a positive whole number that fits the timer's millisecond
// range, else 300.
int timeoutSecondsFromText(const QString &text);

enum class PatientCheck { NewPatient, ParametersMissing, KnownPatient };
// "QXKT1 PTCHECK": its first line as an integer (999 when not numeric); 1 new, 99 missing
// parameters, anything else known.
PatientCheck parsePatientCheck(const QStringList &lines);

struct ProviderLine
{
    QString ProviderId;
    QString ProviderName;
    QString ProviderInitials;
};
ProviderLine parseProviderLine(const QString &line);
void applyProviderLine(const ProviderLine &provider, RunValues &values);

// "QXKTSET GETCLINS": a first line "0" (or no line at all) means no clinic is configured;
// otherwise every further non-empty line is one clinic item.
struct ClinicList
{
    bool configured = false;
    QStringList items;
    // Index into items of the clinic selected at load: only a lone clinic is preselected.
    int preselected = -1;
};
ClinicList parseClinicList(const QStringList &lines);

// Lock state of the chart: "QXKT1 ACDATA" line 4, piece 19, flag "|" holder.
struct ChartLock
{
    bool lockedByOther = false; // the flag is "1"
    QString holder;
};
ChartLock parseChartLock(const QStringList &anticoagDataLines);

// The one parameter of "QXKT1 LOCK".
QString lockParameter(const RunValues &values);

} // namespace cvn
