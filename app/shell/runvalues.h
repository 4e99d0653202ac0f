// The run values of the main form: one patient per process, set up by the start-up
// sequence and the record load, read by name by the handlers of every tab.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cvn {

// How far start-up has come. The inactivity timer ends the program without asking while
// the progress is below AnticoagDataNext; typing before Complete counts as loading.
enum StartupProgress : int {
    ProgressCreated = 10,
    ProgressTimerInstalled = 30,
    ProgressPatientIdentified = 40,
    ProgressClinicsLoaded = 50,
    ProgressSiteParametersLoaded = 60,
    ProgressAnticoagDataNext = 70,
    ProgressComplete = 99,
};

struct RunValues
{
    // Patient and encounter, from the command line and "QXKT PATIENT".
    QString PatientId;
    QString PatientName; // LAST,FIRST
    QString PatientSex; // "M" or "F"
    QString ServerToday; // short date text, at most 8 characters
    QString ClinicLocation; // first ";" piece is the clinic's internal number
    QString HomeClinicLocation; // the clinic of the patient record, never changed
    int TimeoutSeconds = 300;
    QString EncounterDate; // a server date
    bool ClinicChanged = false; // the chosen clinic is not the home clinic

    // The signed-on user, from "QXKT PROVIDER".
    QString ProviderId;
    QString ProviderName;
    QString ProviderInitials;

    bool IsNewPatient = false;
    QString SaveMode = QStringLiteral("SAVE"); // or "TEMPSAVE"
    QString ServiceCategory = QStringLiteral("A"); // "T" for phone and letter visits

    // Written by the record load.
    int ComplexityLevel = 0; // 0 standard, 1 complex, 2 inactive
    int FeeBasisCode = 0; // 0 none, 1 primary, 2 secondary
    QString SignedAgreement; // "Y", "N" or empty
    QString SavedEntryStatus; // "TEMPSAVE" when an unfinished visit is stored
    QDateTime NextDrawDateTime; // null when no draw is scheduled
    QString NoDrawDays; // digits "1".."5", Monday to Friday
    QString ReminderMessage;
    int ReminderState = 0; // 0 none, 1 stored, 2 due and not yet shown
    QStringList BridgingComments;
    QString LastINRValue; // may begin with "<" or ">"
    int OutsideINRCompare = 1; // 2 when the newest outside INR is later than the local one
    bool HgbInsteadOfHct = false;
    QString RecentINRs = QStringLiteral("^");
    QString LastDailyMg; // seven "|"-separated values, Sunday to Saturday
    float PillStrength = 0;
    float RecordedPillStrength = 0;
    int ApptAdherenceCode = 0;
    float GoalLow = 0;
    float GoalHigh = 0;
    QString Salutation; // "Mr. ", "Ms. " or empty
    QString LetterName;

    // Complications (the complications page): the sum of the weights of its checked boxes;
    // above 0 there is something to file.
    int ComplicationCode = 0;
    // Preferences and the next draw date (the "Pt Preferences" page, "Return for INR Draw").
    QString MorningMedsFlag = QStringLiteral("0"); // "1" takes meds in the morning
    QString MessagePermissionFlag = QStringLiteral("0"); // "2" given, "1" not given
    QString AgreementFlag; // "Y" or "N" once applied
    QString NoDrawBoxDays; // the day boxes of the restriction as they stand, "1".."5"
    QString ApptTimeText; // the accepted appointment time, "HH:mm"
    QTime LastAcceptedApptTime = QTime(0, 0);
    QString NextDrawText; // piece 4 of the heading as last sent
    // INR entry and outside labs (the Enter Information page).
    bool OutsideLabEntered = false;
    int HistoricalEntry = 0; // 1: the visit is recorded for a past INR
    int EntryAccepted = 0; // 1 after the entry panel's OK
    QDate PreviousINRDate; // null: the zero date (no INR before)
    QString PreviousINRValue;
    QString ClearedINRValue; // the header INR remembered by "Clear INR"
    QString ClearedINRDate;

    // Progress notes and their filing.
    QString NoteTitle; // the title the note is filed under (a site parameter's value)
    QString NoteDocumentId; // the created note's number; empty while there is none
    bool NoteSigned = false; // the note has been through the signing at completion
    int CosignPurpose = 0; // 1 note cosigner, 2 provider of lab orders, 0 none
    QString EncounterLocation; // set by SetEClinic or the encounter filing
    // Cosigner (the cosigner dialog): the provider chosen (emptied by every check; sent with
    // the encounter data), the whole chosen list line and the default cosigner's line
    // "number^name". CosignPurpose above says why it is asked.
    QString CosignerId;
    QString SelectedCosignerLine;
    QString DefaultCosignerLine;
    // Completing the visit.
    QString EntryDate; // short date of the entry; empty: ServerToday

    // State of the main form itself.
    int FCreateProgress = 0;
    bool FTabCutWarn = false;
    bool FDosageWarn = false;
    bool IndicChanging = false;
};

} // namespace cvn
