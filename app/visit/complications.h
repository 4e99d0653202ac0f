// The complications of a visit without widgets: the boxes with their captions and weights,
// ComplicationCode as the box handlers keep it, the complications text quoted by the note
// and filed with the visit, and the parameters of filing the complications alone
// ("QXKT3 COMPENT").
#pragma once

#include "app/shell/appmessage.h"
#include "app/shell/memolines.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace cvn {

// The boxes of the complications page, in the order their items stand in the text.
enum class ComplicationBox {
    Death, // ckbMCDeath
    CriticalArea, // ckbMCR
    Hospitalization, // ckbMCH
    HemoglobinDrop, // ckbMChgb
    Transfusion, // ckbMCtran
    OtherMajor, // ckbMCother: its content is the comment, it adds no item of its own
    Minor, // ckbMinorC
    Thrombotic, // ckbTT
};
inline constexpr int kComplicationBoxCount = 8;

struct ComplicationBoxInfo
{
    const char *name; // the control's name
    QString caption; // empty for ckbMinorC, whose memo describes it
    QString hint;
    int weight; // 1 a major bleed, 10 the minor bleed, 100 the thrombotic event
};
const ComplicationBoxInfo &complicationBoxInfo(ComplicationBox box);

// What checking or unchecking a box does to ckbCC.
enum class CommentBoxChange { None, Check, Uncheck };
struct ComplicationToggle
{
    int code = 0;
    CommentBoxChange comment = CommentBoxChange::None;
};
// A box was checked or unchecked: the new ComplicationCode and what becomes of ckbCC.
// Unchecking subtracts only while the code is above 0 (the thrombotic event: at least 1),
// so that cancelling, which sets the code to 0 before it unchecks the boxes, leaves 0.
ComplicationToggle complicationBoxToggled(int code, ComplicationBox box, bool checked,
                                          bool commentEmpty);

// ckbCC checked: nothing when there is something to comment on, else the refusal
// ("Select Complication"), after which ckbCC is unchecked again.
std::optional<AppMessage> commentBoxRefusal(int code);

// The page's selection as the complications text needs it.
struct ComplicationSelection
{
    std::array<bool, kComplicationBoxCount> checked {};
    bool commentChecked = false; // ckbCC
    QString comment; // memMCother's text
};
// One item per checked box, each followed by "^": "MB:" + caption for the major bleeds but
// "Other", "Minor Bleed", "Thrombotic event", then "C:" + line for every comment line when
// ckbCC is checked.
QString complicationsText(const ComplicationSelection &selection);

// The parameters of "QXKT3 COMPENT": the patient, the provider, the code in decimal, the
// text with the filing stamp appended ("^         entered: " + today + " -" + initials),
// and the complication's date; dates in the workstation's short date format.
struct ComplicationFiling
{
    QString patientId;
    QString providerId;
    QString providerInitials;
    int code = 0;
    QString text; // complicationsText()
    QDate today;
    QDate date; // dtpComp
};
QStringList complicationFilingParameters(const ComplicationFiling &filing);

// The complications of the visit as its completion files them: code + "|" + date + "^" +
// text, or empty when the code is 0.
struct ComplicationEntry
{
    int code = 0;
    QDate date;
    QString text;
};
QString complicationItem(const ComplicationEntry &entry);

// btnFileC with nothing to file, and its question before filing.
AppMessage nothingToFileAloneMessage();
AppMessage fileComplicationsOnlyQuestion();
// btnCCom with nothing to file.
AppMessage nothingToFileOnCompletionMessage();

} // namespace cvn
