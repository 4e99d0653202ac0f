// The parameter record of a clinic ("QXKTSET GET") and what it switches in the window.
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

namespace cvn {

struct SiteParameters
{
    QStringList SiteParams; // the result lines themselves

    // Line 1.
    QString ClinicName;
    QString IntakeNoteTitle;
    QString InterimNoteTitle;
    QString DischargeNoteTitle;
    QString VisitCodePhoneSimple;
    QString VisitCodeSubsequentOffice;
    QString VisitCodePhoneComplex;
    QString VisitCodeOrientationClass;
    QString VisitCodeInitialOffice;
    int ConsultsEnabled = 999; // anything but 0 offers consult completion
    bool EncounterDataEnabled = false;
    QString VisitCodeLetter;
    QString SiteAddress1;
    QString SiteAddress2;
    QString SiteAddress3;

    // Line 2.
    QString LetterSigner;
    QString LetterSignerTitle;
    QString LetterClinicName;
    QString ClinicPhone;
    QString ClinicFax;
    QString LetterHeading;
    float DefaultPillStrength = 5;
    bool ApptTimeEnabled = false;
    int ApptTimeMode = 0;
    QString TollFreePhone;

    // Line 3.
    QString FaceToFaceLocation;
    QString PhoneLocation;
    QString NoVisitLocation;
    QString INROrderItem;
    QString CBCOrderItem;
    QString EncounterExtraItem;
    QString ConsultService;
    QString ReportTemplateFolder;
    QString AutoPrimaryIndicCode;
    QString AutoPrimaryIndicText;
    bool FICD10Active = false;

    // Line 4.
    QString AutoSecondaryIndicCode;
    QString AutoSecondaryIndicText;
};

// The first line that means "no parameter record" (17 carets).
QString noSiteRecordLine();

// True when the result holds a usable record: its first line is not the empty record and
// its letter heading (line 2, piece 5) is set.
bool siteRecordPresent(const QStringList &lines);

// Every value of the record, read from the result lines. Short or odd results give the
// documented defaults. With encounter data off, NoVisitLocation becomes the office
// location, as the visit filing expects.
SiteParameters parseSiteParameters(const QStringList &lines);

// "Corvane Parameters must be set prior to using this program." (ends the program).
AppMessage siteParametersMissingMessage();

// "ICD-10-CM" or "ICD-9-CM".
QString codeSystemName(bool icd10Active);

// What the record switches in the window, worked out without the window.
struct SiteParameterPresentation
{
    bool encounterGroupEnabled = false; // gbxDSN and its controls
    bool doNotFileChecked = true; // ckbNone
    bool inrOrderEnabled = false; // ckbINROrder; unchecked when disabled
    bool cbcOrderEnabled = false; // ckbCBC
    bool apptTimeShown = false; // dtpAppTime shown and enabled
    bool autoPrimaryShown = false; // lblAutoPrimIndicCap and lblAutoPrimIndic
    QString autoPrimaryText;
    bool autoSecondaryShown = false;
    QString autoSecondaryText;
    QString indicationCaption; // lblIndication
    QString icdPrimaryCaption; // lblICDPrim
    bool moveIndicationLabel = false; // to left position 233, for a new patient
};
SiteParameterPresentation presentSiteParameters(const SiteParameters &site, bool isNewPatient);

} // namespace cvn
