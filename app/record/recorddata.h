// The readers of the record load's answers ("QXKT HCT", "QXKT INR", "QXKT3 PTADR",
// "QXKT3 PTFONE", "QXKT1 ACDATA", "QXKT1 OUTINR") and the rules that turn them into what the
// header and the pages show. Plain functions over the result lines: every short or damaged
// answer gives what is there and a note of what was missing, never a read past the end.
#pragma once

#include "app/record/recorddisplay.h"
#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// "QXKT HCT": value ^ date text ^ test name.
struct HematocritLine
{
    QString value;
    QString dateText;
    bool hemoglobin = false; // the test name holds "HGB" or "HEMOGLOBIN": "Last Hgb"
};
HematocritLine parseHematocrit(const QStringList &lines);

// A result offered to the chart (chartpoints.h decides whether it becomes a point).
struct ChartOffer
{
    QString value; // as the server sent it, "<" or ">" included
    QString x; // the date-time number, as text
    QString label; // the date text
};

// "QXKT INR": one line per result, newest first: value ^ - ^ date text ^ date-time number.
struct InrHistory
{
    QString lastValue; // of the newest line
    QString lastDateText;
    QList<ChartOffer> offers; // oldest first, as the lines are walked from the last
};
InrHistory parseInrHistory(const QStringList &lines);

// "QXKT3 PTADR" and "QXKT3 PTFONE": the contact group's lines (each street followed by one
// blank, empty lines letting the lines below move up) and the phones.
struct ContactRecord
{
    ContactDisplay display;
    bool badAddress = false; // piece 7 "1": the user is asked to confirm the address
};
ContactRecord parseContact(const QStringList &addressLines, const QStringList &phoneLines);
AppMessage badAddressMessage();

// "QXKT1 ACDATA", its six lines read as the load reads them.
struct AnticoagRecord
{
    QStringList specialInstructions; // line 1
    QStringList risks; // line 2
    QStringList people; // line 3: people allowed to take a message
    // Line 4, each piece only when it is non-empty.
    QString goalRange; // low-high
    QString indicationText; // piece 3 before "="
    QString indicationCode; // after "="
    QString nextDrawText; // date-time text
    QString startDateText;
    QString stopDateText; // a date, "Indefinite" or "Inactive"
    QString durationText;
    QString signedAgreement; // "Y" or "N"
    QString orientationDateText;
    std::optional<int> complexity; // 0, 1, 2
    std::optional<int> messagePermission; // 2 = given
    std::optional<int> morningMeds; // 1 = yes
    QString savedEntryStatus;
    std::optional<int> feeBasis;
    QString feeBasisExpirationText;
    QString standingOrderExpirationText;
    QString reminderDateText;
    QString noDrawDays;
    QStringList reminderLines; // line 5
    bool bridgingEligible = false; // line 6 piece 1 "1"
    QStringList bridgingComments; // line 6
    // What was short or damaged (fewer than six lines, a non-integer where an integer is read).
    QStringList problems;
};
AnticoagRecord parseAnticoagRecord(const QStringList &lines);

// The reminder of line 4 piece 18 and line 5: stored (1), or due today or earlier (2)
// with its message. ReminderState 0 when there is no reminder date.
struct ReminderPresentation
{
    int state = 0;
    QDate date;
    QString message;
};
ReminderPresentation reminderFor(const QString &reminderDateText, const QStringList &reminderLines,
                                 const QString &patientName, QDate today);

// The no-draw days of line 4 piece 21: the caption of lblNoDraw ("Mon Tues ..."; a day
// after a missing Monday keeps its leading blank) and the five day boxes.
struct NoDrawPresentation
{
    QString caption;
    bool days[5] = {false, false, false, false, false}; // Monday to Friday
};
NoDrawPresentation presentNoDrawDays(const QString &digits);

// "Mr. " / "Ms. " by sex, and the letter name: salutation + first + " " + last.
QString salutationFor(const QString &sex);
QString letterNameFor(const QString &salutation, const QString &patientName);

// The Last INR panel's colour against the goal.
enum class InrColour { Unchanged, InGoal, OutOfGoal };
struct InrColouring
{
    InrColour colour = InrColour::Unchanged;
    std::optional<float> goalLow;
    std::optional<float> goalHigh;
};
InrColouring colourLastInr(const QString &inrText, const QString &goalText);

// "QXKT1 OUTINR": one line per outside result, oldest first: value ^ date-time ^ date text.
struct OutsideInrs
{
    QList<ChartOffer> offers;
    std::optional<double> axisMaximum; // the last line walked whose value is above 7
    QString newestValue;
    QString newestDateText;
};
OutsideInrs parseOutsideInrs(const QStringList &lines);
// 2 when the newest outside INR is on a later calendar day than the header's INR, else 1.
int outsideInrCompare(const QString &outsideDateText, const QString &headerDateText);

// The messages of the load.
AppMessage inrHistoryConnectionError();
AppMessage outsideInrConnectionError();
// The record came back short or damaged: said once, naming the procedure.
AppMessage incompleteRecordMessage(const QString &procedure, const QStringList &problems);

} // namespace cvn
