// The visit area's procedures: "QXKT1 COMPTEST" files and temp-saves what the program's own
// list builder sends (a temp-saved entry comes back through the record load and is replaced
// by the next filing), refuses a list that does not add up with nothing written;
// "QXKT1 PTENTER" makes a new patient known to "QXKT1 PTCHECK"; "QXKT ORDER" stores orders.
#include "app/visit/visitrecord.h"
#include "server/core/dates.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"
#include "server/visit/visitstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

const QString kPatient = QStringLiteral("1001"); // established, clinic 12
const QString kNewPatient = QStringLiteral("1003"); // new to the clinic

// The fixture builds its lists with the program's own builder instead of writing them out by hand,
// so a change of layout on either the sending or the filing side shows up here as a failed test.
class VisitProcsTest : public test::ProcedureRig
{
protected:
    // The completion's list as the program builds it, for today's visit.
    QList<QPair<QString, QString>> visitList(const QString &mode, QStringList comments = {},
                                             const QString &patient = kPatient)
    {
        // The visit line carries two date forms: the entry date as a short date and the encounter
        // date in the server's form. The provider must be the clinician the call is made as, since
        // a list naming another provider is refused.
        cvn::VisitRecordInputs line;
        line.EntryDate = shortDate(today);
        line.inrText = s("2.6");
        line.labText = s("QNMC");
        line.PillStrength = s("5");
        line.weeklyMg = s("35");
        line.dailyMgText = s("5|5|5|5|5|5|5");
        line.EncounterDate = serverDate(today);
        line.ProviderId = QString::number(clinician.duz);
        line.indicationText = s("ATRIAL FIBRILLATION");
        line.goalText = s("2.0-3.0");
        line.ApptAdherenceCode = 1;
        cvn::TrailerInputs trailer;
        // The trailer takes its state from the same mode that is sent as SaveMode, so the two
        // cannot disagree: TEMPSAVE ends the comments with an "ENTRY IN PROGRESS" line, SAVE with
        // a "Next draw" line.
        trailer.tempSave = mode == u"TEMPSAVE";
        trailer.NextDrawText = shortDate(today.addDays(7));
        trailer.ProviderInitials = s("CD");
        cvn::CompTestInputs in;
        in.PatientId = patient;
        in.VisitRecordLine = cvn::VisitRecordLine(line);
        in.SaveMode = mode;
        in.NoDrawDays = s("3");
        in.ClinicLocation = s("12;ANTICOAG");
        in.hctText = s("39");
        in.inrEntryDate = today;
        in.labLocation = s("CITY LAB");
        // One item carries two complications after its dated lead; the entry is later expected to
        // hold just the two names, "Minor bleed" and "Nosebleed".
        in.complicationItem = u"10|" + shortDate(today) + u"^Minor bleed^Nosebleed";
        // The trailer goes in as a further comment line, so the comment count in the list is one
        // above the number of lines a test passes.
        in.comments = cvn::commentLinesWithTrailer(comments, cvn::CommentTrailer(trailer));
        return cvn::compTestList(in);
    }

    Outcome compTest(const QList<QPair<QString, QString>> &entries)
    {
        // The whole list travels as a single list parameter, and the call is made as the clinician
        // whose number stands in the visit line.
        return callParams(clinician, s("QXKT1 COMPTEST"), {Param {ParamKind::List, {}, entries}});
    }

    QList<FlowsheetEntry> flowsheet(const QString &patient = kPatient)
    {
        // Reads through a new HistoryStore on each call, so a test can compare the flowsheet
        // before and after a procedure ran. The newest entry is the last one.
        return HistoryStore(*store).flowsheet(patient.toLongLong());
    }
};

TEST_F(VisitProcsTest, ASavedVisitIsTheNewestEntryWithItsTrailerHematocritAndComplication)
{
    // The patient already has a history, so the test measures growth by one instead of expecting a
    // fixed size.
    const int before = flowsheet().size();
    const Outcome o = compTest(visitList(s("SAVE"), {s("Doing well."), s("No bleeding.")}));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    ASSERT_TRUE(o.lines.value(0).startsWith(s("1^")));

    const QList<FlowsheetEntry> entries = flowsheet();
    ASSERT_EQ(entries.size(), before + 1);
    const FlowsheetEntry &e = entries.last();
    EXPECT_EQ(e.day, today);
    EXPECT_EQ(e.inr, s("2.6"));
    EXPECT_EQ(e.location, s("QNMC"));
    EXPECT_EQ(e.weeklyDose, s("35"));
    EXPECT_EQ(e.adherence, 1);
    EXPECT_FALSE(e.inProgress);
    EXPECT_EQ(e.enteredBy, s("DEMO,CLINICIAN"));
    // The typed comments keep their order and the trailer follows them, with the draw date seven
    // days ahead and the initials as given.
    EXPECT_EQ(e.comments,
              (QStringList {s("Doing well."), s("No bleeding."),
                            u"Next draw: " + shortDate(today.addDays(7)) + u" -CD"}));
    EXPECT_EQ(e.complications, (QStringList {s("Minor bleed"), s("Nosebleed")}));
    // The flowsheet the program reads shows it.
    const QStringList lines = this->lines(clinician, s("QXKT1 FLOWTT"), {kPatient});
    EXPECT_TRUE(lines.join(u'\n').contains(u"Next draw: " + shortDate(today.addDays(7))));

    const std::optional<AnticoagRecord> record = RecordStore(*store).record(1001);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->noDrawDays, s("3"));
    // An empty status means no temp-saved entry is waiting; the temp-save test expects "TEMPSAVE"
    // here instead.
    EXPECT_EQ(record->savedEntryStatus, QString());
    const QStringList hct = this->lines(clinician, s("QXKT HCT"), {kPatient});
    // The hematocrit sent with the visit must come first in the lab answer. This is the
    // counterpart of the temp-save test, where the same 39 must not show up there.
    EXPECT_TRUE(hct.value(0).startsWith(s("39^"))) << hct.join(u'|').toStdString();
    EXPECT_TRUE(store->auditTrail().last().contains(s("visit filed")));
}

TEST_F(VisitProcsTest, ATempSavedEntryComesBackAndIsReplacedByTheNextSave)
{
    const int before = flowsheet().size();
    ASSERT_TRUE(compTest(visitList(s("TEMPSAVE"), {s("Started")})).ok);
    EXPECT_EQ(RecordStore(*store).record(1001)->savedEntryStatus, s("TEMPSAVE"));
    // The record load is asked for the same day the entry was temp-saved on, and its answer must
    // carry the saved mode.
    const QStringList acdata =
        this->lines(clinician, s("QXKT1 ACDATA"), {kPatient, serverDate(today)});
    EXPECT_TRUE(acdata.join(u'\n').contains(s("TEMPSAVE"))) << acdata.join(u'\n').toStdString();
    ASSERT_EQ(flowsheet().size(), before + 1);
    EXPECT_TRUE(flowsheet().last().inProgress);
    // The initials given as "CD" appear in lower case in the in-progress trailer, unlike the "-CD"
    // of a finished visit.
    EXPECT_EQ(flowsheet().last().comments.last(), s("ENTRY IN PROGRESS - cd"));
    // The temp save keeps its hematocrit with the entry, not with the lab results.
    EXPECT_FALSE(this->lines(clinician, s("QXKT HCT"), {kPatient}).value(0).startsWith(s("39^")));

    // A second temp save replaces the first, and the save replaces that one.
    ASSERT_TRUE(compTest(visitList(s("TEMPSAVE"), {s("Started again")})).ok);
    // Still one above the start: the second temp save took the place of the first instead of
    // adding an entry.
    ASSERT_EQ(flowsheet().size(), before + 1);
    ASSERT_TRUE(compTest(visitList(s("SAVE"), {s("Finished")})).ok);
    const QList<FlowsheetEntry> entries = flowsheet();
    ASSERT_EQ(entries.size(), before + 1);
    // The final save clears the in-progress mark and the record's saved status together. If one
    // stayed behind, a finished visit would still look open to whoever reads that value.
    EXPECT_FALSE(entries.last().inProgress);
    EXPECT_EQ(entries.last().comments.first(), s("Finished"));
    EXPECT_EQ(RecordStore(*store).record(1001)->savedEntryStatus, QString());
}

TEST_F(VisitProcsTest, AMalformedListIsRefusedWithNothingWritten)
{
    using Entries = QList<QPair<QString, QString>>;
    // Two comments plus the trailer make three lines, hence the count "3" at index 5 and the
    // comments at 6 to 8. The cases below address entries by these positions, so a change in the
    // builder's layout means changing their indexes too.
    const Entries good = visitList(s("SAVE"), {s("one"), s("two")});
    // good: 0 patient, 1 line, 2 mode, 3 place, 4 complication, 5 "3", 6..8 comments, 9 "0"
    const struct
    {
        // Each row holds a name for the failure trace, a function that damages one thing in a good
        // list, and a fragment the error text must contain. The fragment ties a refusal to its
        // cause, so a list refused for some other reason does not pass.
        const char *name;
        std::function<void(Entries &)> spoil;
        const char *error;
    } cases[] = {
        {"a comment count above the lines", [](Entries &e) { e[5].second = s("4"); }, "agree"},
        {"a comment count below the lines", [](Entries &e) { e[5].second = s("2"); }, "agree"},
        {"a count that is no number", [](Entries &e) { e[5].second = s("x"); }, "comment count"},
        {"a missing subscript", [](Entries &e) { e.removeAt(4); }, "subscript"},
        {"subscripts out of order", [](Entries &e) { std::swap(e[6].first, e[7].first); },
         "subscript"},
        {"a visit line with too few pieces",
         [](Entries &e) { e[1].second = e[1].second.section(u'^', 0, 11); }, "12 pieces"},
        {"an unknown save mode", [](Entries &e) { e[2].second = s("KEEP"); }, "save mode"},
        {"another provider",
         [](Entries &e) {
             // The provider is the tenth piece of the visit line, index 9 after the split. The
             // other pieces are put back as they were.
             QStringList p = e[1].second.split(u'^');
             p[9] = s("999");
             e[1].second = p.join(u'^');
         },
         "signed-on user"},
        {"an unknown clinic", [](Entries &e) { e[3].second = s("3^77^^"); }, "clinic"},
        {"no-draw days that are no weekdays", [](Entries &e) { e[3].second = s("7^12^^"); },
         "no-draw days"},
        {"a hematocrit without its date", [](Entries &e) { e[3].second = s("3^12^^39"); },
         "hematocrit"},
        {"a comment with a control character",
         [](Entries &e) { e[6].second = s("a") + QChar(u'\a'); }, "control character"},
        {"an adherence of 4",
         [](Entries &e) {
             // The adherence code is the last character of the visit line. The good list ends in
             // 1, so swapping that one character gives an adherence of 4 and leaves the rest
             // alone.
             e[1].second.chop(1);
             e[1].second += u'4';
         },
         "adherence"},
    };
    // Both counts are taken before the first case, and a refusal must leave both as they were:
    // neither an entry nor an audit line may remain from a list refused part way.
    const int before = flowsheet().size();
    const int audits = store->auditTrail().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a new copy keeps the damage of one case out of the next.
        Entries bad = good;
        c.spoil(bad);
        const Outcome o = compTest(bad);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(s(c.error))) << o.error.toStdString();
        EXPECT_EQ(flowsheet().size(), before);
        EXPECT_EQ(store->auditTrail().size(), audits);
    }
    // Literal parameters are no list.
    EXPECT_FALSE(call(s("QXKT1 COMPTEST"), {kPatient}).ok);
    // The undamaged list is filed at the end, which shows that the refusals came from the damage
    // and not from the list itself. It has to come last because it writes an entry and so would
    // upset the counts above.
    EXPECT_TRUE(compTest(good).ok);
}

TEST_F(VisitProcsTest, ANewPatientIsEnteredThenKnownAndItsFirstVisitFiled)
{
    // PTCHECK answers 1 for a patient who is new to the clinic and 0 once PTENTER has run.
    EXPECT_EQ(this->lines(clinician, s("QXKT1 PTCHECK"), {kNewPatient}), QStringList {s("1")});
    // Not yet in the clinic: no visit.
    const Outcome early = compTest(visitList(s("SAVE"), {}, kNewPatient));
    // The refusal names PTENTER, the step that has to come first. The same kind of visit is
    // accepted further down, after that step.
    EXPECT_FALSE(early.ok);
    EXPECT_TRUE(early.error.contains(s("PTENTER")));

    EXPECT_EQ(this->lines(clinician, s("QXKT1 PTENTER"), {kNewPatient}), QStringList {s("1")});
    EXPECT_EQ(this->lines(clinician, s("QXKT1 PTCHECK"), {kNewPatient}), QStringList {s("0")});
    EXPECT_TRUE(store->auditTrail().last().contains(s("patient entered")));
    ASSERT_TRUE(compTest(visitList(s("SAVE"), {s("First visit")}, kNewPatient)).ok);
    // Exactly one entry: the refused early visit left nothing behind.
    EXPECT_EQ(flowsheet(kNewPatient).size(), 1);

    EXPECT_FALSE(call(s("QXKT1 PTENTER"), {s("99999")}).ok);
}

TEST_F(VisitProcsTest, OrdersAreStoredWithTheirItemAndDrawAndBadOnesRefused)
{
    const QString duz = QString::number(clinician.duz);
    const QString draw = shortDate(today.addDays(7));
    // The parameters are the patient, the ordering provider, a location, the item and the draw
    // date, which may carry a time after "@".
    const QStringList inr =
        this->lines(clinician, s("QXKT ORDER"), {kPatient, duz, s("44"), s("INR ITEM"), draw});
    ASSERT_TRUE(inr.value(0).startsWith(s("1^"))) << inr.join(u'|').toStdString();
    ASSERT_TRUE(this->lines(clinician, s("QXKT ORDER"),
                            {kPatient, duz, s("44"), s("CBC ITEM"), draw + s("@14:30")})
                    .value(0)
                    .startsWith(s("1^")));
    const QList<LabOrderRecord> orders = VisitStore(*store).orders(1001);
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].item, s("INR ITEM"));
    EXPECT_EQ(orders[0].drawDay, today.addDays(7));
    // A draw date without "@" leaves the time invalid, which keeps "no time given" apart from
    // midnight.
    EXPECT_FALSE(orders[0].drawTime.isValid());
    EXPECT_EQ(orders[1].drawTime, QTime(14, 30));
    EXPECT_EQ(orders[1].orderedBy, clinician.duz);

    // Each row changes one parameter of an order that would otherwise be accepted. These refusals
    // come back as a normal answer, "0^" and the reason, whereas a call with too few parameters
    // fails as a call.
    const struct
    {
        QStringList params;
        const char *why;
    } refusals[] = {
        {{kPatient, duz, s("44"), s("INR ITEM"), shortDate(today.addDays(-1))}, "in the past"},
        {{kPatient, duz, s("44"), s("INR ITEM"), draw + s("@25:00")}, "draw time"},
        {{kPatient, s("999999"), s("44"), s("INR ITEM"), draw}, "no provider"},
        {{kPatient, duz, s("44"), s("IN^R"), draw}, "order item"},
        {{s("5"), duz, s("44"), s("INR ITEM"), draw}, "no patient"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.why);
        const QStringList answer = this->lines(clinician, s("QXKT ORDER"), r.params);
        EXPECT_EQ(answer.value(0).section(u'^', 0, 0), s("0"));
        EXPECT_TRUE(answer.value(0).contains(s(r.why))) << answer.join(u'|').toStdString();
    }
    EXPECT_FALSE(call(s("QXKT ORDER"), {kPatient, duz}).ok);
    // Still the two orders from above, so none of the refused calls stored anything.
    EXPECT_EQ(VisitStore(*store).orders(1001).size(), 2);
    const QStringList listing = visitListing(*store, 1001);
    EXPECT_TRUE(listing.last().startsWith(s("order ")));
}

// A workstation in another locale sends its own short date: the order is dated the same.
TEST_F(VisitProcsTest, OrdersAreDatedFromTheFormsOtherWorkstationsSend)
{
    const QString duz = QString::number(clinician.duz);
    const QDate day = today.addDays(7);
    // The C locale gives English month names whatever the locale of the machine running the test.
    const QLocale c = QLocale::c();
    const struct
    {
        // For 5 January 2027 the forms would be "5 Jan 2027", "Jan 5, 2027", "05-JAN-27",
        // "2027-01-05" and "1.5.2027". An empty QTime expects an order without a time.
        QString draw;
        QTime time;
    } cases[] = {
        {c.toString(day, s("d MMM yyyy")) + s("@08:00"), QTime(8, 0)},
        {c.toString(day, s("MMM d, yyyy")) + s("@2:30 PM"), QTime(14, 30)},
        {c.toString(day, s("dd-MMM-yy")).toUpper(), QTime()},
        {day.toString(Qt::ISODate) + s("@14:30:00"), QTime(14, 30)},
        {day.toString(s("M.d.yyyy")), QTime()},
    };
    for (const auto &k : cases) {
        const QStringList answer = this->lines(clinician, s("QXKT ORDER"),
                                               {kPatient, duz, s("44"), s("INR ITEM"), k.draw});
        EXPECT_TRUE(answer.value(0).startsWith(s("1^"))) << k.draw.toStdString();
    }
    const QList<LabOrderRecord> orders = VisitStore(*store).orders(1001);
    // One order per form, stored in the order sent; the loop below relies on that when it pairs
    // orders and cases by index.
    ASSERT_EQ(orders.size(), std::size(cases));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i].drawDay, day) << cases[i].draw.toStdString();
        EXPECT_EQ(orders[i].drawTime, cases[i].time) << cases[i].draw.toStdString();
    }
    // A text that reads two ways is refused, not guessed.
    const QString mixed = day.toString(s("M/d-yy"));
    const QStringList refused =
        this->lines(clinician, s("QXKT ORDER"), {kPatient, duz, s("44"), s("INR ITEM"), mixed});
    EXPECT_EQ(refused.value(0),
              u"0^The draw date \"" + mixed + u"\" is not a date such as 12/29/26.");
    EXPECT_EQ(VisitStore(*store).orders(1001).size(), std::size(cases));
}

} // namespace
