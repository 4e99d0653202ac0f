// The patient's heading as the preferences page files it ("QXKT1 ADDTOP"), and the rules of
// Apply that refresh the header from the page: widget-free, so that the frames only gather
// their controls' values into HeadingInputs and show what comes back.
#pragma once

#include "app/shell/appmessage.h"
#include "app/shell/memolines.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// One subscript and its value of a list parameter, in the order sent.
using ListEntries = QList<QPair<QString, QString>>;

// Everything the heading record and its keys are made of, gathered from the pages and the
// run values when the heading is sent.
struct HeadingInputs
{
    QString patientId;
    QString goalText; // cbxINRGoal
    QString indicationText; // cbxIndic
    QString indicationCode; // edtICD9

    QDate nextDrawDate; // dtpNextApp
    QString apptTimeText; // already in its filed form (see apptTimeOfLongTime)
    bool discharged = false; // ckbDC
    bool nextDayCallback = false; // ckbPlusDay

    QString startDate; // edtSDate
    QString stopDate; // edtStop
    QString duration; // edtDur
    QString orientationDate; // edtODate
    QString agreementFlag = QStringLiteral("N"); // "Y" or "N"
    int complexityLevel = 0;
    QString messagePermissionFlag = QStringLiteral("0");
    QString morningMedsFlag = QStringLiteral("0");
    QString savedEntryStatus;
    int feeBasisCode = 0;
    QString providerId;

    int reminderState = 0;
    QStringList reminderLines; // memRemind
    QDate reminderDate; // dtpRemind

    QStringList specialInstructions;
    bool specialInstructionsChanged = false;
    QStringList risks;
    bool risksChanged = false;
    QStringList people;
    bool peopleChanged = false;

    bool bridgingEligible = false;
    QStringList bridgingLines; // the bridging dialog's memo

    QString clinicLocation; // "12;ANTICOAG CLINIC"
};

struct HeadingCall
{
    // Piece 4: what Part of the completed visit reads as the next draw.
    QString nextDrawText;
    // Key "1": the twenty pieces.
    QString record;
    // Keys "0" to "8", in this order.
    ListEntries keys;
};

// The appointment time as filed, from the picker's time in the workstation's long time
// format: its hours and minutes, a blank and the AM/PM indicator where the format has
// one. A 24-hour time has no indicator and is filed without a trailing blank ("14:30"),
// so that piece 4 reads "12/29/26@14:30" and the server need not guess at blanks.
QString apptTimeOfLongTime(const QString &longTime);

// The date as a short date text, "@" and the appointment time when there is one; empty for
// a discharged patient.
QString nextDrawTextOf(const QDate &date, const QString &apptTimeText, bool discharged);

HeadingCall buildHeading(const HeadingInputs &in);

// The people allowed to take a message as the header shows them (Apply, step 5): "&" doubled
// so that it shows as itself where mnemonics are drawn, a comma and a blank after each name
// but the last, " && " before the last of several, and a full stop at the end. Lines that
// hold nothing at all do not count (an empty memo has no lines).
QString peopleTextOf(const QStringList &lines);

// What Apply reads of the page.
struct ApplyInputs
{
    bool morningMeds = false; // ckbAMmeds
    bool machineMessages = false; // ckbMsg
    bool complex = false; // rbComp
    bool standard = false; // rbStand
    bool discharged = false; // ckbDC
    bool agreement = false; // ckbSA
    bool peopleAllowed = false; // ckbPmsg
    QStringList people; // memPeople
    int complexityLevel = 0; // as it stands before Apply
};

// What Apply sets and shows.
struct ApplyResult
{
    QString morningMedsFlag;
    QString messagePermissionFlag;
    QString agreementFlag;
    int complexityLevel = 0;
    bool showMorningMeds = false; // lblAM
    QString machineMessageText; // lblMSG
    // lblComplex: shown (true), hidden (false), or left as it is (discharged patient: the
    // discharge has set it to "Inactive Patient").
    std::optional<bool> showComplex;
    QString agreementText; // lblSign
    // lblPMsg: its text ("&" doubled), empty: hidden.
    QString peopleMessage;
    // ckbPmsg is to be unchecked (no people listed).
    bool uncheckPeople = false;
    // The people changed flag is cleared.
    bool clearPeopleChanged = false;
    // Shown when people are allowed but the first line names nobody.
    std::optional<AppMessage> message;
};

ApplyResult applyPreferences(const ApplyInputs &in);

// The draw-day restriction's day boxes (Monday to Friday) as digits "1" to "5".
QString noDrawDigitsOf(const bool (&days)[5]);
// "Mon", " Tues", " Wed", " Thurs", " Fri" for the digits, as OK shows them on the Exit tab.
QString noDrawCaptionOfRestriction(const QString &digits);

} // namespace cvn
