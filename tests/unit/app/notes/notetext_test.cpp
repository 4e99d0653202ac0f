// The composed notes line by line, the dosing table's columns, the complications block,
// the line filter and the document text parameter.
#include "app/notes/notetext.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

// Decodes as UTF-8, which the accented and non-Latin literals in the line filter cases depend on.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The baseline leaves every flag and the dosing at their defaults, so each test switches on only
// what it examines. The expected texts below rely on those defaults giving the ICD-10-CM label,
// HCT and no dosing block.
NoteInputs riverside()
{
    NoteInputs in;
    in.clinicName = s("Riverside Anticoagulation Clinic");
    in.indicationText = s("Atrial fibrillation");
    in.indicationCode = s("I48.91");
    in.goalText = s("2.0-3.0");
    in.startDate = s("03/14/2016");
    in.inrText = s("2.4");
    in.hctText = s("41");
    in.hctDate = s("12/01/26");
    return in;
}

TEST(NoteText, StartNoteWithoutAutomaticIndications)
{
    // Lines are compared exactly, so an empty line and a line of one blank count as different. The
    // padded captions put their colons in one column: two blanks before "INR Target Range", seven
    // before "Current INR" and ten before "Last HCT" each leave the colon at index 18 and the
    // value at index 20.
    const QStringList expected {
        s("Patient is currently enrolled in the Riverside Anticoagulation Clinic"),
        s(""),
        s("Primary Indication: Atrial fibrillation (ICD-10-CM I48.91)"),
        s(" "),
        s("  INR Target Range: 2.0-3.0"),
        s("       Current INR: 2.4"),
        s("          Last HCT: 41 on 12/01/26"),
        s(" "),
        s("To see the Corvane for this patient, go to the Reports"),
        s("Tab. Click on Corvane."),
    };
    EXPECT_EQ(startNoteLines(riverside()), expected);
}

TEST(NoteText, AutomaticIndicationsPutTheChosenOneUnderTheAdditionalOne)
{
    NoteInputs in = riverside();
    in.autoPrimaryIndicText = s("Long-term use of anticoagulants");
    in.autoSecondaryIndicText = s("Therapeutic drug level monitoring");
    // Only the label changes to ICD-9-CM. The code itself, I48.91, is printed as given.
    in.icd10Active = false;
    const QStringList lines = startNoteLines(in);
    ASSERT_GE(lines.size(), 6);
    // The chosen indication moves to a line of its own behind 20 blanks. That is the length of "
    // Add'l Indication: ", so both indications start in the same column.
    EXPECT_EQ(lines.mid(1, 5),
              (QStringList {s(""), s("Primary Indication: Long-term use of anticoagulants"), s(""),
                            s("  Add'l Indication: Therapeutic drug level monitoring"),
                            QString(20, u' ') + s("Atrial fibrillation (ICD-9-CM I48.91)")}));
    // Without the secondary text the chosen indication follows on the same line.
    in.autoSecondaryIndicText.clear();
    EXPECT_EQ(startNoteLines(in).at(4),
              s("  Add'l Indication: Atrial fibrillation (ICD-9-CM I48.91)"));
}

TEST(NoteText, ClinicNoteWithRisksHgbAndAChangedClinic)
{
    NoteInputs in = riverside();
    in.clinicName = s("Cardiology Warfarin Service");
    in.clinicChanged = true;
    in.includeRisks = true;
    in.risks = {s("Falls"), s("Alcohol use")};
    in.hgbInsteadOfHct = true;
    // Without a date the " on ..." part goes too, leaving "Last Hgb: 41".
    in.hctDate.clear();
    // The clinic note differs from the start note in its first sentence, in the risks, indented by
    // two under their heading, and in the line with the start date. The line after the risks is
    // empty, while the one after the last value holds a single blank.
    const QStringList expected {
        s("Patient will now be followed in the Cardiology Warfarin Service Clinic."),
        s(""),
        s("Primary Indication: Atrial fibrillation (ICD-10-CM I48.91)"),
        s(" Secondary Indication(s)/Risks:"),
        s("  Falls"),
        s("  Alcohol use"),
        s(""),
        s("Patient was started on Warfarin (Coumadin): 03/14/2016."),
        s("  INR Target Range: 2.0-3.0"),
        s("       Current INR: 2.4"),
        s("          Last Hgb: 41"),
        s(" "),
        s("To see the Corvane for this patient, go to the Reports"),
        s("Tab. Click on Corvane."),
    };
    EXPECT_EQ(clinicNoteLines(in), expected);
    in.clinicChanged = false;
    in.hctText.clear();
    const QStringList again = clinicNoteLines(in);
    EXPECT_EQ(again.at(0),
              s("Patient continues to be followed in the Cardiology Warfarin "
                "Service Clinic."));
    // An empty result keeps its line and the blank after the colon, so later lines do not move up.
    // Index 10 is the same place as "Last Hgb: 41" in the list above.
    EXPECT_EQ(again.at(10), s("          Last Hgb: "));
}

TEST(NoteText, ClinicWordInAnyCaseIsNotFollowedByClinic)
{
    const struct
    {
        const char *name;
        // A name with "clinic" anywhere in it, even inside "Polyclinics", comes back unchanged and
        // without a full stop. Any other name gets " Clinic." with the full stop, so an empty name
        // gives a text that starts with a blank.
        const char *shown;
    } cases[] = {
        {"Riverside Anticoagulation Clinic", "Riverside Anticoagulation Clinic"},
        {"ANTICOAG CLINIC", "ANTICOAG CLINIC"},
        {"the clinic at Elm St", "the clinic at Elm St"},
        {"Polyclinics East", "Polyclinics East"},
        {"Cardiology Warfarin Service", "Cardiology Warfarin Service Clinic."},
        {"", " Clinic."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clinicSentenceName(s(c.name)), s(c.shown)) << c.name;
}

TEST(NoteText, InstructionsOnlyWhenIncludedAndPresent)
{
    NoteInputs in = riverside();
    in.letterInstructions = {s("Hold one dose"), s("Recheck Monday")};
    // The instructions are filled in but the flag is still off, so not even their heading may
    // appear.
    EXPECT_FALSE(startNoteLines(in).contains(s("Patient Instructions (from Letter):")));
    in.includeInstructions = true;
    const QStringList lines = startNoteLines(in);
    const qsizetype at = lines.indexOf(s("Patient Instructions (from Letter):"));
    // indexOf gives -1 for a missing heading, and the comparison below would then start at the top
    // of the note.
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 3),
              (QStringList {s("Hold one dose"), s("Recheck Monday"), s(" ")}));
    // The letter's memo text, one item with its line breaks, is quoted line by line.
    in.letterInstructions = {s("There is a ***CHANGE***.\r\nSee below.\nCall us.")};
    // The one item holds both "\r\n" and a bare "\n". Each ends a line and no "\r" may remain, so
    // three quoted lines come before the closing blank one.
    const QStringList quoted = clinicNoteLines(in);
    const qsizetype from = quoted.indexOf(s("Patient Instructions (from Letter):"));
    ASSERT_GE(from, 0);
    EXPECT_EQ(
        quoted.mid(from + 1, 4),
        (QStringList {s("There is a ***CHANGE***."), s("See below."), s("Call us."), s(" ")}));
    // The flag is still on here, so the empty list alone must suppress the heading.
    in.letterInstructions.clear();
    EXPECT_FALSE(startNoteLines(in).contains(s("Patient Instructions (from Letter):")));
}

// The days run from Sunday to Saturday and the figures agree: four days of 1 and three of 1.5 make
// 8.5 tablets, and 8.5 times 5 mg is 42.5 mg.
NoteDosing dosing()
{
    NoteDosing d;
    d.included = true;
    d.pillStrength = s("5");
    d.tablets = {s("1"), s("1.5"), s("1"), s("1.5"), s("1"), s("1.5"), s("1")};
    d.mg = {s("5"), s("7.5"), s("5"), s("7.5"), s("5"), s("7.5"), s("5")};
    d.totalTablets = s("8.5");
    d.totalMg = s("42.5");
    return d;
}

TEST(NoteText, DosingTableHeaderStandsOverItsValues)
{
    const QStringList block = dosingBlock(dosing());
    // After a label of three characters each day takes six, right-aligned, and the total takes
    // nine. A row is therefore 3 + 7 * 6 + 9 = 54 characters long.
    const QStringList expected {
        s(" Total Weekly Dose: 42.5 mg."),
        s(" "),
        s("Current Dosing is (using a 5 mg tablet):"),
        s("      Sun   Mon   Tue   Wed   Thu   Fri   Sat      Tot"),
        s("tab     1   1.5     1   1.5     1   1.5     1      8.5"),
        s("mgs     5   7.5     5   7.5     5   7.5     5     42.5"),
        s(" "),
    };
    EXPECT_EQ(block, expected);
    // Every name and "Tot" ends in the column where its values end.
    const QString header = block.at(3);
    for (const QString &row : {block.at(4), block.at(5)}) {
        // The loop uses one index for both strings, so unequal lengths have to stop the test
        // first.
        ASSERT_EQ(row.size(), header.size());
        // Starts after "tab" or "mgs", since the header has only blanks above those labels.
        for (qsizetype i = 3; i < row.size(); ++i) {
            // A value ends at a character followed by a blank or by the end of the row. Sunday's
            // "1" ends at index 8, as does the "n" of "Sun", and Monday's "1.5" ends at index 14
            // under the "n" of "Mon".
            const bool valueEnds =
                row.at(i) != u' ' && (i + 1 == row.size() || row.at(i + 1) == u' ');
            const bool nameEnds =
                header.at(i) != u' ' && (i + 1 == header.size() || header.at(i + 1) == u' ');
            EXPECT_EQ(valueEnds, nameEnds) << "column " << i << "\n"
                                           << qPrintable(header) << "\n"
                                           << qPrintable(row);
        }
    }
}

TEST(NoteText, DosingBlockOnlyWithTheWeeklyDoseRecorded)
{
    NoteInputs in = riverside();
    in.dosing = dosing();
    EXPECT_TRUE(startNoteLines(in).contains(s(" Total Weekly Dose: 42.5 mg.")));
    // The dose texts stay filled in, which shows that the flag alone decides. "Dos" below matches
    // both "Dose" and "Dosing".
    in.dosing.included = false;
    for (const QString &line : startNoteLines(in) + clinicNoteLines(in)) {
        EXPECT_FALSE(line.contains(u"Dos")) << qPrintable(line);
        EXPECT_FALSE(line.startsWith(u"tab") || line.startsWith(u"mgs")) << qPrintable(line);
    }
}

TEST(NoteText, ComplicationsBlock)
{
    const struct
    {
        // Pieces end with "^" and keep their order. The first "MB:" piece brings the "Major
        // Bleed(s):" heading, which is not repeated: "Hematuria" comes after "Minor Bleed" and
        // gets only the deeper indent. "C:" pieces share one "Comments:" heading in the same way.
        // An empty text gives no block at all.
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"Minor Bleed^", {s("Complication(s):"), s("  Minor Bleed"), s(" ")}},
        {"MB:GI bleed^Minor Bleed^MB:Hematuria^Thrombotic event^",
         {s("Complication(s):"), s("  Major Bleed(s):"), s("    GI bleed"), s("  Minor Bleed"),
          s("    Hematuria"), s("  Thrombotic event"), s(" ")}},
        // A comment with a colon is shown whole.
        {"Thrombotic event^C:Note: leg swelling at 10:30^C:second line^",
         {s("Complication(s):"), s("  Thrombotic event"), s("  Comments:"),
          s("    Note: leg swelling at 10:30"), s("    second line"), s(" ")}},
        {"C:only: a comment^",
         {s("Complication(s):"), s("  Comments:"), s("    only: a comment"), s(" ")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(complicationsBlock(s(c.text)), c.lines) << c.text;
}

TEST(NoteText, LineFilter)
{
    const struct
    {
        QString line;
        // Tabs fill up to the next multiple of eight, so "a" is followed by seven blanks but
        // "12345678" by eight. Trailing blanks shrink to one, and line breaks and the no-break
        // space become blanks. Codes 1 and 27 vanish, 0x7f stays, and 0x80 and 0x9f turn into "?".
        QString sent;
    } cases[] = {
        {s("a\tb"), s("a       b")},
        {s("\tx"), s("        x")},
        {s("12345678\tx"), s("12345678        x")},
        {s("abc   "), s("abc ")},
        {s("abc \t "), s("abc ")},
        {s("   "), s(" ")},
        {s(""), s("")},
        {s("a\rb\nc"), s("a b c")},
        {u"a" + QString(QChar(0xa0)) + u"b", s("a b")},
        {u"a" + QString(QChar(1)) + QString(QChar(27)) + u"b", s("ab")},
        {u"~" + QString(QChar(0x7f)), u"~" + QString(QChar(0x7f))},
        {QString(QChar(0x80)) + QChar(0x9f), s("??")},
        {s("caf\u00e9 \u00a1\u00ff"), s("caf\u00e9 \u00a1\u00ff")},
        // Above 255: one "?" per character, a surrogate pair being one character.
        {s("\u2019quoted\u2019 \u20ac5 \u4e2d \U0001F600!"), s("?quoted? ?5 ? ?!")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filteredNoteLine(c.line), c.sent) << qPrintable(c.line);
}

TEST(NoteText, DocumentTextParameterNumbersEveryLine)
{
    EXPECT_TRUE(documentTextEntries({}).isEmpty());
    QStringList lines;
    // Each line ends in two blanks, of which one must remain in its entry, as with the line
    // filter.
    for (int k = 1; k <= 40; ++k)
        lines << u"line " + QString::number(k) + u"  ";
    const QList<QPair<QString, QString>> entries = documentTextEntries(lines);
    ASSERT_EQ(entries.size(), 40);
    for (int k = 1; k <= 40; ++k) {
        // Subscripts start at 1 while the list starts at 0, so the entry at index 6 has the key
        // "TEXT",7,0. The quotes belong to the key, and the number is not padded.
        EXPECT_EQ(entries.at(k - 1).first, u"\"TEXT\"," + QString::number(k) + u",0");
        EXPECT_EQ(entries.at(k - 1).second, u"line " + QString::number(k) + u' ');
    }
}

} // namespace
