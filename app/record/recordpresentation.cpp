/*
 * Turns the parsed record, the run values and the flowsheet into plain display structs, without
 * touching the session or a widget. preferencesOf reads the record alone, while headerFlagsOf also
 * reads the run values, so the record has to be applied to them first. entryInProgressOf likewise
 * depends on the saved entry status already being there.
 */
#include "app/record/recordpresentation.h"

#include "common/pieces.h"
#include "common/workstation.h"

namespace cvn {

PreferencesDisplay preferencesOf(const AnticoagRecord &record)
{
    PreferencesDisplay p;
    p.specialInstructions = record.specialInstructions;
    p.risks = record.risks;
    p.people = record.people;
    p.duration = record.durationText;
    p.startDate = record.startDateText;
    p.orientationDate = record.orientationDateText;
    // One text carries three cases: "Indefinite" sets noStopDate, "Inactive" sets complexity level
    // 2 below, and other text is shown as the stop date. The first two leave stopDate empty.
    p.noStopDate = record.stopDateText == u"Indefinite";
    if (!p.noStopDate && record.stopDateText != u"Inactive")
        p.stopDate = record.stopDateText;
    // An optional without a value never equals a number, so a missing piece reads as not
    // permitted.
    p.machineMessagesAllowed = record.messagePermission == 2;
    p.morningMeds = record.morningMeds == 1;
    // "Inactive" outranks the stored complexity: a stored 1 becomes 2. A missing complexity gives
    // 0.
    p.complexityLevel = record.stopDateText == u"Inactive" ? 2 : record.complexity.value_or(0);
    p.signedAgreement = record.signedAgreement == u"Y";
    p.noDrawDays = record.noDrawDays;
    p.bridgingEligible = record.bridgingEligible;
    p.hasBridgingComments = !record.bridgingComments.isEmpty();
    return p;
}

QString newPatientPhoneLine(const ContactDisplay &contact)
{
    const QString home = QStringLiteral("Home Phone: ") + contact.homePhone;
    const QString work = QStringLiteral("Work Phone: ") + contact.workPhone;
    // Trailing blanks only: the captions keep their own inner blanks.
    const auto chopped = [](QString text) {
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    };
    // With an empty work number the blank after the caption goes too, leaving "Work Phone:".
    return chopped(home) + QStringLiteral(";  ") + chopped(work);
}

HeaderFlags headerFlagsOf(const AnticoagRecord &record, const RunValues &values)
{
    HeaderFlags f;
    // Taken from the run values, which keep their earlier level when the record brings none.
    f.complexityLevel = record.stopDateText == u"Inactive" ? 2 : values.ComplexityLevel;
    f.machineMessagesAllowed = record.messagePermission == 2;
    QString people = record.people.join(QStringLiteral(", "));
    // A single "&" in a caption marks a shortcut key; "A & B" becomes "A && B" so that one "&" is
    // displayed.
    people.replace(u'&', QStringLiteral("&&"));
    f.peopleText = people;
    f.signedAgreement = values.SignedAgreement;
    f.incompleteEntry = values.SavedEntryStatus == u"TEMPSAVE";
    return f;
}

DosingDisplay dosingOf(const NewestEntryDosing &dosing)
{
    DosingDisplay d;
    // Recorded daily milligrams take precedence and never get the "Suggested" caption.
    if (dosing.fromDailyMg) {
        d.schedule = scheduleFromDailyMg(dosing.dailyMg.join(u'|'), dosing.pillStrength);
        return d;
    }
    d.schedule = suggestedSchedule(dosing.pillStrength);
    if (dosing.suggested)
        d.caption = QStringLiteral("Suggested Daily Dosing");
    return d;
}

std::optional<EntryInProgress> entryInProgressOf(const FlowsheetData &flowsheet,
                                                 const RunValues &values)
{
    if (values.SavedEntryStatus != u"TEMPSAVE" || flowsheet.count() == 0)
        return std::nullopt;
    EntryInProgress e;
    // A negative row means no newest entry is marked, so the last row is used. The count test
    // above keeps that index from being negative.
    const int highest =
        flowsheet.NewestEntryRow >= 0 ? flowsheet.NewestEntryRow : flowsheet.count() - 1;
    e.comments = flowsheet.FlowComments.value(highest);
    // last() needs a non-empty list. The line is blanked, not removed, so three comment lines stay
    // three.
    if (!e.comments.isEmpty())
        e.comments.last().clear();
    const FlowHeader chosen = readFlowHeader(flowsheet.FlowEntries.value(highest));
    e.patientNotice = chosen.patientNotice;
    const std::optional<FlowHeader> newest = newestFlowEntry(flowsheet);
    if (newest && !newest->location.isEmpty() && newest->location != u"QNMC"
        && !newest->inr.isEmpty()) {
        e.inr = chosen.inr;
        e.inrDate = readShortDate(chosen.inrDate);
    }
    return e;
}

} // namespace cvn
