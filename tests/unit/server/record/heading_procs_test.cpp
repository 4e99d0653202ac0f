// "QXKT1 ADDTOP" and "QXKT1 TERASE" run through the registry against the demo clinic: what
// the heading writes is what "QXKT1 ACDATA" reads back, what it refuses leaves everything
// as it was, and the team list answers for clinics with and without one.
#include "server/core/dates.h"
#include "server/record/headingstore.h"
#include "server/record/recordstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::piece;
using test::s;

// Most tests file a heading with addTop() and read it back with acdata(), comparing with a load
// taken before where something must stay. Piece numbers count from 1 and agree on both sides:
// index 1 of headingPieces() is the goal, and piece 2 of the load's fourth line.
class HeadingProcsTest : public test::ProcedureRig
{
protected:
    QString day(int offset) const { return today.addDays(offset).toString(s("MM/dd/yy")); }

    // The twenty pieces as the program builds them for patient 1001, with piece n
    // replaced by the given texts.
    QStringList headingPieces() const
    {
        // Starts as twenty empty strings. Indexes 14 and 16 are never set, so pieces 15 and 17 go
        // out empty, and the load must still show their stored values.
        QStringList p(20);
        p[0] = s("1001");
        p[1] = s("2.5-3.5");
        p[2] = s("DVT=I82.409");
        // The time of the next draw follows an "@". It may be written in 12-hour form: 2:30 PM is
        // read back as 14:30, after a space.
        p[3] = day(14) + s("@2:30 PM");
        p[4] = day(-400);
        p[5] = QString();
        p[6] = s("180");
        p[7] = s("N");
        p[8] = s("pending");
        p[9] = s("1");
        p[10] = s("1");
        p[11] = s("1");
        p[12] = s("TEMPSAVE");
        p[13] = s("2");
        p[15] = s("63");
        p[17] = day(30);
        p[18] = s("0");
        p[19] = s("0");
        return p;
    }

    // Builds keys 0 to 8 in order, so a key is also its position, which the malformed cases rely
    // on. Key 0 stays 1001 whatever the pieces say: a test for another patient has to change it as
    // well as piece 1.
    QList<QPair<QString, QString>> keys(const QStringList &pieces) const
    {
        return {{s("0"), s("1001")},
                {s("1"), pieces.join(u'^')},
                {s("2"), s("Call after 5 pm^Lives alone")},
                {s("3"), QString()},
                {s("4"), s("John^Mary")},
                {s("5"), s("Ask about the knee")},
                {s("6"), s("1")},
                {s("7"), QString()},
                {s("8"), s("12")}};
    }

    Outcome addTop(const QList<QPair<QString, QString>> &entries)
    {
        Param list;
        list.kind = ParamKind::List;
        list.entries = entries;
        return callParams(clinician, s("QXKT1 ADDTOP"), {list});
    }

    // The answer has one line per part of the record: index 0 comes from key 2, index 1 holds the
    // risks, index 2 comes from key 4, index 3 is the heading itself, index 4 the reminder text,
    // and index 5 the bridging flag with its comments.
    QStringList acdata(const char *patient = "1001")
    {
        return lines(clinician, s("QXKT1 ACDATA"), {s(patient), serverDate(today)});
    }
};

TEST_F(HeadingProcsTest, FiledHeadingIsWhatTheNextLoadReads)
{
    // Read before filing, because the pieces the heading must not change are compared with this
    // load and not with fixed values.
    const QStringList before = acdata();
    const Outcome o = addTop(keys(headingPieces()));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QStringList after = acdata();
    const QString line4 = after.at(3);
    EXPECT_EQ(piece(line4, 2), s("2.5-3.5"));
    EXPECT_EQ(piece(line4, 3), s("DVT=I82.409"));
    EXPECT_EQ(piece(line4, 4), day(14) + s(" 14:30"));
    EXPECT_EQ(piece(line4, 5), day(-400));
    EXPECT_EQ(piece(line4, 6), QString());
    EXPECT_EQ(piece(line4, 7), s("180"));
    EXPECT_EQ(piece(line4, 8), s("N"));
    EXPECT_EQ(piece(line4, 9), s("pending"));
    EXPECT_EQ(piece(line4, 10), s("1"));
    EXPECT_EQ(piece(line4, 11), s("1"));
    EXPECT_EQ(piece(line4, 12), s("1"));
    // The saved-entry status is the visit filing's: the program's copy does not change it.
    EXPECT_EQ(piece(line4, 13), piece(before.at(3), 13));
    EXPECT_EQ(piece(line4, 14), s("2"));
    EXPECT_EQ(piece(line4, 18), day(30));
    // What the heading does not carry stays: the fee-basis dates and the no-draw days.
    EXPECT_EQ(piece(line4, 15), piece(before.at(3), 15));
    EXPECT_EQ(piece(line4, 17), piece(before.at(3), 17));
    EXPECT_EQ(piece(line4, 21), piece(before.at(3), 21));
    EXPECT_EQ(after.at(0), s("^Call after 5 pm^Lives alone"));
    // Empty keys leave the stored lists: the risks and the bridging comments.
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(2), s("^John^Mary"));
    EXPECT_EQ(after.at(4), s("^Ask about the knee"));
    EXPECT_EQ(piece(after.at(5), 1), s("1"));
    // Everything after the first piece, that is the bridging comments without the flag that key 6
    // has just set.
    EXPECT_EQ(after.at(5).section(u'^', 1), before.at(5).section(u'^', 1));
    EXPECT_TRUE(store->auditTrail().last().contains(s("anticoagulation record saved")));
}

// The heading of a workstation in the C locale: its dates are stored as the same days and
// read back in the server's own form.
TEST_F(HeadingProcsTest, DatesInAnotherWorkstationsFormAreTheSameDays)
{
    // The C locale always writes English month names, so the texts are the same on whatever
    // machine runs the test.
    const QLocale c = QLocale::c();
    QStringList p = headingPieces();
    p[3] = c.toString(today.addDays(14), s("d MMM yyyy")) + s("@14:30");
    p[4] = c.toString(today.addDays(-400), s("MMM d, yyyy"));
    // Piece 6 takes this word in place of a stop date, and it must come back as a word and not be
    // lost as an unreadable date.
    p[5] = s("Indefinite");
    // Piece 9 takes a date as well as the word "pending" used in the default pieces, and the date
    // is turned into the server's form.
    p[8] = c.toString(today.addDays(-399), s("d MMM yyyy"));
    p[17] = today.addDays(30).toString(Qt::ISODate);
    const Outcome o = addTop(keys(p));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QString line4 = acdata().at(3);
    EXPECT_EQ(piece(line4, 4), day(14) + s(" 14:30"));
    EXPECT_EQ(piece(line4, 5), day(-400));
    EXPECT_EQ(piece(line4, 6), s("Indefinite"));
    EXPECT_EQ(piece(line4, 9), day(-399));
    EXPECT_EQ(piece(line4, 18), day(30));
}

TEST_F(HeadingProcsTest, ReminderWithoutDateIsClearedAndTimesAreRead)
{
    const struct
    {
        const char *draw;
        const char *shown;
    } draws[] = {
        {"@14:30", " 14:30"},
        {"@08:00 ", " 08:00"},
        {"", ""},
    };
    for (const auto &d : draws) {
        SCOPED_TRACE(d.draw);
        QStringList p = headingPieces();
        p[3] = day(7) + s(d.draw);
        // Key 5 still sends "Ask about the knee", yet the load must show neither day nor text: a
        // reminder without a date is cleared as a whole.
        p[17] = QString();
        ASSERT_TRUE(addTop(keys(p)).ok);
        const QStringList after = acdata();
        EXPECT_EQ(piece(after.at(3), 4), day(7) + s(d.shown));
        EXPECT_EQ(piece(after.at(3), 18), QString());
        EXPECT_EQ(after.at(4), QString());
    }
    // A discharged patient: no next draw, complexity 2, the stop date kept.
    QStringList p = headingPieces();
    p[3] = QString();
    p[5] = day(0);
    p[9] = s("2");
    ASSERT_TRUE(addTop(keys(p)).ok);
    const QString line4 = acdata().at(3);
    EXPECT_EQ(piece(line4, 4), QString());
    EXPECT_EQ(piece(line4, 6), day(0));
    EXPECT_EQ(piece(line4, 10), s("2"));
}

TEST_F(HeadingProcsTest, MalformedHeadingIsRefusedWithNothingWritten)
{
    const QStringList before = acdata();
    const int audits = static_cast<int>(store->auditTrail().size());
    // Takes the piece number counted from 1, as the load does, so piece 4 is index 3.
    const auto withPiece = [this](int n, const char *text) {
        QStringList p = headingPieces();
        p[n - 1] = s(text);
        return keys(p);
    };
    auto missingKey = keys(headingPieces());
    missingKey.removeAt(6);
    auto unknownPatient = keys(headingPieces());
    // Piece 1 still says 1001, so the two numbers disagree as well. The expected message shows
    // that the unknown patient is reported first.
    unknownPatient[0].second = s("999999");
    auto unknownClinic = keys(headingPieces());
    unknownClinic[8].second = s("99");
    auto badBridging = keys(headingPieces());
    badBridging[6].second = s("yes");
    auto extraKey = keys(headingPieces());
    extraKey.append({s("9"), s("x")});
    QStringList short19 = headingPieces();
    short19.removeLast();
    const struct
    {
        const char *name;
        QList<QPair<QString, QString>> entries;
        const char *error;
    } cases[] = {
        {"missing key", missingKey, "lacks the key \"6\""},
        {"unknown patient", unknownPatient, "no patient with the number 999999"},
        {"unknown clinic", unknownClinic, "no clinic with the number 99"},
        {"bridging flag", badBridging, "bridging flag \"yes\""},
        {"extra key", extraKey, "key \"9\""},
        {"19 pieces", keys(short19), "has 19 pieces"},
        {"other patient", withPiece(1, "1002"), "about patient \"1002\""},
        {"next draw", withPiece(4, "13/45/26"), "next draw \"13/45/26\""},
        {"next draw time", withPiece(4, "12/29/26@noon"), "time \"noon\""},
        {"start date", withPiece(5, "1/2/3/4"), "start date \"1/2/3/4\""},
        {"reminder", withPiece(18, "tomorrow"), "reminder date \"tomorrow\""},
        {"complexity", withPiece(10, "x"), "complexity \"x\""},
        {"complexity range", withPiece(10, "3"), "complexity \"3\""},
        {"message", withPiece(11, ""), "message permission \"\""},
        {"fee basis", withPiece(14, "1.5"), "fee basis \"1.5\""},
        {"agreement", withPiece(8, "maybe"), "signed agreement"},
        {"goal", withPiece(2, "abc"), "goal"},
        {"indication", withPiece(3, "DVT"), "indication \"DVT\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and run one after another. A heading filed by mistake would
        // show in the load and audit count compared at the end.
        const Outcome o = addTop(c.entries);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(s(c.error))) << o.error.toStdString();
    }
    // Literal parameters are no heading.
    const Outcome literal = call(s("QXKT1 ADDTOP"), {s("1001")});
    EXPECT_FALSE(literal.ok);
    EXPECT_TRUE(literal.error.contains(s("one list parameter")));
    EXPECT_EQ(acdata(), before);
    EXPECT_EQ(store->auditTrail().size(), audits);
}

TEST_F(HeadingProcsTest, HeadingOfAPatientWithoutARecordCreatesIt)
{
    // 1003 is the demo's new patient: no record yet.
    EXPECT_EQ(piece(acdata("1003").at(3), 2), QString());
    // Both places that name the patient are changed, piece 1 here and key 0 below, because a
    // heading whose two numbers differ is refused.
    QStringList p = headingPieces();
    p[0] = s("1003");
    auto entries = keys(p);
    entries[0].second = s("1003");
    ASSERT_TRUE(addTop(entries).ok);
    const QStringList after = acdata("1003");
    EXPECT_EQ(piece(after.at(3), 2), s("2.5-3.5"));
    EXPECT_EQ(after.at(2), s("^John^Mary"));
}

TEST_F(HeadingProcsTest, TeamListEraseAnswersPerClinic)
{
    TeamListStore teams(*store);
    // Clinic 12 starts with two patients on its list. Patient 1006 must still be there at the end,
    // after all the refused calls.
    ASSERT_EQ(teams.patients(12), (QList<qint64> {1001, 1006}));
    const int audits = static_cast<int>(store->auditTrail().size());
    const QString clinic = s("Riverside Anticoagulation Clinic");
    EXPECT_EQ(lines(clinician, s("QXKT1 TERASE"), {s("1001"), clinic}),
              QStringList {s("1^Taken off the team list.")});
    EXPECT_EQ(teams.patients(12), QList<qint64> {1006});
    // Erasing a patient who is no longer listed also succeeds: piece 1 stays "1" and only the text
    // differs. Both calls leave an audit row, hence the count of two more.
    EXPECT_EQ(lines(clinician, s("QXKT1 TERASE"), {s("1001"), clinic}),
              QStringList {s("1^Not on the team list.")});
    EXPECT_EQ(store->auditTrail().size(), audits + 2);
    // A clinic without a team list: piece 1 "0", piece 2 says which parameter.
    const QStringList none =
        lines(clinician, s("QXKT1 TERASE"), {s("1006"), s("Cardiology Warfarin Service")});
    ASSERT_EQ(none.size(), 1);
    // A missing team list is an answer with "0" and not a failed call, unlike the unknown names
    // and numbers below. It adds no audit row.
    EXPECT_EQ(piece(none.first(), 1), s("0"));
    EXPECT_TRUE(piece(none.first(), 2).contains(s("team list")));

    const struct
    {
        const char *patient;
        const char *clinic;
        const char *error;
    } bad[] = {
        {"999999", "Riverside Anticoagulation Clinic", "no patient with the number 999999"},
        {"abc", "Riverside Anticoagulation Clinic", "no patient with the number abc"},
        {"1006", "", "name is missing"},
        {"1006", "NO SUCH CLINIC", "no clinic named NO SUCH CLINIC"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.error);
        const Outcome o = call(s("QXKT1 TERASE"), {s(b.patient), s(b.clinic)});
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(s(b.error))) << o.error.toStdString();
    }
    EXPECT_EQ(teams.patients(12), QList<qint64> {1006});
    EXPECT_EQ(store->auditTrail().size(), audits + 2);
}

TEST(HeadingDates, ShortDatesWithTheCenturyWindow)
{
    // A fixed day, because the century chosen for a two-digit year depends on it.
    const QDate today(2026, 12, 22);
    EXPECT_EQ(dayOfShortDate(s("12/29/26"), today), QDate(2026, 12, 29));
    EXPECT_EQ(dayOfShortDate(s("1/5/2027"), today), QDate(2027, 1, 5));
    EXPECT_EQ(dayOfShortDate(s("3/14/48"), today), QDate(2048, 3, 14));
    EXPECT_EQ(dayOfShortDate(s("3/14/77"), today), QDate(1977, 3, 14));
    // The window runs by calendar year, from 50 years back to 49 ahead: 2026 - 50 = 1976 and 2026
    // + 49 = 2075. So 76 becomes 1976, although March 2076 is less than fifty years away, and 75
    // becomes 2075.
    EXPECT_EQ(dayOfShortDate(s("3/14/76"), today), QDate(1976, 3, 14));
    EXPECT_EQ(dayOfShortDate(s("3/14/75"), today), QDate(2075, 3, 14));
    // February has no 30th; the result is an invalid date and does not roll over into March.
    EXPECT_FALSE(dayOfShortDate(s("2/30/27"), today).isValid());
    EXPECT_EQ(dayOfShortDate(s("29 Dec 26"), today), QDate(2026, 12, 29));
    // Two different separators in one date are refused.
    EXPECT_FALSE(dayOfShortDate(s("12-29/26"), today).isValid());
    EXPECT_FALSE(dayOfShortDate(QString(), today).isValid());
}

} // namespace

namespace {

// "QXKT2 REMIND" stores the reminder where the heading keeps it: the next load shows its
// day (piece 18) and lines (line 5); empty text clears both; bad input changes nothing.
TEST_F(HeadingProcsTest, RemindStoresAndClearsTheReminderTheLoadShows)
{
    const auto load = [this] {
        return lines(clinician, s("QXKT1 ACDATA"), {s("1010"), QString()});
    };
    const QStringList before = load();
    ASSERT_EQ(before.size(), 6);
    EXPECT_EQ(piece(before.at(3), 18), day(1)) << "the demo's reminder tomorrow";

    // The text is split at "^". Its middle part is empty and is left out, so three parts become
    // two lines.
    ASSERT_TRUE(
        call(s("QXKT2 REMIND"), {s("1010"), day(10), s("Check the knee^^Call the daughter")}).ok);
    QStringList after = load();
    EXPECT_EQ(piece(after.at(3), 18), day(10));
    EXPECT_EQ(after.at(4), s("^Check the knee^Call the daughter")) << "the empty line is dropped";
    // The rest of the heading is untouched.
    QStringList heading = after.at(3).split(u'^'), old = before.at(3).split(u'^');
    // Puts the old reminder day back into the new heading, so that one comparison covers all the
    // other pieces.
    heading[17] = old[17];
    EXPECT_EQ(heading, old);

    // The empty text decides: the day sent with it is ignored, and the stored day goes too.
    ASSERT_TRUE(call(s("QXKT2 REMIND"), {s("1010"), day(10), QString()}).ok);
    after = load();
    EXPECT_EQ(piece(after.at(3), 18), QString());
    EXPECT_EQ(after.at(4), QString());
    EXPECT_TRUE(store->auditTrail().join(u'\n').contains(u"reminder cleared"));

    const struct
    {
        QStringList params;
        const char *error;
    } bad[] = {{{s("999999"), day(3), s("x")}, "no patient"},
               {{s("1010"), s("someday"), s("x")}, "not a date"},
               {{s("1010"), QString(), s("x")}, "not a date"},
               {{s("1010"), day(3), s("a|b")}, "\"|\""},
               {{s("1003"), day(3), s("x")}, "no anticoagulation record"}};
    // The reminder was cleared above, so a new one is stored first. Otherwise a refused call that
    // wiped it would go unnoticed.
    ASSERT_TRUE(call(s("QXKT2 REMIND"), {s("1010"), day(4), s("Kept")}).ok);
    const QStringList kept = load();
    for (const auto &b : bad) {
        const Outcome o = call(s("QXKT2 REMIND"), b.params);
        EXPECT_FALSE(o.ok) << b.error;
        EXPECT_TRUE(o.error.contains(s(b.error))) << o.error.toStdString();
    }
    EXPECT_EQ(load(), kept);
}

} // namespace
