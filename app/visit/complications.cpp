/*
 * Turns the complication boxes of a visit into one number, one text and the server's parameters,
 * with no widget involved. A table gives each box its caption, hint and weight; toggling adds or
 * subtracts that weight in a code the caller holds and passes in again. The text is built from the
 * boxes' state instead of the code, so the caller has to keep the two in step.
 */
#include "app/visit/complications.h"

#include "common/workstation.h"

namespace cvn {

namespace {

// The index is the enum value, so the rows must stay in the order of ComplicationBox. The weights
// keep the kinds apart in one sum: six major boxes reach at most 6, so two majors, the minor and
// the thrombotic event give 2 + 10 + 100 = 112.
const ComplicationBoxInfo &info(int index)
{
    static const std::array<ComplicationBoxInfo, kComplicationBoxCount> boxes {{
        {"ckbMCDeath", QStringLiteral("Death"),
         QStringLiteral("Major Bleeding Complication: Resulting in Death"), 1},
        {"ckbMCR", QStringLiteral("Bleed into critical area or organ"),
         QStringLiteral(
             "Major Bleed into critical area or organ (e.g., Intracranial, Retroperitoneal, etc.)"),
         1},
        {"ckbMCH", QStringLiteral("Resulting in hospitalization"),
         QStringLiteral("Major Bleeding Complication: Resulting in Hospitalization"), 1},
        {"ckbMChgb", QStringLiteral("Drop in hemoglobin of 2gm/dl or more"),
         QStringLiteral("Major Bleeding Complication: Drop in Hemoglobin of 2 milligrams per "
                        "deciliter or more"),
         1},
        {"ckbMCtran", QStringLiteral("Requiring transfusion of 2 or more units"),
         QStringLiteral(
             "Major Bleeding Complication: Requiring transfusion of 2 or more units of blood"),
         1},
        {"ckbMCother", QStringLiteral("Other (add comment)"),
         QStringLiteral("Other Major Bleeding Complication: add comment"), 1},
        {"ckbMinorC", QString(),
         QStringLiteral("Minor Bleeding Complication: Any other (ecchymosis, epistaxis, "
                        "hematuria, etc.) without a definable cause (i.e. hematuria r/t UTI, "
                        "bruise r/t trauma, epistaxis r/t URI, etc.)."),
         10},
        {"ckbTT", QStringLiteral("Thrombotic event: EXPLAIN"), QString(), 100},
    }};
    // There is no range check: the index must be 0 to 7.
    return boxes[static_cast<size_t>(index)];
}

} // namespace

const ComplicationBoxInfo &complicationBoxInfo(ComplicationBox box)
{
    return info(static_cast<int>(box));
}

// Nothing here remembers which boxes are checked, so call it once per real change; a repeated
// check would add the weight twice. Unchecking the minor bleed at code 11 leaves 1.
ComplicationToggle complicationBoxToggled(int code, ComplicationBox box, bool checked,
                                          bool commentEmpty)
{
    const int weight = complicationBoxInfo(box).weight;
    ComplicationToggle out {code, CommentBoxChange::None};
    // A comment that has text keeps its box checked when the complication that asked for it goes.
    const CommentBoxChange uncheckComment =
        commentEmpty ? CommentBoxChange::Uncheck : CommentBoxChange::None;
    if (box == ComplicationBox::Thrombotic) {
        // The event must be explained: checking it asks for the comment.
        if (checked) {
            out.code += weight;
            out.comment = CommentBoxChange::Check;
        } else if (code >= 1) {
            // At code 0 neither the code nor the comment box changes, unlike the "Other" box
            // below, whose unchecking can still clear an empty comment.
            out.code -= weight;
            out.comment = uncheckComment;
        }
        return out;
    }
    if (checked)
        out.code += weight;
    else if (code > 0)
        out.code -= weight;
    if (box == ComplicationBox::OtherMajor)
        out.comment = checked ? CommentBoxChange::Check : uncheckComment;
    return out;
}

std::optional<AppMessage> commentBoxRefusal(int code)
{
    if (code > 0)
        return std::nullopt;
    return AppMessage {QStringLiteral("Please select a complication to comment on."),
                       QStringLiteral("Select Complication"), MB_OK | MB_ICONWARNING};
}

// Death and the minor bleed with the comment line "fell" give "MB:Death^Minor Bleed^C:fell^".
QString complicationsText(const ComplicationSelection &selection)
{
    const auto checked = [&selection](ComplicationBox box) {
        return selection.checked[static_cast<size_t>(box)];
    };
    QString text;
    for (ComplicationBox box :
         {ComplicationBox::Death, ComplicationBox::CriticalArea, ComplicationBox::Hospitalization,
          ComplicationBox::HemoglobinDrop, ComplicationBox::Transfusion}) {
        if (checked(box))
            text += u"MB:" + complicationBoxInfo(box).caption + u'^';
    }
    // The minor bleed has an empty caption and the thrombotic one is a prompt, so both use fixed
    // words.
    if (checked(ComplicationBox::Minor))
        text += QStringLiteral("Minor Bleed^");
    if (checked(ComplicationBox::Thrombotic))
        text += QStringLiteral("Thrombotic event^");
    if (selection.commentChecked) {
        for (const QString &line : memoLines(selection.comment))
            text += u"C:" + line + u'^';
    }
    return text;
}

// The parameters are positional, so their order must not change.
QStringList complicationFilingParameters(const ComplicationFiling &filing)
{
    return {filing.patientId, filing.providerId, QString::number(filing.code),
            filing.text + u"^         entered: " + shortDateText(filing.today) + u" -"
                + filing.providerInitials,
            shortDateText(filing.date)};
}

// The text holds "^" itself, so only the first "^" ends the date: code 11 gives "11|", the date,
// "^" and the text.
QString complicationItem(const ComplicationEntry &entry)
{
    if (entry.code <= 0)
        return {};
    return QString::number(entry.code) + u'|' + shortDateText(entry.date) + u'^' + entry.text;
}

AppMessage nothingToFileAloneMessage()
{
    return {QStringLiteral("Nothing to file."), QStringLiteral("No Changes Made"),
            MB_OK | MB_ICONINFORMATION};
}

// The buttons are OK and Cancel, so the answer to test for is IDOK, not IDYES.
AppMessage fileComplicationsOnlyQuestion()
{
    return {QStringLiteral("This will file JUST the complications report and exit.\r\nNo other "
                           "information will be saved."),
            QStringLiteral("File Complications Only"), MB_OKCANCEL | MB_ICONINFORMATION};
}

AppMessage nothingToFileOnCompletionMessage()
{
    return {QStringLiteral("Nothing to file."), QStringLiteral("No Changes"),
            MB_OK | MB_ICONWARNING};
}

} // namespace cvn
