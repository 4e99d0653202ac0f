/*
 * Builds the texts and the numbered list under which a visit is filed, from values the caller has
 * already read. The functions do not call each other; their results fit together through the input
 * structs: the adherence code ends the caret line, the trailer closes the comment lines, and
 * compTestList takes both finished results.
 */
#include "app/visit/visitrecord.h"

#include "app/shell/memolines.h"
#include "common/workstation.h"

#include <QRegularExpression>

#include <cstdlib>

namespace cvn {

int apptAdherenceCode(const QDate &inrDate, const QDateTime &scheduledDraw)
{
    // With the draw scheduled for the 10th, an INR on the 9th or 11th gives 1, and one on the 8th
    // or 12th gives 2. Code 3, the missed appointment, never comes from here.
    if (!inrDate.isValid() || !scheduledDraw.isValid())
        return 0;
    const qint64 days = std::llabs(inrDate.daysTo(scheduledDraw.date()));
    return days == 0 ? 0 : days == 1 ? 1 : 2;
}

EClinic SetEClinic(bool phoneOrLetter, bool none, const QString &phoneLocation,
                   const QString &faceToFaceLocation, const QString &noVisitLocation)
{
    EClinic out;
    if (phoneOrLetter) {
        out.EncounterLocation = phoneLocation;
        out.ServiceCategory = QStringLiteral("T");
    } else {
        out.EncounterLocation = faceToFaceLocation;
        out.ServiceCategory = QStringLiteral("A");
    }
    // Comes last because it overrides the place chosen above; the category stays "T" or "A" as set
    // there.
    if (none)
        out.EncounterLocation = noVisitLocation;
    return out;
}

QString VisitRecordLine(const VisitRecordInputs &in)
{
    // Position is the format: the empty second piece must stay, or each later value moves up one.
    const QStringList pieces {in.EntryDate,
                              QString(),
                              in.inrText,
                              in.labText,
                              in.PillStrength,
                              in.weeklyMg,
                              in.dailyMgText,
                              in.patientNotice,
                              in.EncounterDate,
                              in.ProviderId,
                              in.indicationText,
                              in.goalText,
                              QString::number(in.ApptAdherenceCode)};
    return pieces.join(u'^');
}

QString CommentTrailer(const TrailerInputs &in)
{
    // Discharge wins over a temporary save, and both return before the next draw, callback and
    // "COMPLEX PATIENT" lines are considered.
    if (in.discharged)
        return u"Patient d/c'd from clinic - " + in.ProviderInitials;
    if (in.tempSave)
        return u"ENTRY IN PROGRESS - " + in.ProviderInitials.toLower();
    const QString prefix = in.missedAppointment ? QStringLiteral("Missed Appt; return: ")
                                                : QStringLiteral("Next draw: ");
    // The callback falls one day after the date passed in: the 3rd gives the 4th.
    const QString callback = in.callbackAfter.isValid()
        ? u"\r\nCallback: " + shortDateText(in.callbackAfter.addDays(1))
        : QString();
    const QString line = prefix + in.NextDrawText + callback + u" -" + in.ProviderInitials;
    return in.complex ? u"COMPLEX PATIENT\r\n" + line : line;
}

QStringList commentLinesWithTrailer(const QStringList &memoLines, const QString &trailer)
{
    // CR LF stands first so that it counts as one break; matched singly, it would add an empty
    // line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList joined = memoLines;
    if (joined.isEmpty())
        joined.append(QString());
    joined.last() += u"\r\n" + trailer;
    QStringList out;
    for (const QString &line : std::as_const(joined))
        out += line.split(breaks);
    return out;
}

QString filedNoDrawDays(const QString &noDrawDays)
{
    // A text comparison, not a numeric one: "" and "0" are filed empty, "1" and "10" are kept.
    return noDrawDays < u"1" ? QString() : noDrawDays;
}

QList<QPair<QString, QString>> compTestList(const CompTestInputs &in)
{
    // Each count precedes its block, so a reader can find where the next begins. Two comments and
    // three letter lines give the count 2 at "5", comments at "6" and "7", the count 3 at "8" and
    // letter lines at "9" to "11".
    QStringList values;
    values << in.PatientId << in.VisitRecordLine << in.SaveMode;
    const QString hct = in.hctText.isEmpty()
        ? QString()
        : in.hctText + u'|' + shortDateText(in.inrEntryDate) + u'|' + in.labLocation;
    values << in.NoDrawDays + u'^' + in.ClinicLocation.section(u';', 0, 0) + u"^^" + hct;
    values << in.complicationItem;
    values << QString::number(in.comments.size()) << in.comments;
    // The letter's memo text is one item with its line breaks; the server keeps lines.
    QStringList letterLines;
    for (const QString &item : in.letterInstructions)
        letterLines << memoLines(item);
    values << QString::number(letterLines.size()) << letterLines;
    QList<QPair<QString, QString>> out;
    out.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        out.append({QString::number(i), values.at(i)});
    return out;
}

} // namespace cvn
