// The patient's history as the record load reads it: the last hematocrit, INR history,
// address and phones, flowsheet, outside INRs, percent in goal and show rate, run through
// the registry against a small fixture patient and the demo clinic with the clock pinned;
// their errors for bad input; and the history store's refusals.
#include "server/core/dates.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/record/recorddemo.h"
#include "server/record/recordstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

// Counts pieces from 1, as the expected values here do, while section() counts from 0; hence n - 1
// as both first and last. piece("13.1^12/17/26^HGB", 3) gives "HGB". A piece past the end comes
// back as an empty string, so a short line fails the comparison instead of crashing.
QString piece(const QString &line, int n, QChar sep = u'^')
{
    return line.section(sep, n - 1, n - 1);
}

// One flowsheet block as the program reads it: the header and the lines its counts name.
struct Block
{
    // Kept as the raw line, counts included; the tests cut it with piece() themselves.
    QString header;
    QStringList comments, complications;
};

// Walks the blocks by their counts, the way the program does; false when a count runs
// past the end or is not a number.
bool readBlocks(const QStringList &lines, QList<Block> &out)
{
    // The loop has no step of its own: i moves at the bottom by the size of the block just read. A
    // header starting "2,1|" at index 0 takes two comments and one complication, so the next
    // header is looked for at index 4.
    for (qsizetype i = 0; i < lines.size();) {
        Block b;
        b.header = lines.at(i);
        // Piece 1 holds the counts and the visit's day together, as in "2,1|12/01/26", so the part
        // before the bar has to be cut off before the comma is used.
        const QString counts = piece(b.header, 1).section(u'|', 0, 0);
        bool okC = false, okK = false;
        const int c = counts.section(u',', 0, 0).toInt(&okC);
        const int k = counts.section(u',', 1, 1).toInt(&okK);
        // Must come before the mid() calls, which quietly return fewer lines when asked for too
        // many and would hide a wrong count. With 3 lines in all, a header "2,1|" at index 0 needs
        // 4 and is rejected. A header without a comma fails here too, because an empty text does
        // not convert to a number.
        if (!okC || !okK || i + 1 + c + k > lines.size())
            return false;
        // Comments come first and complications directly after them; nothing in the lines
        // themselves tells the two apart, only the counts do.
        b.comments = lines.mid(i + 1, c);
        b.complications = lines.mid(i + 1 + c, k);
        out.append(b);
        i += 1 + c + k;
    }
    // No lines at all also count as well formed and give no blocks. The single "0,0|" line sent
    // for a patient without visits reads as one block with two empty lists, so a block count of 1
    // does not prove a visit.
    return true;
}

// Adds one patient with a goal but no history to the demo clinic the rig provides. Tests that need
// history file it themselves, through fileFixtureHistory() or a PatientHistory of their own, so
// the others can rely on patient 2001 being empty. Days are given as offsets from the rig's pinned
// today, which keeps the expected texts independent of the real date.
class HistoryProcsTest : public test::ProcedureRig
{
protected:
    // The same number is also written out in the SQL, the demo file lines and some case tables
    // below; a change here has to be made there as well.
    static constexpr qint64 kFixture = 2001;

    void SetUp() override
    {
        // The base has to run first: the store, the admin and the pinned time used in the rest of
        // this method come from it.
        ProcedureRig::SetUp();
        ClinicStore clinics(*store);
        PatientRecord p;
        p.id = kFixture;
        p.name = s("FIXTURE,FAY");
        p.sex = s("F");
        p.ssn = s("666000201");
        p.birthDate = QDate(1950, 5, 6);
        p.street1 = s("1 First Street");
        p.street2 = s("Floor 2");
        p.street3 = s("Back door");
        p.city = s("Springfield");
        p.state = s("IL");
        p.zip = s("62704");
        p.phoneHome = s("(217) 555-0190");
        p.phoneWork = s("(217) 555-0191");
        p.homeClinicId = 12;
        // The patient goes in before the enrolment and the record that refer to the number; the
        // record store refuses a record for a number it does not know.
        clinics.addPatient(admin, p);
        clinics.enrol(admin, kFixture, 12, now);
        AnticoagRecord r;
        r.patientId = kFixture;
        // This goal is the fallback for visits that carry none of their own, which the
        // percent-in-goal test depends on: an INR of 2.0 or 3.0 counts as in goal because of these
        // two bounds.
        r.goalLow = s("2.0");
        r.goalHigh = s("3.0");
        // save() answers with an error text, empty when it worked. A fatal failure in SetUp makes
        // the test body be skipped, so no test runs against a half-made patient.
        ASSERT_EQ(RecordStore(*store).save(admin, r), QString());
    }

    // The offset is in days from the pinned today, negative for the past: at(-3, 14, 45) is a
    // quarter to three in the afternoon three days ago.
    QDateTime at(int offset, int h, int m) const
    {
        return QDateTime(today.addDays(offset), QTime(h, m));
    }

    // Makes a visit the history store accepts as it stands, so a test changes only the field it is
    // about.
    FlowsheetEntry entry(int offset, const char *inr, bool complex = false) const
    {
        FlowsheetEntry e;
        e.patientId = kFixture;
        e.day = today.addDays(offset);
        e.inr = s(inr);
        e.location = s("QNMC");
        e.pillStrength = s("5");
        e.weeklyDose = s("35");
        // Seven values are required, one per day and parted by bars; the store refuses three. They
        // add up to the weekly dose above, 7 x 5 = 35.
        e.dailyMg = s("5|5|5|5|5|5|5");
        e.patientNotice = s("Phone");
        // The encounter is the visit's day in server form with the time 09:00 appended, and it
        // travels unchanged in piece 9 of the flowsheet header.
        e.encounter = serverDate(e.day) + s(".0900");
        e.enteredBy = s("DEMO,CLINICIAN");
        // Every visit made here has its own goal, so the patient's record goal plays no part
        // unless a test clears or replaces this text.
        e.goal = s("2.0-3.0");
        e.adherence = 0;
        e.complex = complex;
        return e;
    }

    // The fixture's history: three local INRs, an outside one, a hematocrit followed by a
    // hemoglobin, four visits (one complex, one outside the range, one in progress) and
    // four past appointments, one missed.
    void fileFixtureHistory()
    {
        PatientHistory h;
        // Both blood counts are filed under the Hematocrit kind and differ only in test name, so
        // the newer one, the hemoglobin, is what the hematocrit procedure has to return. The local
        // INRs stand here oldest first although their procedure answers newest first, so the
        // expected order cannot come from the filing order.
        h.labs = {
            {kFixture, LabKind::Inr, at(-30, 9, 30), s("2.5"), s("INR"), {}},
            {kFixture, LabKind::Inr, at(-10, 8, 0), s("<1.0"), s("INR"), {}},
            {kFixture, LabKind::Inr, at(-3, 14, 45), s("3.4"), s("INR"), {}},
            {kFixture, LabKind::OutsideInr, at(-20, 10, 15), s("2.9"), s("INR"), s("Lab A")},
            {kFixture, LabKind::OutsideInr, at(-5, 12, 0), s(">8"), s("INR"), s("Lab B")},
            {kFixture, LabKind::Hematocrit, at(-40, 8, 0), s("41"), s("HCT"), {}},
            {kFixture, LabKind::Hematocrit, at(-4, 8, 0), s("13.1"), s("HGB"), {}},
        };
        // Two comments and one complication give this visit the counts "2,1" and the only block in
        // the fixture with both kinds of line.
        FlowsheetEntry first = entry(-30, "2.5");
        first.comments = {s("Dose unchanged"), s("Diet reviewed")};
        first.complications = {s("Bruising on the arms")};
        FlowsheetEntry second = entry(-10, "<1.0");
        // Travels as the last piece of the header, piece 13, where the other visits show 0.
        second.adherence = 2;
        FlowsheetEntry third = entry(-3, "3.4", true);
        third.location = s("Lab A");
        third.locationPhone = s("(217) 555-0192");
        // With no daily doses the header has an empty piece 7 between "---" and "Phone"; the piece
        // has to stay so that the ones after it keep their places.
        third.dailyMg.clear();
        third.weeklyDose = s("---");
        third.pillStrength = s("0");
        FlowsheetEntry unfinished = entry(0, "2.2");
        // The flowsheet still lists this visit, but percent in goal skips it. Its 2.2 lies inside
        // the goal, so counting it by mistake would turn 50^2 into 67^3.
        unfinished.inProgress = true;
        unfinished.comments = {s("ENTRY IN PROGRESS - cd")};
        h.entries = {first, second, third, unfinished};
        // The last appointment is in another clinic, 27. Were only clinic 12 counted, the answer
        // would be two kept of three, 67^3, and not 75^4.
        h.appointments = {{kFixture, 12, at(-30, 9, 0), true},
                          {kFixture, 12, at(-20, 9, 0), false},
                          {kFixture, 12, at(-10, 9, 0), true},
                          {kFixture, 27, at(-3, 9, 0), true}};
        ASSERT_EQ(HistoryStore(*store).addHistory(admin, h), QString());
    }

    QString fixture() const { return QString::number(kFixture); }
    QString day(int offset) const { return shortDate(today.addDays(offset)); }
    // The number that goes beside the date text in the INR lines: whole days with the time of day
    // as a fraction.
    QString x(int offset, int h, int m) const { return dayNumber(at(offset, h, m)); }
};

TEST_F(HistoryProcsTest, DayNumbersCountDaysSince1899WithTheTimeAsFraction)
{
    // Nine o'clock is 9/24 = 0.375 of a day. The cases below pin the format: midnight has no
    // decimal point, day zero is 1899-12-30, and 9:30, which is 0.3958333..., is cut to six
    // decimals.
    EXPECT_EQ(dayNumber(QDateTime(QDate(2026, 12, 21), QTime(9, 0))), s("46377.375"));
    EXPECT_EQ(dayNumber(QDateTime(QDate(2026, 12, 21), QTime(0, 0))), s("46377"));
    EXPECT_EQ(dayNumber(QDateTime(QDate(1899, 12, 30), QTime(18, 0))), s("0.75"));
    EXPECT_EQ(dayNumber(QDateTime(QDate(2026, 12, 21), QTime(9, 30))), s("46377.395833"));
}

TEST_F(HistoryProcsTest, FixtureGivesEveryLineOfEveryProcedure)
{
    fileFixtureHistory();
    Session &c = clinician;
    // Only the newest value is sent, with its date and test name; the HCT of 41 from 40 days ago
    // does not appear.
    EXPECT_EQ(lines(c, s("QXKT HCT"), {fixture()}), QStringList {s("13.1^") + day(-4) + s("^HGB")});
    EXPECT_EQ(lines(c, s("QXKT INR"), {fixture()}),
              (QStringList {s("3.4^INR^") + day(-3) + u'^' + x(-3, 14, 45),
                            s("<1.0^INR^") + day(-10) + u'^' + x(-10, 8, 0),
                            s("2.5^INR^") + day(-30) + u'^' + x(-30, 9, 30)}));
    // Oldest first; the patient is the one the connection's record load is about.
    const QStringList outside {s("2.9^") + x(-20, 10, 15) + u'^' + day(-20),
                               s(">8^") + x(-5, 12, 0) + u'^' + day(-5)};
    // The first piece, which would name the patient, is empty, so the answer rests on the calls
    // made just above on this session. These lines put the day number before the date text, the
    // reverse of the local INR lines.
    EXPECT_EQ(lines(c, s("QXKT1 OUTINR"), {s("^^3.4^") + day(-3)}), outside);
    // A new session has no current patient yet, so it names the patient in the first piece,
    // "2001^", and must get the same lines.
    Session other = signOn("PHARM1", "PHARM1!");
    EXPECT_EQ(lines(other, s("QXKT1 OUTINR"), {fixture() + s("^")}), outside);
    QStringList ids;
    {
        // The entry numbers are given out by the database and appear in piece 2 of each header, so
        // they are read back instead of being assumed. Ordering by id matches them to the visits
        // in the order they were filed.
        Statement st(db, "SELECT id FROM flowsheet_entries WHERE patient_id = ?1 ORDER BY id");
        st.bind(1, kFixture);
        while (st.next())
            ids.append(QString::number(st.integer(0)));
    }
    // Fatal, because ids[0] to ids[3] are used right below.
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(
        lines(c, s("QXKT1 FLOWTT"), {fixture()}),
        (QStringList {
            s("2,1|") + day(-30) + u'^' + ids[0] + s("^2.5^QNMC||^5^35^5|5|5|5|5|5|5^Phone^")
                + serverDate(today.addDays(-30)) + s(".0900^DEMO,CLINICIAN^^2.0-3.0^0"),
            s("Dose unchanged"),
            s("Diet reviewed"),
            s("Bruising on the arms"),
            s("0,0|") + day(-10) + u'^' + ids[1] + s("^<1.0^QNMC||^5^35^5|5|5|5|5|5|5^Phone^")
                + serverDate(today.addDays(-10)) + s(".0900^DEMO,CLINICIAN^^2.0-3.0^2"),
            s("0,0|") + day(-3) + u'^' + ids[2] + s("^3.4^Lab A|(217) 555-0192|^0^---^^Phone^")
                + serverDate(today.addDays(-3)) + s(".0900^DEMO,CLINICIAN^^2.0-3.0^0"),
            s("1,0|") + day(0) + u'^' + ids[3] + s("^2.2^QNMC||^5^35^5|5|5|5|5|5|5^Phone^")
                + serverDate(today) + s(".0900^DEMO,CLINICIAN^^2.0-3.0^0"),
            s("ENTRY IN PROGRESS - cd"),
        }));
    // Completed visits only: 2.5 in goal; <1.0 counts, out of goal; 3.4 is complex and
    // out of goal; the visit in progress does not count yet.
    EXPECT_EQ(lines(c, s("QXKT1 PCGOAL"), {fixture(), s("1")}), QStringList {s("50^2")});
    // An empty mode takes in the complex visit too: 2.5 is in goal, <1.0 and 3.4 are not, so one
    // of three, 33.3, is sent as 33.
    EXPECT_EQ(lines(c, s("QXKT1 PCGOAL"), {fixture(), QString()}), QStringList {s("33^3")});
    // Three of four past appointments kept, in either clinic.
    EXPECT_EQ(lines(c, s("QXKT2 SHOWRATE"), {fixture()}), QStringList {s("75^4")});
}

TEST_F(HistoryProcsTest, EmptyFlowsheetLinesTravelAsABlankSoTheCountsHold)
{
    FlowsheetEntry e = entry(-1, "2.5");
    // The entry is never stored; it goes straight to flowsheetLines(), so its number is set by
    // hand.
    e.id = 7;
    e.comments = {s("first"), QString()};
    e.complications = {QString()};
    const QStringList out = flowsheetLines({e});
    // One header, two comments and one complication make 4 lines. If the empty texts were dropped,
    // the header would still promise three lines and a reader going by the counts would take the
    // next header for a comment.
    ASSERT_EQ(out.size(), 4);
    EXPECT_TRUE(out.at(0).startsWith(s("2,1|"))) << out.at(0).toStdString();
    EXPECT_EQ(out.mid(1), (QStringList {s("first"), s(" "), s(" ")}));
}

TEST_F(HistoryProcsTest, PercentInGoalUsesTheVisitsGoalAndTheRecordsWhenNone)
{
    PatientHistory h;
    // Six of the nine INRs are results and three of those are in goal (2.0, 3.0 and 3.2), hence
    // 50^6 below. An unusable INR lowers neither figure: it is left out of the count altogether.
    const struct
    {
        const char *inr, *goal;
    } visits[] = {
        {"2.0", ""}, // record goal 2.0-3.0, bound included: in
        {"3.0", ""}, // in
        {"3.1", ""}, // out
        {"3.2", "2.5-3.5"}, // the visit's own goal: in
        {"1.9", "2.5-3.5"}, // out
        {">3", "2.0-4.0"}, // qualified: out
        {"999", ""}, // not a result: not counted
        {"", ""}, // no INR: not counted
        {"abc", ""}, // not counted
    };
    for (const auto &v : visits) {
        FlowsheetEntry e = entry(-5, v.inr);
        // Replaces the goal entry() filled in; an empty text here is what sends the calculation to
        // the record's goal.
        e.goal = s(v.goal);
        h.entries.append(e);
    }
    ASSERT_EQ(HistoryStore(*store).addHistory(admin, h), QString());
    EXPECT_EQ(lines(clinician, s("QXKT1 PCGOAL"), {fixture(), QString()}), QStringList {s("50^6")});
    // No record goal: only the visits with their own goal can be in goal.
    db.execScript("UPDATE anticoag_records SET goal_low = '', goal_high = '' "
                  "WHERE patient_id = 2001");
    // Now 2.0 and 3.0 have no goal to meet, yet they stay in the count. Only 3.2 with its own
    // 2.5-3.5 is in: one of six, 16.7, rounds to 17. Asking for stable visits changes nothing,
    // since none of these is complex.
    EXPECT_EQ(lines(clinician, s("QXKT1 PCGOAL"), {fixture(), s("1")}), QStringList {s("17^6")});
}

TEST_F(HistoryProcsTest, PatientWithoutHistoryGetsTheEmptyForms)
{
    // 2001 has a record without history; the other three are demo patients.
    for (const char *patient : {"2001", "1003", "1009", "1012"}) {
        SCOPED_TRACE(patient);
        const QString id = s(patient);
        // The empty answers differ and must not be made alike: one empty line for the hematocrit,
        // no lines at all for the INRs, and a single "0,0|" for the flowsheet.
        EXPECT_EQ(lines(clinician, s("QXKT HCT"), {id}), QStringList {QString()});
        EXPECT_TRUE(lines(clinician, s("QXKT INR"), {id}).isEmpty());
        EXPECT_EQ(lines(clinician, s("QXKT1 FLOWTT"), {id}), QStringList {s("0,0|")});
        // Names no patient, so it asks about the one from the calls above it; moved to the top of
        // the loop it would ask about the previous patient.
        EXPECT_TRUE(lines(clinician, s("QXKT1 OUTINR"), {s("^")}).isEmpty());
        EXPECT_EQ(lines(clinician, s("QXKT1 PCGOAL"), {id, s("1")}), QStringList {s("0^0")});
        // With no appointments the percentage is left empty, unlike percent in goal, which sends 0
        // for no visits.
        EXPECT_EQ(lines(clinician, s("QXKT2 SHOWRATE"), {id}), QStringList {s("^0")});
    }
}

TEST_F(HistoryProcsTest, AddressAndPhonesFollowTheTemporaryAddressDays)
{
    // The offset moves the clock from the pinned time. For patient 1008 the last day, 60, still
    // gives the temporary address and 61 gives the home one; -46 is the day before it starts. The
    // first phone changes with the address while the third stays the same.
    const struct
    {
        const char *patient;
        int clockOffset;
        QString address, phones;
    } cases[] = {
        {"2001", 0, s("1 First Street^Floor 2^Back door^Springfield^IL^62704^0^"),
         s("(217) 555-0190^(217) 555-0191^")},
        {"1007", 0, s("1220 Sangamon Avenue^Unit 12^^Springfield^IL^62702^1^"),
         s("(217) 555-0111^^")},
        // In Naples from 45 days ago to 60 days ahead, and flagged bad.
        {"1008", 0, s("2150 Gulf Shore Boulevard^Unit 5^^Naples^FL^34102^1^.121"),
         s("(239) 555-0120^^(217) 555-0113")},
        {"1008", 60, s("2150 Gulf Shore Boulevard^Unit 5^^Naples^FL^34102^1^.121"),
         s("(239) 555-0120^^(217) 555-0113")},
        {"1008", 61, s("9 Lincoln Trail^^^New Berlin^IL^62670^1^"),
         s("(217) 555-0112^^(217) 555-0113")},
        {"1008", -46, s("9 Lincoln Trail^^^New Berlin^IL^62670^1^"),
         s("(217) 555-0112^^(217) 555-0113")},
        {"1010", 0, s("51 Orchard Hill Road^^^Sherman^IL^62684^0^"),
         s("^(217) 555-0116^(217) 555-0117")},
    };
    // Every offset is added to this saved time. Adding to the moving clock would pile the offsets
    // up, so that 61 after 60 would land 121 days ahead.
    const QDateTime pinned = now;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.patient) + " at " + std::to_string(c.clockOffset));
        now = pinned.addDays(c.clockOffset);
        EXPECT_EQ(lines(clinician, s("QXKT3 PTADR"), {s(c.patient)}), QStringList {c.address});
        EXPECT_EQ(lines(clinician, s("QXKT3 PTFONE"), {s(c.patient)}), QStringList {c.phones});
    }
}

TEST_F(HistoryProcsTest, TenYearPatientHasItsWholeHistory)
{
    const QStringList inrs = lines(clinician, s("QXKT INR"), {s("1001")});
    ASSERT_EQ(inrs.size(), 1000);
    // Newest first, each date text the day of its x value.
    for (qsizetype i = 0; i < inrs.size(); ++i) {
        const double xi = piece(inrs.at(i), 4).toDouble();
        // The cast drops the time of day, so 46377.395833 becomes day 46377, which is 2026-12-21.
        // Date text and number come from the same moment and have to agree on the day.
        const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(xi));
        ASSERT_EQ(piece(inrs.at(i), 3), shortDate(d)) << i;
        if (i > 0) {
            // Equal values are allowed, as two results may share a time; only a later one after an
            // earlier one is wrong.
            ASSERT_LE(xi, piece(inrs.at(i - 1), 4).toDouble()) << i;
        }
    }
    EXPECT_EQ(piece(inrs.last(), 3), day(-3650));

    QList<Block> blocks;
    const QStringList flow = lines(clinician, s("QXKT1 FLOWTT"), {s("1001")});
    // Fatal, as blocks.last() below needs a list that was read to its end.
    ASSERT_TRUE(readBlocks(flow, blocks));
    ASSERT_EQ(blocks.size(), 500);
    int complicated = 0, missed = 0, withoutComments = 0;
    QSet<QString> numbers;
    for (const Block &b : std::as_const(blocks)) {
        numbers.insert(piece(b.header, 2));
        complicated += b.complications.isEmpty() ? 0 : 1;
        // An adherence of 3 marks a visit the patient missed. The number found here is used again
        // below for both the percent in goal and the show rate.
        missed += piece(b.header, 13) == u"3" ? 1 : 0;
        withoutComments += b.comments.isEmpty() ? 1 : 0;
        // Six bars mean seven daily doses, checked on every one of the visits.
        EXPECT_EQ(piece(b.header, 7).count(u'|'), 6);
    }
    // As many different numbers as visits: no entry is sent twice.
    EXPECT_EQ(numbers.size(), 500);
    EXPECT_EQ(complicated, 12);
    EXPECT_EQ(missed, 15);
    EXPECT_GT(withoutComments, 0);
    EXPECT_EQ(piece(blocks.last().header, 1).section(u'|', 1), day(-7));

    // Relies on the calls above having made 1001 this session's patient.
    EXPECT_EQ(lines(clinician, s("QXKT1 OUTINR"), {s("^")}).size(), 40);
    EXPECT_EQ(piece(lines(clinician, s("QXKT HCT"), {s("1001")}).value(0), 3), s("HGB"));

    // Stable leaves out the complex visits; the show rate counts every past appointment.
    const QString stable = lines(clinician, s("QXKT1 PCGOAL"), {s("1001"), s("1")}).value(0);
    const QString all = lines(clinician, s("QXKT1 PCGOAL"), {s("1001"), QString()}).value(0);
    Statement complexWithInr(db,
                             "SELECT count(*) FROM flowsheet_entries WHERE patient_id = 1001 "
                             "AND complex = 1 AND inr <> ''");
    ASSERT_TRUE(complexWithInr.next());
    EXPECT_GT(complexWithInr.integer(0), 50);
    // The two modes must differ by exactly the complex visits that have an INR. The SQL counts any
    // text that is not empty, so this holds as long as those visits carry real results and not,
    // say, 999.
    EXPECT_EQ(piece(all, 2).toInt() - piece(stable, 2).toInt(), complexWithInr.integer(0));
    // A missed visit has no INR to judge: 500 visits less 15 missed leaves 485.
    EXPECT_EQ(piece(all, 2).toInt(), 500 - missed);
    // The missed visits count as appointments not kept: 485 of 500 is 97, with the full 500 behind
    // it.
    EXPECT_EQ(lines(clinician, s("QXKT2 SHOWRATE"), {s("1001")}),
              QStringList {QString::number(qRound(100.0 * (500 - missed) / 500)) + s("^500")});
}

TEST_F(HistoryProcsTest, EveryInitMakesTheSameHistory)
{
    Database other;
    QString error;
    // A second database in the test's own directory, so both sets of demo data exist side by side
    // and can be compared.
    ASSERT_TRUE(other.open(dir.filePath(s("again.db")), true, error)) << error.toStdString();
    Store again(other);
    again.initialise();
    again.setSetting(admin, s("time_zone"), s("America/Chicago"));
    ASSERT_TRUE(loadDemoData(again, s(CORVANE_SOURCE_DIR "/server/demo/demo-users.tsv"),
                             HashCost::Minimum, error))
        << error.toStdString();
    HistoryStore first(*store), second(again);
    for (qint64 patient : {1001, 1004, 1011}) {
        SCOPED_TRACE(patient);
        // The comparison is on the lines as sent. The flowsheet headers contain the entry numbers,
        // so the visits must also be filed in the same order, not just hold the same values.
        EXPECT_EQ(flowsheetLines(second.flowsheet(patient)),
                  flowsheetLines(first.flowsheet(patient)));
        EXPECT_EQ(inrLines(second.labResults(patient, LabKind::Inr)),
                  inrLines(first.labResults(patient, LabKind::Inr)));
        EXPECT_EQ(outsideInrLines(second.labResults(patient, LabKind::OutsideInr)),
                  outsideInrLines(first.labResults(patient, LabKind::OutsideInr)));
    }
}

TEST_F(HistoryProcsTest, DemoPatientsShowTheirPaths)
{
    // INRs outside the measuring range; the newest is ">8".
    const QStringList inrs1002 = lines(clinician, s("QXKT INR"), {s("1002")});
    EXPECT_EQ(piece(inrs1002.value(0), 1), s(">8"));
    EXPECT_EQ(piece(inrs1002.value(1), 1), s("<1.0"));
    // The temp-saved visit is the newest entry and the record says so.
    QList<Block> blocks;
    ASSERT_TRUE(readBlocks(lines(clinician, s("QXKT1 FLOWTT"), {s("1011")}), blocks));
    // Seven blocks are certain from here on, which last() needs.
    ASSERT_EQ(blocks.size(), 7);
    // Two comments and no complications, dated today; the mark for an entry in progress is the
    // second of those comments.
    EXPECT_EQ(piece(blocks.last().header, 1), s("2,0|") + day(0));
    EXPECT_EQ(blocks.last().comments.last(), s("ENTRY IN PROGRESS - cd"));
    const QString heading1011 =
        lines(clinician, s("QXKT1 ACDATA"), {s("1011"), serverDate(today)}).value(3);
    EXPECT_EQ(piece(heading1011, 13), s("TEMPSAVE"));
    // Drawn at the outside lab: the newest entry names it with phone and fax.
    blocks.clear();
    // readBlocks() adds to the list it is given, which is why it was emptied first.
    ASSERT_TRUE(readBlocks(lines(clinician, s("QXKT1 FLOWTT"), {s("1008")}), blocks));
    EXPECT_EQ(piece(blocks.last().header, 4),
              s("Naples Community Lab|(239) 555-0130|(239) 555-0131"));
    const QStringList outside = lines(clinician, s("QXKT1 OUTINR"), {s("^")});
    // Outside INRs come oldest first, so the newest is at the end. value() gives an empty text if
    // there are none, and the comparison fails cleanly.
    EXPECT_EQ(outside.value(outside.size() - 1), s("3.4^") + x(-9, 10, 15) + u'^' + day(-9));

    const struct
    {
        const char *patient;
        // Both count from 1; the loop takes one off the line to index the list, and piece() does
        // the same for the piece.
        int line, piece;
        QString expected;
    } record[] = {
        {"1010", 4, 18, day(1)}, // a reminder dated tomorrow
        {"1010", 5, 2, s("Decide at the 6-month visit whether to stop warfarin")},
        {"1002", 4, 18, day(0)}, // and one due today
        {"1007", 4, 21, s("35")},
        {"1007", 6, 1, s("1")},
        {"1007", 6, 2,
         s("Carotid endarterectomy planned: hold warfarin 5 days before, no "
           "bridging per neurology")},
        {"1005", 4, 10, s("2")},
        {"1004", 4, 10, s("1")},
    };
    for (const auto &r : record)
        EXPECT_EQ(piece(lines(clinician, s("QXKT1 ACDATA"), {s(r.patient), serverDate(today)})
                            .value(r.line - 1),
                        r.piece),
                  r.expected)
            << r.patient << " line " << r.line << " piece " << r.piece;

    // The complex patient's stable figure leaves out most of his visits.
    EXPECT_LT(piece(lines(clinician, s("QXKT1 PCGOAL"), {s("1004"), s("1")}).value(0), 2).toInt(),
              piece(lines(clinician, s("QXKT1 PCGOAL"), {s("1004"), {}}).value(0), 2).toInt());
    EXPECT_EQ(lines(clinician, s("QXKT HCT"), {s("1004")}),
              QStringList {s("34.0^") + day(-60) + s("^HCT")});
}

TEST_F(HistoryProcsTest, BadInputGetsAClearErrorText)
{
    // This session has not asked about any patient, so an empty first piece in the outside INR
    // call leaves nothing to fall back on.
    Session fresh = signOn("DEMO1", "DEMO1!");
    const struct
    {
        Session *session;
        const char *name;
        QStringList params;
        // Only the start of the text is compared, so an error may say more after it.
        const char *error;
    } cases[] = {
        {&clinician, "QXKT HCT", {s("424242")}, "There is no patient with the number 424242."},
        {&clinician, "QXKT INR", {s("")}, "There is no patient with the number ."},
        {&clinician, "QXKT3 PTADR", {s("abc")}, "There is no patient with the number abc."},
        {&clinician, "QXKT3 PTFONE", {s("-1001")}, "There is no patient with the number -1001."},
        {&clinician, "QXKT1 FLOWTT", {s("1001x")}, "There is no patient with the number 1001x."},
        {&clinician, "QXKT1 PCGOAL", {s("0"), s("1")}, "There is no patient with the number 0."},
        {&clinician, "QXKT2 SHOWRATE", {}, "There is no patient with the number ."},
        {&clinician,
         "QXKT1 OUTINR",
         {s("424242^^2.5^12/01/26")},
         "There is no patient with the number 424242."},
        {&fresh, "QXKT1 OUTINR", {s("^^2.5^12/01/26")}, "No patient for the outside INRs"},
        {&clinician,
         "QXKT1 PCGOAL",
         {s("1001"), s("2")},
         "The percent-in-goal mode 2 is neither 1 (stable visits) nor empty (all visits)."},
        {&clinician,
         "QXKT1 ACDATA",
         {s("1001"), s("12/22/26")},
         "The encounter date 12/22/26 is not a server date"},
        {&clinician,
         "QXKT1 ACDATA",
         {s("1001"), s("3261322.0930")},
         "The encounter date 3261322.0930 is not a server date"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Uses call() to get at the outcome, since these calls are meant to fail. Numbers are
        // refused with a sign, with trailing letters, as zero and when left out, and the error
        // repeats what was sent. An encounter date with a time after it, 3261322.0930, is refused
        // as well.
        const Outcome o = call(*c.session, s(c.name), c.params);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.startsWith(s(c.error))) << o.error.toStdString();
    }
    // A bad call does not change the patient the connection is about.
    lines(fresh, s("QXKT INR"), {s("1008")});
    call(fresh, s("QXKT HCT"), {s("424242")});
    // Patient 1008 has 10 outside INRs and 1001 has 40, so the count shows whose results were
    // sent.
    EXPECT_EQ(lines(fresh, s("QXKT1 OUTINR"), {s("^")}).size(), 10);
    // Nor does a call on another connection.
    lines(clinician, s("QXKT INR"), {s("1001")});
    EXPECT_EQ(lines(fresh, s("QXKT1 OUTINR"), {s("^")}).size(), 10);
}

TEST_F(HistoryProcsTest, StoreRefusesAHistoryWholeAndKeepsNothingOfIt)
{
    // Each fault spoils one field of a history that is otherwise accepted, so a refusal can only
    // come from that field.
    const std::function<void(PatientHistory &)> faults[] = {
        [](PatientHistory &h) { h.entries[0].dailyMg = s("5|5|5"); },
        [](PatientHistory &h) { h.entries[0].dailyMg = s("5|5|5|5|5|5|x"); },
        [](PatientHistory &h) { h.entries[0].inr = s("2^5"); },
        [](PatientHistory &h) { h.entries[0].location = s("Lab|A"); },
        [](PatientHistory &h) { h.entries[0].comments = {s("two\r\nlines")}; },
        [](PatientHistory &h) { h.entries[0].day = QDate(); },
        [](PatientHistory &h) { h.entries[0].adherence = 4; },
        [](PatientHistory &h) { h.entries[0].patientId = 424242; },
        [](PatientHistory &h) { h.labs[0].value = s(" "); },
        [](PatientHistory &h) { h.labs[0].testName = s("H^GB"); },
        [](PatientHistory &h) { h.labs[0].takenAt = QDateTime(); },
        [](PatientHistory &h) { h.appointments[0].clinicId = 99; },
    };
    int i = 0;
    for (const auto &fault : faults) {
        SCOPED_TRACE(i++);
        // Built anew each round so the faults do not add up. Every list needs at least one element
        // because the faults write to index 0.
        PatientHistory h;
        h.labs = {{kFixture, LabKind::Inr, at(-1, 9, 0), s("2.5"), s("INR"), {}}};
        h.entries = {entry(-1, "2.5")};
        h.appointments = {{kFixture, 12, at(-1, 9, 0), true}};
        fault(h);
        EXPECT_FALSE(HistoryStore(*store).addHistory(admin, h).isEmpty());
    }
    // With the bad clinic, for example, the lab and the visit were both fine, yet neither may be
    // left behind.
    EXPECT_TRUE(lines(clinician, s("QXKT INR"), {fixture()}).isEmpty());
    EXPECT_EQ(lines(clinician, s("QXKT1 FLOWTT"), {fixture()}), QStringList {s("0,0|")});
    EXPECT_EQ(lines(clinician, s("QXKT2 SHOWRATE"), {fixture()}), QStringList {s("^0")});
}

TEST_F(HistoryProcsTest, DemoFileNamesTheBadHistoryLine)
{
    // Ends with a newline so that each case can append its faulty line directly. A history, visit
    // or comment line needs its patient's record line earlier in the file.
    const QString record =
        s("record\t2001\t2.0-3.0\tI48.91\t+0\t-10\tIndefinite\tIndefinite\tY\t-10\t0\t2\t0\t0\t-"
          "\t-\t-\t-\t0\n");
    const QString visit =
        s("visit\t2001\t-3\t2.5\tQNMC\t-\t-\t5\t35\t5,5,5,5,5,5,5\tPhone\t0\t0\t0\t"
          "DEMO,CLINICIAN");
    // The cases change copies of this text by replacing exact runs of fields. If the fields here
    // change, the search texts must follow, or a case would load an unspoiled line and fail.
    const QString history = s("history\t2001\t12\t-100\t-1\t10\t12\t1\t1\t1\t0\t7");
    const struct
    {
        QString text;
        const char *why;
    } cases[] = {
        {history, "no record line"},
        {record + QString(history).replace(s("\t12\t-100"), s("\t99\t-100")), "unknown clinic"},
        {record + QString(history).replace(s("-100\t-1"), s("-1\t-100")), "later last day"},
        {record + QString(history).replace(s("\t10\t12\t1\t1\t1"), s("\t10\t12\t1\t1\t10")),
         "fewer than the visits"},
        {record + QString(history).replace(s("\t7"), s("\tseven")), "whole number"},
        {record + history + u'\n' + history, "second history line"},
        {record + QString(visit).replace(s("5,5,5,5,5,5,5"), s("5,5")), "seven numbers"},
        {record + QString(visit).replace(s("\t0\t0\t0\t"), s("\t0\t2\t0\t")), "0 or 1"},
        {record + QString(visit).replace(s("\t-3\t"), s("\tyesterday\t")), "needs its day"},
        {record + s("comment\t2001\tno visit yet"), "no visit line"},
        {record + s("lab\t2001\tplatelets\t-1\t250\tPLT\t-"), "unknown lab kind"},
        {record + s("lab\t2001\tinr\t-1@9h\t2.5\tINR\t-"), "HH:MM"},
        {record + s("lab\t424242\tinr\t-1\t2.5\tINR\t-"), "unknown patient"},
        {record + s("attendance\t2001\t12\t-1\tlate"), "kept or missed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(s("records.tsv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((c.text + u'\n').toUtf8());
        // Closing writes out what is still buffered; the loader opens the file by its path and
        // would otherwise find it short.
        f.close();
        // The fixture's record is made by the file itself.
        db.execScript("DELETE FROM anticoag_records WHERE patient_id = 2001");
        QString error;
        EXPECT_FALSE(loadRecordDemoData(*store, path, error));
        EXPECT_TRUE(error.contains(s("records.tsv"))) << error.toStdString();
        // The reason is matched by a fragment that belongs to this fault, so a file refused for
        // some other reason does not pass.
        EXPECT_TRUE(error.contains(s(c.why))) << error.toStdString();
    }
    // The good visit lines would have shown up here if a refused file left anything stored.
    EXPECT_EQ(lines(clinician, s("QXKT1 FLOWTT"), {fixture()}), QStringList {s("0,0|")});
}

} // namespace
