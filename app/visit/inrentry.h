// The rules of the INR entry and the outside lab: the calendar-day comparison, the key
// rules of the outside lab's edits, the acceptance of an outside lab (which check refuses
// it, what the header then shows, which question follows) and "Clear INR" with its undo.
// The Enter Information page only wires keys and widgets to them.
#pragma once

#include "app/shell/appmessage.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>

namespace cvn {

// The INR the header shows: its text (may begin with "<" or ">") and its date in the
// workstation's short date format. Either may be empty.
struct HeaderInr
{
    QString value;
    QString dateText;

    friend bool operator==(const HeaderInr &a, const HeaderInr &b)
    {
        return a.value == b.value && a.dateText == b.dateText;
    }
};

// PreviousINRDate / PreviousINRValue: the header INR before an outside lab replaced it. A
// null date is the zero date (30 Dec 1899): no INR before.
struct PreviousInr
{
    QDate date;
    QString value;
};

// Whether a date is the zero date (null, or in the year 1899).
bool isZeroDate(const QDate &date);

// 1 when the calendar day of first is the same as or later than that of second, 2 when it
// is earlier. The zero date is earlier than any day.
int CompareCalendarDays(const QDate &first, const QDate &second);

// CompareCalendarDays against the previous INR, with its zero-date rule made explicit:
// when the previous INR has the zero date and the header shows a date, the comparison is
// against the header's date and the previous INR becomes the header's INR (returned in
// `previous`; the caller keeps it as its PreviousINRDate/Value).
struct DayComparison
{
    int order = 1;
    PreviousInr previous;
};
DayComparison CompareCalendarDays(const QDate &first, const PreviousInr &previous,
                                  const HeaderInr &header);

// The state of a line edit a key is typed into.
struct EditState
{
    QString text;
    int cursor = 0;
    int selectionStart = -1; // -1: no selection
    int selectionLength = 0;
};

// The text the edit would hold once the characters are typed (or pasted): the selection
// (or nothing, at the caret) replaced by them.
QString textAfterKey(const EditState &edit, const QString &typed);

// Whether the text reads as a number: digits with at most one decimal separator (the
// workstation's) and at least one digit ("5", "5.", ".5"; not "." or "").
bool convertsToNumber(const QString &text);

// NumericKeyFilter: whether a typed character passes. Backspace always does; any other
// character only when it is a digit or the workstation's decimal separator and the text it
// would make converts to a number with at most decimalLimit characters after the separator.
bool NumericKeyFilter(const EditState &edit, QChar key, int decimalLimit);

// Whether a whole text is one NumericKeyFilter could have built (what a paste may bring
// in): empty, or digits with at most one separator and at most decimalLimit decimals.
bool numericTextAllowed(const QString &text, int decimalLimit);

// The characters the location and the phone and fax edits take (backspace always).
bool locationKeyAllowed(QChar key);
bool phoneKeyAllowed(QChar key);

// The location as it is kept on every change: line feeds become blanks, carriage returns
// go, and so do characters outside its set (a paste cannot bring in the record's
// delimiters "^" and "|").
QString cleanLocationText(const QString &text);
// The phone or fax number likewise: only its characters stay.
QString cleanPhoneText(const QString &text);

// What the outside-lab page holds when "OK" (btnINRClose) is pressed, and the run values
// the acceptance reads.
struct OutsideLabInput
{
    QString location; // edtLoc
    QString inr; // edtNewInr
    QString hct; // edtNewHCT
    QDate labDate; // dtpINR
    QDate today; // the workstation's clock
    HeaderInr header; // lblINRval / lblINRdt
    QString headerHctDateText; // lblHCTdate
    QString clearedValue; // ClearedINRValue
    QString clearedDate; // ClearedINRDate
    PreviousInr previous; // PreviousINRDate / PreviousINRValue
    bool tempSavedEntry = false; // SavedEntryStatus is "TEMPSAVE"
};

// The edit a refused outside lab sends the focus to.
enum class OutsideLabField { Location, Value, Date };

struct OutsideLabDecision
{
    // A check refused the entry (nothing below applies): its box and the field to fix.
    std::optional<AppMessage> refusal;
    OutsideLabField refusedField = OutsideLabField::Location;

    PreviousInr previous; // the run values after the acceptance
    HeaderInr header; // what the header shows after the acceptance
    bool uncheckInrOrder = false; // ckbINROrder: the outside INR stands for the local draw
    bool historicalQuestion = false; // the outside INR is older: "Add as historical entry?"
    // The hematocrit: ask before replacing a newer recorded one; otherwise whether the
    // entered one becomes the header's.
    bool askHctReplacement = false;
    bool hctReplacesHeader = false;
};

// The acceptance of an outside lab, in the order its checks run. An entry with an HCT and
// no INR leaves the header INR as it is (it has no INR to replace it with); a new HCT that
// is not older than the recorded one becomes the header's without a question.
OutsideLabDecision acceptOutsideLab(const OutsideLabInput &input);

// The boxes of the outside lab.
AppMessage newerHctQuestion();
AppMessage pastInrQuestion();
AppMessage cancelOutsideLabQuestion();
AppMessage missedAppointmentFlagSet();

// "C&lear INR" and "&Undo" of btnNoINR.
inline constexpr const char16_t *kClearInrCaption = u"C&lear INR";
inline constexpr const char16_t *kUndoClearCaption = u"&Undo";

struct InrClearing
{
    HeaderInr header; // what the header (and the entry's copies) show
    HeaderInr cleared; // ClearedINRValue / ClearedINRDate
};
// Clearing: the header's non-empty texts are remembered (an empty one keeps what was
// remembered before) and the header is emptied.
InrClearing clearInr(const HeaderInr &header, const HeaderInr &cleared);
// The undo: the header takes back what was remembered.
InrClearing undoClearInr(const HeaderInr &cleared);

} // namespace cvn
