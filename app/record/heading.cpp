/*
 * Turns the page's values into the texts that are stored and shown, using only the arguments
 * passed in and keeping no state between calls. applyPreferences derives flags and header
 * sentences from the boxes, with peopleTextOf wording the list of names. buildHeading joins flags
 * of the same kind with the draw date, reminder and comments into one record delimited by "^",
 * then wraps it in a keyed list. The no-draw helpers work in sequence: day boxes become digits,
 * and digits become a caption.
 */
#include "app/record/heading.h"

#include "app/record/reminder.h"
#include "common/workstation.h"

namespace cvn {

// Drops the seconds and keeps whatever follows the first blank: "10:30:00 AM" gives "10:30 AM",
// while "14:05:00", with no blank, gives "14:05".
QString apptTimeOfLongTime(const QString &longTime)
{
    const QString text = longTime.trimmed();
    const int blank = static_cast<int>(text.indexOf(u' '));
    const QString clock = blank < 0 ? text : text.left(blank);
    const QString indicator = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    const QString hoursMinutes = clock.section(u':', 0, 1);
    return indicator.isEmpty() ? hoursMinutes : hoursMinutes + u' ' + indicator;
}

QString nextDrawTextOf(const QDate &date, const QString &apptTimeText, bool discharged)
{
    // A discharged patient has no next draw, so the text is empty whatever date is passed, and
    // piece 3 of the record is empty with it.
    if (discharged)
        return {};
    QString text = shortDateText(date);
    if (!apptTimeText.isEmpty())
        text += u'@' + apptTimeText;
    return text;
}

HeadingCall buildHeading(const HeadingInputs &in)
{
    HeadingCall call;
    call.nextDrawText = nextDrawTextOf(in.nextDrawDate, in.apptTimeText, in.discharged);
    // A reminder goes only while it is set and says something; otherwise both fields are
    // empty, which removes a stored one (a cleared reminder, state 2).
    const QStringList reminderLines = reminderLinesToFile(in.reminderLines);
    const bool reminder = in.reminderState == 1 && !reminderLines.isEmpty();

    // All twenty pieces exist as empty strings from the start. Pieces 14 and 16 are never
    // assigned, yet the join still writes their delimiters, so the later pieces keep their
    // positions.
    QStringList pieces(20);
    pieces[0] = in.patientId;
    pieces[1] = in.goalText;
    pieces[2] = in.indicationText + u'=' + in.indicationCode;
    pieces[3] = call.nextDrawText;
    pieces[4] = in.startDate;
    pieces[5] = in.stopDate;
    pieces[6] = in.duration;
    pieces[7] = in.agreementFlag;
    pieces[8] = in.orientationDate;
    // Discharge takes the place of the complexity level here, as it does in applyPreferences, so
    // level 2 is filed even if the input still holds 0 or 1.
    pieces[9] = QString::number(in.discharged ? 2 : in.complexityLevel);
    pieces[10] = in.messagePermissionFlag;
    pieces[11] = in.morningMedsFlag;
    pieces[12] = in.savedEntryStatus;
    pieces[13] = QString::number(in.feeBasisCode);
    pieces[15] = in.providerId;
    pieces[17] = reminder ? shortDateText(in.reminderDate) : QString();
    pieces[18] = QStringLiteral("0");
    pieces[19] = in.nextDayCallback ? QStringLiteral("1") : QStringLiteral("0");
    call.record = pieces.join(u'^');

    const auto joinedIf = [](bool wanted, const QStringList &lines) {
        return wanted ? lines.join(u'^') : QString();
    };
    // The index is the key, so the order of these values matters. An unchanged text goes as an
    // empty value instead of being left out, and the location keeps only what precedes its first
    // ";".
    const QString values[9] = {
        in.patientId,
        call.record,
        joinedIf(in.specialInstructionsChanged, in.specialInstructions),
        joinedIf(in.risksChanged, in.risks),
        joinedIf(in.peopleChanged, in.people),
        joinedIf(reminder, reminderLines),
        in.bridgingEligible ? QStringLiteral("1") : QStringLiteral("0"),
        in.bridgingLines.join(u'^'),
        in.clinicLocation.section(u';', 0, 0),
    };
    for (int key = 0; key < 9; ++key)
        call.keys.append({QString::number(key), values[key]});
    return call;
}

// Builds one sentence from the lines: "Ann" and "Bob" become "Ann, " and " && Bob.". An empty list
// gives an empty text.
QString peopleTextOf(const QStringList &lines)
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Where Qt reads "&" as a mnemonic mark, "&&" shows as a single ampersand. Doubling comes
        // first, so the "&&" added below is not doubled again.
        line.replace(u'&', QStringLiteral("&&"));
        if (i + 1 < lines.size()) {
            if (!line.endsWith(u','))
                line += u',';
            line += u' ';
        } else {
            // A last line that already opens with an ampersand gets no second one, and a single
            // name gets none at all.
            if (lines.size() > 1 && !line.startsWith(u'&'))
                line.prepend(QStringLiteral(" && "));
            if (!line.endsWith(u'.'))
                line += u'.';
        }
        text += line;
    }
    return text;
}

ApplyResult applyPreferences(const ApplyInputs &in)
{
    ApplyResult r;
    r.morningMedsFlag = in.morningMeds ? QStringLiteral("1") : QStringLiteral("0");
    r.showMorningMeds = in.morningMeds;
    r.messagePermissionFlag = in.machineMessages ? QStringLiteral("2") : QStringLiteral("1");
    r.machineMessageText = in.machineMessages
        ? QStringLiteral("OK to leave anticoag information on answering machine. ")
        : QStringLiteral(
            "Pt has not given permission to leave anticoag messages on answering machine. ");

    // The incoming level survives only when neither choice is set. Discharge is tested last
    // because it must override both, but it leaves showComplex as chosen.
    r.complexityLevel = in.complexityLevel;
    if (in.standard) {
        r.showComplex = false;
        r.complexityLevel = 0;
    } else if (in.complex) {
        r.showComplex = true;
        r.complexityLevel = 1;
    }
    if (in.discharged)
        r.complexityLevel = 2;

    r.agreementFlag = in.agreement ? QStringLiteral("Y") : QStringLiteral("N");
    r.agreementText = in.agreement ? QStringLiteral("Pt has a signed agreement.")
                                   : QStringLiteral("NO signed agreement");

    // Without the permission (or without anybody listed) the header names nobody: a line
    // left from before would tell the clinic a permission that is no longer given.
    if (!in.peopleAllowed) {
        r.clearPeopleChanged = true;
        return r;
    }
    // This test must come before first() below, which requires a list that is not empty. The flags
    // set above are returned on every path.
    if (in.people.isEmpty()) {
        r.uncheckPeople = true;
        r.clearPeopleChanged = true;
        return r;
    }
    // The formatting adds only punctuation: a first line of blanks names nobody.
    if (in.people.first().trimmed().isEmpty()) {
        r.message = AppMessage {QStringLiteral("Please enter person(s) allowed to take message"),
                                QStringLiteral("Identify Person(s)"), MB_OK | MB_ICONWARNING};
        return r;
    }
    r.peopleMessage =
        QStringLiteral("OK to leave anticoag message with ") + peopleTextOf(in.people);
    return r;
}

// Index 0 is Monday, so Monday and Wednesday checked give "13", and no day checked gives an empty
// text.
QString noDrawDigitsOf(const bool (&days)[5])
{
    QString digits;
    for (int i = 0; i < 5; ++i)
        if (days[i])
            digits += QChar(u'1' + i);
    return digits;
}

QString noDrawCaptionOfRestriction(const QString &digits)
{
    QString caption;
    if (digits.contains(u'1'))
        caption = QStringLiteral("Mon");
    // Each name brings its own leading blank as separator: "13" gives "Mon Wed". The names come
    // out in weekday order whatever the order of the digits.
    const char16_t *const later[] = {u" Tues", u" Wed", u" Thurs", u" Fri"};
    for (int i = 0; i < 4; ++i)
        if (digits.contains(QChar(u'2' + i)))
            caption += QString::fromUtf16(later[i]);
    return caption;
}

} // namespace cvn
