// The patient letters' own texts and fields: the tablets as a letter writes them, the
// appointment sentence, the instruction paragraphs of the completed-visit letter and the
// named fields each letter's template is filled with.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

namespace cvn {

// A tablets edit as the letter prints it: "1.5" -> "1½", "0.25" -> "¼"; any other text
// unchanged.
QString LetterTablets(const QString &tablets);

// The appointment sentence: the long date, " at 9:30 am" when the time is chosen, then the
// ending that ApptTimeMode names.
QString AppointmentSentence(QDate date, std::optional<QTime> time, int apptTimeMode);

// LetterText1 and LetterText2 of a letter.
struct LetterTexts
{
    QString LetterText1;
    QString LetterText2;
};

// "No Med Change".
LetterTexts NoMedChangeTexts();

// The "Meds Changed" option chosen in pnlMChange.
struct MedChange
{
    enum class Kind { Hold, Take, WeeklySchedule };
    Kind kind = Kind::WeeklySchedule;
    QString holdDays; // edtHDays
    QString tablets; // edtTTabs
    QString pillStrength; // cboPS
};

// The texts, or the warning that stops the composing.
struct ComposedLetter
{
    std::optional<LetterTexts> texts;
    QString warning;
    QString warningCaption;
};
ComposedLetter ComposeMedChange(const MedChange &change, QDate today);

// The values both letters are filled from.
struct LetterValues
{
    // Site values
    QString LetterHeading;
    QString SiteAddress1;
    QString SiteAddress2;
    QString SiteAddress3;
    QString ClinicFax;
    QString ClinicPhone;
    QString TollFreePhone;
    QString LetterClinicName;
    QString LetterSigner;
    QString LetterSignerTitle;
    // The patient and the header
    QString LetterName;
    QString adr1, adr2, adr3, adr4; // lblSadr1, lblSadr2, lblSadr3, lblCSZ
    QString inrDate; // lblINRdt, in the short date format
    QString inrValue; // lblINRval
    QString appointmentSentence;
    QDate today;
};

struct CompletedVisitValues
{
    std::array<QString, 7> tablets; // Sunday first, as typed
    std::array<QString, 7> milligrams;
    QString pillStrength; // cboPS
    QString AddText;
    QString LetterText2;
    QString ProviderName;
};

struct MissedAppointmentValues
{
    QDate missedDate; // dtpMA
    QString instructions; // memMA
};

using ReportFields = QList<QPair<QString, QString>>;

ReportFields CompletedVisitFields(const LetterValues &common, const CompletedVisitValues &visit);
ReportFields MissedAppointmentFields(const LetterValues &common,
                                     const MissedAppointmentValues &missed);

} // namespace cvn
