/*
 * Turns the server's answer, a flat list of lines, into parallel lists with one element per visit,
 * and answers the page's questions from them. parseFlowsheet walks the blocks: the counts in each
 * header say how many lines belong to it and so where the next header stands. Header lines are
 * kept as text and read again through readFlowHeader when a later function needs a field, so a
 * corrected header line shows in the next call without further updates. Functions that take an
 * entry index check its range themselves.
 */
#include "app/flowsheet/flowsheetdata.h"

#include "common/pieces.h"
#include "common/workstation.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace cvn {

namespace {

// A count of lines: empty is 0; a text that is no integer, or a negative one, is 0 too and
// marks the answer as damaged (a negative count would walk the blocks backwards).
int readCount(const QString &text, bool *damaged)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // The flag is raised here but not cleared, so one flag can gather the result of both counts of
    // a header. A text of blanks alone is not empty and trims to nothing, so it counts as damaged.
    if (!ok || value < 0) {
        *damaged = true;
        return 0;
    }
    return value;
}

FlowHeader readHeader(const QString &line, bool *damaged)
{
    // One pass over the line instead of a search per piece: long histories are read at
    // start-up. Like Piece, the line counts up to its first NUL.
    const qsizetype nul = line.indexOf(QChar(u'\0'));
    const QStringView text = nul < 0 ? QStringView(line) : QStringView(line).left(nul);
    const QList<QStringView> pieces = text.split(u'^');
    // Pieces count from 1, and a piece past the end of a short line is empty, so a cut-off header
    // still gives a whole FlowHeader. "2,1|03/04/2024^17^2.5" gives 2 comments, 1 complication,
    // that date, entry number 17 and INR 2.5, with the other fields empty.
    const auto piece = [&pieces](int n) {
        return n <= pieces.size() ? pieces.at(n - 1).toString() : QString();
    };
    FlowHeader h;
    const QString first = piece(1);
    const QString counts = Piece(first, u'|', 1);
    h.commentCount = readCount(Piece(counts, u',', 1), damaged);
    h.complicationCount = readCount(Piece(counts, u',', 2), damaged);
    h.inrDate = Piece(first, u'|', 2);
    h.entryNumber = piece(2);
    h.inr = piece(3);
    const QString where = piece(4);
    h.location = Piece(where, u'|', 1);
    h.phone = Piece(where, u'|', 2);
    h.fax = Piece(where, u'|', 3);
    h.pillStrength = piece(5);
    h.totalWeeklyDose = piece(6);
    h.dailyMg = piece(7);
    h.patientNotice = piece(8);
    h.enteredBy = piece(10);
    h.adherenceCode = piece(13);
    return h;
}

} // namespace

FlowHeader readFlowHeader(const QString &line)
{
    // The flag is dropped here: parseFlowsheet has its own from the same reader and records it in
    // `incomplete`.
    bool damaged = false;
    return readHeader(line, &damaged);
}

FlowsheetData parseFlowsheet(const QStringList &lines)
{
    FlowsheetData data;
    const qsizetype n = lines.size();
    // Every answer holds at least one block, even for a patient without visits.
    data.incomplete = n == 0;
    int highest = 0;
    qsizetype at = 0;
    while (at < n) {
        const QString &line = lines.at(at);
        bool damaged = false;
        const FlowHeader h = readHeader(line, &damaged);
        const int entry = data.count();
        data.FlowEntries.append(line);

        if (!h.entryNumber.isEmpty()) {
            bool ok = false;
            int number = h.entryNumber.trimmed().toInt(&ok, 10);
            if (!ok) {
                // A failed toInt gives 0; -1 marks the number as unreadable and cannot pass the
                // test against `highest`, which starts at 0.
                number = -1;
                damaged = true;
            }
            // Strictly greater: of two entries with the same number the earlier one stays
            // selected. The id is kept as the received text, since it is sent back as such.
            if (number > highest) {
                highest = number;
                data.SelectedEntryId = h.entryNumber;
                data.NewestEntryRow = entry;
            }
        }

        // The block's lines, as far as the answer holds them.
        const qsizetype commentsFrom = at + 1;
        const qsizetype commentsTo = std::min<qsizetype>(n, commentsFrom + h.commentCount);
        const qsizetype complicationsTo = std::min<qsizetype>(n, commentsTo + h.complicationCount);
        if (commentsFrom + h.commentCount + h.complicationCount > n)
            damaged = true;
        // "none" depends on the count, not on the lines found: a header that announces comments at
        // the very end of the answer gets an empty list instead.
        data.FlowComments.append(h.commentCount == 0
                                     ? QStringList {QStringLiteral("none")}
                                     : lines.mid(commentsFrom, commentsTo - commentsFrom));
        data.FlowComplications.append(lines.mid(commentsTo, complicationsTo - commentsTo));
        data.FlowEnteredBy.append(h.enteredBy);
        data.incomplete = data.incomplete || damaged;
        // Negative counts were turned into 0, so this is at least one past the header and the loop
        // must end.
        at = complicationsTo;
    }
    return data;
}

std::optional<FlowHeader> newestFlowEntry(const FlowsheetData &data)
{
    if (data.FlowEntries.isEmpty())
        return std::nullopt;
    // With entry numbers 12, 15, 14 this returns 14, while NewestEntryRow points to 15.
    return readFlowHeader(data.FlowEntries.last());
}

QString recentInrs(const FlowsheetData &data, const QDateTime &now)
{
    constexpr double kDaysPerMonth = 30.4375;
    constexpr double kSecondsPerDay = 86400.0;
    // The leading "^" plus the one before each INR leaves two empty pieces in front: one entry
    // gives "^^2.5^03/04/2024", so the first INR is piece 3.
    QString out = QStringLiteral("^");
    for (const QString &line : data.FlowEntries) {
        const FlowHeader h = readFlowHeader(line);
        if (h.inr.isEmpty())
            continue;
        const QDate date = readShortDate(h.inrDate);
        if (!date.isValid())
            continue;
        const double days = std::abs(static_cast<double>(QDateTime(date, QTime(0, 0)).secsTo(now)))
            / kSecondsPerDay;
        // Six periods are 182.625 days, counted from midnight of the INR date: 182.5 days give 5
        // and are kept, 183 give 6 and are left out.
        if (std::floor(days / kDaysPerMonth) < 6)
            out += QStringLiteral("^") + h.inr + QStringLiteral("^") + h.inrDate;
    }
    return out;
}

QString flowComplicationMark()
{
    return QStringLiteral(" *");
}

std::array<QString, kFlowColumns> flowColumnHeaders()
{
    return {QStringLiteral("INR date"), QStringLiteral("INR"), QStringLiteral("Pt Notice"),
            QStringLiteral("TWD"), QStringLiteral("Comp")};
}

std::array<int, kFlowColumns> flowColumnDesignWidths()
{
    return {66, 53, 53, 53, 42};
}

std::array<QString, kFlowColumns> flowRowTexts(const FlowsheetData &data, int entry)
{
    // Five empty texts stand for a missing entry; flowsheetShownMessage relies on this when it
    // asks for entry 0 of an empty flowsheet.
    if (entry < 0 || entry >= data.count())
        return {};
    const FlowHeader h = readFlowHeader(data.FlowEntries.at(entry));
    return {h.inrDate, h.inr, h.patientNotice, h.totalWeeklyDose,
            h.complicationCount > 0 ? flowComplicationMark() : QString()};
}

int flowTopRow(int entries)
{
    // Ten entries give row 3, so eight rows, 3 to 10, end with the newest.
    return entries > 9 ? entries - 7 : 1;
}

FlowSelection flowCellSelection(const FlowsheetData &data, int entry, int column)
{
    const auto noResults = [] {
        FlowSelection none;
        none.message = AppMessage {QStringLiteral("No results for this entry"),
                                   QStringLiteral("No Results"), MB_OK | MB_ICONWARNING};
        return none;
    };
    if (entry < 0)
        return noResults();
    // A complication cell without the mark falls through and shows the comments, as the other
    // columns do.
    if (column == kFlowComplicationColumn
        && flowRowTexts(data, entry)[kFlowComplicationColumn] == flowComplicationMark()) {
        if (entry >= data.FlowComplications.size())
            return noResults();
        return {QStringLiteral("Complications Noted:"), data.FlowComplications.at(entry), {}};
    }
    if (entry >= data.FlowComments.size())
        return noResults();
    return {QStringLiteral("Comments:"), data.FlowComments.at(entry), {}};
}

std::optional<AppMessage> flowsheetShownMessage(const FlowsheetData &data)
{
    if (!flowRowTexts(data, 0)[0].isEmpty())
        return std::nullopt;
    return AppMessage {
        QStringLiteral("This tab is designed for editing existing flowsheet entries,\r\nbut none "
                       "are yet available for this patient.\r\n\r\nPlease use the Enter "
                       "Information tab to create an initial entry."),
        QStringLiteral("No Flowsheet Entries"), MB_OK | MB_ICONWARNING};
}

AppMessage dailyDosingPendingMessage()
{
    return {QStringLiteral("Please ACCEPT or CANCEL changes to daily dosing"),
            QStringLiteral("Accept Changes"), MB_OK | MB_ICONWARNING};
}

AppMessage flowsheetIncompleteMessage()
{
    return {QStringLiteral("The flowsheet sent by the server (QXKT1 FLOWTT) was incomplete or "
                           "damaged.\r\nThe entries that could be read are shown; please check "
                           "the patient's history before relying on it."),
            QStringLiteral("Incomplete Record"), MB_OK | MB_ICONWARNING};
}

} // namespace cvn
