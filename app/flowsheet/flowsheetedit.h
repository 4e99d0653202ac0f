// Correcting a past flowsheet entry: what opening an entry puts in the edit group, the
// lines a commit adds to its comments, the "QXKT1 LOG" parameters, and the entry as the grid
// shows it afterwards. Plain functions over the flowsheet's lists; the page wires them.
//
// The comments of an entry usually end with the next-draw line of its visit ("Next draw:
// ..." or "Missed ..."). Opening an entry sets that line aside so the clinician edits only
// the comments proper; committing puts it back last, after the "Edited by: " stamp, so an
// entry edited again still ends with its one next-draw line.
#pragma once

#include "app/flowsheet/flowsheetdata.h"
#include "app/shell/appmessage.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cvn {

// The comment lines shown for editing and the trailing line set aside (empty: none).
struct EditComments
{
    QStringList lines;
    QString setAside;

    friend bool operator==(const EditComments &a, const EditComments &b)
    {
        return a.lines == b.lines && a.setAside == b.setAside;
    }
};

// Sets the trailing line aside by the first word of the lines (the text before the first
// blank): a last line "Next ..." or "Missed ..." is set aside; a last "Edited ..." stamp
// sets aside the line before it when that one is "Next ..." or "Missed ...", else nothing;
// any other last line is a bare next-draw text and comes back as "Next draw: " + line.
EditComments setAsideTrailingLine(const QStringList &comments);

// What opening entry `entry` puts in the edit group.
struct FlowEntryOpening
{
    QString entryId; // piece 2 of the header: the entry "QXKT1 LOG" corrects
    QString inrDateText; // the INR date as the server gave it
    QString caption; // of gbxEdit
    QDate date; // for dtpEdit; invalid when the date text cannot be read
    QString inr;
    QString notice;
    QString weeklyDose;
    EditComments comments;
    bool hasComplications = false; // ckbEditCompR is offered
    QString enteredBy; // lblEditDuz
};
// The entry's comments "none" (the placeholder of an entry without comments) count as no
// comments: nothing is set aside and the edit box starts empty, so a commit files no
// "Next draw: none".
FlowEntryOpening openFlowEntry(const FlowsheetData &data, int entry);

// The lines of the edit memo as the memo holds them: one per line break, a final line
// break ending the last line rather than starting an empty one; no lines for no text.
QStringList memoLines(const QString &text);

// What the commit adds to the edited lines, in order.
struct FlowCommitStamp
{
    QString initials; // ProviderInitials
    QDateTime now;
    bool removeComplications = false;
    bool deleteEntry = false;
    QString setAside; // the line set aside at opening
};
QStringList committedComments(const QStringList &edited, const FlowCommitStamp &stamp);

// The corrected entry as "QXKT1 LOG" carries it.
struct FlowCorrection
{
    QString patientId;
    QString entryId;
    QDate date;
    QString inr;
    QString notice;
    QString weeklyDose;
    QString providerId;
    QStringList comments; // with the commit's lines
    bool removeComplications = false;
};
// The list parameter: keys "0" to "7", then "8" onwards one comment line each.
QList<QPair<QString, QString>> flowLogEntries(const FlowCorrection &c);
// The second parameter: "0" removes the entry's complications, empty keeps them.
QString flowLogComplicationParameter(const FlowCorrection &c);

// After a commit: the entry's header line with the new date, INR, notice, dose and counts
// (so the grid row shows the correction), its comment list, and, when the complications were
// removed, no complications (the grid's mark and the list go with them).
void applyFlowCorrection(FlowsheetData &data, int entry, const FlowCorrection &c);

// The messages of edit mode.
AppMessage selectRowMessage();
AppMessage applyChangesQuestion();
AppMessage deleteEntryQuestion();
// The entry's date cannot be read, so it cannot be corrected safely.
AppMessage unreadableDateMessage(const QString &dateText);

// Characters that would break the delimited fields of the stored entry.
bool flowFieldCharacterAllowed(QChar c);

} // namespace cvn
