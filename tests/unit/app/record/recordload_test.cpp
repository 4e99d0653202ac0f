/*
 * Runs the record load on a real VisitSession whose server calls are answered from a table.
 * loadHead comes first and stores the INR of the visit; loadTail then compares the outside INR
 * with it and may replace it. applyAnticoagData is handed its lines directly. Results show up in
 * two places, the returned structures and the session's run values, and the tests look at both.
 * Message boxes are scripted, so a case can say which one it expects.
 */
#include "app/record/recordload.h"
#include "app/shell/visitsession.h"
#include "broker/wsockerror.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "msgbox_responder.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Answers from a table; a procedure in `failing` raises a time-out.
struct LoadRig
{
    // A procedure that isn't in the table gets an empty list, as if the server had nothing to say.
    QMap<QString, QStringList> answers;
    QStringList failing;
    QStringList calls;
    // The lambda holds the rig's own address, so a rig must not be copied or moved. The session
    // also has to stay declared after the three lists it uses, to be built after them and
    // destroyed before them.
    VisitSession session {{[this](const QString &procedure, const QStringList &parameters) {
                               // Logged before the failure is raised, so a failing call is in the
                               // list as well.
                               calls.append(procedure + u' ' + parameters.join(u','));
                               if (failing.contains(procedure))
                                   throw makeBrokerError(s("recv"), 10060);
                               return answers.value(procedure);
                           },
                           {},
                           {}}};
    // Sets the day for the reminder: one dated 12/22/26 is due on it.
    FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(9, 30))};

    LoadRig()
    {
        session.values().PatientId = s("1001");
        session.values().PatientName = s("HARTWELL,MARGARET");
        session.values().PatientSex = s("F");
        answers[s("QXKT HCT")] = {s("13.1^12/01/26^HGB")};
        // Newest first, with the date in the third piece and the x value in the fourth. The
        // outside INR below has them the other way round and is dated one day later, so it wins.
        answers[s("QXKT INR")] = {s("2.4^^12/20/26^3261220.09"), s("3.6^^12/06/26^3261206.1")};
        answers[s("QXKT3 PTADR")] = {s("1 ELM ST^^^SPRINGFIELD^IL^62701^0^")};
        answers[s("QXKT3 PTFONE")] = {s("555-0100^")};
        answers[s("QXKT1 OUTINR")] = {s("2.9^3261221.1^12/21/26")};
        answers[s("QXKT1 PCGOAL")] = {s("64^250")};
        answers[s("QXKT2 SHOWRATE")] = {s("91^120")};
    }
};

TEST(RecordLoad, HeadAndTailCallTheirProceduresInOrderAndShareTheVisitInr)
{
    LoadRig rig;
    ScriptedMessageBoxes noBoxes;
    RecordLoad load(rig.session);
    const RecordHead head = load.loadHead();
    EXPECT_EQ(rig.calls,
              (QStringList {s("QXKT HCT 1001"), s("QXKT INR 1001"), s("QXKT3 PTADR 1001"),
                            s("QXKT3 PTFONE 1001")}));
    // Follows from the HGB in the third piece of the hematocrit answer.
    EXPECT_TRUE(rig.session.values().HgbInsteadOfHct);
    EXPECT_EQ(head.inr.offers.size(), 2);
    EXPECT_EQ(rig.session.visitInrValue(), s("2.4"));
    EXPECT_EQ(rig.session.visitInrDate(), s("12/20/26"));
    EXPECT_EQ(head.contact.display.street2, s("SPRINGFIELD,  IL  62701 "));

    // Emptied so that the next comparison sees the calls of the tail alone.
    rig.calls.clear();
    // The text is handed to the outside INR call unchanged, as the first expected call shows.
    const RecordTail tail = load.loadTail(s("^^2.4^12/20/26"));
    EXPECT_EQ(rig.calls,
              (QStringList {s("QXKT1 OUTINR ^^2.4^12/20/26"), s("QXKT1 PCGOAL 1001,1"),
                            s("QXKT2 SHOWRATE 1001")}));
    // The outside INR is a day newer: it becomes the INR of the visit.
    EXPECT_EQ(rig.session.values().OutsideINRCompare, 2);
    EXPECT_EQ(rig.session.visitInrValue(), s("2.9"));
    EXPECT_EQ(rig.session.values().LastINRValue, s("2.9"));
    // Built from the session's sex and name: F gives "Ms. ", and the surname moves behind the
    // first name.
    EXPECT_EQ(rig.session.values().LetterName, s("Ms. MARGARET HARTWELL"));
    EXPECT_EQ(tail.percentInGoal, QStringList {s("64^250")});
}

// The server's MM/DD/YY dates of the header (INR, HCT, the outside INR) are the
// workstation's short dates once loaded, and the outside INR is still found newer.
TEST(RecordLoad, HeaderDatesAreInTheWorkstationsForm)
{
    const struct
    {
        QLocale locale;
        const char *inr, *hct, *outside;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/20/26", "12/01/26", "12/21/26"},
        {QLocale::c(), "20 Dec 2026", "1 Dec 2026", "21 Dec 2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Has to be in place before the load runs, since the dates are put into the workstation's
        // form while loading. It ends with each round, so the next case starts clean.
        ScopedWorkstationLocale locale(c.locale);
        // A fresh rig for each locale: the tail overwrites the INR of the visit, and a reused
        // session would carry it into the next case.
        LoadRig rig;
        ScriptedMessageBoxes noBoxes;
        RecordLoad load(rig.session);
        const RecordHead head = load.loadHead();
        EXPECT_EQ(rig.session.visitInrDate(), s(c.inr));
        EXPECT_EQ(head.hematocrit.dateText, s(c.hct));
        load.loadTail(s("^^2.4^12/20/26"));
        // Still 2 with dates such as "21 Dec 2026", so the comparison can't rest on the MM/DD/YY
        // form.
        EXPECT_EQ(rig.session.values().OutsideINRCompare, 2);
        EXPECT_EQ(rig.session.visitInrDate(), s(c.outside));
    }
}

TEST(RecordLoad, ConnectionErrorsInTheInrStepsAreToldAndTheLoadGoesOn)
{
    const struct
    {
        const char *failing;
        // The two texts differ in their last word, "server" or "servers", which ties each box to
        // its step.
        const char *message;
    } cases[] = {
        {"QXKT INR", "A problem was encountered communicating with the server."},
        {"QXKT1 OUTINR", "A problem was encountered communicating with the servers."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        LoadRig rig;
        rig.failing = {s(c.failing)};
        ScriptedMessageBoxes boxes;
        boxes.expect(s(c.message));
        RecordLoad load(rig.session);
        load.loadHead();
        load.loadTail(s("^"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, s("Connection Error"));
        // Every step after the failing one still ran.
        EXPECT_TRUE(rig.calls.last().startsWith(s("QXKT2 SHOWRATE")));
    }
}

TEST(RecordLoad, TheAnticoagulationRecordWritesItsRunValues)
{
    LoadRig rig;
    ScriptedMessageBoxes noBoxes;
    RecordLoad load(rig.session);
    const QString line4 = s("^2.0-3.0^AF=I48.91^12/29/26 9:30 AM^^^^N^^1^^^TEMPSAVE^1^^^^12/22/26"
                            "^0|^^35");
    // The lines are passed in, so the rig's table plays no part; the patient's name in the
    // reminder message comes from the session.
    load.applyAnticoagData(
        {s("^"), s("^"), s("^"), line4, s("^call^the^lab"), s("1^enoxaparin bridge")});
    const RunValues &v = rig.session.values();
    EXPECT_EQ(v.SignedAgreement, s("N"));
    EXPECT_EQ(v.ComplexityLevel, 1);
    EXPECT_EQ(v.SavedEntryStatus, s("TEMPSAVE"));
    EXPECT_EQ(v.FeeBasisCode, 1);
    // The next draw text becomes a real date and time here, while the parsed record keeps it as
    // text.
    EXPECT_EQ(v.NextDrawDateTime, QDateTime(QDate(2026, 12, 29), QTime(9, 30)));
    EXPECT_EQ(v.NoDrawDays, s("35"));
    EXPECT_EQ(v.ReminderState, 2);
    EXPECT_EQ(v.ReminderMessage,
              s("Anticoagulation Reminder message for HARTWELL,MARGARET: \r\n call the lab"));
    EXPECT_EQ(v.BridgingComments, QStringList {s("enoxaparin bridge")});
}

TEST(RecordLoad, AnIncompleteRecordIsSaidOnceAndWhatIsThereIsKept)
{
    LoadRig rig;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("\"QXKT1 ACDATA\" was incomplete"));
    RecordLoad load(rig.session);
    // Two things are wrong, four lines where six belong and "x" as complexity, yet one box covers
    // both.
    const AnticoagRecord r = load.applyAnticoagData({s("^a"), s("^b"), s("^c"), s("^^^^^^^Y^^x")});
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(rig.session.values().SignedAgreement, s("Y"));
    // The record leaves an unreadable complexity unset; the run value falls back to 0.
    EXPECT_EQ(rig.session.values().ComplexityLevel, 0);
    EXPECT_EQ(r.people, QStringList {s("c")});
}

// A date alone means midnight, and the time may follow an @ or a blank, in 24-hour or AM/PM form:
// 2:15 PM is read as 14:15. Empty or unreadable text gives an invalid QDateTime.
TEST(RecordLoad, DateTimeTexts)
{
    const struct
    {
        const char *text;
        QDateTime value;
    } cases[] = {
        {"12/29/26", QDateTime(QDate(2026, 12, 29), QTime(0, 0))},
        {"12/29/26@09:30", QDateTime(QDate(2026, 12, 29), QTime(9, 30))},
        {"12/29/2026 2:15 PM", QDateTime(QDate(2026, 12, 29), QTime(14, 15))},
        {"", QDateTime()},
        {"soon", QDateTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readDateTimeText(s(c.text)), c.value) << c.text;
}

} // namespace
