// "QXKT3 COMPENT", complications filed alone: which flowsheet entry takes the lines, what
// the flowsheet then shows, the filing's row and audit row, and the refusals of malformed
// parameters, each with nothing written. Also the server's reading of short dates.
#include "server/core/dates.h"
#include "server/patient/clinicstore.h"
#include "server/record/complicationstore.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

// Builds on the rig's ClinicDay start, so the clinician and the nurse are already signed on when a
// test begins. The helpers read the member `patient` when they are called, not when the fixture is
// built: a test that changes it sends the later filings, entries and reads to the new patient.
class ComplicationProcsTest : public test::ProcedureRig
{
protected:
    // The audit test spells this number out in its expected text ("patient 2101 entry "), so the
    // two must change together.
    static constexpr qint64 kFixture = 2101;

    void SetUp() override
    {
        // Must come first: it opens the store and sets `now`, and addPatient uses both.
        ProcedureRig::SetUp();
        addPatient(kFixture, true);
    }

    void addPatient(qint64 id, bool enrolled)
    {
        // With `enrolled` false the patient exists in the store but has no enrolment, which is the
        // state the "not in the clinic" refusal needs.
        ClinicStore clinics(*store);
        PatientRecord p;
        p.id = id;
        p.name = u"FIXTURE,P" + QString::number(id);
        p.sex = s("F");
        // Padding keeps the value at nine digits and distinct for each id of up to six digits:
        // 2101 gives 666002101.
        p.ssn = u"666" + QString::number(id).rightJustified(6, u'0');
        p.birthDate = QDate(1950, 5, 6);
        p.homeClinicId = 12;
        clinics.addPatient(admin, p);
        if (enrolled)
            clinics.enrol(admin, id, 12, now);
    }

    FlowsheetEntry entry(int offset, bool inProgress = false) const
    {
        // Each prepared entry already carries one complication line, so a test can tell lines
        // added after it from lines that replaced it.
        FlowsheetEntry e;
        e.patientId = patient;
        e.day = today.addDays(offset);
        e.inr = s("2.5");
        e.pillStrength = s("5");
        e.weeklyDose = s("35");
        e.enteredBy = s("DEMO,CLINICIAN");
        e.inProgress = inProgress;
        e.complications = {s("Bruising on the arms")};
        return e;
    }

    // Entries on the days given (negative: days back), in that order; their numbers.
    QList<qint64> fileEntries(const QList<std::pair<int, bool>> &days)
    {
        PatientHistory h;
        for (const auto &[offset, inProgress] : days)
            h.entries.append(entry(offset, inProgress));
        // addHistory hands back a text, and an empty one counts as success; on failure the
        // mismatch prints that text.
        EXPECT_EQ(HistoryStore(*store).addHistory(admin, h), QString());
        QList<qint64> ids;
        for (const FlowsheetEntry &e : HistoryStore(*store).flowsheet(patient))
            ids.append(e.id);
        // Sorting by number makes index i stand for the i-th entry filed, whatever order the
        // flowsheet lists them in. This relies on numbers rising in filing order and on the
        // patient having had no entries before.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Builds a valid filing: patient, provider, code, text and day, in the order the procedure
    // takes them. `offset` moves just the last one; the "entered" stamp inside the text keeps
    // today's date.
    QStringList compent(int offset, const char *code = "100",
                        const char *text = "Thrombotic event^C:DVT left leg^")
    {
        // The item text already ends in a caret and the stamp brings another, so an empty piece
        // stands between them. The expected lines have no blank there, so the procedure has to
        // drop it.
        return {QString::number(patient), QString::number(clinician.duz), s(code),
                s(text) + s("^         entered: ") + shortDate(today) + s(" -CD"),
                shortDate(today.addDays(offset))};
    }

    // The complication lines of each entry, by entry number.
    QMap<qint64, QStringList> complicationLines()
    {
        // Keyed by entry number, so comparing two of these maps shows an added or missing entry as
        // well as changed lines.
        QMap<qint64, QStringList> out;
        for (const FlowsheetEntry &e : HistoryStore(*store).flowsheet(patient))
            out.insert(e.id, e.complications);
        return out;
    }

    // The patient the helpers file for.
    qint64 patient = kFixture;
};

// Files one complication per case and checks three views of it against each other: the stored
// filing, the entry number in the reply, and the lines on the flowsheet.
TEST_F(ComplicationProcsTest, TheLinesGoToTheEntryOfTheComplicationsPeriod)
{
    const QStringList filedLines {s("Thrombotic event"), s("C:DVT left leg"),
                                  s("         entered: ") + shortDate(today) + s(" -CD")};
    const QStringList bruising {s("Bruising on the arms")};
    // In the first case the visits are 30, 14 and 2 days back and the complication 10 days back.
    // The visit 2 days back is too late, so the one 14 days back takes the lines, which is index
    // 1.
    const struct
    {
        const char *name;
        QList<std::pair<int, bool>> entries; // day offset, in progress
        int complicationDay;
        int expectedEntry; // index into the entries by number; -1 a new entry
    } cases[] = {
        {"the newest completed visit on or before its day",
         {{-30, false}, {-14, false}, {-2, false}},
         -10,
         1},
        {"a visit of that very day", {{-30, false}, {-10, false}, {-2, false}}, -10, 1},
        {"older than every visit: the first", {{-30, false}, {-14, false}}, -40, 0},
        {"a temp-saved visit is passed over", {{-14, false}, {-1, true}}, 0, 0},
        {"only a temp-saved visit", {{-1, true}}, 0, 0},
        {"no visit yet: an entry of its own", {}, -3, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A patient of its own for each case.
        patient = 2110 + (&c - cases);
        // The numbers run from 2110 by case index, clear of the fixture's 2101, so entries of one
        // case cannot show up in the next.
        addPatient(patient, true);
        const QList<qint64> ids = c.entries.isEmpty() ? QList<qint64> {} : fileEntries(c.entries);
        const QStringList result = lines(clinician, s("QXKT3 COMPENT"), compent(c.complicationDay));
        const QMap<qint64, QStringList> after = complicationLines();
        const QList<StoredComplication> filed = ComplicationStore(*store).complications(patient);
        // An assertion rather than an expectation, because the checks below index the first
        // element.
        ASSERT_EQ(filed.size(), 1);
        EXPECT_EQ(filed[0].code, 100);
        EXPECT_EQ(filed[0].day, today.addDays(c.complicationDay));
        EXPECT_EQ(filed[0].filedBy, clinician.duz);
        EXPECT_EQ(result, QStringList {s("1^") + QString::number(filed[0].entryId)});
        if (c.expectedEntry >= 0) {
            // An unchanged count shows that the filing joined an existing visit; the loop then
            // checks that the other visits still hold just their bruising line.
            EXPECT_EQ(after.size(), ids.size());
            EXPECT_EQ(filed[0].entryId, ids.at(c.expectedEntry));
            for (qint64 id : ids)
                EXPECT_EQ(after.value(id),
                          id == filed[0].entryId ? bruising + filedLines : bruising);
        } else {
            // The entry made by the filing holds the filed lines alone, without the bruising line
            // that prepared entries start with.
            ASSERT_EQ(after.size(), 1);
            EXPECT_EQ(after.value(filed[0].entryId), filedLines);
        }
    }
}

// At the next start the flowsheet shows the lines under the entry, and a second filing
// follows the first; the entry made for a patient without visits has no INR or dosing.
TEST_F(ComplicationProcsTest, TheFlowsheetShowsTheFilingsInOrderWithTheirAuditRows)
{
    // Setting up may leave rows of its own, so the test looks at what follows this count.
    const qsizetype auditBefore = store->auditTrail().size();
    // The patient has no visits, so this filing makes an entry 3 days back. The next one, dated 1
    // day back, finds that entry as the newest on or before its day and joins it, which is why
    // "(new)" is expected in the first audit row and not in the second.
    lines(clinician, s("QXKT3 COMPENT"), compent(-3, "1", "MB:Death^"));
    lines(clinician, s("QXKT3 COMPENT"), compent(-1, "10", "Minor Bleed^C:nose^"));
    const QStringList flow = lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kFixture)});
    // One line for the entry, two for the first filing and three for the second, each filing
    // ending with its own stamp.
    ASSERT_EQ(flow.size(), 6) << flow.join(u'\n').toStdString();
    const QString stamp = s("         entered: ") + shortDate(today) + s(" -CD");
    EXPECT_TRUE(flow[0].startsWith(s("0,5|") + shortDate(today.addDays(-3)) + u'^'))
        << flow[0].toStdString();
    // section counts from 0, so this compares everything from the third caret piece to the end.
    EXPECT_EQ(flow[0].section(u'^', 2), s("^^^---^^^^DEMO,CLINICIAN^^^"));
    EXPECT_EQ(flow.mid(1),
              (QStringList {s("MB:Death"), stamp, s("Minor Bleed"), s("C:nose"), stamp}));
    const QStringList audit = store->auditTrail().mid(auditBefore);
    ASSERT_EQ(audit.size(), 2);
    EXPECT_TRUE(audit[0].contains(s("^complication filed^patient 2101 entry ")))
        << audit[0].toStdString();
    EXPECT_TRUE(audit[0].contains(s("(new) code 1 day ") + isoDay(today.addDays(-3))));
    EXPECT_TRUE(audit[1].contains(s(" code 10 day ")));
    EXPECT_FALSE(audit[1].contains(s("(new)")));
}

TEST_F(ComplicationProcsTest, MalformedParametersAreRefusedWithNothingWritten)
{
    // Three patients set the scene: 2102 is not enrolled, 2101 has a visit whose lines could
    // change, and the chart of 2103 is locked by the nurse. All of it must precede the audit count
    // and the snapshot taken before the loop.
    addPatient(2102, false);
    fileEntries({{-14, false}});
    const QString chartOf = s("2103");
    addPatient(2103, true);
    ASSERT_EQ(lines(nurse, s("QXKT1 LOCK"), {chartOf + u'^' + QString::number(nurse.duz)}),
              QStringList {s("1")});
    // Spoils one parameter of an otherwise valid filing, so a refusal can be put down to that
    // parameter. The index counts from 0: patient, provider, code, text, day. A replaced text
    // loses its stamp too.
    const auto with = [this](int index, const QString &value) {
        QStringList p = compent(-2);
        p[index] = value;
        return p;
    };
    const struct
    {
        const char *name;
        QStringList parameters;
        // A fragment that the error must contain, not the whole message. The huge code does not
        // fit 32 bits, yet it has to be refused as a code the page does not make, not as text that
        // is no number.
        const char *error;
    } cases[] = {
        {"a parameter missing", compent(-2).mid(0, 4), "takes 5 parameters"},
        {"no parameters", {}, "takes 5 parameters"},
        {"unknown patient", with(0, s("999999")), "There is no patient with the number 999999."},
        {"patient not a number", with(0, s("12x")), "There is no patient with the number 12x."},
        {"patient not in the clinic", with(0, s("2102")), "is not in the anticoagulation clinic"},
        {"another provider", with(1, QString::number(nurse.duz)), "filed by the signed-on user"},
        {"provider empty", with(1, QString()), "filed by the signed-on user"},
        {"code not a number", with(2, s("1O")), "\"1O\" is not a number"},
        {"code empty", with(2, QString()), "\"\" is not a number"},
        {"code negative", with(2, s("-1")), "is not a number"},
        {"code 0: nothing to file", with(2, s("0")), "is not one the complications page makes"},
        {"seven major bleeds", with(2, s("7")), "is not one the complications page makes"},
        {"two minor bleeds", with(2, s("20")), "is not one the complications page makes"},
        {"two thrombotic events", with(2, s("200")), "is not one the complications page makes"},
        {"a huge code", with(2, s("99999999999")), "is not one the complications page makes"},
        {"no items", with(3, s("^^")), "holds no item"},
        {"a control character", with(3, s("C:one\ttwo^")), "control character"},
        {"a line break", with(3, s("C:one\r\ntwo^")), "control character"},
        {"date not a date", with(4, s("12/45/26")), "\"12/45/26\" is not a date such as"},
        {"date year first with slashes", with(4, s("2026/12/19")), "is not a date such as"},
        {"date empty", with(4, QString()), "\"\" is not a date such as"},
        {"date ahead", with(4, shortDate(today.addDays(3))), "is after today"},
        {"chart in use", with(0, chartOf), "in use by DEMO,NURSE"},
    };
    const qsizetype auditBefore = store->auditTrail().size();
    const QMap<qint64, QStringList> before = complicationLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Uses call, since lines would itself report a failure on a refused filing.
        const Outcome o = call(clinician, s("QXKT3 COMPENT"), c.parameters);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(s(c.error))) << o.error.toStdString();
    }
    // Checked once after the loop, as a write by any case would still show here. The map covers
    // 2101, the two store reads add the filings of 2101 and 2103, and the audit count covers the
    // rest.
    EXPECT_EQ(complicationLines(), before);
    EXPECT_TRUE(ComplicationStore(*store).complications(kFixture).isEmpty());
    EXPECT_TRUE(ComplicationStore(*store).complications(2103).isEmpty());
    EXPECT_EQ(store->auditTrail().size(), auditBefore);
    // The same filing with the chart held by the filer's own session goes through.
    ASSERT_EQ(lines(clinician, s("QXKT1 LOCK"),
                    {QString::number(kFixture) + u'^' + QString::number(clinician.duz)}),
              QStringList {s("1")});
    EXPECT_TRUE(call(clinician, s("QXKT3 COMPENT"), compent(-2)).ok);
}

TEST(ServerShortDates, ReadAsTheWorkstationWritesThem)
{
    // A fixed day keeps the two-digit years stable. Seen from 2026, 75 reads as 2075, 49 years
    // ahead, while 76 would be 50 ahead and reads as 1976.
    const QDate today(2026, 12, 22);
    const struct
    {
        const char *text;
        // An invalid QDate marks text that must not be read as a date, such as 29 February 2027, a
        // three-digit year, mixed separators or a signed month.
        QDate day;
    } cases[] = {
        {"12/19/26", QDate(2026, 12, 19)},
        {"1/2/27", QDate(2027, 1, 2)},
        {" 01/02/2027 ", QDate(2027, 1, 2)},
        {"12/19/76", QDate(1976, 12, 19)},
        {"12/19/75", QDate(2075, 12, 19)},
        {"2/29/28", QDate(2028, 2, 29)},
        {"2/29/27", QDate()},
        {"13/01/26", QDate()},
        {"12/19/126", QDate()},
        {"12/19", QDate()},
        {"12-19-26", QDate(2026, 12, 19)}, // another workstation's separator
        {"12-19/26", QDate()},
        {"+1/19/26", QDate()},
        {"", QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dayOfShortDate(s(c.text), today), c.day);
    }
    // The round trip ties the reader to shortDate, which the filing tests use to write their days.
    EXPECT_EQ(dayOfShortDate(shortDate(today), today), today);
}

} // namespace
