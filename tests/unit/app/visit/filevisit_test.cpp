// FileVisit over a scripted procedure call: the checks and questions in their order, what
// is filed and how, and a call that fails in the middle (the user is told what was filed,
// and a second press files the rest once).
#include "app/shell/visitsession.h"
#include "app/visit/filevisit.h"
#include "broker/wsockerror.h"
#include "common/clock.h"
#include "msgbox_responder.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QDate kToday(2026, 12, 22); // a Tuesday

// Records every call as "PROCEDURE p1,p2" (a list: "PROCEDURE 0=a;1=b"); the failAt-th call
// (counting from 1) raises a time-out.
struct FilingRig
{
    // Answers by procedure name. A procedure without an entry answers with an empty list, which is
    // still a call that succeeded.
    QMap<QString, QStringList> answers;
    QStringList calls;
    // 0 means that no call fails, because count is already 1 when the first call is compared with
    // it.
    int failAt = 0;
    // Counts over the rig's whole life. Clearing calls does not reset it, so a scripted failure
    // strikes once and a second press goes through.
    int count = 0;
    // The entries of the latest list call, kept in order so that tests can pick out one by
    // position.
    QList<QPair<QString, QString>> lastList;
    FixedClock clock {QDateTime(kToday, QTime(9, 30))};
    VisitSession session {{[this](const QString &procedure, const QStringList &parameters) {
                               return answer(procedure + u' ' + parameters.join(u','), procedure);
                           },
                           [] { return true; },
                           {}}};
    TDSNData dsnData;
    // What the hooks saw.
    QStringList hookLog;
    QString cosignerAnswer = s("0");
    EncounterAnswer encounterAnswer = EncounterAnswer::Answered;
    bool notePending = false;
    bool consultsPending = false;
    // Stays an invalid date until the hook that moves the next appointment runs.
    QDate movedTo;

    FilingRig()
    {
        // The list call has to be wired separately from the constructor's procedure call. Both end
        // in answer(), so they share one log and one failure count.
        session.setListCall(
            [this](const QString &procedure, const QList<QPair<QString, QString>> &entries) {
                QStringList shown;
                for (const auto &[k, v] : entries)
                    shown << k + u'=' + v;
                // Kept before answer() is called, since that may throw.
                lastList = entries;
                return answer(procedure + u' ' + shown.join(u';'), procedure);
            });
        RunValues &v = session.values();
        v.PatientId = s("1001");
        v.ProviderId = s("101");
        v.ProviderInitials = s("DC");
        v.ServerToday = s("12/22/26");
        v.EncounterDate = s("3261222.093");
        v.ClinicLocation = s("44;ANTICOAG CLINIC");
        v.NoDrawDays = s("3");
        // The draw was due yesterday at 08:00 and the INR is dated today. That difference gives
        // the adherence code, and tests that need another code change this value.
        v.NextDrawDateTime = QDateTime(kToday.addDays(-1), QTime(8, 0));
        v.NextDrawText = s("12/29/26@2:30 PM");
        SiteParameters &site = session.site();
        site.ClinicName = s("ANTICOAG CLINIC");
        site.VisitCodePhoneSimple = s("99211");
        site.VisitCodeSubsequentOffice = s("99212");
        site.FaceToFaceLocation = s("44");
        site.PhoneLocation = s("45");
        site.NoVisitLocation = s("46");
        site.INROrderItem = s("INR ITEM");
        site.CBCOrderItem = s("CBC ITEM");
        site.EncounterExtraItem = s("X");
        session.setVisitInr(s("2.4"), s("12/22/26"));
        session.setPhase(SessionPhase::Running);
        // QXKT1 ADDTOP is not in this list and answers with an empty list. The addTop hook only
        // asks whether the call came back, so that still counts as done.
        for (const char *p :
             {"QXKT ORDER", "QXKT1 TERASE", "QXKT1 COMPTEST", "QXKTX DSNSET", "QXKT1 PTENTER"})
            answers[s(p)] = {s("1")};
    }

    QStringList answer(const QString &logged, const QString &procedure)
    {
        // Logged before the failure is raised, so a failed call appears in calls as well.
        calls.append(logged);
        if (++count == failAt)
            throw makeBrokerError(s("recv"), 10060);
        return answers.value(procedure);
    }

    // The hooks capture the rig, so it has to outlive the FileVisit that receives them. Those that
    // stand for user actions write to hookLog, which lets a test check their order.
    FileVisitHooks hooks()
    {
        FileVisitHooks h;
        h.checkCosignerForOrders = [this]() {
            hookLog << s("cosigner");
            return cosignerAnswer;
        };
        h.notePending = [this]() { return notePending; };
        h.signPendingNote = [this]() { hookLog << s("sign note"); };
        h.consultsPending = [this]() { return consultsPending; };
        h.askServiceConnection = [this](const QString &location) {
            hookLog << u"service connection at " + location;
            return encounterAnswer;
        };
        // Uses the bare procedure call, so a failure is thrown on to FileVisit instead of being
        // handled in the hook.
        h.fileEncounter = [this](const DSNSetValues &values) {
            fileEncounterData(session.procedureCall(), values, dsnData);
        };
        h.addTop = [this]() {
            hookLog << s("addtop");
            // AddTop's own call, counted like the others.
            return session.guardedCall(s("QXKT1 ADDTOP"), {}).has_value();
        };
        h.setNextAppDate = [this](const QDate &d) { movedTo = d; };
        return h;
    }

    QStringList procedures() const
    {
        QStringList out;
        // Keeps the first two words. Every procedure name here is two words, such as "QXKT1
        // COMPTEST", and the parameters follow after the second space.
        for (const QString &c : calls)
            out << c.section(u' ', 0, 1);
        return out;
    }
};

// An established patient's visit as a clinician leaves it: INR and CBC ordered, a
// subsequent office visit, a draw next week at 14:30.
FileVisitForm visitForm()
{
    FileVisitForm f;
    // A week ahead is a Tuesday. The rig's no-draw day is 3, Wednesday, so the date needs no
    // adjusting.
    f.nextApp = kToday.addDays(7);
    f.apptTime = QTime(14, 30);
    f.inrOrder = true;
    f.cbcOrder = true;
    f.visitType.rbSoffice = true;
    f.indicationCode = s("I48.91");
    f.indicationText = s("ATRIAL FIBRILLATION");
    f.goalText = s("2.0-3.0");
    f.comments = {s("Doing well.")};
    f.inrEntryDate = kToday;
    f.dosing.pillStrength = s("5");
    // Matches the daily figures below: six days of 5 mg and one of 2.5 mg.
    f.dosing.weeklyMg = s("32.5");
    f.dosing.dailyMg = {s("5"), s("5"), s("5"), s("2.5"), s("5"), s("5"), s("5")};
    return f;
}

TEST(FileVisit, CompleteFilesOrdersEncounterTeamListHeadingAndTheVisitInOrder)
{
    FilingRig rig;
    rig.notePending = true;
    ScriptedMessageBoxes noBoxes;
    // One FileVisit serves one visit and remembers what it has filed. Tests that press the button
    // twice therefore reuse the same object.
    FileVisit filing(rig.session, rig.hooks());

    const FileVisitOutcome out = filing.complete(visitForm());

    EXPECT_TRUE(out.filed);
    EXPECT_TRUE(out.endProgram);
    // The order matters to a later failure: the flowsheet entry goes last, so everything before it
    // has been tried by the time the visit is recorded.
    EXPECT_EQ(rig.procedures(),
              (QStringList {s("QXKT ORDER"), s("QXKT ORDER"), s("QXKTX DSNSET"), s("QXKT1 TERASE"),
                            s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}));
    // INR first, each for the next draw with its time on the 24-hour clock.
    EXPECT_EQ(rig.calls[0], s("QXKT ORDER 1001,101,44,INR ITEM,12/29/26@14:30"));
    EXPECT_EQ(rig.calls[1], s("QXKT ORDER 1001,101,44,CBC ITEM,12/29/26@14:30"));
    EXPECT_EQ(rig.calls[3], s("QXKT1 TERASE 1001,ANTICOAG CLINIC"));
    // The cosigner is settled before any order is placed, and the pending note is signed at the
    // very end.
    EXPECT_EQ(
        rig.hookLog,
        (QStringList {s("cosigner"), s("service connection at 44"), s("addtop"), s("sign note")}));
    // The INR of 12/22 was drawn a calendar day after the 08:00 draw of 12/21: code 1.
    EXPECT_EQ(rig.calls[5],
              s("QXKT1 COMPTEST 0=1001;1=12/22/26^^2.4^QNMC^5^32.5^5|5|5|2.5|5|5|5^^3261222.093^"
                "101^ATRIAL FIBRILLATION^2.0-3.0^1;2=SAVE;3=3^44^^;4=;5=2;6=Doing well.;"
                "7=Next draw: 12/29/26@2:30 PM -DC;8=0"));
    // Filing also leaves its findings in the session's values: the adherence code written as the
    // last piece of entry 1, and the service category.
    EXPECT_EQ(rig.session.values().ApptAdherenceCode, 1);
    EXPECT_EQ(rig.session.values().ServiceCategory, s("A"));
    // One run records one visit.
    rig.calls.clear();
    EXPECT_FALSE(filing.complete(visitForm()).filed);
    EXPECT_TRUE(rig.calls.isEmpty());
}

TEST(FileVisit, TempSaveMovesTheDrawToTodayAndFilesAnUnfinishedEntryOnly)
{
    FilingRig rig;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Next appointment date is set to TODAY on a temporary save."));
    FileVisit filing(rig.session, rig.hooks());

    const FileVisitOutcome out = filing.tempSave(visitForm());

    EXPECT_TRUE(out.filed);
    EXPECT_EQ(boxes.shown().at(0).caption, s("Next Appointment Date"));
    // FileVisit takes the form by value or reference from the caller, so the screen's own date is
    // moved through the hook.
    EXPECT_EQ(rig.movedTo, kToday);
    // No orders, no encounter data, no team list.
    EXPECT_EQ(rig.procedures(), (QStringList {s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}));
    // Entry 2 carries the save mode. Entry 7 is the line after the single comment, and on a
    // temporary save it holds the in-progress mark with the initials in lower case instead of the
    // next draw.
    EXPECT_EQ(rig.lastList.at(2).second, s("TEMPSAVE"));
    EXPECT_EQ(rig.lastList.at(7).second, s("ENTRY IN PROGRESS - dc"));
}

TEST(FileVisit, CompleteAfterAStoppedTempSaveFilesAFinishedEntryWithItsEncounter)
{
    FilingRig rig;
    FileVisit filing(rig.session, rig.hooks());
    FileVisitForm form = visitForm();
    // Without comments FileVisit asks before filing, which gives the test a point at which to stop
    // the temporary save.
    form.comments.clear();
    {
        // The inner scope ends this set of scripted boxes before the next one is created.
        ScriptedMessageBoxes boxes;
        boxes.expect(s("set to TODAY"));
        boxes.expect(s("There are no comments listed."), IDNO);
        EXPECT_FALSE(filing.tempSave(form).filed);
    }
    // The stopped temporary save must put the mode back. Left at TEMPSAVE, the completion below
    // would be filed as an unfinished entry without orders or encounter data.
    EXPECT_EQ(rig.session.values().SaveMode, s("SAVE"));
    EXPECT_TRUE(rig.calls.isEmpty());

    ScriptedMessageBoxes boxes;
    boxes.expect(s("There are no comments listed."), IDYES);
    // The form still holds the draw a week ahead, so the completion files 12/29 although the
    // temporary save had asked for today.
    EXPECT_TRUE(filing.complete(form).filed);
    EXPECT_TRUE(rig.procedures().contains(s("QXKTX DSNSET")));
    EXPECT_EQ(rig.lastList.at(2).second, s("SAVE"));
    // No comments: an empty line and the trailer, counted 2.
    EXPECT_EQ(rig.lastList.at(5).second, s("2"));
    EXPECT_EQ(rig.lastList.at(6).second, QString());
    EXPECT_EQ(rig.lastList.at(7).second, s("Next draw: 12/29/26@2:30 PM -DC"));
}

TEST(FileVisit, TheDrawDateQuestionsAndRefusals)
{
    // The draw date kept from the last visit.
    {
        FilingRig rig;
        // The same day as the form's draw but at 08:00 instead of 14:30. The question still comes,
        // so the day alone decides whether the date was changed.
        rig.session.values().NextDrawDateTime = QDateTime(kToday.addDays(7), QTime(8, 0));
        ScriptedMessageBoxes boxes;
        boxes.expect(s("has not been changed."), IDNO);
        FileVisit filing(rig.session, rig.hooks());
        EXPECT_FALSE(filing.complete(visitForm()).filed);
        EXPECT_EQ(boxes.shown().at(0).caption, s("Draw Date Not Changed"));
        EXPECT_TRUE(rig.calls.isEmpty());
    }
    // A discharge has no next draw to change: no question.
    {
        FilingRig rig;
        rig.session.values().NextDrawDateTime = QDateTime(kToday.addDays(7), QTime(8, 0));
        ScriptedMessageBoxes noBoxes;
        FileVisitForm form = visitForm();
        form.discharged = true;
        // The orders are switched off together with the discharge, since there is no next draw to
        // place them for.
        form.inrOrder = form.cbcOrder = false;
        FileVisit filing(rig.session, rig.hooks());
        EXPECT_TRUE(filing.complete(form).filed);
        EXPECT_TRUE(rig.lastList.at(7).second.startsWith(s("Patient d/c'd from clinic - DC")));
    }
    // Yesterday's draw date with no INR: the no-show question, then always the refusal.
    {
        FilingRig rig;
        // Without an INR for the visit, a draw date that has passed may mean that the patient did
        // not come.
        rig.session.setVisitInr({}, {});
        ScriptedMessageBoxes boxes;
        boxes.expect(s("Record as missed appointment?"), IDYES);
        boxes.expect(s("The next lab draw date of 12/21/26 is NOT a future date.\r\n"
                       "Please adjust it to complete the update."));
        bool untabbed = false;
        // This hook is added to the rig's set before the set is moved into the FileVisit;
        // afterwards the local copy is no longer usable.
        FileVisitHooks hooks = rig.hooks();
        hooks.inrDateNoTabStop = [&untabbed]() { untabbed = true; };
        FileVisit filing(rig.session, std::move(hooks));
        FileVisitForm form = visitForm();
        form.nextApp = kToday.addDays(-1);
        EXPECT_FALSE(filing.complete(form).filed);
        EXPECT_EQ(boxes.shown().at(0).caption, s("Possible No Show"));
        EXPECT_EQ(boxes.shown().at(1).caption, s("Invalid Date"));
        // Answering Yes records code 3 even though the filing is then refused, so the missed
        // appointment is still known once the date has been corrected.
        EXPECT_EQ(rig.session.values().ApptAdherenceCode, 3);
        EXPECT_TRUE(untabbed);
        EXPECT_TRUE(rig.calls.isEmpty());
    }
}

TEST(FileVisit, EntryChecksStopBeforeAnythingIsFiled)
{
    const struct
    {
        const char *name;
        // Each change spoils one thing in a form that would otherwise be filed, so the box that
        // appears belongs to that fault. The indication code is a single space, which counts as
        // blank.
        std::function<void(FileVisitForm &)> change;
        const char *text;
        // Where the screen should put the cursor after the refusal; None when no field is named.
        FileVisitOutcome::Focus focus;
    } cases[] = {
        {"no clinic", [](FileVisitForm &f) { f.siteChosen = false; },
         "Must indicate the Clinic which is following this patient.",
         FileVisitOutcome::Focus::Site},
        {"no indication code", [](FileVisitForm &f) { f.indicationCode = s(" "); },
         "Please choose a valid ICD-9-CM indication before proceeding",
         FileVisitOutcome::Focus::Indication},
        {"no visit type", [](FileVisitForm &f) { f.visitType.rbSoffice = false; },
         "Please complete DSN Data before proceeding", FileVisitOutcome::Focus::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FilingRig rig;
        ScriptedMessageBoxes boxes;
        boxes.expect(s(c.text));
        FileVisitForm form = visitForm();
        c.change(form);
        FileVisit filing(rig.session, rig.hooks());
        const FileVisitOutcome out = filing.complete(form);
        EXPECT_FALSE(out.filed);
        EXPECT_EQ(out.focus, c.focus);
        // The checks run ahead of the orders, so a refused form leaves nothing behind on the
        // server.
        EXPECT_TRUE(rig.calls.isEmpty());
    }
}

TEST(FileVisit, CancellingTheServiceConnectionLeavesTheOrdersAndFilesNothingElse)
{
    FilingRig rig;
    // The service connection is asked after the orders were placed, so cancelling there cannot
    // take them back.
    rig.encounterAnswer = EncounterAnswer::Cancelled;
    ScriptedMessageBoxes noBoxes;
    FileVisit filing(rig.session, rig.hooks());
    EXPECT_FALSE(filing.complete(visitForm()).filed);
    EXPECT_EQ(rig.procedures(), (QStringList {s("QXKT ORDER"), s("QXKT ORDER")}));

    // Answered the second time: the orders are not placed again.
    rig.encounterAnswer = EncounterAnswer::Answered;
    rig.calls.clear();
    EXPECT_TRUE(filing.complete(visitForm()).filed);
    // The same FileVisit remembers the two placed orders, which is what prevents duplicates on the
    // second press.
    EXPECT_FALSE(rig.procedures().contains(s("QXKT ORDER")));
}

TEST(FileVisit, OrdersUnderACosignerAndARefusedOrder)
{
    // The cosigner dialog placed the orders: FileVisit places none itself.
    {
        FilingRig rig;
        // "1" means that the cosigner dialog has placed the orders; the rig's usual "0" leaves
        // them to FileVisit.
        rig.cosignerAnswer = s("1");
        ScriptedMessageBoxes noBoxes;
        FileVisit filing(rig.session, rig.hooks());
        EXPECT_TRUE(filing.complete(visitForm()).filed);
        EXPECT_FALSE(rig.procedures().contains(s("QXKT ORDER")));
        EXPECT_EQ(rig.session.values().CosignPurpose, 2);
    }
    // A refused order shows the server's reason and the completion goes on.
    {
        FilingRig rig;
        // An answer starting with 0 is a refusal, with the reason after the "^". It is not an
        // exception, so the filing is not broken off. Both orders get this answer, hence the two
        // boxes below, one closed with OK and one with Cancel to show that either way the visit is
        // filed.
        rig.answers[s("QXKT ORDER")] = {s("0^No active INR orderable")};
        ScriptedMessageBoxes boxes;
        boxes.expect(s("No active INR orderable"), IDOK);
        boxes.expect(s("No active INR orderable"), IDCANCEL);
        FileVisit filing(rig.session, rig.hooks());
        EXPECT_TRUE(filing.complete(visitForm()).filed);
        EXPECT_EQ(boxes.shown().at(0).caption, s("Order Failed!"));
        EXPECT_EQ(boxes.shown().at(0).flags & ~unsigned(MB_TOPMOST),
                  unsigned(MB_OKCANCEL | MB_ICONERROR));
        // A refused order is not remembered as placed.
        EXPECT_TRUE(filing.progress().placed.isEmpty());
    }
}

TEST(FileVisit, ABrokerErrorInTheMiddleSaysWhatWasFiledAndASecondPressFilesTheRestOnce)
{
    // Calls of the visit: 1 INR order, 2 CBC order, 3 DSNSET, 4 TERASE, 5 ADDTOP, 6 COMPTEST.
    const struct
    {
        // Number 4 is absent from the table because a failing team list does not stop the filing;
        // it is tried after the loop.
        int failAt;
        const char *filed;
        const char *notFiled;
        // Orders and encounter data that went through are not sent again. The team list call and
        // ADDTOP do run again, as the rows for 5 and 6 show.
        QStringList secondPress;
    } cases[] = {
        {1,
         "Filed: nothing.",
         "Not filed: the INR order, the CBC order, the encounter data, the preferences, the "
         "flowsheet entry.",
         {s("QXKT ORDER"), s("QXKT ORDER"), s("QXKTX DSNSET"), s("QXKT1 TERASE"), s("QXKT1 ADDTOP"),
          s("QXKT1 COMPTEST")}},
        {2,
         "Filed: the INR order.",
         "Not filed: the CBC order, the encounter data, the preferences, the flowsheet entry.",
         {s("QXKT ORDER"), s("QXKTX DSNSET"), s("QXKT1 TERASE"), s("QXKT1 ADDTOP"),
          s("QXKT1 COMPTEST")}},
        {3,
         "Filed: the INR order, the CBC order.",
         "Not filed: the encounter data, the preferences, the flowsheet entry.",
         {s("QXKTX DSNSET"), s("QXKT1 TERASE"), s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}},
        {5,
         "Filed: the INR order, the CBC order, the encounter data.",
         "Not filed: the preferences, the flowsheet entry.",
         {s("QXKT1 TERASE"), s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}},
        {6,
         "Filed: the INR order, the CBC order, the encounter data, the preferences.",
         "Not filed: the flowsheet entry.",
         {s("QXKT1 TERASE"), s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAt);
        FilingRig rig;
        rig.failAt = c.failAt;
        FileVisit filing(rig.session, rig.hooks());
        {
            // The guard reports the broken call first, then FileVisit lists what was filed and
            // what was not. The scripted box matches the filed part; the rest is checked in the
            // text below.
            ScriptedMessageBoxes boxes;
            boxes.expect(s("WSAETIMEDOUT"));
            boxes.expect(s(c.filed));
            EXPECT_FALSE(filing.complete(visitForm()).filed);
            ASSERT_EQ(boxes.shown().size(), 2);
            EXPECT_EQ(boxes.shown()[0].caption, s("Error"));
            EXPECT_EQ(boxes.shown()[1].caption, s("Visit Not Filed"));
            EXPECT_TRUE(boxes.shown()[1].text.contains(s(c.notFiled)))
                << boxes.shown()[1].text.toStdString();
        }
        // Only the log is cleared. The rig's count runs on past failAt, so the second press meets
        // no failure.
        rig.calls.clear();
        ScriptedMessageBoxes noBoxes;
        EXPECT_TRUE(filing.complete(visitForm()).filed);
        EXPECT_EQ(rig.procedures(), c.secondPress);
    }
    // A failing team list is said and the filing goes on.
    FilingRig rig;
    rig.failAt = 4;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("WSAETIMEDOUT"));
    FileVisit filing(rig.session, rig.hooks());
    // The time-out is the only box here: no "Visit Not Filed" summary follows, and the visit
    // counts as filed.
    EXPECT_TRUE(filing.complete(visitForm()).filed);
}

TEST(FileVisit, AMissedAppointmentFilesTheClearedInrDate)
{
    FilingRig rig;
    rig.session.setVisitInr({}, {});
    // Code 3 marks a missed appointment. With no INR to date the entry, the date of the cleared
    // INR takes its place in the first piece.
    rig.session.values().ApptAdherenceCode = 3;
    rig.session.values().ClearedINRDate = s("10/01/26");
    ScriptedMessageBoxes noBoxes;
    FileVisit filing(rig.session, rig.hooks());
    FileVisitForm form = visitForm();
    // Asks for a callback one day after the draw: 12/29 gives 12/30.
    form.plusDay = true;
    EXPECT_TRUE(filing.complete(form).filed);
    // Entry 1 is the visit's record, split by "^": piece 0 is its date, piece 2 the INR and piece
    // 12 the adherence code.
    const QStringList pieces = rig.lastList.at(1).second.split(u'^');
    EXPECT_EQ(pieces[0], s("10/01/26"));
    EXPECT_EQ(pieces[2], QString());
    EXPECT_EQ(pieces[12], s("3"));
    // The callback is a line of its own after the draw.
    EXPECT_EQ(rig.lastList.at(5).second, s("3"));
    EXPECT_EQ(rig.lastList.at(7).second, s("Missed Appt; return: 12/29/26@2:30 PM"));
    EXPECT_EQ(rig.lastList.at(8).second, s("Callback: 12/30/26 -DC"));
}

TEST(FileVisit, ANewPatientIsEnteredAndIsOnTheDayOfADrawNeverScheduled)
{
    FilingRig rig;
    rig.session.values().IsNewPatient = true;
    // A null date and time stands for a draw that was never scheduled. There is nothing to be late
    // for, so the adherence code filed is 0.
    rig.session.values().NextDrawDateTime = QDateTime();
    ScriptedMessageBoxes noBoxes;
    FileVisit filing(rig.session, rig.hooks());
    FileVisitForm form = visitForm();
    form.visitType.rbSoffice = false;
    // The visit becomes an initial office visit, which needs its own visit code in the site
    // parameters; the rig does not set one.
    form.visitType.rbOVisit = true;
    rig.session.site().VisitCodeInitialOffice = s("99203");
    EXPECT_TRUE(filing.complete(form).filed);
    // A new patient is entered with PTENTER in the place where an established one has TERASE.
    EXPECT_EQ(rig.procedures(),
              (QStringList {s("QXKT ORDER"), s("QXKT ORDER"), s("QXKTX DSNSET"), s("QXKT1 PTENTER"),
                            s("QXKT1 ADDTOP"), s("QXKT1 COMPTEST")}));
    // Everything from piece 12 on is taken, so this also proves that nothing follows the code.
    EXPECT_EQ(rig.lastList.at(1).second.section(u'^', 12), s("0"));
}

TEST(FileVisit, AHistoricalEntryFilesTheLabAndTheDateOfThePastInr)
{
    FilingRig rig;
    rig.session.values().HistoricalEntry = 1;
    ScriptedMessageBoxes noBoxes;
    FileVisit filing(rig.session, rig.hooks());
    FileVisitForm form = visitForm();
    // Clears every visit type before "none" is set, so no office visit is left over from the
    // standard form. Without a visit no encounter data is filed.
    form.visitType = {};
    form.visitType.ckbNone = true;
    form.inrOrder = form.cbcOrder = false;
    // The rig's session still holds an INR of 2.4 dated 12/22. The filed record has to show the
    // values entered here instead.
    form.newInr = s("3.1");
    form.newHct = s("40");
    form.inrEntryDate = QDate(2026, 11, 3);
    form.labLocation = s("CITY LAB");
    form.labPhone = s("555-1");
    EXPECT_TRUE(filing.complete(form).filed);
    EXPECT_FALSE(rig.procedures().contains(s("QXKTX DSNSET")));
    const QStringList pieces = rig.lastList.at(1).second.split(u'^');
    EXPECT_EQ(pieces[0], s("11/3/26"));
    EXPECT_EQ(pieces[2], s("3.1"));
    // The outside lab and its phone number take the piece that reads QNMC in an ordinary visit.
    EXPECT_EQ(pieces[3], s("CITY LAB|555-1|"));
    // An ordinary visit ends this entry after "3^44^^". Here the hematocrit follows, with the date
    // and the lab of the past test.
    EXPECT_EQ(rig.lastList.at(3).second, s("3^44^^40|11/3/26|CITY LAB"));
    // With no visit, the encounter location is the site's NoVisitLocation rather than the
    // face-to-face one.
    EXPECT_EQ(rig.session.values().EncounterLocation, s("46"));
}

} // namespace
