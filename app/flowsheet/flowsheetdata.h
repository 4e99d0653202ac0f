// The flowsheet of past visits as "QXKT1 FLOWTT" returns it: one block per visit, oldest
// first, each a header line followed by its comment lines and its complication lines. The
// reader keeps every entry with its lists, finds the entry with the highest number, and
// gives the texts of the grid stgAC and the messages of its page as data.
//
// Server answers are untrusted: a block whose counts run past the end of the answer, a
// count or an entry number that is no integer, or an empty answer give what could be read
// and `incomplete` set, never a read past the end.
#pragma once

#include "app/shell/appmessage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace cvn {

// The entries' comment lists, complication lists and "entered by" texts, by entry index.
using TCommArr = QList<QStringList>;
using TCompArr = QList<QStringList>;
using TDUZArr = QStringList;

struct FlowsheetData
{
    // The header lines, oldest first (entry index 0 = first block).
    QStringList FlowEntries;
    // Each entry's comment lines; the single line "none" for an entry without comments.
    TCommArr FlowComments;
    // Each entry's complication lines (empty for none).
    TCompArr FlowComplications;
    // Piece 10 of each header.
    TDUZArr FlowEnteredBy;
    // The highest entry number seen ("0" when no entry carries a number).
    QString SelectedEntryId = QStringLiteral("0");
    // The entry index of SelectedEntryId; -1 while no entry carries a number.
    int NewestEntryRow = -1;
    // The answer was empty, ended inside a block, or held a count or entry number that is
    // no integer: what could be read is here, and the user is to be told once.
    bool incomplete = false;

    int count() const { return static_cast<int>(FlowEntries.size()); }
};

// The pieces of one header line.
struct FlowHeader
{
    // C and K as read: a count that is empty, no integer or negative is 0.
    int commentCount = 0;
    int complicationCount = 0;
    QString inrDate; // short date text, shown as received
    QString entryNumber;
    QString inr; // may carry "<" or ">"
    QString location; // "QNMC" or "PQNMC": the clinic's own facility
    QString phone;
    QString fax;
    QString pillStrength; // mg
    QString totalWeeklyDose;
    QString dailyMg; // Sunday to Saturday joined by "|"
    QString patientNotice;
    QString enteredBy;
    QString adherenceCode;
};

FlowHeader readFlowHeader(const QString &line);

// Reads the answer of "QXKT1 FLOWTT". Plain function over the lines (a fuzz entry point):
// whatever the lines, the four lists have one element per entry and NewestEntryRow is -1 or
// an entry index.
FlowsheetData parseFlowsheet(const QStringList &lines);

// The newest entry is the last one returned (not the highest-numbered one); nothing when
// there are no entries.
std::optional<FlowHeader> newestFlowEntry(const FlowsheetData &data);

// "^", then "^" + INR + "^" + INR date for each entry with an INR whose date lies less than
// six months (whole periods of 30.4375 days, either direction) from now. An entry whose
// date cannot be read as a short date is left out.
QString recentInrs(const FlowsheetData &data, const QDateTime &now);

// The grid stgAC: five columns without fixed columns, under one header row.
constexpr int kFlowColumns = 5;
constexpr int kFlowComplicationColumn = 4;
// " *" in the complication column marks an entry with complications.
QString flowComplicationMark();
std::array<QString, kFlowColumns> flowColumnHeaders();
// The column widths at the page's design font.
std::array<int, kFlowColumns> flowColumnDesignWidths();
// The texts of the grid row of entry `entry` (an index into data); empty for no entry.
std::array<QString, kFlowColumns> flowRowTexts(const FlowsheetData &data, int entry);

// The grid row (header row 0, entry i in row i + 1) to show at the top: with more than 9
// entries, entries - 7, which keeps the newest in view; else 1.
int flowTopRow(int entries);

// What selecting a cell of entry `entry` shows beside the grid: the label lblFS and the
// lines of memComm, or, when the entry has no list to show, only a message.
struct FlowSelection
{
    QString label;
    QStringList lines;
    std::optional<AppMessage> message;
};
FlowSelection flowCellSelection(const FlowsheetData &data, int entry, int column);

// Showing the page: the message when there is no entry yet (the first row's INR date is
// empty); editing is then not offered.
std::optional<AppMessage> flowsheetShownMessage(const FlowsheetData &data);

// Leaving the page while a change of the daily dosing waits for OK or Cancel.
AppMessage dailyDosingPendingMessage();

// The one message for an incomplete answer (the caller decides when to show it).
AppMessage flowsheetIncompleteMessage();

} // namespace cvn
