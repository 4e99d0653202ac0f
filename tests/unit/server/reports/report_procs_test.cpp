// The clinic reports against a small clinic this test makes: random patients from a fixed
// seed plus a few placed on the edges (a visit on the first day of the period, a draw on
// the 45th day, a newest visit deleted or still in progress, "<" and ">" values, another
// clinic's and discharged patients). The expected figures come from the test's own list of
// what it inserted, never from the server's queries. Then the answers to day counts that
// are no number, and the large demo clinic's generator.
#include "server/core/dates.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"
#include "server/reports/reportsdemo.h"
#include "server/reports/reportstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace cvn::srv;

namespace {

using test::s;

constexpr qint64 kClinic = 41;
constexpr qint64 kOtherClinic = 12;
constexpr qint64 kEmptyClinic = 42; // a clinic without patients

// What the test inserts for one patient.
struct Visit
{
    // Counted back from the rig's today: 0 is today, and the newest visit is the one with the
    // smallest value, so a test for "newer" looks for less, not more.
    int daysBack = 0;
    QString inr;
    QString goal; // empty: the record's
    bool inProgress = false;
    bool deleted = false;
};

// The defaults describe a patient whom counted() accepts: active, in clinic 41, complexity 0, goal
// 2.0-3.0, no draw and no visits. An edge patient therefore sets only the fields its case is
// about.
struct Patient
{
    qint64 id = 0;
    QString name;
    qint64 clinic = kClinic;
    bool active = true;
    int complexity = 0;
    QString goalLow = s("2.0"), goalHigh = s("3.0");
    std::optional<int> nextDraw; // days from today
    QList<Visit> visits; // any order
};

class ReportProcsTest : public test::ProcedureRig
{
protected:
    void SetUp() override
    {
        ProcedureRig::SetUp();
        // A failed ASSERT only leaves the function it stands in, so a failure of the base set-up
        // has to be asked for here before the store is used.
        if (HasFatalFailure())
            return;
        ClinicStore(*store).addClinic(admin,
                                      {kClinic, s("Test Anticoagulation Clinic"), s("TEST")});
        ClinicStore(*store).addClinic(admin, {kEmptyClinic, s("Empty Clinic"), s("EMPTY")});
        makePatients();
        for (const Patient &p : patients)
            insert(p);
    }

    void makePatients()
    {
        // The C++ standard fixes the numbers mt19937 gives for a seed, but not those of its
        // distributions, so below() takes a plain remainder. Each draw moves the generator on:
        // adding, dropping or reordering a below() call changes the patients made after it.
        std::mt19937 rng(4711);
        const auto below = [&rng](int n) {
            return static_cast<int>(rng() % static_cast<unsigned>(n));
        };
        const char *const inrs[] = {"2.4",  "1.6", "3.4", "2.0", "3.0",
                                    "<1.0", ">8",  "",    "2.7", "999"};
        for (int i = 0; i < 40; ++i) {
            Patient p;
            p.id = 4000 + i;
            p.name = u"RANDOM,PATIENT " + QString::number(i).rightJustified(2, u'0');
            if (below(5) == 0) {
                p.goalLow = s("2.5");
                p.goalHigh = s("3.5");
            }
            p.complexity = below(12) == 0 ? 2 : below(2);
            // Patients who count get a draw between 8 days ago and 51 days ahead (0 - 8 to 59 -
            // 8), so days on either side of the 45 reported can occur. Of those with complexity 2
            // about half get one, which must not be counted.
            if (p.complexity != 2 || below(2))
                p.nextDraw = below(60) - 8;
            const int visits = below(6);
            for (int v = 0; v < visits; ++v) {
                Visit x;
                // 0 to 89 days back: the 90-day period takes in all of these, while 7 and 30 days
                // cut through them.
                x.daysBack = below(90);
                x.inr = s(inrs[below(10)]);
                if (below(6) == 0)
                    x.goal = s("2.5-3.5");
                x.deleted = below(10) == 0;
                p.visits.append(x);
            }
            patients.append(p);
        }
        // The pointer leads into the list and may dangle once another patient is appended, so each
        // one is used up before the next edge() call.
        const auto edge = [this](qint64 id, const char *name) {
            Patient p;
            p.id = id;
            p.name = s(name);
            patients.append(p);
            return &patients.last();
        };
        // The newest visit deleted, then one in progress: the one before them counts.
        Patient *p = edge(4100, "EDGE,DELETED NEWEST");
        // If the deleted visit counted, its 2.5 would be in goal and the patient would be missing
        // from the list. With the 4.1 from three days back the patient must be on it.
        p->visits = {{3, s("4.1"), {}, false, false}, {1, s("2.5"), {}, false, true}};
        p = edge(4101, "EDGE,IN PROGRESS");
        // Here a wrong choice shows the other way round: the open visit's 5.0 would list the
        // patient, the completed 2.2 keeps the name off.
        p->visits = {{5, s("2.2"), {}, false, false}, {0, s("5.0"), {}, true, false}};
        // Visits on the first day of the period, and the day before it.
        p = edge(4102, "EDGE,FIRST DAY");
        p->visits = {{30, s("1.2"), {}, false, false}};
        p = edge(4103, "EDGE,DAY BEFORE");
        p->visits = {{31, s("2.5"), {}, false, false}};
        // The visit's own goal, not the record's.
        p = edge(4104, "EDGE,VISIT GOAL");
        // 3.3 is above the record's 3.0 but inside 2.5-3.5, so the outcome depends on which goal
        // is used.
        p->visits = {{2, s("3.3"), s("2.5-3.5"), false, false}};
        // Draws on the first, the 45th and the 46th day, and yesterday.
        edge(4105, "EDGE,DUE TODAY")->nextDraw = 0;
        // Today is the first day, so the 45th is today plus 44 and the 46th is today plus 45.
        edge(4106, "EDGE,DUE DAY 45")->nextDraw = 44;
        edge(4107, "EDGE,DUE DAY 46")->nextDraw = 45;
        edge(4108, "EDGE,DUE YESTERDAY")->nextDraw = -1;
        // Not the clinic's active patients.
        p = edge(4109, "EDGE,OTHER CLINIC");
        // This patient and the next two each have a draw in three days and a 5.5 from two days
        // ago. They would show up in the load and among those not in goal if the one thing that
        // excludes them were overlooked.
        p->clinic = kOtherClinic;
        p->nextDraw = 3;
        p->visits = {{2, s("5.5"), {}, false, false}};
        p = edge(4110, "EDGE,DISCHARGED");
        p->complexity = 2;
        p->nextDraw = 3;
        p->visits = {{2, s("5.5"), {}, false, false}};
        p = edge(4111, "EDGE,INACTIVE");
        p->active = false;
        p->nextDraw = 3;
        p->visits = {{2, s("5.5"), {}, false, false}};
    }

    void insert(const Patient &p)
    {
        ClinicStore clinics(*store);
        PatientRecord r;
        r.id = p.id;
        r.name = p.name;
        r.sex = s("M");
        r.ssn = u"66601" + QString::number(p.id);
        r.birthDate = QDate(1950, 1, 1);
        r.active = p.active;
        clinics.addPatient(admin, r);
        clinics.enrol(admin, p.id, p.clinic, now);
        AnticoagRecord rec;
        rec.patientId = p.id;
        rec.goalLow = p.goalLow;
        rec.goalHigh = p.goalHigh;
        rec.complexity = p.complexity;
        if (p.nextDraw)
            rec.nextDrawDay = today.addDays(*p.nextDraw);
        ASSERT_EQ(RecordStore(*store).save(admin, rec), QString());
        HistoryStore history(*store);
        // One addHistory() call for each visit, and a deletion straight after its own visit: the
        // search for the highest id below relies on the visit just added being the newest entry.
        for (const Visit &v : p.visits) {
            PatientHistory h;
            FlowsheetEntry e;
            e.patientId = p.id;
            e.day = today.addDays(-v.daysBack);
            e.inr = v.inr;
            e.goal = v.goal;
            e.inProgress = v.inProgress;
            h.entries = {e};
            ASSERT_EQ(history.addHistory(admin, h), QString());
            if (!v.deleted)
                continue;
            // Deleted the way a correction deletes.
            const QList<FlowsheetEntry> fs = history.flowsheet(p.id);
            EntryCorrection c;
            c.patientId = p.id;
            // The new entry's id is not handed back, so the highest one on the flowsheet is taken.
            // An entry has just been added, so the list is not empty; on an empty one max_element
            // would give end(), which must not be dereferenced.
            c.entryId = std::max_element(fs.cbegin(), fs.cend(), [](const auto &a, const auto &b) {
                            return a.id < b.id;
                        })->id;
            c.day = e.day;
            c.deletion = true;
            c.comments = {s("Entry deleted by: CD")};
            ASSERT_EQ(history.correctEntry(admin, s("TEST"), c), QString());
        }
    }

    // One rule for the expected figures of all three reports. The discharged patient is still
    // active and enrolled, and is told apart only by complexity 2.
    bool counted(const Patient &p) const
    {
        return p.clinic == kClinic && p.active && p.complexity != 2;
    }

    // The last visit within the days of a counted patient: completed, not deleted, the
    // newest day (and of one day the one inserted last).
    const Visit *lastVisit(const Patient &p, int days) const
    {
        const Visit *best = nullptr;
        // The "<=" matters in both places: a visit exactly that many days back is inside, and of
        // two visits on one day the later in the list replaces the earlier. With visits 5, 2 and 2
        // days back the last one is returned.
        for (const Visit &v : p.visits)
            if (!v.inProgress && !v.deleted && v.daysBack <= days
                && (!best || v.daysBack <= best->daysBack))
                best = &v;
        return best;
    }

    static bool inGoal(const Visit &v, const Patient &p)
    {
        bool ok = false;
        const double value = v.inr.toDouble(&ok);
        if (!ok || value == 999)
            return false;
        // The visit's own goal wins over the record's. It is split at the first "-", and both
        // bounds belong to it: with "2.5-3.5" a 3.5 is in goal and a 3.6 is not.
        const QString goal = v.goal.isEmpty() ? p.goalLow + u'-' + p.goalHigh : v.goal;
        return value >= goal.section(u'-', 0, 0).toDouble()
            && value <= goal.section(u'-', 1).toDouble();
    }

    static QString nameOf(const QString &line) { return line.section(s(" ("), 0, 0); }

    QList<Patient> patients;
};

TEST_F(ReportProcsTest, PercentInGoalCountsEachPatientsLastVisitInThePeriod)
{
    for (const int days : {30, 7, 90}) {
        int withVisit = 0, good = 0;
        QSet<QString> notAtGoal;
        for (const Patient &p : patients) {
            const Visit *v = counted(p) ? lastVisit(p, days) : nullptr;
            if (!v)
                continue;
            ++withVisit;
            if (inGoal(*v, p))
                ++good;
            else
                notAtGoal.insert(p.name);
        }
        // Keeps the test from passing on next to nothing if the random patients change, and the
        // division below from having a zero divisor.
        ASSERT_GT(withVisit, 5) << days;
        ASSERT_FALSE(notAtGoal.isEmpty()) << days;
        const QStringList got =
            lines(clinician, s("QXKT2 ALLGOAL"), {QString::number(days), s("41;TEST")});
        ASSERT_FALSE(got.isEmpty());
        // The first line is the percentage as a whole number, halves rounded up: 5 of 8 is 62.5
        // and shows as 63.
        EXPECT_EQ(got.at(0), QString::number(std::lround(100.0 * good / withVisit))) << days;
        QSet<QString> names;
        for (const QString &line : got.mid(1))
            names.insert(nameOf(line));
        EXPECT_EQ(names, notAtGoal) << days;
        // The set above swallows repeated names, so the number of lines is compared too.
        EXPECT_EQ(got.size() - 1, notAtGoal.size()) << "one line per patient";
        QStringList sorted = got.mid(1);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(got.mid(1), sorted) << "by name";
    }
    // The edges, line by line.
    const QStringList got = lines(clinician, s("QXKT2 ALLGOAL"), {s("30"), s("41")});
    // The " (" after the name makes it match a whole name, not the start of a longer one. Without
    // such a line the answer is an empty text, which is what patients who must be absent are
    // compared with.
    const auto lineOf = [&got](const char *name) {
        for (const QString &l : got)
            if (l.startsWith(QString::fromUtf8(name) + u" ("))
                return l;
        return QString();
    };
    EXPECT_EQ(lineOf("EDGE,DELETED NEWEST"),
              u"EDGE,DELETED NEWEST (4100)  " + shortDate(today.addDays(-3))
                  + u"  INR 4.1 (goal 2.0-3.0)");
    EXPECT_EQ(lineOf("EDGE,FIRST DAY"),
              u"EDGE,FIRST DAY (4102)  " + shortDate(today.addDays(-30))
                  + u"  INR 1.2 (goal 2.0-3.0)");
    EXPECT_EQ(lineOf("EDGE,IN PROGRESS"), QString()) << "2.2 five days ago is in goal";
    EXPECT_EQ(lineOf("EDGE,VISIT GOAL"), QString()) << "3.3 is within the visit's 2.5-3.5";
    for (const char *name :
         {"EDGE,OTHER CLINIC", "EDGE,DISCHARGED", "EDGE,INACTIVE", "EDGE,DAY BEFORE"})
        EXPECT_EQ(lineOf(name), QString()) << name;
}

TEST_F(ReportProcsTest, ClinicLoadCountsNextDrawsPerDayOverFortyFiveDays)
{
    // Days without a draw get no entry, and the report is expected to leave them out as well.
    QMap<QDate, int> expected;
    for (const Patient &p : patients)
        if (counted(p) && p.nextDraw && *p.nextDraw >= 0 && *p.nextDraw <= 44)
            ++expected[today.addDays(*p.nextDraw)];
    ASSERT_GT(expected.size(), 5);
    const QStringList got = lines(clinician, s("QXKT2 PTAPPT"), {s("41;TEST")});
    QMap<QDate, int> read;
    for (const QString &line : got) {
        const QStringList f = line.split(s("  "));
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        const QDate d = dayOfShortDate(f.at(0), today);
        EXPECT_EQ(f.at(1), QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat));
        read.insert(d, f.at(2).toInt());
    }
    EXPECT_EQ(read, expected);
    // The edge patients guarantee a draw today and one on the 45th day. If yesterday's draw or the
    // one on the 46th day slipped in, the first or last key would move.
    EXPECT_EQ(read.firstKey(), today);
    EXPECT_EQ(read.lastKey(), today.addDays(44));
    EXPECT_EQ(got.size(), expected.size()) << "days in order, each once";
    EXPECT_EQ(lines(clinician, s("QXKT2 PTAPPT"), {s("42")}), QStringList()) << "nobody is due";
}

TEST_F(ReportProcsTest, LostToFollowUpListsActivePatientsWithoutAVisitInThePeriod)
{
    QStringList expected;
    for (const Patient &p : patients) {
        if (!counted(p))
            continue;
        // The newest visit of any age, unlike lastVisit(), because the line has to name its date
        // even when it is older than the period.
        std::optional<int> newest;
        for (const Visit &v : p.visits)
            if (!v.inProgress && !v.deleted && (!newest || v.daysBack < *newest))
                newest = v.daysBack;
        // A visit 30 days old still counts as activity; from 31 days on the patient is listed.
        if (!newest || *newest > 30)
            expected.append(p.name + u" (" + QString::number(p.id) + u")  "
                            + (newest ? u"last visit " + shortDate(today.addDays(-*newest)) + u" ("
                                       + QString::number(*newest) + u" days ago)"
                                      : s("no visit on file")));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 3);
    const QStringList got = lines(clinician, s("QXKT2 NOACT"), {s("30"), s("41;TEST")});
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(got.contains(u"EDGE,DAY BEFORE (4103)  last visit " + shortDate(today.addDays(-31))
                             + u" (31 days ago)"));
    EXPECT_FALSE(got.join(u'\n').contains(u"EDGE,FIRST DAY"));
}

TEST_F(ReportProcsTest, DayCountsThatAreNoNumberGetOneLineToShow)
{
    const struct
    {
        const char *days;
        const char *says;
    } cases[] = {{"", "Enter the number of days"},
                 {"abc", "\"abc\" is not a whole number"},
                 {"-5", "\"-5\" is not a whole number"},
                 {"3.5", "\"3.5\" is not a whole number"},
                 {"0", "is 0"},
                 {"1000", "more than 999"}};
    // ALLGOAL keeps its first line for the percentage, so the text comes second and the first
    // stays empty. NOACT has no such line and answers with the text alone. Both have to say the
    // same.
    for (const auto &c : cases) {
        const QStringList goal = lines(clinician, s("QXKT2 ALLGOAL"), {s(c.days), s("41")});
        ASSERT_EQ(goal.size(), 2) << c.days;
        EXPECT_EQ(goal.at(0), QString()) << "the program then shows No Activity";
        EXPECT_TRUE(goal.at(1).contains(s(c.says))) << goal.at(1).toStdString();
        const QStringList lost = lines(clinician, s("QXKT2 NOACT"), {s(c.days), s("41")});
        ASSERT_EQ(lost.size(), 1) << c.days;
        EXPECT_EQ(lost.at(0), goal.at(1));
    }
    EXPECT_FALSE(lines(clinician, s("QXKT2 NOACT"), {s(" 30 "), s("41")}).isEmpty());
    EXPECT_EQ(lines(clinician, s("QXKT2 ALLGOAL"), {s("999"), s("42")}), QStringList {QString()})
        << "no visits: an empty percentage and nothing else";
    EXPECT_EQ(lines(clinician, s("QXKT2 NOACT"), {s("30"), s("42")}), QStringList());
    // An unknown clinic fails the whole call, where a bad day count is answered with text to show.
    for (const char *report : {"QXKT2 ALLGOAL", "QXKT2 NOACT"}) {
        const Outcome o = call(s(report), {s("30"), s("99;NOWHERE")});
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(u"no clinic")) << o.error.toStdString();
    }
    EXPECT_FALSE(call(s("QXKT2 PTAPPT"), {QString()}).ok);
}

// The INR against the goal, bounds included, as the general number reader reads them.
TEST(InrAgainstGoal, BoundsCountAndOnlyNumbersAreResults)
{
    // Unlike the fixture's inGoal(), this tells a result out of goal from no result at all. "<1.0"
    // and ">8" are results, a lone "<" is not, and a real value against an empty or unreadable
    // goal counts as out of goal.
    const struct
    {
        const char *inr, *goal;
        InrKind kind;
    } cases[] = {{"2.0", "2.0-3.0", InrKind::InGoal},     {"3.0", "2.0-3.0", InrKind::InGoal},
                 {" 2.3 ", "2.0-3.0", InrKind::InGoal},   {"3", "2.5-3.5", InrKind::InGoal},
                 {"1.99", "2.0-3.0", InrKind::OutOfGoal}, {"3.01", "2.0-3.0", InrKind::OutOfGoal},
                 {"3.6", "2.5-3.5", InrKind::OutOfGoal},  {"<1.0", "2.0-3.0", InrKind::OutOfGoal},
                 {">8", "2.0-3.0", InrKind::OutOfGoal},   {"2.5", "", InrKind::OutOfGoal},
                 {"2.5", "high", InrKind::OutOfGoal},     {"", "2.0-3.0", InrKind::None},
                 {"999", "2.0-3.0", InrKind::None},       {"2,4", "2.0-3.0", InrKind::None},
                 {"abc", "2.0-3.0", InrKind::None},       {"<", "2.0-3.0", InrKind::None},
                 {"2.5e0", "2.0-3.0", InrKind::InGoal}};
    for (const auto &c : cases)
        EXPECT_EQ(inrAgainstGoal(s(c.inr), s(c.goal)), c.kind) << c.inr << " against " << c.goal;
}

TEST_F(ReportProcsTest, TheGeneratedDemoClinicIsTheSameEveryTimeAndHasEveryKindOfPatient)
{
    ClinicStore(*store).addClinic(admin, {51, s("Generated"), s("GEN")});
    ClinicStore(*store).addClinic(admin, {52, s("Generated again"), s("GEN2")});
    // Clinic, number of patients, first patient number, seed and day. This plan takes 60001 to
    // 60300 and the second one 70001 to 70300, so those two do not collide, while repeating the
    // first does.
    GeneratedClinic plan {51, 300, 60001, 1931, today};
    ASSERT_EQ(generateClinic(*store, plan), QString());
    GeneratedClinic again = plan;
    again.clinicId = 52;
    again.firstPatient = 70001;
    ASSERT_EQ(generateClinic(*store, again), QString());
    EXPECT_FALSE(generateClinic(*store, plan).isEmpty()) << "the patient numbers are taken";

    // The same seed makes the same figures in both clinics.
    for (const char *days : {"30", "90"}) {
        const QStringList a = lines(clinician, s("QXKT2 ALLGOAL"), {s(days), s("51")});
        const QStringList b = lines(clinician, s("QXKT2 ALLGOAL"), {s(days), s("52")});
        // Only the percentage and the number of lines are compared, because the lines carry
        // patient numbers, which differ between the clinics.
        EXPECT_EQ(a.value(0), b.value(0));
        EXPECT_EQ(a.size(), b.size());
    }
    const QStringList load = lines(clinician, s("QXKT2 PTAPPT"), {s("51")});
    EXPECT_EQ(load, lines(clinician, s("QXKT2 PTAPPT"), {s("52")}));
    const QStringList goal = lines(clinician, s("QXKT2 ALLGOAL"), {s("45"), s("51")});
    const int percent = goal.value(0).toInt();
    EXPECT_GT(percent, 45);
    EXPECT_LT(percent, 90);
    EXPECT_TRUE(goal.join(u'\n').contains(u"no INR")) << "some last visits have no INR";
    // Varied days, weekdays only.
    EXPECT_GT(load.size(), 20);
    for (const QString &line : load)
        EXPECT_FALSE(line.contains(u"Sat") || line.contains(u"Sun")) << line.toStdString();
    const QStringList lost = lines(clinician, s("QXKT2 NOACT"), {s("50"), s("51")});
    // More than 12 and fewer than 60 of the 300 patients, that is between 4 and 20 percent.
    EXPECT_GT(lost.size(), 300 / 25);
    EXPECT_LT(lost.size(), 300 / 5);
    // A year of visits for those who come.
    const QList<FlowsheetEntry> fs = HistoryStore(*store).flowsheet(60001 + 7);
    ASSERT_GE(fs.size(), 8);
    EXPECT_GE(fs.first().day.daysTo(fs.last().day), 300);
}

// The large clinic's file: a bad line stops the load with the file and line, and nothing of
// a refused generate line is written.
TEST_F(ReportProcsTest, TheLargeClinicsFileNamesItsBadLine)
{
    // The rows lean on what SetUp() left: clinic 41 exists, clinic 77 does not, and patients 4000
    // to 4039 are taken, so ten new ones from 4000 collide. The shorter generate line lacks its
    // last field.
    const struct
    {
        const char *text;
        const char *why;
    } cases[] = {
        {"clinic\t41\tAgain\tAGAIN", "appears twice"},
        {"param\t77\tclinic_phone\t-", "no clinic 77"},
        {"param\t41\tno_such_parameter\t1", "unknown clinic parameter"},
        {"generate\t41\t0\t60001\t7", "1 to 100000 patients"},
        {"generate\t41\t10\t4000\t7", "are taken"},
        {"generate\t41\t10\t60001", "not a clinic, param or generate line"},
        {"visits\t41", "not a clinic, param or generate line"},
    };
    qint64 patientsBefore = 0;
    {
        Statement st(db, "SELECT count(*) FROM patients");
        ASSERT_TRUE(st.next());
        patientsBefore = st.integer(0);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(s("large.tsv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("# a comment\n") + c.text + '\n');
        f.close();
        QString error;
        EXPECT_FALSE(loadGeneratedClinicDemoData(*store, path, error));
        EXPECT_TRUE(error.contains(s("large.tsv:2"))) << error.toStdString();
        EXPECT_TRUE(error.contains(s(c.why))) << error.toStdString();
    }
    Statement st(db, "SELECT count(*) FROM patients");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), patientsBefore);
}

} // namespace
