/*
 * Checks the step from parsed data to what the record window displays: preferences, header flags,
 * the phone line, the dosing grid and an unfinished visit. Records and run values are filled by
 * hand or parsed from short texts, then handed to one function whose returned structure is
 * compared. Some answers need both sources, as the parsed record and the run values each supply
 * part of them.
 */
#include "app/record/recordpresentation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(RecordPresentation, PreferencesAndFlagsFromTheRecord)
{
    const struct
    {
        // This text carries more than a date: "Indefinite" sets noStop and "Inactive" raises the
        // level to 2 although the complexity is 0. Neither word is shown as a date.
        const char *stop;
        std::optional<int> complexity;
        int level;
        bool noStop;
        const char *stopShown;
    } cases[] = {
        {"Indefinite", 0, 0, true, ""},
        {"06/30/27", 1, 1, false, "06/30/27"},
        {"Inactive", 0, 2, false, ""},
        {"", std::nullopt, 0, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stop);
        AnticoagRecord r;
        r.stopDateText = s(c.stop);
        r.complexity = c.complexity;
        // The ampersand is doubled in the header text because Qt labels take a single one as the
        // mark of a shortcut key.
        r.people = {s("wife"), s("Smith & Sons")};
        r.messagePermission = 2;
        r.signedAgreement = s("Y");
        const PreferencesDisplay p = preferencesOf(r);
        EXPECT_EQ(p.complexityLevel, c.level);
        EXPECT_EQ(p.noStopDate, c.noStop);
        EXPECT_EQ(p.stopDate, s(c.stopShown));
        EXPECT_TRUE(p.machineMessagesAllowed);
        EXPECT_TRUE(p.signedAgreement);
        RunValues v;
        // Stays 0 in the "Inactive" case, so the level 2 expected from headerFlagsOf has to come
        // from the stop text.
        v.ComplexityLevel = c.complexity.value_or(0);
        v.SavedEntryStatus = s("TEMPSAVE");
        const HeaderFlags f = headerFlagsOf(r, v);
        EXPECT_EQ(f.complexityLevel, c.level);
        EXPECT_EQ(f.peopleText, s("wife, Smith && Sons"));
        EXPECT_TRUE(f.incompleteEntry);
    }
}

TEST(RecordPresentation, ANewPatientsFirstInstructionHoldsThePhones)
{
    ContactDisplay c;
    c.homePhone = s("555-0100");
    // The work phone is empty, but its caption is kept.
    EXPECT_EQ(newPatientPhoneLine(c), s("Home Phone: 555-0100;  Work Phone:"));
}

TEST(RecordPresentation, DosingGridOfTheNewestEntry)
{
    // No daily pattern: a tablet a day at the strength, suggested.
    const DosingDisplay tablets =
        dosingOf(newestEntryDosing(readFlowHeader(s("0,0|12/20/26^4^2.5^^2.5^^")), 5.0f));
    // One tablet a day at the header's strength of 2.5 is 2.5 mg on each day; the default of 5
    // passed in is not used.
    EXPECT_EQ(tablets.schedule, suggestedSchedule(2.5f));
    EXPECT_EQ(tablets.schedule.mg[6], 2.5f);
    EXPECT_EQ(tablets.caption, s("Suggested Daily Dosing"));

    // A milligram pattern: the milligrams as recorded with their tablets at the strength.
    const DosingDisplay mg = dosingOf(
        newestEntryDosing(readFlowHeader(s("0,0|12/20/26^4^2.5^^5^35^5|5|2.5|5|5|5|")), 5.0f));
    // The header's last day is empty and counts as 0. Tablets are milligrams divided by the
    // strength, so 2.5 mg at 5 is half a tablet.
    const std::array<float, 7> milligrams {5, 5, 2.5f, 5, 5, 5, 0};
    const std::array<float, 7> tabletsOfMg {1, 1, 0.5f, 1, 1, 1, 0};
    EXPECT_EQ(mg.schedule.mg, milligrams);
    EXPECT_EQ(mg.schedule.tablets, tabletsOfMg);
    EXPECT_EQ(mg.schedule.strength, 5.0f);
    EXPECT_EQ(mg.caption, s("Current Daily Dosing"));
}

TEST(RecordPresentation, AnUnfinishedVisitIsRestoredFromTheHighestEntry)
{
    // A line with a number and a bar opens an entry, and the plain lines after it are its
    // comments.
    const FlowsheetData flow = parseFlowsheet({
        s("1,0|12/01/26^40^2.1^QNMC^5^35^^phone^^DU"),
        s("dose unchanged"),
        s("2,0|12/20/26^41^2.9^CITY LAB|555|^5^35^^letter^^DU"),
        s("called pt"),
        s("tbd"),
    });
    RunValues v;
    // Without the TEMPSAVE status there is nothing to restore, even though the flowsheet has
    // entries.
    EXPECT_FALSE(entryInProgressOf(flow, v).has_value());
    v.SavedEntryStatus = s("TEMPSAVE");
    const std::optional<EntryInProgress> e = entryInProgressOf(flow, v);
    ASSERT_TRUE(e.has_value());
    // Entry 2 is used, not entry 1, and its "tbd" line comes back empty but keeps its place.
    EXPECT_EQ(e->comments, (QStringList {s("called pt"), QString()}));
    EXPECT_EQ(e->patientNotice, s("letter"));
    EXPECT_EQ(e->inr, s("2.9"));
    EXPECT_EQ(e->inrDate, QDate(2026, 12, 20));
}

} // namespace
