// The visit as its completion files it, without widgets: the appointment adherence code, the
// encounter place of SetEClinic, the caret line of the entry (VisitRecordLine), the line
// that closes the comments (CommentTrailer) and the list of "QXKT1 COMPTEST".
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cvn {

// ApptAdherenceCode of an INR drawn on inrDate against the draw scheduled at the last visit:
// 0 on the scheduled day, 1 one calendar day off, 2 more. Calendar days are compared (the
// time of day of the appointment does not make a day late count as on the day), and a
// patient with no scheduled draw (a first visit) is on the day.
int apptAdherenceCode(const QDate &inrDate, const QDateTime &scheduledDraw);

// SetEClinic: where the encounter is filed and its service category.
struct EClinic
{
    QString EncounterLocation;
    QString ServiceCategory;
};
// phoneOrLetter: rbPhoneS, rbPhoneC or rbLetter checked; none: ckbNone checked.
EClinic SetEClinic(bool phoneOrLetter, bool none, const QString &phoneLocation,
                   const QString &faceToFaceLocation, const QString &noVisitLocation);

struct VisitRecordInputs
{
    QString EntryDate;
    QString inrText; // lblINRval; empty when the INR was cleared
    QString labText; // "loc|phone|fax" or "QNMC"
    QString PillStrength; // shortest text
    QString weeklyMg; // edtTotM, or "---"
    QString dailyMgText; // seven texts joined by "|"
    QString patientNotice; // edtPtNote
    QString EncounterDate;
    QString ProviderId;
    QString indicationText; // cbxIndic
    QString goalText; // cbxINRGoal
    int ApptAdherenceCode = 0;
};
// The thirteen "^" pieces of the entry.
QString VisitRecordLine(const VisitRecordInputs &in);

struct TrailerInputs
{
    bool discharged = false; // ckbDC
    bool tempSave = false; // SaveMode "TEMPSAVE"
    bool complex = false; // rbComp
    bool missedAppointment = false; // ApptAdherenceCode 3
    QString NextDrawText;
    QDate callbackAfter; // dtpNextApp when ckbPlusDay is checked; null: no callback
    QString ProviderInitials;
};
QString CommentTrailer(const TrailerInputs &in);

// The comment lines as filed: the memo's lines with the trailer after the last one (an
// empty memo gives an empty line and the trailer). Each line is one subscript of the list,
// so a line that holds a line break (a memo line with CR LF, or the trailer's own breaks)
// is filed as the lines it shows: the count is the number of lines the flowsheet will show.
QStringList commentLinesWithTrailer(const QStringList &memoLines, const QString &trailer);

// Step 24: a no-draw text that sorts before "1" (empty, or a "0" for none) is filed empty.
QString filedNoDrawDays(const QString &noDrawDays);

struct CompTestInputs
{
    QString PatientId;
    QString VisitRecordLine;
    QString SaveMode;
    QString NoDrawDays; // as filed (filedNoDrawDays)
    QString ClinicLocation; // its first ";" piece is filed
    QString hctText; // edtNewHCT; empty: no HCT item
    QDate inrEntryDate; // dtpINR
    QString labLocation; // edtLoc
    QString complicationItem; // empty when ComplicationCode is 0
    QStringList comments; // commentLinesWithTrailer
    // LetterInstructions: each item is filed as the memo lines it holds, like the comments.
    QStringList letterInstructions;
};
// The one list parameter of "QXKT1 COMPTEST": subscripts "0", "1", ... in order.
QList<QPair<QString, QString>> compTestList(const CompTestInputs &in);

} // namespace cvn
