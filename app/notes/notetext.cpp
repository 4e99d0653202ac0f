/*
 * Composes the start note and the clinic note as lists of memo lines, and turns finished lines
 * into entries for the server. Both composers write their own opening and then use the same
 * helpers for the indication, risks, values and closing blocks. Text is added to one growing list,
 * so the order of the calls is the order of the note. Filtering is a separate later step: composed
 * lines stay as written until documentTextEntries passes them through filteredNoteLine. No state
 * is kept between calls.
 */
#include "app/notes/notetext.h"

#include "app/record/siteparams.h"
#include "app/shell/memolines.h"

namespace cvn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A piece added to the memo: one line, or several when it holds line breaks.
void addPiece(QStringList &lines, const QString &piece)
{
    const QStringList split = memoLines(piece);
    // An empty split still adds a blank line, so a piece takes up at least one line of the note.
    if (split.isEmpty())
        lines.append(QString());
    else
        lines.append(split);
}

// Right-aligned in six columns (a longer text is not cut).
QString column(const QString &value)
{
    // "12.5" gets two blanks in front. The max keeps the count from going negative for a text
    // longer than six, which then pushes the rest of its row to the right.
    return QString(std::max<qsizetype>(0, 6 - value.size()), u' ') + value;
}

// Returns text with line breaks inside, so callers pass it through addPiece. Without an automatic
// primary text it is just "text (system code)"; with one, that text comes first and the chosen
// indication moves down to the "Add'l Indication" label.
QString indicationBlock(const NoteInputs &in)
{
    QString tail = in.indicationText + u" (" + codeSystemName(in.icd10Active) + u' '
        + in.indicationCode + u')' + kCrLf;
    if (in.autoPrimaryIndicText.isEmpty())
        return tail;
    QString block =
        in.autoPrimaryIndicText + kCrLf + kCrLf + QStringLiteral("  Add'l Indication: ");
    // The secondary text takes the place beside the label. The 20 blanks equal the label's width,
    // so the chosen indication on the next line starts directly beneath it.
    if (!in.autoSecondaryIndicText.isEmpty())
        block += in.autoSecondaryIndicText + kCrLf + QString(20, u' ');
    return block + tail;
}

void addRisks(QStringList &lines, const NoteInputs &in)
{
    if (!in.includeRisks)
        return;
    // The heading depends on the flag alone and is written even when the list of risks is empty.
    lines.append(QStringLiteral(" Secondary Indication(s)/Risks:"));
    for (const QString &risk : in.risks)
        lines.append(u"  " + risk);
}

void addValues(QStringList &lines, const NoteInputs &in)
{
    // The labels in this block are all 20 characters wide, so their values start in the same
    // column; a changed label needs the same width.
    lines.append(u"  INR Target Range: " + in.goalText);
    lines.append(u"       Current INR: " + in.inrText);
    QString hct = in.hgbInsteadOfHct ? QStringLiteral("          Last Hgb: ")
                                     : QStringLiteral("          Last HCT: ");
    if (!in.hctText.isEmpty()) {
        hct += in.hctText;
        // The date is looked at only when there is a value, so a date alone never appears.
        if (!in.hctDate.isEmpty())
            hct += u" on " + in.hctDate;
    }
    lines.append(hct);
}

// Instructions, dosing, complications and the footer: the end of both notes.
void addClosingBlocks(QStringList &lines, const NoteInputs &in)
{
    if (in.includeInstructions && !in.letterInstructions.isEmpty()) {
        lines.append(QStringLiteral("Patient Instructions (from Letter):"));
        // The letter's memo text is one item: its lines become the note's.
        for (const QString &item : in.letterInstructions)
            lines.append(memoLines(item));
        lines.append(QStringLiteral(" "));
    }
    // Both blocks come back as empty lists when there is nothing to report, and appending an empty
    // list adds no line. Each brings its own closing blank line.
    lines.append(dosingBlock(in.dosing));
    lines.append(complicationsBlock(in.complicationsText));
    lines.append(QStringLiteral("To see the Corvane for this patient, go to the Reports"));
    lines.append(QStringLiteral("Tab. Click on Corvane."));
}

} // namespace

QString clinicSentenceName(const QString &clinicName)
{
    // The upper-case copy makes the test ignore letter case. "Main" becomes "Main Clinic.", while
    // a name that already holds the word is returned unchanged.
    if (clinicName.toUpper().contains(u"CLINIC"))
        return clinicName;
    return clinicName + QStringLiteral(" Clinic.");
}

QStringList dosingBlock(const NoteDosing &d)
{
    if (!d.included)
        return {};
    // Index 0 is Sunday, the same order as the tablets and mg arrays.
    static const char16_t *const days[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    // The label column is three wide, each value six: the names end where the values end.
    QString header(3, u' ');
    QString tablets = QStringLiteral("tab");
    QString mg = QStringLiteral("mgs");
    for (int day = 0; day < 7; ++day) {
        // The three rows grow in step: 3 for the label, 7 times 6 for the days, then 3 blanks and
        // 6 for the total, so "Tot" ends in column 54. A width changed in one row must be changed
        // in all three.
        header += column(QString::fromUtf16(days[day]));
        tablets += column(d.tablets.at(day));
        mg += column(d.mg.at(day));
    }
    header += QStringLiteral("   ") + column(QStringLiteral("Tot"));
    tablets += QStringLiteral("   ") + column(d.totalTablets);
    mg += QStringLiteral("   ") + column(d.totalMg);
    return {u" Total Weekly Dose: " + d.totalMg + u" mg.",
            QStringLiteral(" "),
            u"Current Dosing is (using a " + d.pillStrength + u" mg tablet):",
            header,
            tablets,
            mg,
            QStringLiteral(" ")};
}

QStringList complicationsBlock(const QString &text)
{
    QStringList items = text.split(u'^');
    // The "^" that ends the last item leaves an empty text after the split; without this it would
    // print as an item.
    items.removeAll(QString());
    if (items.isEmpty())
        return {};
    QStringList lines {QStringLiteral("Complication(s):")};
    QStringList comments;
    bool majorBleed = false;
    // The heading stands above the items, so the list is scanned for a major bleed before the
    // first item is written.
    for (const QString &item : std::as_const(items))
        majorBleed = majorBleed || item.startsWith(u"MB:");
    if (majorBleed)
        lines.append(QStringLiteral("  Major Bleed(s):"));
    // "MB:GI bleed^C:seen in ER^Bruising^" gives the major bleed heading, "GI bleed", "Bruising",
    // then "Comments:" with "seen in ER": comments are held back until the other items are out.
    for (const QString &item : std::as_const(items)) {
        // Only the prefix is taken off: a comment or description with a colon stays whole.
        if (item.startsWith(u"MB:"))
            lines.append(u"    " + item.mid(3));
        else if (item.startsWith(u"C:"))
            comments.append(u"    " + item.mid(2));
        else
            lines.append(u"  " + item);
    }
    if (!comments.isEmpty()) {
        lines.append(QStringLiteral("  Comments:"));
        lines.append(comments);
    }
    lines.append(QStringLiteral(" "));
    return lines;
}

QStringList startNoteLines(const NoteInputs &in)
{
    QStringList lines;
    lines.append(u"Patient is currently enrolled in the " + clinicSentenceName(in.clinicName));
    // The leading break yields a blank line after the enrolment sentence. The break that ends the
    // indication block adds no line, so the risks or the blank line follow directly.
    addPiece(lines, kCrLf + u"Primary Indication: " + indicationBlock(in));
    addRisks(lines, in);
    lines.append(QStringLiteral(" "));
    addValues(lines, in);
    lines.append(QStringLiteral(" "));
    addClosingBlocks(lines, in);
    return lines;
}

QStringList clinicNoteLines(const NoteInputs &in)
{
    QStringList lines;
    // Built in steps: one long string-builder expression trips GCC's -O3 overflow check.
    QString first = QStringLiteral("Patient ");
    first += in.clinicChanged ? QStringLiteral("will now") : QStringLiteral("continues to");
    first += u" be followed in the " + clinicSentenceName(in.clinicName);
    first += kCrLf;
    // The first break ends the sentence; this second one leaves a blank line before the
    // indication.
    first += kCrLf;
    first += u"Primary Indication: " + indicationBlock(in);
    addPiece(lines, first);
    addRisks(lines, in);
    lines.append(QString());
    lines.append(u"Patient was started on Warfarin (Coumadin): " + in.startDate + u'.');
    addValues(lines, in);
    lines.append(QStringLiteral(" "));
    addClosingBlocks(lines, in);
    return lines;
}

QString filteredNoteLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        if (c == u'\t') {
            // The loop body runs before the test, so a tab gives at least one blank, and eight
            // when the text already stands at a multiple of 8. The stop is counted in output
            // characters: "ab" and a tab give six blanks.
            do
                out += u' ';
            while (out.size() % 8 != 0);
        } else if (c == u'\n' || c == u'\r' || c == 0xa0) {
            // Each character is replaced singly, so a CR LF pair becomes two blanks.
            out += u' ';
        } else if (c < 0x20) {
            // other control characters are dropped
        } else if (c <= 0x7f || (c >= 0xa1 && c <= 0xff)) {
            out += QChar(c);
        } else {
            // 128 to 159, and every character the code page cannot carry (one "?" for a
            // surrogate pair)
            if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
                ++i;
            out += u'?';
        }
    }
    // Blanks made from tabs and breaks count here too. A line of nothing but blanks shrinks to one
    // blank, and an empty line stays empty.
    if (out.endsWith(u' ')) {
        qsizetype end = out.size();
        while (end > 0 && out.at(end - 1) == u' ')
            --end;
        out.truncate(end);
        out += u' ';
    }
    return out;
}

QList<QPair<QString, QString>> documentTextEntries(const QStringList &lines)
{
    QList<QPair<QString, QString>> entries;
    entries.reserve(lines.size());
    // List positions start at 0 and subscripts at 1, so the first line goes out as "TEXT",1,0.
    for (qsizetype k = 0; k < lines.size(); ++k)
        entries.append(
            {u"\"TEXT\"," + QString::number(k + 1) + u",0", filteredNoteLine(lines.at(k))});
    return entries;
}

} // namespace cvn
