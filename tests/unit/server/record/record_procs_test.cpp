// The anticoagulation record the program loads at start-up ("QXKT1 ACDATA"), run through
// the registry against the demo clinic with the clock pinned, and the record store under
// it: what it keeps, what it refuses, and the demo file's checks.
#include "app/shell/startupresults.h"
#include "server/core/dates.h"
#include "server/patient/clinicstore.h"
#include "server/record/recorddemo.h"
#include "server/record/recordstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace cvn::srv;

namespace {

using test::piece;
using test::s;

// Works on the demo patients alone and makes none of its own. Record answers are mostly read
// through acdata(), so their shape is checked again on nearly every read.
class RecordProcsTest : public test::ProcedureRig
{
protected:
    // Checks the fixed shape before handing the lines back: six lines, with 20 separators and so
    // 21 pieces in the fourth. The checks are not fatal, since googletest's fatal ones work only
    // in functions returning void; callers therefore use value(), which gives an empty text for a
    // line that is not there.
    QStringList acdata(Session &session, const QString &patient)
    {
        const Outcome o = call(session, s("QXKT1 ACDATA"), {patient, serverDate(today)});
        EXPECT_TRUE(o.ok) << patient.toStdString() << ": " << o.error.toStdString();
        EXPECT_EQ(o.lines.size(), 6) << patient.toStdString();
        EXPECT_EQ(o.lines.value(3).count(u'^'), 20) << "line 4 of " << patient.toStdString();
        return o.lines;
    }

    // Month, day and two-digit year, as the record's dates are sent: today plus the offset in
    // days.
    QString day(int offset) const { return today.addDays(offset).toString(s("MM/dd/yy")); }
};

TEST_F(RecordProcsTest, ComplexPatientGivesEveryPieceInItsPlace)
{
    const QStringList lines = acdata(clinician, s("1004"));
    const struct
    {
        int line, piece;
        QString expected;
    } cases[] = {
        {1, 1, {}},
        {1, 2, s("Hard of hearing: speak slowly and have him repeat the dose back")},
        {1, 3, {}},
        {2, 2, s("Atrial fibrillation")},
        {2, 3, s("Chronic kidney disease stage 3")},
        {2, 4, s("GI bleed in 2017")},
        {2, 5, {}},
        {3, 2, s("Eileen Brannigan (wife)")},
        {3, 3, s("Sean Brannigan (son)")},
        {3, 4, {}},
        {4, 1, {}},
        {4, 2, s("2.5-3.5")},
        {4, 3, s("Presence of prosthetic heart valve (mechanical)=Z95.2")},
        {4, 4, day(0) + s(" 11:00")},
        {4, 5, day(-2900)},
        {4, 6, s("Indefinite")},
        {4, 7, s("Indefinite")},
        {4, 8, s("Y")},
        {4, 9, day(-2895)},
        {4, 10, s("1")},
        {4, 11, s("2")},
        {4, 12, s("1")},
        {4, 13, {}},
        {4, 14, s("2")},
        {4, 15, day(150)},
        {4, 16, {}},
        {4, 17, day(90)},
        {4, 18, {}},
        {4, 19, s("0")},
        {4, 20, {}},
        {4, 21, {}},
        {5, 1, {}},
        {5, 2, {}},
        {6, 1, s("1")},
        {6, 2, s("Enoxaparin 1 mg/kg every 12 hours; last dose 24 hours before the procedure")},
        {6, 3,
         s("Restart 24 hours after the procedure once hemostasis is adequate; cardiology to "
           "confirm")},
        {6, 4, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(piece(lines.value(c.line - 1), c.piece), c.expected)
            << "line " << c.line << " piece " << c.piece;
}

TEST_F(RecordProcsTest, DemoPatientsShowTheirKindOfRecord)
{
    const struct
    {
        const char *patient;
        int line, piece;
        QString expected;
    } cases[] = {
        {"1001", 4, 4, day(0) + s(" 09:30")},
        {"1001", 4, 3, s("Atrial fibrillation, unspecified=I48.91")},
        {"1001", 4, 2, s("2.0-3.0")},
        {"1001", 6, 1, s("0")},
        // Inactive: no next draw, the stop word and complexity 2.
        {"1005", 4, 4, {}},
        {"1005", 4, 6, s("Inactive")},
        {"1005", 4, 10, s("2")},
        // A reminder due today with its text.
        {"1002", 4, 18, day(0)},
        {"1002", 5, 2, s("Ask about the rheumatology follow-up visit")},
        {"1002", 5, 3, s("Confirm the new methotrexate dose")},
        {"1002", 4, 11, s("1")},
        {"1007", 4, 21, s("35")},
        {"1007", 4, 4, day(3)},
        // A planned duration without a stop date; an orientation still to come.
        {"1011", 4, 6, {}},
        {"1011", 4, 7, s("90")},
        {"1011", 4, 8, s("N")},
        {"1011", 4, 9, s("pending")},
        {"1011", 4, 11, s("0")},
        {"1008", 4, 14, s("1")},
        {"1008", 4, 15, day(60)},
    };
    // The record is fetched again for each case, so the shape check runs for each of these
    // patients as well.
    for (const auto &c : cases)
        EXPECT_EQ(piece(acdata(clinician, s(c.patient)).value(c.line - 1), c.piece), c.expected)
            << c.patient << " line " << c.line << " piece " << c.piece;
}

TEST_F(RecordProcsTest, PatientWithoutARecordGivesSixEmptyLines)
{
    // 1003 is on file but not yet in the clinic's care.
    const QStringList lines = acdata(clinician, s("1003"));
    // The empty record keeps the full shape: 18 separators, the lock flag 0 as piece 19, then two
    // more make the usual 20. The last line is a lone 0 where a bridging plan would put 1 and its
    // texts.
    EXPECT_EQ(lines, (QStringList {{}, {}, {}, QString(18, u'^') + s("0^^"), {}, s("0")}));
}

TEST_F(RecordProcsTest, LockFlagIsSeenByEveryOtherSessionAndNotByTheHolder)
{
    // 1006 was left locked by the nurse on a connection that is gone: even her own new
    // session is kept out.
    for (Session *session : {&nurse, &clinician}) {
        // Goes through the program's own parser, so the text the server sends and the reading of
        // it at start-up are tested together.
        const cvn::ChartLock lock = cvn::parseChartLock(acdata(*session, s("1006")));
        EXPECT_TRUE(lock.lockedByOther);
        EXPECT_EQ(lock.holder, s("DEMO,NURSE"));
    }
    // Piece 19 is "1|" and the holder's name when someone else has the chart, and plain 0
    // otherwise.
    EXPECT_EQ(piece(acdata(nurse, s("1006")).value(3), 19), s("1|DEMO,NURSE"));

    // A lock taken now, also on a patient without a record.
    for (const char *patient : {"1001", "1003"}) {
        // Fatal, because the checks after it mean nothing unless the lock was granted, which the
        // answer 1 says.
        ASSERT_EQ(call(clinician, s("QXKT1 LOCK"), {s(patient) + s("^0")}).lines,
                  QStringList {s("1")});
        // The holder sees 0, the same as for a free chart; only the other session is told of the
        // lock.
        EXPECT_EQ(piece(acdata(clinician, s(patient)).value(3), 19), s("0"));
        EXPECT_FALSE(cvn::parseChartLock(acdata(clinician, s(patient))).lockedByOther);
        EXPECT_EQ(piece(acdata(nurse, s(patient)).value(3), 19), s("1|DEMO,CLINICIAN"));
        // Read again right after by the other session: the flag has to go with the lock and not
        // stay until the next sign-on.
        call(clinician, s("QXKT1 UNLOCK"), {s(patient)});
        EXPECT_EQ(piece(acdata(nurse, s(patient)).value(3), 19), s("0"));
    }
}

TEST_F(RecordProcsTest, UnknownPatientIsAnErrorText)
{
    // An unknown number, an empty one, letters, a minus sign and trailing letters all lead to the
    // same kind of error; 1004x must not be read as 1004, who exists.
    for (const char *asked : {"999999", "", "abc", "-1004", "1004x"}) {
        const Outcome o = call(clinician, s("QXKT1 ACDATA"), {s(asked), serverDate(today)});
        EXPECT_FALSE(o.ok) << asked;
        EXPECT_TRUE(o.error.startsWith(s("There is no patient with the number"))) << asked;
    }
}

TEST_F(RecordProcsTest, NeedsTheClinicContext)
{
    // With false as the last argument the session is signed on but has no clinic context, so even
    // a valid patient and date are refused.
    Session outside = signOn("DEMO1", "DEMO1!", false);
    const Outcome o = call(outside, s("QXKT1 ACDATA"), {s("1001"), serverDate(today)});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.startsWith(s("Application context has not been created"))) << "";
}

TEST_F(RecordProcsTest, ReadingWritesNothing)
{
    // Locking comes before the two readings below, so whatever it writes is already in them and
    // cannot be blamed on the reads.
    call(clinician, s("QXKT1 LOCK"), {s("1001^0")});
    const QStringList audit = store->auditTrail();
    // SQLite counts every row this connection has inserted, updated or deleted since it was
    // opened. Comparing totals also catches a write that puts back the same value, which comparing
    // table contents would miss.
    const int changes = sqlite3_total_changes(db.handle());
    // Every procedure of the record load, for patients with every kind of history, a new
    // one and an unknown number, on the lock holder's connection and on another.
    for (const char *patient : {"1001", "1002", "1003", "1004", "1006", "1008", "1011", "999999"}) {
        const QString p = s(patient);
        for (Session *session : {&clinician, &nurse}) {
            for (const char *name : {"QXKT HCT", "QXKT INR", "QXKT3 PTADR", "QXKT3 PTFONE",
                                     "QXKT1 FLOWTT", "QXKT2 SHOWRATE"})
                call(*session, s(name), {p});
            call(*session, s("QXKT1 ACDATA"), {p, serverDate(today)});
            // The failing calls are included on purpose of the check: an error path must not leave
            // a trace either.
            call(*session, s("QXKT1 ACDATA"), {p, s("not a date")});
            // The empty first piece takes the route through the session's current patient, the
            // next call the one with the number given.
            call(*session, s("QXKT1 OUTINR"), {s("^^2.5^12/01/26")});
            call(*session, s("QXKT1 OUTINR"), {p + s("^")});
            call(*session, s("QXKT1 PCGOAL"), {p, s("1")});
            call(*session, s("QXKT1 PCGOAL"), {p, QString()});
            call(*session, s("QXKT1 PCGOAL"), {p, s("x")});
        }
    }
    EXPECT_EQ(sqlite3_total_changes(db.handle()), changes);
    EXPECT_EQ(store->auditTrail(), audit);
}

TEST_F(RecordProcsTest, StoreKeepsListsAndTheSavedEntryStatus)
{
    RecordStore records(*store);
    // Dereferenced without a check, so 1001 must have a record in the demo data.
    AnticoagRecord r = *records.record(1001);
    r.list(RecordList::Instructions) = {s("first"), {}, s("after an empty line")};
    r.list(RecordList::People) = {};
    r.goalLow = s("1.5");
    r.goalHigh = s("2.0");
    // The last argument says which lists to replace. Only the instructions are named, so the
    // emptied list of people is ignored, while plain fields such as the goal are saved regardless.
    // The empty instruction is dropped, leaving two.
    ASSERT_EQ(records.save(admin, r, RecordStore::listBit(RecordList::Instructions)), QString());
    const AnticoagRecord back = *records.record(1001);
    EXPECT_EQ(back.list(RecordList::Instructions),
              (QStringList {s("first"), s("after an empty line")}));
    // Not named for replacing: kept.
    EXPECT_EQ(back.list(RecordList::People), QStringList {s("Robert Hartwell (husband)")});
    EXPECT_EQ(back.list(RecordList::Risks), (QStringList {s("Age over 75"), s("Hypertension")}));
    EXPECT_EQ(back.startDate, DayOrWord::of(today.addDays(-3660)));
    EXPECT_EQ(back.nextDrawTime, QTime(9, 30));

    // An unfinished visit is reported until the visit filing clears it; a heading saved
    // meanwhile leaves it alone.
    ASSERT_TRUE(records.setSavedEntryStatus(admin, 1001, s("TEMPSAVE")));
    // This copy was read before the status was set and still has it empty. The save must not write
    // that old value over TEMPSAVE, or an unfinished visit would vanish from the heading.
    ASSERT_EQ(records.save(admin, back), QString());
    QStringList lines = acdata(clinician, s("1001"));
    EXPECT_EQ(piece(lines.value(3), 13), s("TEMPSAVE"));
    EXPECT_EQ(piece(lines.value(3), 2), s("1.5-2.0"));
    // The blank first piece comes ahead of the instructions, and no gap is left for the empty one.
    EXPECT_EQ(lines.value(0), s("^first^after an empty line"));
    ASSERT_TRUE(records.setSavedEntryStatus(admin, 1001, {}));
    EXPECT_EQ(piece(acdata(clinician, s("1001")).value(3), 13), QString());
    // Patient 1003 has no record to hold a status, and the store says so by returning false.
    EXPECT_FALSE(records.setSavedEntryStatus(admin, 1003, s("TEMPSAVE")));
}

TEST_F(RecordProcsTest, StoreRefusesTextsThatWouldShiftPieces)
{
    RecordStore records(*store);
    const AnticoagRecord good = *records.record(1004);
    // One fault each on a copy of a good record. A caret would add a piece, a bar or a line break
    // would split one further, and "=" would end the indication early, as it is sent joined to its
    // code: "...(mechanical)=Z95.2". A high goal of 2.0 falls below this patient's low of 2.5, and
    // a goal with only one bound is refused too. For the days without draws, 35 is accepted in the
    // demo data but 53 is not.
    const std::function<void(AnticoagRecord &)> faults[] = {
        [](AnticoagRecord &r) { r.list(RecordList::Bridging).append(s("a^b")); },
        [](AnticoagRecord &r) { r.list(RecordList::People).append(s("Ann|Bob")); },
        [](AnticoagRecord &r) { r.list(RecordList::Reminder).append(s("two\r\nlines")); },
        [](AnticoagRecord &r) { r.duration = s("90^"); },
        [](AnticoagRecord &r) { r.stopDate = DayOrWord::of(s("x|y")); },
        [](AnticoagRecord &r) { r.indication = s("Valve=mechanical"); },
        [](AnticoagRecord &r) { r.goalHigh = s("2.0"); },
        [](AnticoagRecord &r) { r.goalHigh.clear(); },
        [](AnticoagRecord &r) { r.goalLow = s("two"); },
        [](AnticoagRecord &r) { r.noDrawDays = s("53"); },
        [](AnticoagRecord &r) { r.noDrawDays = s("6"); },
        [](AnticoagRecord &r) { r.complexity = 3; },
        [](AnticoagRecord &r) { r.feeBasis = -1; },
        [](AnticoagRecord &r) { r.signedAgreement = s("yes"); },
    };
    int i = 0;
    for (const auto &fault : faults) {
        // A fresh copy each time, so one fault never hides behind an earlier one.
        AnticoagRecord r = good;
        fault(r);
        EXPECT_FALSE(records.save(admin, r).isEmpty()) << "fault " << i++;
    }
    EXPECT_EQ(acdata(clinician, s("1004")).value(5).count(u'^'), 2);
    AnticoagRecord stranger = good;
    // All fields but the number are valid, which leaves the unknown patient as the only ground for
    // refusal.
    stranger.patientId = 424242;
    EXPECT_FALSE(records.save(admin, stranger).isEmpty());
}

TEST_F(RecordProcsTest, DemoFileNamesTheBadLine)
{
    // Has no newline at the end; the cases that add a line put one in front of it. One case puts
    // the people line before the record line and is refused, so the order within the file matters.
    const QString record =
        s("record\t1001\t2.0-3.0\tI48.91\t+0\t-10\tIndefinite\tIndefinite\tY\t-10\t0\t2\t0\t0\t-"
          "\t-\t-\t-\t0");
    const struct
    {
        QString text;
        const char *why;
    } cases[] = {
        {QString(record).replace(s("I48.91"), s("I99.99")), "not one of the clinic's"},
        {QString(record).replace(s("\t1001\t"), s("\t1003\t")), "not enrolled"},
        {QString(record).replace(s("\t+0\t"), s("\ttomorrow\t")), "next draw"},
        {QString(record).replace(s("\t+0\t"), s("\t+0@9h\t")), "HH:MM"},
        {QString(record).replace(s("2.0-3.0"), s("3.0-2.0")), "goal"},
        {record + s("\nline\t1001\tpeople\tAnn^Bob"), "\"^\""},
        {record + s("\nline\t1001\tfriends\tAnn"), "unknown list"},
        {s("line\t1001\tpeople\tAnn\n") + record, "no record line"},
        {record + u'\n' + record, "second record line"},
        {record.section(u'\t', 0, 10), "not a record, line, history"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(s("records.tsv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The comment line ahead of the case must be skipped by the loader and not reported as the
        // bad line.
        f.write((s("# a comment\n") + c.text + u'\n').toUtf8());
        f.close();
        QString error;
        EXPECT_FALSE(loadRecordDemoData(*store, path, error)) << c.why;
        // The colon after the file name is part of the check, so the name alone is not enough.
        EXPECT_TRUE(error.contains(s("records.tsv:"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
    }
    // Nothing of a refused file is stored.
    EXPECT_EQ(piece(acdata(clinician, s("1001")).value(3), 6), s("Indefinite"));
    // The spoiled lines give 1001 a start 10 days ago while the demo record says 3660, so this
    // date shows that nothing was overwritten. The word checked just above stands in both and
    // could not tell them apart.
    EXPECT_EQ(RecordStore(*store).record(1001)->startDate, DayOrWord::of(today.addDays(-3660)));
}

} // namespace
