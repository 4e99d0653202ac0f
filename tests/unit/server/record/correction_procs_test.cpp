// "QXKT1 LOG" corrects, deletes and strips the complications of flowsheet entries of a
// small fixture patient, through the registry with the clock pinned: the next record load
// ("QXKT1 FLOWTT") shows the change, the history keeps what it replaced with who made it,
// and a correction that is malformed, of an unknown or foreign entry, or in another
// user's name writes nothing.
#include "server/core/dates.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "tests/unit/server/procedure_rig.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::piece;
using test::s;

// The tests send a correction with log() and then compare three views: the lines the next load
// reads, the stored entry, and the correction history. SetUp runs again for each test and expects
// exactly three entries for kPatient, so every test starts from uncorrected rows.
class CorrectionProcsTest : public test::ProcedureRig
{
protected:
    static constexpr qint64 kPatient = 2101;
    // A second patient whose single entry exists but must not be correctable under kPatient's
    // number.
    static constexpr qint64 kOther = 2102;

    void SetUp() override
    {
        ProcedureRig::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a rig that is not ready.
        if (HasFatalFailure())
            return;
        ClinicStore clinics(*store);
        for (const qint64 id : {kPatient, kOther}) {
            PatientRecord p;
            p.id = id;
            p.name = id == kPatient ? s("FIXTURE,FLORA") : s("FIXTURE,OTTO");
            p.sex = s("F");
            p.ssn = u"66600" + QString::number(id);
            p.birthDate = QDate(1948, 3, 4);
            clinics.addPatient(admin, p);
            clinics.enrol(admin, id, 12, now);
        }
        PatientHistory h;
        // Builds a visit whose daily doses add up to the weekly one (seven times 5 is 35) and
        // whose goal is 2.0-3.0. The INR passed in therefore decides whether the visit counts as
        // in goal: 2.4 does, 3.6 does not.
        const auto entry = [this](qint64 patient, int daysBack, const char *inr) {
            FlowsheetEntry e;
            e.patientId = patient;
            e.day = today.addDays(-daysBack);
            e.inr = s(inr);
            e.location = s("QNMC");
            e.pillStrength = s("5");
            e.weeklyDose = s("35");
            e.dailyMg = s("5|5|5|5|5|5|5");
            e.patientNotice = s("Phone");
            e.enteredBy = s("DEMO,CLINICIAN");
            e.goal = s("2.0-3.0");
            e.adherence = 0;
            return e;
        };
        FlowsheetEntry first = entry(kPatient, 40, "2.4");
        first.comments = {s("Stable on current dose"),
                          u"Next draw: " + shortDate(today.addDays(-12))};
        // The only entry with complications. Two comments and two complications give it a block of
        // five lines in the load, header included, and later tests index by that.
        first.complications = {s("Minor bruising"), s("   entered: -CD")};
        FlowsheetEntry second = entry(kPatient, 12, "3.6");
        second.comments = {s("Dose lowered")};
        FlowsheetEntry temp = entry(kPatient, 0, "2.2");
        // Marks today's visit as unfinished: it is left out of the goal percentage and refuses
        // correction, but is still listed in the flowsheet.
        temp.inProgress = true;
        h.entries = {first, second, temp, entry(kOther, 20, "2.5")};
        // addHistory answers with an empty string on success, so a failure prints the returned
        // text here.
        ASSERT_EQ(HistoryStore(*store).addHistory(admin, h), QString());
        const QList<FlowsheetEntry> fs = HistoryStore(*store).flowsheet(kPatient);
        ASSERT_EQ(fs.size(), 3);
        // The ids are known only after storing. They are taken by position, which relies on the
        // flowsheet coming back oldest first: 40 days, 12 days, then today.
        firstId = fs.at(0).id;
        secondId = fs.at(1).id;
        tempId = fs.at(2).id;
        otherId = HistoryStore(*store).flowsheet(kOther).value(0).id;
    }

    // The list parameter as the program sends it: keys "0" to "7" and the comment lines.
    static Param logList(const QStringList &values, const QStringList &comments)
    {
        Param p;
        p.kind = ParamKind::List;
        // Keys 0 to 6 are patient, entry, day, INR, notice, weekly dose and provider. value(k)
        // gives an empty string past the end, so a short list still yields all seven keys.
        for (int k = 0; k < 7; ++k)
            p.entries.append({QString::number(k), values.value(k)});
        // The count must agree with the lines that follow. Two comments give key 7 the value "2"
        // and occupy keys 8 and 9.
        p.entries.append({s("7"), QString::number(comments.size())});
        for (qsizetype i = 0; i < comments.size(); ++i)
            p.entries.append({QString::number(8 + i), comments.at(i)});
        return p;
    }

    // The position in the returned list is the key in the parameter, so the order here must match
    // what logList numbers. A provider of 0 stands for the signed-on clinician, the only user
    // number the correction accepts.
    QStringList values(qint64 entry, const QString &day, const char *inr, const char *notice,
                       const char *twd, qint64 provider = 0) const
    {
        return {QString::number(kPatient),
                QString::number(entry),
                day,
                s(inr),
                s(notice),
                s(twd),
                QString::number(provider ? provider : clinician.duz)};
    }

    // The second parameter decides about complications: "0" removes them, empty leaves them alone,
    // and other text is refused.
    Outcome log(const Param &list, const QString &removeComplications = {})
    {
        return callParams(clinician, s("QXKT1 LOG"),
                          {list, {ParamKind::Literal, removeComplications, {}}});
    }

    QString day(int offset) const { return shortDate(today.addDays(offset)); }

    qint64 firstId = 0, secondId = 0, tempId = 0, otherId = 0;
};

TEST_F(CorrectionProcsTest, ACorrectionShowsInTheNextLoadAndKeepsTheOldValues)
{
    const QStringList comments {s("Stable, dose confirmed by phone"),
                                s("Edited by: CD - ") + day(0), u"Next draw: " + day(-12)};
    // Moves the visit from 40 to 39 days back and changes INR and notice, while the weekly dose
    // stays 35. No daily doses are sent, so the pattern checked in piece 7 has to come from the
    // stored entry.
    const Outcome o = log(logList(values(firstId, day(-39), "2.5", "In person", "35"), comments));
    ASSERT_TRUE(o.ok) << o.error.toStdString();

    // What the program reads at its next start.
    const QStringList fs = lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kPatient)});
    ASSERT_GE(fs.size(), 1);
    // Piece 1 holds the number of comments, the number of complications and the day: three new
    // comments, and the two complications that were not touched.
    EXPECT_EQ(piece(fs.at(0), 1), u"3,2|" + day(-39));
    EXPECT_EQ(piece(fs.at(0), 2), QString::number(firstId));
    EXPECT_EQ(piece(fs.at(0), 3), u"2.5");
    EXPECT_EQ(piece(fs.at(0), 6), u"35");
    EXPECT_EQ(piece(fs.at(0), 7), u"5|5|5|5|5|5|5");
    EXPECT_EQ(piece(fs.at(0), 8), u"In person");
    // The lines after the header are the comments, then the complications, 3 + 2 = 5. The extra
    // parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_EQ(fs.mid(1, 5), (comments + QStringList {s("Minor bruising"), s("   entered: -CD")}));

    // Twice: the history holds both, each with who and the values it replaced.
    const QStringList again {s("Stable"), s("Edited by: CD - ") + day(0),
                             u"Next draw: " + day(-12)};
    ASSERT_TRUE(log(logList(values(firstId, day(-39), "2.6", "In person", "35"), again)).ok);
    // The records come oldest first, and the values replaced by the second correction are those
    // the first one wrote: INR 2.4 to 2.5, then 2.5 to 2.6.
    const QList<CorrectionRecord> history = HistoryStore(*store).corrections(firstId);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(0).action, u"corrected");
    EXPECT_EQ(history.at(0).changedBy, clinician.duz);
    EXPECT_EQ(history.at(0).changedByName, u"DEMO,CLINICIAN");
    EXPECT_EQ(history.at(0).before.day, today.addDays(-40));
    EXPECT_EQ(history.at(0).before.inr, u"2.4");
    EXPECT_EQ(history.at(0).before.patientNotice, u"Phone");
    EXPECT_EQ(history.at(0).before.comments,
              (QStringList {s("Stable on current dose"), u"Next draw: " + day(-12)}));
    EXPECT_EQ(history.at(0).after.comments, comments);
    EXPECT_EQ(history.at(1).before.inr, u"2.5");
    EXPECT_EQ(history.at(1).before.comments, comments);
    EXPECT_EQ(history.at(1).after.inr, u"2.6");
    // The time of change is compared with the system clock and not with the rig's today, with a
    // minute allowed in either direction.
    EXPECT_LE(qAbs(history.at(1).changedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // The administrator's listing shows the first values too.
    const QString listing = correctionListing(*store, firstId).join(u'\n');
    // The entry now holds 2.6, so 2.4 can only come from the values kept by the first correction.
    EXPECT_TRUE(listing.contains(u"INR 2.4")) << listing.toStdString();
    EXPECT_TRUE(listing.contains(u"comment: Stable on current dose")) << listing.toStdString();
    EXPECT_TRUE(listing.contains(u"by " + QString::number(clinician.duz) + u" DEMO,CLINICIAN"));
    EXPECT_TRUE(store->auditTrail().join(u'\n').contains(u"flowsheet entry corrected"));
}

TEST_F(CorrectionProcsTest, ADeletionKeepsTheRowWithEmptyValuesAndLeavesTheCounts)
{
    const QString goalBefore =
        lines(clinician, s("QXKT1 PCGOAL"), {QString::number(kPatient), {}}).value(0);
    EXPECT_EQ(goalBefore, u"50^2"); // 2.4 in goal, 3.6 not: the entry in progress is not counted
    const QStringList comments {u"Entry deleted by: CD on " + day(0)};
    // A deletion is the same call with INR, notice and weekly dose empty and a comment saying who
    // deleted the entry. Nothing else in the call marks it as one.
    ASSERT_TRUE(log(logList(values(secondId, day(-12), "", "", ""), comments)).ok);

    const QStringList fs = lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kPatient)});
    // The first block (2 comments, 2 complications) comes before the deleted one.
    ASSERT_GE(fs.size(), 7);
    // The first block fills indexes 0 to 4, so the deleted entry's header is at 5 and its one
    // comment at 6.
    const QString header = fs.at(5);
    EXPECT_EQ(piece(header, 1), u"1,0|" + day(-12));
    EXPECT_EQ(piece(header, 2), QString::number(secondId));
    // INR, weekly dose, daily doses and notice are all blank. The daily doses were not part of the
    // call, so the deletion itself has to clear them, and only the history still has the pattern.
    for (const int n : {3, 6, 7, 8})
        EXPECT_EQ(piece(header, n), QString()) << "piece " << n;
    EXPECT_EQ(fs.at(6), comments.at(0));

    const std::optional<FlowsheetEntry> e = HistoryStore(*store).entry(secondId);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->deleted);
    const QList<CorrectionRecord> history = HistoryStore(*store).corrections(secondId);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.at(0).action, u"deleted");
    EXPECT_EQ(history.at(0).before.inr, u"3.6");
    EXPECT_EQ(history.at(0).before.dailyMg, u"5|5|5|5|5|5|5");
    EXPECT_EQ(history.at(0).before.comments, QStringList {s("Dose lowered")});
    // The deleted visit no longer counts; a deleted entry is not corrected again.
    EXPECT_EQ(lines(clinician, s("QXKT1 PCGOAL"), {QString::number(kPatient), {}}).value(0),
              u"100^1");
    // The values would do for an ordinary entry, so the refusal must come from the deleted state.
    const Outcome again = log(logList(values(secondId, day(-12), "3.1", "Phone", "35"), {s("x")}));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.error.contains(u"was deleted")) << again.error.toStdString();
}

TEST_F(CorrectionProcsTest, RemovingComplicationsClearsThemAndKeepsThemInTheHistory)
{
    const QStringList comments {s("Stable on current dose"),
                                u"Complication entry deleted by: CD on " + day(0),
                                s("Edited by: CD - ") + day(0), u"Next draw: " + day(-12)};
    // Day, INR, notice and dose are sent as they already are. Only the comments and the "0" change
    // anything, which gives "4,0" in the header.
    ASSERT_TRUE(log(logList(values(firstId, day(-40), "2.4", "Phone", "35"), comments), s("0")).ok);
    const std::optional<FlowsheetEntry> e = HistoryStore(*store).entry(firstId);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->complications.isEmpty());
    EXPECT_EQ(e->comments, comments);
    EXPECT_FALSE(e->deleted);
    const QStringList fs = lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kPatient)});
    EXPECT_EQ(piece(fs.value(0), 1), u"4,0|" + day(-40));
    const QList<CorrectionRecord> history = HistoryStore(*store).corrections(firstId);
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history.at(0).complicationsRemoved);
    EXPECT_EQ(history.at(0).before.complications,
              (QStringList {s("Minor bruising"), s("   entered: -CD")}));
    EXPECT_TRUE(history.at(0).after.complications.isEmpty());
}

TEST_F(CorrectionProcsTest, ABadCorrectionIsRefusedWithNothingWritten)
{
    const QStringList ok = values(firstId, day(-40), "2.4", "Phone", "35");
    const QStringList note {s("Edited by: CD")};
    // Changes one value of an otherwise acceptable correction, so that each refusal has a single
    // cause. The key is also the index into the list.
    const auto with = [&](int key, const QString &value) {
        QStringList v = ok;
        v[key] = value;
        return logList(v, note);
    };
    Param notAList;
    notAList.kind = ParamKind::Literal;
    notAList.value = QString::number(kPatient);
    Param missingKey = logList(ok, note);
    // The entries are in key order, so position 3 is subscript "3", the INR. The later keys keep
    // their numbers.
    missingKey.entries.removeAt(3);
    Param shortCount = logList(ok, {s("one"), s("two")});
    // Key 7 still says "2" while only key 8 is left.
    shortCount.entries.removeLast();
    Param oddKey = logList(ok, note);
    oddKey.entries.append({s("X"), s("y")});
    const struct
    {
        const char *what;
        Param list;
        QString removal;
        // Only a fragment of the message, enough to show that the intended check refused the call
        // and not some other one.
        const char *error;
    } cases[] = {
        {"a literal", notAList, {}, "one list parameter"},
        {"a key missing", missingKey, {}, "lacks the subscript \"3\""},
        {"a comment line fewer than counted", shortCount, {}, "does not agree"},
        {"an odd key", oddKey, {}, "subscript \"X\""},
        {"an unknown patient", with(0, s("999999")), {}, "no patient"},
        {"an unknown entry", with(1, s("987654")), {}, "no flowsheet entry 987654"},
        {"no entry number", with(1, s("abc")), {}, "not an entry number"},
        {"another patient's entry", with(1, QString::number(otherId)), {}, "is not patient"},
        {"a visit in progress", with(1, QString::number(tempId)), {}, "in progress"},
        {"another user's number", with(6, QString::number(nurse.duz)), {}, "signed-on user"},
        {"no date", with(2, s("12/45/26")), {}, "not a date"},
        {"a date after today", with(2, day(5)), {}, "after today"},
        {"an INR that is no value", with(3, s("2,4")), {}, "INR \"2,4\""},
        {"a notice that shifts pieces", with(4, s("Phone^x")), {}, "\"^\""},
        {"a second parameter other than 0", logList(ok, note), s("1"), "neither \"0\""},
        {"a comment line with a line break", logList(ok, {s("two\nlines")}), {}, "control"},
    };
    // Taken once before all cases: one refused call that wrote anything would show in the load,
    // the audit trail or the correction history compared after the loop.
    const QStringList before = lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kPatient)});
    const qsizetype auditRows = store->auditTrail().size();
    for (const auto &c : cases) {
        const Outcome o = log(c.list, c.removal);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.error)))
            << c.what << ": " << o.error.toStdString();
    }
    EXPECT_EQ(lines(clinician, s("QXKT1 FLOWTT"), {QString::number(kPatient)}), before);
    EXPECT_EQ(store->auditTrail().size(), auditRows);
    for (const qint64 id : {firstId, secondId, tempId, otherId})
        EXPECT_TRUE(HistoryStore(*store).corrections(id).isEmpty()) << id;
}

} // namespace
