/*
 * Decides what may be typed into the outside lab's edits and what an accepted lab does to the
 * header. The functions keep no state: the caller passes in texts, dates and run values and has to
 * store what comes back. Single keys and whole texts go through separate functions built on the
 * same character tests. acceptOutsideLab first looks for a reason to refuse, then settles the INR
 * through CompareCalendarDays and the hematocrit on its own, and only flags the questions that the
 * caller has to ask.
 */
#include "app/visit/inrentry.h"

#include "common/workstation.h"

#include <algorithm>

namespace cvn {

namespace {

constexpr QChar kBackspace = u'\b';

// Compares with the ASCII range because QChar::isDigit() would also take digits of other scripts.
bool asciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool asciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The number of characters after the separator (0 without one).
qsizetype decimalsOf(const QString &text, QChar separator)
{
    // "12.34" has its separator at 2 and a size of 5, which gives 2; "12." gives 0.
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? 0 : text.size() - at - 1;
}

AppMessage warning(const char16_t *text, const char16_t *caption)
{
    return {QString::fromUtf16(text), QString::fromUtf16(caption), MB_OK | MB_ICONWARNING};
}

} // namespace

bool isZeroDate(const QDate &date)
{
    // Years before 1899 count as the zero date too.
    return !date.isValid() || date.year() <= 1899;
}

int CompareCalendarDays(const QDate &first, const QDate &second)
{
    // second is tested first, so two zero dates give 1, as if first were the later one.
    if (isZeroDate(second))
        return 1;
    if (isZeroDate(first))
        return 2;
    return first >= second ? 1 : 2;
}

// The header stands in only when its date text can be read. Otherwise the previous INR keeps its
// zero date and the order is 1.
DayComparison CompareCalendarDays(const QDate &first, const PreviousInr &previous,
                                  const HeaderInr &header)
{
    DayComparison c;
    c.previous = previous;
    if (isZeroDate(previous.date) && !header.dateText.isEmpty()) {
        const QDate shown = readShortDate(header.dateText);
        if (shown.isValid())
            c.previous = {shown, header.value};
    }
    c.order = CompareCalendarDays(first, c.previous.date);
    return c;
}

QString textAfterKey(const EditState &edit, const QString &typed)
{
    QString text = edit.text;
    // With "12.5", a selection from 1 of length 3 and "3" typed, the result is "13".
    if (edit.selectionStart >= 0 && edit.selectionLength > 0) {
        text.replace(edit.selectionStart, edit.selectionLength, typed);
        return text;
    }
    // The clamp matters because QString::insert pads with blanks when the position lies past the
    // end.
    text.insert(std::clamp<qsizetype>(edit.cursor, 0, text.size()), typed);
    return text;
}

bool convertsToNumber(const QString &text)
{
    const QChar separator = decimalSeparator();
    bool digit = false;
    bool separatorSeen = false;
    for (QChar c : text) {
        if (asciiDigit(c)) {
            digit = true;
        } else if (c == separator && !separatorSeen) {
            separatorSeen = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Judges the text the key would make, so the caret and selection count. With a limit of 1, "1"
// typed at the end of "2.5" makes "2.51" and is refused, while at the start it makes "12.5" and
// passes.
bool NumericKeyFilter(const EditState &edit, QChar key, int decimalLimit)
{
    if (key == kBackspace)
        return true;
    const QChar separator = decimalSeparator();
    if (!asciiDigit(key) && key != separator)
        return false;
    const QString after = textAfterKey(edit, QString(key));
    return convertsToNumber(after) && decimalsOf(after, separator) <= decimalLimit;
}

// Looser than convertsToNumber: an empty text and a lone separator pass, since deleting the digit
// of ".5" leaves just that.
bool numericTextAllowed(const QString &text, int decimalLimit)
{
    if (text.isEmpty())
        return true;
    const QChar separator = decimalSeparator();
    if (text.count(separator) > 1 || decimalsOf(text, separator) > decimalLimit)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [separator](QChar c) { return asciiDigit(c) || c == separator; });
}

bool locationKeyAllowed(QChar key)
{
    return key == kBackspace || asciiLetter(key) || asciiDigit(key) || key == u' ' || key == u',';
}

bool phoneKeyAllowed(QChar key)
{
    return key == kBackspace || asciiDigit(key) || key == u'(' || key == u')' || key == u'-'
        || key == u'x' || key == u'X';
}

// "A\r\nB" becomes "A B". Backspace is excluded by name because locationKeyAllowed lets it through
// as a key. Cleaning a cleaned text changes nothing, so it can run on every change.
QString cleanLocationText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n')
            clean.append(u' ');
        else if (c != kBackspace && locationKeyAllowed(c))
            clean.append(c);
    }
    return clean;
}

// Blanks are not in the phone set, so they drop out and the parts close up.
QString cleanPhoneText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (c != kBackspace && phoneKeyAllowed(c))
            clean.append(c);
    }
    return clean;
}

OutsideLabDecision acceptOutsideLab(const OutsideLabInput &in)
{
    OutsideLabDecision d;
    // Set before the checks, so a refusal or an entry with only a hematocrit hands both back
    // unchanged.
    d.previous = in.previous;
    d.header = in.header;
    if (in.location.isEmpty()) {
        d.refusal = warning(u"A lab draw location MUST be entered.", u"Location Required");
        d.refusedField = OutsideLabField::Location;
        return d;
    }
    if (in.inr.isEmpty() && in.hct.isEmpty()) {
        d.refusal = warning(u"Please enter an outside lab value or cancel.", u"Lab Value Needed");
        d.refusedField = OutsideLabField::Value;
        return d;
    }
    // Order 2 means today is earlier than the lab date; a lab drawn today gives 1 and passes.
    if (CompareCalendarDays(in.today, in.labDate) == 2) {
        d.refusal = warning(u"Future dates are not acceptable", u"Future Date Entered");
        d.refusedField = OutsideLabField::Date;
        return d;
    }

    // A hematocrit alone has no INR to put in the header: the visit's INR stays.
    if (!in.inr.isEmpty()) {
        const HeaderInr outside {in.inr, shortDateText(in.labDate)};
        // The header INR before the outside one, and the text it was shown with.
        QString previousDateText;
        // A header emptied by "Clear INR" has no date, so the remembered INR is compared instead.
        // With neither, in.previous stays in use.
        if (!in.header.dateText.isEmpty()) {
            d.previous = {readShortDate(in.header.dateText), in.header.value};
            previousDateText = in.header.dateText;
        } else if (!in.clearedDate.isEmpty()) {
            d.previous = {readShortDate(in.clearedDate), in.clearedValue};
            previousDateText = in.clearedDate;
        }
        const DayComparison c = CompareCalendarDays(in.labDate, d.previous, in.header);
        d.previous = c.previous;
        // Against a header INR of 10 March, a lab of 10 March replaces it, and one of 9 March
        // leaves it and raises the historical question.
        if (c.order == 1) {
            d.header = outside;
            d.uncheckInrOrder = true;
        } else {
            // Puts a cleared INR back in the header. The date text is reused as it was shown and
            // is formatted anew only when the date came from in.previous.
            d.header = {d.previous.value,
                        previousDateText.isEmpty() ? shortDateText(d.previous.date)
                                                   : previousDateText};
            d.historicalQuestion = true;
        }
        // An unfinished visit is resumed with the outside value, whatever its date.
        if (in.tempSavedEntry) {
            // Overrides only the header and the order flag; a historicalQuestion set above stays
            // set.
            d.header = outside;
            d.uncheckInrOrder = true;
        }
    }

    if (!in.hct.isEmpty()) {
        const QDate recorded =
            in.headerHctDateText.isEmpty() ? QDate() : readShortDate(in.headerHctDateText);
        // Only a strictly earlier lab date asks. The same day, or a recorded date that is empty or
        // unreadable, replaces the value without a question.
        if (recorded.isValid() && in.labDate < recorded)
            d.askHctReplacement = true;
        else
            d.hctReplacesHeader = true;
    }
    return d;
}

AppMessage newerHctQuestion()
{
    return {QStringLiteral("More recent HCT already recorded for this patient.\r\ndo you want to "
                           "replace it?"),
            QStringLiteral("Newer HCT Available"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage pastInrQuestion()
{
    return {QStringLiteral("Flow sheet data will be for a past INR. All information will refer "
                           "to that past INR.\r\n\r\nBe sure to COMPLETE (not temp save) the entry "
                           "before exiting.\r\nNo DSN data will be sent."),
            QStringLiteral("Past INR"), MB_OKCANCEL | MB_ICONINFORMATION};
}

AppMessage cancelOutsideLabQuestion()
{
    return {QStringLiteral("Cancel outside INR data?"), QStringLiteral("Update Cancelled"),
            MB_YESNO | MB_ICONQUESTION};
}

AppMessage missedAppointmentFlagSet()
{
    return {QStringLiteral("Missed appointment flag set."), QStringLiteral("Flag Set"),
            MB_OK | MB_ICONINFORMATION};
}

// c.header is left empty, which is the clearing itself. Value and date are tested one by one, so
// clearing an already empty header keeps what the undo needs.
InrClearing clearInr(const HeaderInr &header, const HeaderInr &cleared)
{
    InrClearing c;
    c.cleared = cleared;
    if (!header.value.isEmpty())
        c.cleared.value = header.value;
    if (!header.dateText.isEmpty())
        c.cleared.dateText = header.dateText;
    return c;
}

InrClearing undoClearInr(const HeaderInr &cleared)
{
    // The remembered INR stays remembered, so a repeated undo gives the same header.
    return {cleared, cleared};
}

} // namespace cvn
