/*
 * Words the two letters and turns their values into the named fields that fill the report
 * templates, using only its arguments and no widgets or stored state. NoMedChangeTexts() and
 * ComposeMedChange() each give a pair of texts: the first is offered for editing and returns as
 * AddText, the second goes on unchanged. CompletedVisitFields() and MissedAppointmentFields() both
 * start from commonFields() and append what their own letter adds.
 */
#include "app/letters/lettertext.h"

#include "common/workstation.h"

#include <QLocale>

namespace cvn {

// Writes quarter and half tablets with fraction signs: "2.5" becomes "2½" and "0.25" becomes "¼".
// The fraction is compared as text, so "2.50", "1.3" and numbers without a point come back
// unchanged.
QString LetterTablets(const QString &tablets)
{
    const qsizetype dot = tablets.indexOf(u'.');
    if (dot < 0)
        return tablets;
    QString whole = tablets.left(dot);
    const QString fraction = tablets.mid(dot + 1);
    QChar sign;
    if (fraction == u"5")
        sign = QChar(0x00BD);
    else if (fraction == u"25")
        sign = QChar(0x00BC);
    else if (fraction == u"75")
        sign = QChar(0x00BE);
    else
        return tablets;
    // A zero before the fraction is dropped, so half a tablet reads "½" and not "0½".
    if (whole == u"0")
        whole.clear();
    return whole + sign;
}

// Puts together the date, the time if there is one, and an ending chosen by the site's mode. In
// mode 0 a time of 14:05 gives the long date followed by " at 02:05 pm.".
QString AppointmentSentence(QDate date, std::optional<QTime> time, int apptTimeMode)
{
    QString sentence = longDateText(date);
    if (time)
        sentence += QStringLiteral(" at ")
            + QLocale(QLocale::English).toString(*time, QStringLiteral("hh:mm ap"));
    switch (apptTimeMode) {
    case 0:
    case 1:
        sentence += u'.';
        break;
    case 2:
        sentence += QStringLiteral(" in the morning.");
        break;
    case 3:
        sentence += QStringLiteral(" in the afternoon.");
        break;
    case 4:
        sentence += QStringLiteral(" per Lab procedures as directed.");
        break;
    // A mode outside 0 to 4 adds no ending, not even the full stop.
    default:
        break;
    }
    return sentence;
}

LetterTexts NoMedChangeTexts()
{
    return {QStringLiteral("Please do not make any changes in your weekly dosages.  Continue "
                           "weekly schedule as below."),
            QStringLiteral("Please contact us if you are taking a different dosage of warfarin "
                           "or if you have any questions, concerns, signs of bleeding, or if you "
                           "need to reschedule this appointment. \r\n")};
}

namespace {

// The closing text shared by the adjustment dose and the new weekly schedule.
QString remember()
{
    return QStringLiteral("Remember to let us know if you have missed Warfarin (Coumadin) doses, "
                          "taken extra Warfarin (Coumadin) doses, or if you\u2019ve had changes "
                          "in your other medications, your diet, or your health.\r\n");
}

} // namespace

// Gives back either the two texts or a warning with its caption. The caller tells them apart by
// whether texts holds a value, so a branch that refuses its input must leave texts unset.
ComposedLetter ComposeMedChange(const MedChange &change, QDate today)
{
    ComposedLetter out;
    const QString day = longDateText(today);
    switch (change.kind) {
    case MedChange::Kind::Hold: {
        if (change.holdDays.isEmpty()) {
            out.warning = QStringLiteral("Please indicate number of days to hold Warfarin "
                                         "(Coumadin).");
            out.warningCaption = QStringLiteral("Hold Interval Needed");
            return out;
        }
        // edtHDays takes one character; one that is no digit holds for the day only.
        bool ok = false;
        const int n = change.holdDays.toInt(&ok);
        const QString start = QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) "
                                             "as you were directed on ")
            + day;
        // Today counts as the first day on hold. "1" names today alone, "2" adds "and the next
        // day", and "4" gives "for the next 3 days" (4 - 1). "0" and a character that is no digit
        // read like "1".
        QString first;
        if (ok && n == 2)
            first = start
                + QStringLiteral(" and the next day.  Then continue with the schedule "
                                 "below.\r\n");
        else if (!ok || n <= 1)
            first = start + QStringLiteral(".  Then continue with the schedule below.\r\n");
        else
            first = start
                + QStringLiteral(" and for the next %1 days.  \r\n\r\nThen continue "
                                 "with the schedule below.\r\n")
                      .arg(n - 1);
        out.texts = LetterTexts {first,
                                 QStringLiteral("Please contact us if you have any "
                                                "questions, concerns, signs of bleeding, or "
                                                "if you need to reschedule this "
                                                "appointment. \r\n")};
        return out;
    }
    // The number of tablets goes into the sentence as typed; only an empty entry is refused.
    case MedChange::Kind::Take:
        if (change.tablets.isEmpty()) {
            out.warning = QStringLiteral("Please indicate number of tablets to take for "
                                         "adjustment dose.");
            out.warningCaption = QStringLiteral("Number of Tablets Needed");
            return out;
        }
        out.texts =
            LetterTexts {QStringLiteral("Using a ") + change.pillStrength
                             + QStringLiteral("mg tablet please take ") + change.tablets
                             + QStringLiteral(" tablets on ") + day
                             + QStringLiteral(".  Then continue with the schedule below.\r\n"),
                         remember()};
        return out;
    case MedChange::Kind::WeeklySchedule:
        out.texts = LetterTexts {
            QStringLiteral("There is a ***CHANGE*** to your weekly Warfarin (Coumadin) "
                           "dosing, please see the weekly dosing schedule below.\r\n"),
            remember()};
        return out;
    }
    return out;
}

namespace {

ReportFields commonFields(const LetterValues &v)
{
    ReportFields f;
    f.append({QStringLiteral("Heading1"), v.LetterHeading});
    f.append({QStringLiteral("siteadr1"), v.SiteAddress1});
    // An empty second address line leaves no gap: the third line moves up into siteadr2, and
    // siteadr3 is then not added at all.
    if (v.SiteAddress2.isEmpty()) {
        f.append({QStringLiteral("siteadr2"), v.SiteAddress3});
    } else {
        f.append({QStringLiteral("siteadr2"), v.SiteAddress2});
        f.append({QStringLiteral("siteadr3"), v.SiteAddress3});
    }
    f.append({QStringLiteral("FAX"), QStringLiteral("FAX:      ") + v.ClinicFax});
    f.append({QStringLiteral("X"), v.LetterName});
    f.append({QStringLiteral("Date"), v.inrDate});
    f.append({QStringLiteral("adr1"), v.adr1});
    f.append({QStringLiteral("adr2"), v.adr2});
    f.append({QStringLiteral("adr3"), v.adr3});
    f.append({QStringLiteral("adr4"), v.adr4});
    f.append({QStringLiteral("TDate"),
              QLocale(QLocale::English).toString(v.today, QStringLiteral("MMMM dd, yyyy"))});
    f.append({QStringLiteral("NextAppt"), v.appointmentSentence});
    f.append({QStringLiteral("clinic"), v.LetterClinicName});
    f.append({QStringLiteral("phone"), v.ClinicPhone});
    // The lead-in words are blanked along with the number, so they do not stand alone on the
    // letter.
    f.append({QStringLiteral("TollFreeTag"),
              v.TollFreePhone.isEmpty() ? QString() : QStringLiteral("or call Toll-free:")});
    f.append({QStringLiteral("TollFree"), v.TollFreePhone});
    f.append({QStringLiteral("sig"), v.LetterSigner});
    f.append({QStringLiteral("title"), v.LetterSignerTitle});
    return f;
}

} // namespace

ReportFields CompletedVisitFields(const LetterValues &common, const CompletedVisitValues &visit)
{
    ReportFields f = commonFields(common);
    QString inr;
    // The INR date arrives as short text and is read back so that it can be written out in long
    // form. Without a date the field is still added, but empty.
    if (!common.inrDate.isEmpty())
        inr = QStringLiteral("Your last INR was ") + common.inrValue + QStringLiteral(" taken on ")
            + longDateText(readShortDate(common.inrDate));
    f.append({QStringLiteral("INR"), inr});
    // Sunday comes first, as in the tablets and milligrams arrays. Each day gives two fields, such
    // as SUNT for tablets and SUNM for milligrams.
    static const char *const days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int i = 0; i < 7; ++i) {
        // Only tablets are written with fraction signs; milligrams keep their decimals.
        f.append({QLatin1String(days[i]) + u'T', LetterTablets(visit.tablets.at(i))});
        f.append({QLatin1String(days[i]) + u'M', visit.milligrams.at(i)});
    }
    f.append({QStringLiteral("Dose"),
              QStringLiteral("Your weekly Warfarin (Coumadin) dose is "
                             "(using a ")
                  + visit.pillStrength + QStringLiteral(" mg tablet):")});
    f.append({QStringLiteral("addtext"), visit.AddText});
    f.append({QStringLiteral("MNote"), visit.LetterText2});
    f.append({QStringLiteral("ProvN"), visit.ProviderName});
    return f;
}

ReportFields MissedAppointmentFields(const LetterValues &common,
                                     const MissedAppointmentValues &missed)
{
    ReportFields f = commonFields(common);
    f.append({QStringLiteral("MAppt"), longDateText(missed.missedDate)});
    // The memo's lines, each ended as the clinic's letters end them.
    QString text = missed.instructions;
    // Existing CR LF pairs are first reduced to a line feed. Otherwise the join below would add a
    // second CR to lines that already have one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    f.append({QStringLiteral("addinfo"), text.split(u'\n').join(QStringLiteral("\r\n"))});
    return f;
}

} // namespace cvn
