/*
 * Parses the server's answers for the record load into structures ready to display, and holds the
 * rules for what is shown from them: reminder, no-draw days, letter name, INR colour and messages.
 * Missing lines are read as empty texts, so a short answer still yields a partly filled result.
 * parseAnticoagRecord gathers what was wrong in problems, which incompleteRecordMessage can put
 * into words. The other functions take plain values and keep no state.
 */
#include "app/record/recorddata.h"

#include "app/record/chartpoints.h"
#include "common/pieces.h"
#include "common/workstation.h"

namespace cvn {

namespace {

// Pieces 2, 3, ... of a line up to the first empty one.
QStringList listFrom(const QString &line)
{
    // Piece 1 is skipped, and a gap ends the list: "x^a^b^^c" gives a and b, and c is not read.
    // The loop relies on Piece returning an empty text past the end.
    QStringList items;
    for (int n = 2;; ++n) {
        const QString piece = Piece(line, n);
        if (piece.isEmpty())
            break;
        items.append(piece);
    }
    return items;
}

// An integer piece: nothing when empty; a note when it is not an integer.
std::optional<int> integerPiece(const QString &line, int n, QStringList &problems)
{
    // An empty piece is normal and leaves no note; only text that cannot be read as an integer
    // does.
    const QString text = Piece(line, n).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        problems.append(
            QStringLiteral("line 4 piece %1 is not a whole number (\"%2\")").arg(n).arg(text));
        return std::nullopt;
    }
    return value;
}

} // namespace

HematocritLine parseHematocrit(const QStringList &lines)
{
    const QString line = lines.value(0);
    HematocritLine h;
    h.value = Piece(line, 1);
    h.dateText = Piece(line, 2);
    const QString test = Piece(line, 3).toUpper();
    // Any other test name, an empty one included, counts as not hemoglobin.
    h.hemoglobin = test.contains(u"HGB") || test.contains(u"HEMOGLOBIN");
    return h;
}

InrHistory parseInrHistory(const QStringList &lines)
{
    InrHistory history;
    // The answer has the newest result first; walking it backwards puts the oldest first in
    // offers.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        history.offers.append({Piece(line, 1), Piece(line, 4), Piece(line, 3)});
    }
    const QString newest = lines.value(0);
    history.lastValue = Piece(newest, 1);
    history.lastDateText = Piece(newest, 3);
    return history;
}

ContactRecord parseContact(const QStringList &addressLines, const QStringList &phoneLines)
{
    const QString a = addressLines.value(0);
    ContactRecord r;
    // A reference into r, so filling c fills the record that is returned.
    ContactDisplay &c = r.display;
    // The blank added here makes an empty street line " " rather than "", and the tests below
    // compare with exactly that. Change both together.
    c.street1 = Piece(a, 1) + u' ';
    c.street2 = Piece(a, 2) + u' ';
    c.street3 = Piece(a, 3) + u' ';
    const QString city = Piece(a, 4);
    const QString state = Piece(a, 5);
    const QString zip = Piece(a, 6);
    // Without this test a missing address would show as a lone comma and blanks.
    if (!(city.isEmpty() && state.isEmpty() && zip.isEmpty()))
        c.cityLine = city + QStringLiteral(",  ") + state + QStringLiteral("  ") + zip + u' ';
    // Empty street lines let the lines below move up.
    if (c.street2 == u" ") {
        c.street2 = c.street3;
        c.street3.clear();
    }
    // Reached with " " only when streets 2 and 3 are both empty; then the city line moves up to
    // street 2. With only street 2 empty, street 3 has already moved up and the city line stays
    // where it is.
    if (c.street2 == u" ") {
        c.street2 = c.cityLine;
        c.cityLine.clear();
    }
    r.badAddress = Piece(a, 7) == u"1";
    c.temporaryAddress = Piece(a, 8) == u".121";
    const QString phones = phoneLines.value(0);
    c.homePhone = Piece(phones, 1);
    c.workPhone = Piece(phones, 2);
    return r;
}

AppMessage badAddressMessage()
{
    return {QStringLiteral("Patient has a 'Bad Address Indicator' flag.\r\nPlease confirm his/her "
                           "contact information and\r\ncorrect it if necessary."),
            QStringLiteral("Bad Address Indicator"), MB_OK | MB_ICONWARNING};
}

AnticoagRecord parseAnticoagRecord(const QStringList &lines)
{
    AnticoagRecord r;
    // A short answer is noted but still parsed, so that what did arrive can be shown. Lines beyond
    // the sixth are ignored without a note.
    if (lines.size() < 6)
        r.problems.append(QStringLiteral("%1 of 6 lines").arg(lines.size()));
    r.specialInstructions = listFrom(lines.value(0));
    r.risks = listFrom(lines.value(1));
    r.people = listFrom(lines.value(2));
    const QString l4 = lines.value(3);
    r.goalRange = Piece(l4, 2);
    // Piece 3 holds text and code joined by "=": "Beta=X1" gives the text "Beta" and the code
    // "X1".
    const QString indication = Piece(l4, 3);
    r.indicationText = Piece(indication, u'=', 1);
    r.indicationCode = Piece(indication, u'=', 2);
    r.nextDrawText = Piece(l4, 4);
    r.startDateText = Piece(l4, 5);
    r.stopDateText = Piece(l4, 6);
    r.durationText = Piece(l4, 7);
    r.signedAgreement = Piece(l4, 8);
    r.orientationDateText = Piece(l4, 9);
    // The numeric pieces stay unset when empty or unreadable, which keeps "not sent" apart from a
    // real 0.
    r.complexity = integerPiece(l4, 10, r.problems);
    r.messagePermission = integerPiece(l4, 11, r.problems);
    r.morningMeds = integerPiece(l4, 12, r.problems);
    r.savedEntryStatus = Piece(l4, 13);
    r.feeBasis = integerPiece(l4, 14, r.problems);
    r.feeBasisExpirationText = Piece(l4, 15);
    // Pieces 16, 19 and 20 are not read here, so the numbering jumps.
    r.standingOrderExpirationText = Piece(l4, 17);
    r.reminderDateText = Piece(l4, 18);
    r.noDrawDays = Piece(l4, 21);
    r.reminderLines = listFrom(lines.value(4));
    const QString l6 = lines.value(5);
    r.bridgingEligible = Piece(l6, 1) == u"1";
    // listFrom starts at piece 2, so the eligibility flag in piece 1 does not turn up among the
    // comments.
    r.bridgingComments = listFrom(l6);
    return r;
}

ReminderPresentation reminderFor(const QString &reminderDateText, const QStringList &reminderLines,
                                 const QString &patientName, QDate today)
{
    ReminderPresentation r;
    // The date decides whether there is a reminder: lines without a date are ignored.
    if (reminderDateText.isEmpty())
        return r;
    r.date = readShortDate(reminderDateText);
    r.state = 1;
    // State 1 is a reminder that is not due, or whose date cannot be read; state 2 is one due
    // today or earlier, and only that has a message.
    if (r.date.isValid() && r.date <= today) {
        QString text;
        // Each line gets a blank in front, so "Call" and "lab" read " Call lab".
        for (const QString &line : reminderLines)
            text += u' ' + line;
        r.message = QStringLiteral("Anticoagulation Reminder message for ") + patientName
            + QStringLiteral(": \r\n") + text;
        r.state = 2;
    }
    return r;
}

NoDrawPresentation presentNoDrawDays(const QString &digits)
{
    // The blanks belong to the names, as the caption is joined without a separator: "135" gives
    // "Mon Wed Fri", while "24" gives a caption that begins with a blank.
    static const char16_t *const names[] = {u"Mon", u" Tues", u" Wed", u" Thur", u" Fri"};
    NoDrawPresentation p;
    for (int day = 0; day < 5; ++day) {
        // The loop runs over the days, not the digits, so the order of the digits and repeated
        // ones make no difference.
        if (digits.contains(QChar(u'1' + day))) {
            p.days[day] = true;
            p.caption += QString::fromUtf16(names[day]);
        }
    }
    return p;
}

QString salutationFor(const QString &sex)
{
    if (sex == u"M")
        return QStringLiteral("Mr. ");
    if (sex == u"F")
        return QStringLiteral("Ms. ");
    // Any other value gives no salutation, and letterNameFor then starts with the first name.
    return QString();
}

QString letterNameFor(const QString &salutation, const QString &patientName)
{
    const QString last = Piece(patientName, u',', 1);
    const qsizetype comma = patientName.indexOf(u',');
    // Everything after the first comma counts as the first name: "LAST,FIRST M" with "Mr. "
    // becomes "Mr. FIRST M LAST". Without a comma the whole name is the last name.
    const QString first = comma < 0 ? QString() : patientName.mid(comma + 1);
    return salutation + first + u' ' + last;
}

InrColouring colourLastInr(const QString &inrText, const QString &goalText)
{
    InrColouring c;
    // The order of these tests matters: a text that starts with two blanks keeps the default
    // colour even if it holds ">" or "<".
    if (inrText.startsWith(QStringLiteral("  ")))
        return c;
    // Such a value cannot be read as a number, so it is settled before the conversion, and without
    // needing a goal.
    if (inrText.contains(u'>') || inrText.contains(u'<')) {
        c.colour = InrColour::OutOfGoal;
        return c;
    }
    if (inrText.isEmpty() || goalText.isEmpty())
        return c;
    bool ok = false;
    const float value = inrText.trimmed().toFloat(&ok);
    if (!ok || value == 999.0f)
        return c;
    bool lowOk = false;
    bool highOk = false;
    const float low = Piece(goalText, u'-', 1).trimmed().toFloat(&lowOk);
    const float high = Piece(goalText, u'-', 2).trimmed().toFloat(&highOk);
    // Each bound is kept only if it can be read, so a goal with one readable bound is tested
    // against that one alone.
    if (lowOk)
        c.goalLow = low;
    if (highOk)
        c.goalHigh = high;
    c.colour = InrColour::InGoal;
    // The bounds themselves are in goal: for "2.0-3.0" a value of 3.0 is in and 3.1 is out. Value
    // and bounds are all floats, so equal texts compare equal.
    if ((c.goalHigh && value > *c.goalHigh) || (c.goalLow && value < *c.goalLow))
        c.colour = InrColour::OutOfGoal;
    return c;
}

OutsideInrs parseOutsideInrs(const QStringList &lines)
{
    OutsideInrs o;
    // Walked backwards too, but here the last line is the newest, so offers start with the newest,
    // the reverse of parseInrHistory.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        const QString value = Piece(line, 1);
        if (value.isEmpty())
            continue;
        const QString plotted = strippedInrValue(value);
        // The test sees both the value as sent and its stripped form; the offer below keeps the
        // value as sent.
        if (!outsideInrQualifies(value, plotted))
            continue;
        if (const std::optional<double> number = chartNumber(plotted); number && *number > 7)
            o.axisMaximum = *number;
        o.offers.append({value, Piece(line, 2), Piece(line, 3)});
    }
    // Taken without the filter above, so the newest value may be one that is not offered. For an
    // empty answer the index is -1, for which value() returns an empty text.
    const QString newest = lines.value(lines.size() - 1);
    o.newestValue = Piece(newest, 1);
    o.newestDateText = Piece(newest, 3);
    return o;
}

int outsideInrCompare(const QString &outsideDateText, const QString &headerDateText)
{
    const QDate outside = readServerShortDate(outsideDateText);
    const QDate header = readServerShortDate(headerDateText);
    // 2 only when the outside date is strictly later; the same day, or a date that cannot be read
    // on either side, gives 1.
    return outside.isValid() && header.isValid() && outside > header ? 2 : 1;
}

AppMessage inrHistoryConnectionError()
{
    return {QStringLiteral("A problem was encountered communicating with the server."),
            QStringLiteral("Connection Error"), MB_OK | MB_ICONSTOP};
}

AppMessage outsideInrConnectionError()
{
    return {QStringLiteral("A problem was encountered communicating with the servers."),
            QStringLiteral("Connection Error"), MB_OK | MB_ICONSTOP};
}

AppMessage incompleteRecordMessage(const QString &procedure, const QStringList &problems)
{
    return {QStringLiteral("The server's answer to \"") + procedure
                + QStringLiteral("\" was incomplete (") + problems.join(QStringLiteral("; "))
                + QStringLiteral(").\r\nWhat it held is shown; check the record before you "
                                 "file a visit, and tell the clinic's administrator."),
            QStringLiteral("Incomplete Record"), MB_OK | MB_ICONWARNING};
}

} // namespace cvn
