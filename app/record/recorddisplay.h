// What the record load hands to the header and the preferences page to show: plain values,
// already worked out by the load's rules, so that the frames only put them in their controls.
#pragma once

#include <QString>
#include <QStringList>

namespace cvn {

// The "Official Contact Information" group: the four address lines as the address rules
// left them (lines moved up, trailing blanks included) and the two phone numbers.
struct ContactDisplay
{
    QString street1;
    QString street2;
    QString street3;
    QString cityLine;
    QString homePhone;
    QString workPhone;
    // The address on file is a temporary one (address kind ".121").
    bool temporaryAddress = false;
};

// The header's flags.
struct HeaderFlags
{
    int complexityLevel = 0; // 0 standard, 1 complex, 2 inactive
    bool machineMessagesAllowed = false; // answering-machine permission given
    // The people allowed to take a message, formatted for the header ("&" already doubled);
    // empty: the line is hidden.
    QString peopleText;
    QString signedAgreement; // "Y", "N" or empty (not recorded)
    bool incompleteEntry = false; // an unfinished visit was restored
};

// The "Pt Preferences" page.
struct PreferencesDisplay
{
    QStringList specialInstructions;
    QStringList risks;
    QStringList people; // people allowed to take a message
    QString duration;
    QString startDate;
    QString orientationDate;
    QString stopDate;
    bool noStopDate = false; // stored stop date "Indefinite"
    bool machineMessagesAllowed = false;
    bool morningMeds = false;
    int complexityLevel = 0; // 0 standard, 1 complex, 2 inactive (discharged)
    bool signedAgreement = false;
    QString noDrawDays; // digits "1".."5", Monday to Friday
    bool bridgingEligible = false;
    bool hasBridgingComments = false;
};

} // namespace cvn
