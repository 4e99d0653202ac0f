/*
 * Carries one flowsheet entry from opening to commit. openFlowEntry splits the stored comments
 * into editable lines and a line set aside; memoLines turns the edited text back into lines, and
 * committedComments adds the stamps and the line set aside. The result goes into a FlowCorrection,
 * which flowLogEntries turns into call parameters and applyFlowCorrection writes into the local
 * lists. No state is kept here, so the caller must hold the entry index and the set-aside line
 * between opening and commit.
 */
#include "app/flowsheet/flowsheetedit.h"

#include "common/pieces.h"
#include "common/workstation.h"

namespace cvn {

namespace {

QString firstWord(const QString &line)
{
    const qsizetype blank = line.indexOf(u' ');
    return blank < 0 ? line : line.left(blank);
}

bool isNextDrawLine(const QString &line)
{
    const QString word = firstWord(line);
    // The match is exact and case-sensitive: "Next draw: Monday" qualifies, "Next: Monday" does
    // not, because the colon belongs to its first word.
    return word == u"Next" || word == u"Missed";
}

// The line with piece n (from 1) replaced, padded with empty pieces where it is shorter.
QString withPiece(const QString &line, int n, const QString &value)
{
    QStringList pieces = line.split(u'^');
    // Setting piece 4 of "a^b" to "x" gives "a^b^^x"; without the padding the index below would
    // run past the list.
    while (pieces.size() < n)
        pieces.append(QString());
    pieces[n - 1] = value;
    return pieces.join(u'^');
}

bool isNoCommentsPlaceholder(const FlowsheetData &data, int entry)
{
    // The count is checked as well as the text, so a real comment that reads "none" stays
    // editable. The entry index must be valid, because at() does not tolerate one out of range.
    return readFlowHeader(data.FlowEntries.at(entry)).commentCount == 0
        && data.FlowComments.value(entry) == QStringList {QStringLiteral("none")};
}

} // namespace

EditComments setAsideTrailingLine(const QStringList &comments)
{
    EditComments out {comments, {}};
    if (comments.isEmpty())
        return out;
    const qsizetype last = comments.size() - 1;
    const QString &line = comments.at(last);
    if (isNextDrawLine(line)) {
        out.setAside = line;
        out.lines.removeAt(last);
    } else if (firstWord(line) == u"Edited") {
        // From "Dose held", "Next draw: Monday", "Edited by: AB" the middle line is set aside and
        // the other two stay for editing, the old stamp included.
        if (last > 0 && isNextDrawLine(comments.at(last - 1))) {
            out.setAside = comments.at(last - 1);
            out.lines.removeAt(last - 1);
        }
    } else {
        // A bare "4 weeks" becomes "Next draw: 4 weeks", so once committed it is recognised by its
        // first word at the next opening.
        out.setAside = QStringLiteral("Next draw: ") + line;
        out.lines.removeAt(last);
    }
    return out;
}

FlowEntryOpening openFlowEntry(const FlowsheetData &data, int entry)
{
    FlowEntryOpening o;
    // The default opening has an invalid date, which the page refuses to edit.
    if (entry < 0 || entry >= data.count())
        return o;
    const FlowHeader h = readFlowHeader(data.FlowEntries.at(entry));
    const auto row = flowRowTexts(data, entry);
    o.entryId = h.entryNumber;
    o.inrDateText = h.inrDate;
    o.caption = QStringLiteral("EDIT MODE - ") + row[0];
    o.date = readShortDate(row[0]);
    o.inr = row[1];
    o.notice = row[2];
    o.weeklyDose = row[3];
    if (entry < data.FlowComments.size() && !isNoCommentsPlaceholder(data, entry))
        o.comments = setAsideTrailingLine(data.FlowComments.at(entry));
    o.hasComplications = !data.FlowComplications.value(entry).isEmpty();
    o.enteredBy = QStringLiteral("Entered by: ") + data.FlowEnteredBy.value(entry);
    return o;
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // "a\nb\n" gives two lines and "a\n\n" gives "a" and an empty line: one final break is
    // absorbed, further ones are kept.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList committedComments(const QStringList &edited, const FlowCommitStamp &stamp)
{
    QStringList out = edited;
    const QString today = shortDateText(stamp.now.date());
    // Order matters: the removal note comes before the edit stamp and the set-aside line goes
    // last, where setAsideTrailingLine looks for it. A deleted entry gets a deletion note in place
    // of the stamp and its set-aside line is not put back.
    if (stamp.removeComplications) {
        out.append(QStringLiteral("Complication entry deleted by: ") + stamp.initials
                   + QStringLiteral(" on ") + today);
    }
    if (stamp.deleteEntry) {
        out.append(QStringLiteral("Entry deleted by: ") + stamp.initials + QStringLiteral(" on ")
                   + today);
    } else {
        out.append(QStringLiteral("Edited by: ") + stamp.initials + QStringLiteral(" - ") + today
                   + u' ' + longTimeText(stamp.now.time()));
        // An entry with nothing set aside gets no empty line in its place.
        if (!stamp.setAside.isEmpty())
            out.append(stamp.setAside);
    }
    return out;
}

QList<QPair<QString, QString>> flowLogEntries(const FlowCorrection &c)
{
    QList<QPair<QString, QString>> entries = {
        {QStringLiteral("0"), c.patientId},
        {QStringLiteral("1"), c.entryId},
        {QStringLiteral("2"), shortDateText(c.date)},
        {QStringLiteral("3"), c.inr},
        {QStringLiteral("4"), c.notice},
        {QStringLiteral("5"), c.weeklyDose},
        {QStringLiteral("6"), c.providerId},
        {QStringLiteral("7"), QString::number(c.comments.size())},
    };
    // Key "7" tells how many comment lines follow: with two comments it holds "2" and the lines
    // have keys "8" and "9".
    for (qsizetype i = 0; i < c.comments.size(); ++i)
        entries.append({QString::number(8 + i), c.comments.at(i)});
    return entries;
}

QString flowLogComplicationParameter(const FlowCorrection &c)
{
    return c.removeComplications ? QStringLiteral("0") : QString();
}

void applyFlowCorrection(FlowsheetData &data, int entry, const FlowCorrection &c)
{
    if (entry < 0 || entry >= data.count())
        return;
    QString &line = data.FlowEntries[entry];
    // Clearing comes before counting, so that the new header carries 0 and flowRowTexts no longer
    // gives the mark.
    if (c.removeComplications && entry < data.FlowComplications.size())
        data.FlowComplications[entry].clear();
    const qsizetype complications =
        entry < data.FlowComplications.size() ? data.FlowComplications.at(entry).size() : 0;
    // Piece 1 is rebuilt whole, for example "3,0|03/04/2024". Its comment count must agree with
    // the list stored below, or the "none" placeholder test would misjudge the entry. The other
    // pieces, among them the entry number, stay as received.
    line = withPiece(line, 1,
                     QStringLiteral("%1,%2|%3")
                         .arg(c.comments.size())
                         .arg(complications)
                         .arg(shortDateText(c.date)));
    line = withPiece(line, 3, c.inr);
    line = withPiece(line, 6, c.weeklyDose);
    line = withPiece(line, 8, c.notice);
    if (entry < data.FlowComments.size())
        data.FlowComments[entry] = c.comments;
}

AppMessage selectRowMessage()
{
    return {QStringLiteral("Select row to edit any or all contents (including COMMENTS)."),
            QStringLiteral("Select Row"), MB_OK | MB_ICONWARNING};
}

AppMessage applyChangesQuestion()
{
    return {QStringLiteral("This will change the file NOW.  OK?"), QStringLiteral("Apply Changes"),
            MB_YESNO | MB_ICONQUESTION};
}

AppMessage deleteEntryQuestion()
{
    return {QStringLiteral(
                "This will delete the flow sheet entry associated with this specific date.  OK?"),
            QStringLiteral("Delete Flowsheet Entry"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage unreadableDateMessage(const QString &dateText)
{
    return {QStringLiteral("The date of this entry (\"%1\") cannot be read, so the entry cannot "
                           "be edited here.\r\nPlease ask your CAC to correct it.")
                .arg(dateText),
            QStringLiteral("Edit Mode"), MB_OK | MB_ICONWARNING};
}

bool flowFieldCharacterAllowed(QChar c)
{
    // A "^" would shift the pieces after it and a "|" would split a piece. A comma may pass,
    // because commas separate only the counts in piece 1.
    return c != u'^' && c != u'|' && c != u'\r' && c != u'\n';
}

} // namespace cvn
