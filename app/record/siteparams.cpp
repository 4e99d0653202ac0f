/*
 * Turns the result lines of a clinic's parameter record into a SiteParameters value, and that
 * value into the captions and switches of the window. siteRecordPresent judges the raw lines;
 * parseSiteParameters does not ask it and gives defaults for an empty result, so a caller has to
 * check presence itself. presentSiteParameters works from the parsed value alone, and nothing is
 * kept between calls.
 */
#include "app/record/siteparams.h"

#include "common/pieces.h"

#include <QLocale>

#include <cmath>

namespace cvn {

namespace {

// A number in the workstation's form, or in the server's own (a full stop) as fall-back.
bool readFloat(const QString &text, float &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    QLocale system = QLocale::system();
    // Without this option a German workstation would read "2.500" as 2500; with it the point is
    // refused there and the fall-back below reads 2.5.
    system.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    float v = system.toFloat(trimmed, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toFloat(trimmed, &ok);
    }
    // The locale reads "nan" and "inf" as well: no pill strength or other figure to work with.
    ok = ok && std::isfinite(v);
    // value is written only on success, so the caller's default survives an empty or unreadable
    // text.
    if (ok)
        value = v;
    return ok;
}

int intOrDefault(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}

QString orderItem(const QString &text)
{
    // The record's "0" stands for no order item; as an empty string it makes presentSiteParameters
    // switch the order box off.
    return text == u"0" ? QString() : text;
}

} // namespace

QString noSiteRecordLine()
{
    return QString(17, u'^');
}

bool siteRecordPresent(const QStringList &lines)
{
    if (lines.isEmpty() || lines.first() == noSiteRecordLine())
        return false;
    return !Piece(lines.value(1), 5).isEmpty();
}

SiteParameters parseSiteParameters(const QStringList &lines)
{
    SiteParameters s;
    s.SiteParams = lines;
    // value() gives an empty string past the end of the list, so a result of fewer than four lines
    // is read without a range error.
    const QString l1 = lines.value(0);
    const QString l2 = lines.value(1);
    const QString l3 = lines.value(2);
    const QString l4 = lines.value(3);

    s.ClinicName = Piece(l1, 1);
    s.IntakeNoteTitle = Piece(l1, 4);
    s.InterimNoteTitle = Piece(l1, 5);
    s.DischargeNoteTitle = Piece(l1, 6);
    s.VisitCodePhoneSimple = Piece(l1, 7);
    s.VisitCodeSubsequentOffice = Piece(l1, 8);
    s.VisitCodePhoneComplex = Piece(l1, 9);
    s.VisitCodeOrientationClass = Piece(l1, 10);
    s.VisitCodeInitialOffice = Piece(l1, 11);
    // Only a piece that reads as 0 turns consults off: an empty or odd one gives 999, which counts
    // as on.
    s.ConsultsEnabled = intOrDefault(Piece(l1, 12), 999);
    s.EncounterDataEnabled = Piece(l1, 13) == u"1";
    s.VisitCodeLetter = Piece(l1, 14);
    s.SiteAddress1 = Piece(l1, 16);
    s.SiteAddress2 = Piece(l1, 17);
    s.SiteAddress3 = Piece(l1, 18);

    s.LetterSigner = Piece(l2, 1);
    s.LetterSignerTitle = Piece(l2, 2);
    s.LetterClinicName = Piece(l2, 3);
    const QString phones = Piece(l2, 4);
    s.ClinicPhone = Piece(phones, u'|', 1);
    s.ClinicFax = Piece(phones, u'|', 2);
    s.LetterHeading = Piece(l2, 5);
    float strength = 5;
    if (readFloat(Piece(l2, 6), strength))
        s.DefaultPillStrength = strength;
    // One piece feeds both fields: "1" gives enabled and mode 1, while "2" gives mode 2 with the
    // time not enabled.
    const QString apptTime = Piece(l2, 7);
    s.ApptTimeEnabled = apptTime == u"1";
    s.ApptTimeMode = intOrDefault(apptTime, 0);
    s.TollFreePhone = Piece(l2, 8);

    const QString locations = Piece(l3, 1);
    s.FaceToFaceLocation = Piece(locations, u'|', 1);
    s.PhoneLocation = Piece(locations, u'|', 2);
    s.NoVisitLocation = Piece(locations, u'|', 3);
    const QString orders = Piece(l3, 2);
    s.INROrderItem = orderItem(Piece(orders, u'|', 1));
    s.CBCOrderItem = orderItem(Piece(orders, u'|', 2));
    s.EncounterExtraItem = Piece(l3, 5);
    if (s.ConsultsEnabled != 0)
        s.ConsultService = Piece(l3, 6);
    s.ReportTemplateFolder = Piece(l3, 8);
    s.AutoPrimaryIndicCode = Piece(l3, 9);
    s.AutoPrimaryIndicText = Piece(l3, 10);
    s.FICD10Active = Piece(l3, 11) == u"1";

    s.AutoSecondaryIndicCode = Piece(l4, 1);
    s.AutoSecondaryIndicText = Piece(l4, 2);

    if (!s.EncounterDataEnabled)
        s.NoVisitLocation = s.FaceToFaceLocation;
    return s;
}

AppMessage siteParametersMissingMessage()
{
    return {QStringLiteral("Corvane Parameters must be set prior to using this program."),
            QStringLiteral("Configuration Required"), MB_OK | MB_ICONSTOP};
}

QString codeSystemName(bool icd10Active)
{
    return icd10Active ? QStringLiteral("ICD-10-CM") : QStringLiteral("ICD-9-CM");
}

SiteParameterPresentation presentSiteParameters(const SiteParameters &site, bool isNewPatient)
{
    SiteParameterPresentation p;
    p.encounterGroupEnabled = site.EncounterDataEnabled;
    p.doNotFileChecked = !site.EncounterDataEnabled;
    p.inrOrderEnabled = !site.INROrderItem.isEmpty();
    p.cbcOrderEnabled = !site.CBCOrderItem.isEmpty();
    p.apptTimeShown = site.ApptTimeEnabled;
    p.autoPrimaryShown = !site.AutoPrimaryIndicCode.isEmpty();
    p.autoPrimaryText = site.AutoPrimaryIndicText;
    p.autoSecondaryShown = !site.AutoSecondaryIndicCode.isEmpty();
    p.autoSecondaryText = site.AutoSecondaryIndicText;
    // icdPrimaryCaption takes its copy before the star is added below: a new patient gets "* Add'l
    // Indication:" in one label and plain "Add'l Indication:" in the other.
    if (p.autoPrimaryShown) {
        p.indicationCaption = QStringLiteral("Add'l Indication:");
        p.icdPrimaryCaption = p.indicationCaption;
    } else {
        p.indicationCaption = QStringLiteral("Primary Indication:");
        p.icdPrimaryCaption = site.FICD10Active ? QStringLiteral("Primary ICD-10:")
                                                : QStringLiteral("Primary ICD-9:");
    }
    if (isNewPatient) {
        p.indicationCaption.prepend(QStringLiteral("* "));
        p.moveIndicationLabel = true;
    }
    return p;
}

} // namespace cvn
