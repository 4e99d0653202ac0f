/*
 * Settles from plain input values when a discharge note may be signed and with what text it opens.
 * dischargeSignAllowed judges the chosen option's fields, composeDischargeText turns the same
 * fields into the text or a message, and dischargeMemoSignAllowed judges the text once the user
 * edits it. The first two test the same required fields separately, so a changed requirement has
 * to be made in both.
 */
#include "app/notes/discharge.h"

namespace cvn {

// The break comes before a line, not after it: "falls" and "bleeding" give
// "\r\nfalls\r\nbleeding", and an empty list gives an empty text.
QString dischargeReasons(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += u"\r\n" + line;
    return text;
}

namespace {

// Lines of blanks do not count as a reason, so a memo holding just line breaks is treated as
// empty.
bool hasLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool dischargeSignAllowed(const DischargeInputs &in)
{
    switch (in.option) {
    case DischargeOption::Moved:
        return !in.destination.trimmed().isEmpty();
    case DischargeOption::Violated:
        return true;
    case DischargeOption::DiscontinuedBy:
        return !in.discontinuedBy.trimmed().isEmpty() && hasLines(in.reasons);
    case DischargeOption::Other:
    case DischargeOption::None:
        // "Other" has no field to fill: its reason goes into the composed memo, where
        // dischargeMemoSignAllowed takes over.
        break;
    }
    return false;
}

bool dischargeMemoSignAllowed(DischargeOption option, const QString &memoText,
                              const QString &dischargeText)
{
    if (option != DischargeOption::Other)
        return true;
    // The memo keeps line feeds where the sentence has "\r\n".
    const QString memo = memoText.trimmed();
    QString sentence = dischargeText;
    sentence.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Both sides are trimmed, so blanks or line breaks added at the ends are no reason. Any other
    // change to the sentence passes.
    return !memo.isEmpty() && memo != sentence.trimmed();
}

DischargeComposition composeDischargeText(const DischargeInputs &in)
{
    DischargeComposition c;
    switch (in.option) {
    case DischargeOption::Moved:
        // A destination of blanks names no one: it is asked for like an empty one.
        if (in.destination.trimmed().isEmpty()) {
            c.message = AppMessage {QStringLiteral("Please indicate where anticoagulation "
                                                   "management will be transferred to."),
                                    QStringLiteral("Destination Needed"), MB_OK | MB_ICONWARNING};
            return c;
        }
        c.text = u"Patient has moved from the " + in.clinicName
            + u" service area and will be transferring anticoagulation management to "
            + in.destination;
        return c;
    case DischargeOption::Violated:
        c.text = QStringLiteral(
            "Patient has not maintained conditions of Anticoagulation Treatment Agreement.  "
            "He/she has been notified that they have been discharged from this clinic, and "
            "will no longer receive warfarin from this facility.");
        return c;
    case DischargeOption::DiscontinuedBy:
        if (in.discontinuedBy.trimmed().isEmpty() || !hasLines(in.reasons)) {
            c.message = AppMessage {QStringLiteral("Please add required information"),
                                    QStringLiteral("Required Information Needed"), MB_OK};
            return c;
        }
        // The reasons start with their own line break, so the first one stands on the line below
        // "reason: ".
        c.text = u"Anticoagulation discontinued on " + in.discontinuedOn + u" by "
            + in.discontinuedBy + u" for the following reason: " + dischargeReasons(in.reasons)
            + u"\r\n";
        return c;
    case DischargeOption::Other:
        // Text and message are both set: the caller shows the box and still opens the memo.
        c.text = QStringLiteral(
            "Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n");
        c.message = AppMessage {QStringLiteral("Please add discharge reason to note."),
                                QStringLiteral("Discharge Reason Needed"), MB_OK | MB_ICONWARNING};
        return c;
    case DischargeOption::None:
        break;
    }
    c.message = AppMessage {QStringLiteral("Must check one of the options."),
                            QStringLiteral("Information Required"), MB_OK | MB_ICONWARNING};
    return c;
}

} // namespace cvn
