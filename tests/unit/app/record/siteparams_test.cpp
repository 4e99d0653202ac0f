/*
 * Checks how a clinic's settings record, its indication list and the choice of a clinic are turned
 * into values the program works with. The server's lines are split into pieces at carets and some
 * pieces again at bars; parseSiteParameters fills the fields, and presentSiteParameters derives
 * from them what is shown and enabled. Most record tests start from fullRecord() and change a few
 * pieces, so that a failure points at those pieces. The clinic tests run changeClinic against
 * ClinicServer, which answers from a table and notes the calls, while one RunValues object carries
 * its state from one choice to the next.
 */
#include "app/record/clinics.h"
#include "app/record/indications.h"
#include "app/record/siteparams.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Every piece of a record set, so that a value read from the wrong place shows.
QStringList fullRecord()
{
    // Pieces count from 1 but list indexes from 0, so piece 12 of the first line is index 11 after
    // a split. The values u2, u3, u15 and the like fill pieces that the tests do not expect in any
    // field; one of them turning up means an index is off.
    return {
        s("ANTICOAG CLINIC^u2^u3^INTAKE NOTE^INTERIM NOTE^DISCHARGE NOTE^V7^V8^V9^V10^V11^0^1^V14^"
          "u15^ADDR 1^ADDR 2^ADDR 3"),
        s("DR WHO^MD^LETTER CLINIC^555-1000|555-2000^HEADING^2.5^1^800-555-0000"),
        s("OFFICE|PHONE|NOVISIT^INR1|CBC1^u3^u4^EXTRA^CONSULTSVC^u7^TEMPLATES/^I48.91^AFIB^1"),
        s("Z79.01^LONG TERM"),
    };
}

TEST(SiteParametersTest, ReadsEveryValueFromItsPiece)
{
    const SiteParameters p = parseSiteParameters(fullRecord());
    EXPECT_EQ(p.SiteParams, fullRecord());
    EXPECT_EQ(p.ClinicName, s("ANTICOAG CLINIC"));
    EXPECT_EQ(p.IntakeNoteTitle, s("INTAKE NOTE"));
    EXPECT_EQ(p.InterimNoteTitle, s("INTERIM NOTE"));
    EXPECT_EQ(p.DischargeNoteTitle, s("DISCHARGE NOTE"));
    // The five visit codes lie in pieces 7 to 11 in an order of their own: simple phone,
    // subsequent office, complex phone, orientation class, initial office. Sorting the fields by
    // kind would mix up the codes.
    EXPECT_EQ(p.VisitCodePhoneSimple, s("V7"));
    EXPECT_EQ(p.VisitCodeSubsequentOffice, s("V8"));
    EXPECT_EQ(p.VisitCodePhoneComplex, s("V9"));
    EXPECT_EQ(p.VisitCodeOrientationClass, s("V10"));
    EXPECT_EQ(p.VisitCodeInitialOffice, s("V11"));
    // A number and not a flag, because the piece can also give 2, or 999 when it cannot be read.
    EXPECT_EQ(p.ConsultsEnabled, 0);
    EXPECT_TRUE(p.EncounterDataEnabled);
    EXPECT_EQ(p.VisitCodeLetter, s("V14"));
    EXPECT_EQ(p.SiteAddress1, s("ADDR 1"));
    EXPECT_EQ(p.SiteAddress2, s("ADDR 2"));
    EXPECT_EQ(p.SiteAddress3, s("ADDR 3"));
    EXPECT_EQ(p.LetterSigner, s("DR WHO"));
    EXPECT_EQ(p.LetterSignerTitle, s("MD"));
    EXPECT_EQ(p.LetterClinicName, s("LETTER CLINIC"));
    // Phone and fax share the fourth piece of the second line, with a bar between them.
    EXPECT_EQ(p.ClinicPhone, s("555-1000"));
    EXPECT_EQ(p.ClinicFax, s("555-2000"));
    EXPECT_EQ(p.LetterHeading, s("HEADING"));
    EXPECT_FLOAT_EQ(p.DefaultPillStrength, 2.5f);
    // One piece, the seventh of the second line, gives both the flag and the mode.
    EXPECT_TRUE(p.ApptTimeEnabled);
    EXPECT_EQ(p.ApptTimeMode, 1);
    EXPECT_EQ(p.TollFreePhone, s("800-555-0000"));
    // The three locations are the bar-separated parts of a single piece, and so are the two order
    // items after them.
    EXPECT_EQ(p.FaceToFaceLocation, s("OFFICE"));
    EXPECT_EQ(p.PhoneLocation, s("PHONE"));
    EXPECT_EQ(p.NoVisitLocation, s("NOVISIT"));
    EXPECT_EQ(p.INROrderItem, s("INR1"));
    EXPECT_EQ(p.CBCOrderItem, s("CBC1"));
    EXPECT_EQ(p.EncounterExtraItem, s("EXTRA"));
    // Consults are off (1.12 is 0), so their service is not read.
    EXPECT_EQ(p.ConsultService, QString());
    EXPECT_EQ(p.ReportTemplateFolder, s("TEMPLATES/"));
    EXPECT_EQ(p.AutoPrimaryIndicCode, s("I48.91"));
    EXPECT_EQ(p.AutoPrimaryIndicText, s("AFIB"));
    EXPECT_TRUE(p.FICD10Active);
    EXPECT_EQ(p.AutoSecondaryIndicCode, s("Z79.01"));
    EXPECT_EQ(p.AutoSecondaryIndicText, s("LONG TERM"));
}

// Each row overwrites three pieces of an otherwise complete record, so the three rules are checked
// side by side without affecting one another.
TEST(SiteParametersTest, OddPiecesGiveTheirDefaults)
{
    const struct
    {
        // An empty or non-numeric piece gives 999, not 0, so it does not switch consults off. A
        // leading blank is ignored: " 1" reads as 1.
        const char *line1piece12;
        int consults;
        // Falls back to 5 when the text is empty, not a number, written with a thousands comma or
        // not finite ("nan", "inf", "-INF"). A plain "0" is a valid number and stays 0.
        const char *line2piece6;
        float strength;
        // Only "1" turns the flag on. "2" keeps its mode of 2 with the flag off, and "yes" gives
        // mode 0.
        const char *line2piece7;
        bool apptTime;
        int apptMode;
    } cases[] = {
        {"", 999, "", 5, "", false, 0},         {"x", 999, "abc", 5, "0", false, 0},
        {"2", 2, "0", 0, "2", false, 2},        {"0", 0, "7.5", 7.5f, "1", true, 1},
        {" 1", 1, "1,000", 5, "yes", false, 0}, {"", 999, "nan", 5, "", false, 0},
        {"", 999, "inf", 5, "", false, 0},      {"", 999, "-INF", 5, "", false, 0},
    };
    for (const auto &c : cases) {
        QStringList record = fullRecord();
        QStringList l1 = record[0].split(u'^');
        l1[11] = s(c.line1piece12);
        record[0] = l1.join(u'^');
        QStringList l2 = record[1].split(u'^');
        l2[5] = s(c.line2piece6);
        l2[6] = s(c.line2piece7);
        record[1] = l2.join(u'^');
        const SiteParameters p = parseSiteParameters(record);
        // This piece differs in each row, so it is enough to tell which row failed.
        SCOPED_TRACE(c.line2piece6);
        EXPECT_EQ(p.ConsultsEnabled, c.consults);
        // The service is read for any value but 0, so the unreadable case, 999, still takes
        // CONSULTSVC from the record.
        EXPECT_EQ(p.ConsultService.isEmpty(), c.consults == 0);
        EXPECT_FLOAT_EQ(p.DefaultPillStrength, c.strength);
        EXPECT_EQ(p.ApptTimeEnabled, c.apptTime);
        EXPECT_EQ(p.ApptTimeMode, c.apptMode);
    }
}

TEST(SiteParametersTest, OrderItemsOfZeroCountAsEmpty)
{
    QStringList record = fullRecord();
    // The line ends after its second piece, so the pieces behind it are missing and not merely
    // empty; parsing has to cope with that too.
    record[2] = s("OFFICE|PHONE|NOVISIT^0|0");
    SiteParameters p = parseSiteParameters(record);
    EXPECT_EQ(p.INROrderItem, QString());
    EXPECT_EQ(p.CBCOrderItem, QString());
    SiteParameterPresentation shown = presentSiteParameters(p, false);
    EXPECT_FALSE(shown.inrOrderEnabled);
    EXPECT_FALSE(shown.cbcOrderEnabled);

    // Each half is judged by itself: a 0 for the INR item must not disable the CBC item.
    record[2] = s("OFFICE|PHONE|NOVISIT^0|CBC");
    shown = presentSiteParameters(parseSiteParameters(record), false);
    EXPECT_FALSE(shown.inrOrderEnabled);
    EXPECT_TRUE(shown.cbcOrderEnabled);
}

TEST(SiteParametersTest, WithoutEncounterDataTheNoVisitLocationIsTheOffice)
{
    QStringList record = fullRecord();
    // The neighbouring pieces are part of the search text so that only piece 13 changes, from 1 to
    // 0. If the record's layout changed, nothing would be replaced and the next check would fail.
    record[0].replace(s("^0^1^V14"), s("^0^0^V14"));
    const SiteParameters p = parseSiteParameters(record);
    EXPECT_FALSE(p.EncounterDataEnabled);
    // The record still says NOVISIT here; with encounter data off the first location, OFFICE,
    // takes its place.
    EXPECT_EQ(p.NoVisitLocation, s("OFFICE"));
    const SiteParameterPresentation shown = presentSiteParameters(p, false);
    EXPECT_FALSE(shown.encounterGroupEnabled);
    EXPECT_TRUE(shown.doNotFileChecked);
}

TEST(SiteParametersTest, RecordPresence)
{
    // Only the fifth piece of the second line, the heading, is emptied; the first line stays
    // complete.
    QStringList noHeading = fullRecord();
    noHeading[1] = s("DR WHO^MD^LETTER CLINIC^555|556^^5");
    // Two things decide. A first line of exactly 17 carets, which is 18 empty pieces, means no
    // record even when a heading follows, whereas 16 carets pass. The second line must also have a
    // heading, so a record of one line is not present either.
    const struct
    {
        QStringList lines;
        bool present;
    } cases[] = {
        {fullRecord(), true},
        {{QString(17, u'^'), s("a^b^c^d^HEADING")}, false},
        {{QString(16, u'^'), s("a^b^c^d^HEADING")}, true},
        {noHeading, false},
        {{s("ANTICOAG CLINIC")}, false},
        {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(siteRecordPresent(c.lines), c.present) << c.lines.join(u'|').toStdString();
    // A short record still parses, with empty values.
    EXPECT_EQ(parseSiteParameters({s("X")}).AutoSecondaryIndicCode, QString());
}

TEST(SiteParametersTest, CaptionsFollowTheAutomaticIndicationAndCodeSystem)
{
    // A default object has no automatic codes, so the plain captions are used and only the code
    // system changes their wording.
    SiteParameters p;
    p.FICD10Active = true;
    SiteParameterPresentation shown = presentSiteParameters(p, false);
    EXPECT_FALSE(shown.autoPrimaryShown);
    EXPECT_EQ(shown.indicationCaption, s("Primary Indication:"));
    EXPECT_EQ(shown.icdPrimaryCaption, s("Primary ICD-10:"));
    p.FICD10Active = false;
    EXPECT_EQ(presentSiteParameters(p, false).icdPrimaryCaption, s("Primary ICD-9:"));

    p.AutoPrimaryIndicCode = s("I48.91");
    p.AutoPrimaryIndicText = s("AFIB");
    // The secondary text is left empty on purpose: the code alone is enough for the secondary
    // indication to be shown.
    p.AutoSecondaryIndicCode = s("Z79.01");
    shown = presentSiteParameters(p, true);
    EXPECT_TRUE(shown.autoPrimaryShown);
    EXPECT_EQ(shown.autoPrimaryText, s("AFIB"));
    EXPECT_TRUE(shown.autoSecondaryShown);
    EXPECT_EQ(shown.indicationCaption, s("* Add'l Indication:"));
    // With an automatic primary indication this caption no longer names the code system, although
    // FICD10Active is false here and gave "Primary ICD-9:" above.
    EXPECT_EQ(shown.icdPrimaryCaption, s("Add'l Indication:"));
    EXPECT_TRUE(shown.moveIndicationLabel);
}

TEST(IndicationsTest, ListWithoutAutomaticCodesAndOtherLast)
{
    SiteParameters site;
    site.AutoPrimaryIndicCode = s("I48.91");
    // Items are text, caret, code. Those whose code equals an automatic one are left out, empty
    // lines are dropped and "Other" is added at the end.
    const QStringList lines {s("Atrial fibrillation^I48.91"), s("DVT^I82.40"), s(""),
                             s("Mechanical valve^Z95.2")};
    EXPECT_EQ(parseIndications(lines, site),
              (QStringList {s("DVT^I82.40"), s("Mechanical valve^Z95.2"), s("Other")}));
    site.AutoSecondaryIndicCode = s("Z95.2");
    EXPECT_EQ(parseIndications(lines, site), (QStringList {s("DVT^I82.40"), s("Other")}));
    // Empty automatic codes leave out nothing, not even items without a code.
    EXPECT_EQ(parseIndications({s("Unknown^")}, SiteParameters {}),
              (QStringList {s("Unknown^"), s("Other")}));
    // A single "0" gives no list at all, which is different from an empty answer: that one still
    // gives a list holding only "Other".
    EXPECT_FALSE(parseIndications({s("0")}, site).has_value());
    EXPECT_EQ(parseIndications({}, site), QStringList {s("Other")});
}

TEST(IndicationsTest, ChoosingAListItemSetsItsCode)
{
    const QStringList items {s("DVT^I82.40"), s("PE^I26.99"), s("Other")};
    IndicationChoice c = chooseIndication(items, 1);
    EXPECT_EQ(c.icdText, s("I26.99"));
    EXPECT_FALSE(c.openLookup);
    // "Other" has no code of its own, so the choice asks for the lookup and leaves the code text
    // without a value.
    c = chooseIndication(items, 2);
    EXPECT_TRUE(c.openLookup);
    EXPECT_FALSE(c.icdText.has_value());
    // An index of -1, nothing selected, must neither open the lookup nor touch the code.
    c = chooseIndication(items, -1);
    EXPECT_FALSE(c.openLookup);
    EXPECT_FALSE(c.icdText.has_value());
}

TEST(IndicationsTest, OtherLookupAnswers)
{
    // The lookup answers with code, caret, text, the reverse of the list's items; a new entry
    // therefore has to be turned round before it is inserted.
    const QStringList items {s("DVT^I82.40"), s("PE^I26.99"), s("Other")};

    // Cancelled: the code is emptied and "Other" stays selected.
    IndicationChoice c = chooseOtherIndication(items, 2, QString());
    EXPECT_EQ(c.items, items);
    EXPECT_EQ(c.selected, 2);
    // The optional holds an empty string here. An optional without a value would not compare
    // equal, and it means something else: leave the code as it is.
    EXPECT_EQ(c.icdText, QString());

    // A code already in the list changes nothing.
    c = chooseOtherIndication(items, 2, s("I26.99^PE"));
    EXPECT_EQ(c.items, items);
    EXPECT_EQ(c.selected, 2);
    EXPECT_FALSE(c.icdText.has_value());

    // A new code is inserted by its text, before "Other", and selected.
    c = chooseOtherIndication(items, 2, s("I48.91^Atrial fibrillation"));
    EXPECT_EQ(c.items,
              (QStringList {s("Atrial fibrillation^I48.91"), s("DVT^I82.40"), s("PE^I26.99"),
                            s("Other")}));
    EXPECT_EQ(c.selected, 0);
    EXPECT_EQ(c.icdText, s("I48.91"));

    c = chooseOtherIndication(items, 2, s("Z99^zzz last"));
    // "zzz last" sorts after "PE" but must still come before "Other", so it takes index 2 and
    // "Other" moves to 3.
    EXPECT_EQ(c.items.indexOf(s("zzz last^Z99")), 2);
    EXPECT_EQ(c.items.last(), s("Other"));
    EXPECT_EQ(c.selected, 2);
}

TEST(IndicationsTest, LeavingTheBox)
{
    // Both texts stop before the code system's name; the full message is put together in the loop
    // from this start, the system and a common ending.
    const char *required = "Indication is required for New Patients.\r\nPlease choose a valid ";
    const char *unspecific = "No specific indication entered.\r\nPlease choose a valid ";
    const struct
    {
        // A new patient with an empty box is refused whether or not the encounter group is on. For
        // other patients the check applies only with the group on, and then both a missing code
        // and the text "Other" are refused, even "Other" together with I82.40.
        bool isNew;
        const char *text;
        bool encounterGroup;
        const char *icd;
        bool icd10;
        const char *message; // nullptr: may stand
        const char *system;
    } cases[] = {
        {true, "", true, "", true, required, "ICD-10-CM"},
        {true, "", false, "", false, required, "ICD-9-CM"},
        {false, "", false, "", true, nullptr, ""},
        {false, "Other", false, "", true, nullptr, ""},
        {false, "DVT", true, "I82.40", true, nullptr, ""},
        {false, "Other", true, "I82.40", true, unspecific, "ICD-10-CM"},
        {false, "DVT", true, "", false, unspecific, "ICD-9-CM"},
        {false, "", true, "", true, unspecific, "ICD-10-CM"},
    };
    for (const auto &c : cases) {
        const std::optional<AppMessage> m =
            checkIndicationOnLeave(c.isNew, s(c.text), c.encounterGroup, s(c.icd), c.icd10);
        SCOPED_TRACE(std::string(c.text) + "/" + c.icd);
        if (!c.message) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->text, s(c.message) + s(c.system) + s(" indication..."));
        EXPECT_EQ(m->caption, s("Indication Required"));
        EXPECT_EQ(m->flags, unsigned(MB_OK | MB_ICONWARNING));
    }
}

TEST(ClinicsTest, DisplayAndSelectionByName)
{
    // An item is name, caret, location, and may have further pieces. The location contains a
    // semicolon itself and is passed on whole, as "14;B".
    const QStringList items {s("B CLINIC^14;B"), s("A CLINIC^12;A^more")};
    EXPECT_EQ(clinicDisplayText(items[1]), s("A CLINIC"));
    EXPECT_EQ(clinicDisplayText(s("NO CARET  ")), s("NO CARET"));
    EXPECT_EQ(findClinicByName(items, s("A CLINIC")), 1);
    // The name has to match exactly, including case; -1 means not found.
    EXPECT_EQ(findClinicByName(items, s("a clinic")), -1);
    EXPECT_EQ(findClinicByName(items, s("C CLINIC")), -1);
    EXPECT_EQ(clinicLocationOf(items[0]), s("14;B"));
    EXPECT_EQ(clinicRequiredMessage(),
              (AppMessage {s("Must have a Clinic selected to proceed."), s("Clinic Required"),
                           MB_OK | MB_ICONWARNING}));
}

// Stands in for the server: answers are looked up by procedure name, and each call is noted with
// its parameters in the order made.
struct ClinicServer
{
    QMap<QString, QStringList> answers;
    QList<QPair<QString, QStringList>> calls;

    ProcedureCall call()
    {
        // The function keeps a pointer to this object, so it must not outlive it. Answers changed
        // later are seen by functions handed out earlier.
        return [this](const QString &procedure, const QStringList &parameters) {
            calls.append({procedure, parameters});
            // A procedure without a prepared answer returns an empty list.
            return answers.value(procedure);
        };
    }
};

TEST(ClinicsTest, ChoosingClinicsTracksTheHomeClinic)
{
    ClinicServer server;
    server.answers[s("QXKTSET GET")] = fullRecord();
    server.answers[s("QXKTSET INDICS")] = {s("DVT^I82.40")};
    server.answers[s("QXKT APPTMTCH")] = {s("3261223.1000")};
    RunValues values;
    values.PatientId = s("123");
    values.HomeClinicLocation = s("12;A");
    values.ClinicLocation = values.HomeClinicLocation;
    values.EncounterDate = s("3261222.0930");

    // The home clinic stays 12;A throughout, so the flag compares with home and not with the
    // previous clinic: going from B back to A clears it, and going to B sets it again.
    const struct
    {
        const char *item;
        bool changed;
    } steps[] = {{"B CLINIC^14;B", true}, {"A CLINIC^12;A", false}, {"B CLINIC^14;B", true}};
    for (const auto &step : steps) {
        server.calls.clear();
        const ClinicChange change = changeClinic(server.call(), values, s(step.item));
        ASSERT_TRUE(change.chosen);
        EXPECT_FALSE(change.load.message.has_value()) << step.item;
        EXPECT_FALSE(change.endProgram);
        EXPECT_EQ(values.ClinicChanged, step.changed) << step.item;
        // The record is fetched first, then the indications, then the matching appointment. The
        // size is asserted because the next lines index into the list.
        ASSERT_EQ(server.calls.size(), 3);
        EXPECT_EQ(server.calls[0].first, s("QXKTSET GET"));
        EXPECT_EQ(server.calls[0].second, (QStringList {values.ClinicLocation, s("3261222.0930")}));
        EXPECT_EQ(server.calls[1].first, s("QXKTSET INDICS"));
        EXPECT_EQ(server.calls[2].first, s("QXKT APPTMTCH"));
        EXPECT_EQ(server.calls[2].second, (QStringList {s("123"), values.ClinicLocation}));
        // The appointment found has replaced the encounter date with 3261223.1000, so it is set
        // back; otherwise the next step would send that date with QXKTSET GET.
        values.EncounterDate = s("3261222.0930");
    }
}

TEST(ClinicsTest, ChoosingAClinicUpdatesEncounterAndNewPatientStrength)
{
    ClinicServer server;
    server.answers[s("QXKTSET GET")] = fullRecord(); // default strength 2.5
    server.answers[s("QXKT APPTMTCH")] = {s("3261223.1000")};
    RunValues values;
    values.IsNewPatient = true;
    // Differs from the record's default of 2.5, so that the replacement can be seen.
    values.PillStrength = 5;
    ClinicChange change = changeClinic(server.call(), values, s("B^14;B"));
    EXPECT_EQ(values.EncounterDate, s("3261223.1000"));
    EXPECT_TRUE(change.pillStrengthUpdated);
    EXPECT_FLOAT_EQ(values.PillStrength, 2.5f);

    // A strength recorded on the patient's entry is kept.
    values.RecordedPillStrength = 4;
    // Starts equal to the recorded strength; if the clinic's default were applied again, it would
    // drop to 2.5.
    values.PillStrength = 4;
    change = changeClinic(server.call(), values, s("B^14;B"));
    EXPECT_FLOAT_EQ(values.PillStrength, 4.0f);

    // Nothing selected: nothing happens.
    server.calls.clear();
    EXPECT_FALSE(changeClinic(server.call(), values, QString()).chosen);
    EXPECT_TRUE(server.calls.isEmpty());
}

TEST(ClinicsTest, AClinicWithoutRecordEndsTheProgram)
{
    ClinicServer server;
    // This is the empty first line that siteRecordPresent treats as no record.
    server.answers[s("QXKTSET GET")] = {QString(17, u'^')};
    RunValues values;
    const ClinicChange change = changeClinic(server.call(), values, s("B^14;B"));
    EXPECT_TRUE(change.endProgram);
    ASSERT_TRUE(change.load.message.has_value());
    EXPECT_EQ(change.load.message->text,
              s("Corvane Parameters must be set prior to using this program."));
    // Loading stops at the missing record: neither indications nor appointment are asked for.
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls[0].first, s("QXKTSET GET"));
}

} // namespace
