// Submitting and signing a note over a recording fake of the server: what is asked, what
// is sent (parameters in order), what stops, and what is left pending.
#include "app/notes/notefiling.h"
#include "app/shell/visitsession.h"
#include "msgbox_responder.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A session over a fake server with default answers for the case where all goes well: valid code,
// document 4711 created, updated and signed. A test changes single answers or hooks before it
// submits or signs. The plain call and the call with list parameters record into the same list, so
// the order across both can be checked.
class NoteFilingTest : public ::testing::Test
{
protected:
    // The lambdas and hooks hold the address of the fixture and read answers at call time, so a
    // test may change an answer after the session is built.
    NoteFilingTest()
        : session({[this](const QString &procedure, const QStringList &parameters) {
                       calls.append(procedure + u' ' + parameters.join(u','));
                       return answers.value(procedure);
                   },
                   {},
                   {}})
    {
        session.setParamsCall(
            [this](const QString &procedure, const QList<VisitSession::CallParameter> &parameters) {
                QStringList shown;
                for (const auto &p : parameters) {
                    // A literal is shown as it is, a list as [subscript=value;...]. A recorded
                    // call therefore tells the two kinds of parameter apart.
                    if (!p.isList) {
                        shown << p.literal;
                        continue;
                    }
                    QStringList entries;
                    for (const auto &[subscript, value] : p.entries)
                        entries << subscript + u'=' + value;
                    shown << u"[" + entries.join(u';') + u"]";
                }
                calls.append(procedure + u' ' + shown.join(u','));
                return answers.value(procedure);
            });
        RunValues &v = session.values();
        v.PatientId = s("1001");
        v.EncounterDate = s("3261222.0930");
        // The note's title is compared with the three site titles below to find its kind; INTERIM
        // is neither a start note nor a discharge.
        v.NoteTitle = s("INTERIM");
        session.site().IntakeNoteTitle = s("INTAKE");
        session.site().InterimNoteTitle = s("INTERIM");
        session.site().DischargeNoteTitle = s("DISCHARGE");
        // Used at signing when the encounter has no location.
        session.site().NoVisitLocation = s("14");
        answers[s("QXKT SIGCHECK")] = {s("1")};
        answers[s("DQM CREATE RECORD")] = {s("4711")};
        answers[s("DQM UPDATE RECORD")] = {s("4711")};
        answers[s("DQM SIGN RECORD")] = {s("1")};
        // Supplies the location and category that the create call sends along; the fixture sets
        // neither beforehand.
        hooks.setEClinic = [this] {
            session.values().EncounterLocation = s("12");
            session.values().ServiceCategory = s("A");
        };
        // Records the purpose as it stands at the moment of the call, which shows that it was set
        // before the hook ran. The answer 0 means that no cosigner is needed.
        hooks.checkCosigner = [this](const QString &title) {
            cosignerAsked << title + u" purpose " + QString::number(session.values().CosignPurpose);
            return s("0");
        };
        hooks.pendingConsultCheck = [this] { ++consultChecks; };
    }

    // The second line carries a tab and trailing blanks, to show what happens to the text on its
    // way to the server.
    SubmitResult submit(const QString &code)
    {
        return submitNote(session, code, {s("Patient continues"), s("a\tb  ")}, hooks);
    }

    // The scrambler only puts angle brackets round the code, so a recorded call shows whether the
    // code went through it.
    bool sign(const QString &code)
    {
        return signNote(
            session, code, [](const QString &c) -> QString { return u"<" + c + u">"; }, hooks);
    }

    // Declared before session, which is built with a lambda that uses calls and answers; members
    // are constructed in this order.
    QStringList calls;
    QHash<QString, QStringList> answers;
    VisitSession session;
    NoteFilingHooks hooks;
    QStringList cosignerAsked;
    int consultChecks = 0;
};

TEST_F(NoteFilingTest, AValidCodeCreatesTheNoteWithItsTextAndAsksForACosigner)
{
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(submit(s("DEMOSIG1")), SubmitResult::Filed);
    // The code is checked before anything is created. In the second text line the tab after a
    // becomes seven blanks, up to column 8, and the two trailing blanks become one. The last
    // parameter joins location, date and category with semicolons.
    EXPECT_EQ(calls,
              (QStringList {s("QXKT SIGCHECK DEMOSIG1"),
                            s("DQM CREATE RECORD 1001,INTERIM,,,,[\"TEXT\",1,0=Patient "
                              "continues;\"TEXT\",2,0=a       b ],12;3261222.0930;A")}));
    EXPECT_EQ(session.values().NoteDocumentId, s("4711"));
    EXPECT_TRUE(notePending(session));
    // The cosigner is asked for after the note exists, with purpose 1, the one for a note.
    EXPECT_EQ(cosignerAsked, QStringList {s("INTERIM purpose 1")});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(NoteFilingTest, AWrongCodeIsRefusedAndNothingIsCreated)
{
    answers[s("QXKT SIGCHECK")] = {s("0")};
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Please retype your signature code"));
    // RetypeCode tells the caller to let the user try again, while Stopped ends the attempt.
    EXPECT_EQ(submit(s("WRONG")), SubmitResult::RetypeCode);
    EXPECT_EQ(calls, QStringList {s("QXKT SIGCHECK WRONG")});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, s("Invalid Signature Code"));
    // The topmost flag is masked out, so the check covers only buttons and icon.
    EXPECT_EQ(boxes.shown()[0].flags & ~unsigned(MB_TOPMOST), unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(session.values().NoteDocumentId.isEmpty());
    EXPECT_TRUE(cosignerAsked.isEmpty());
}

TEST_F(NoteFilingTest, AnEmptyCodeAsksToSaveWithoutSignature)
{
    // The server refuses the empty code as it would a wrong one. The difference is made on this
    // side: an empty code brings a question instead of the retype warning.
    answers[s("QXKT SIGCHECK")] = {s("0")};
    // No comes first, so that no document exists yet when the round with Yes files one.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        calls.clear();
        ScriptedMessageBoxes boxes;
        boxes.expect(s("Would you like to save your note without signing?"), answer);
        const SubmitResult r = submit(QString());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, s("Save Without Signature?"));
        if (answer == IDNO) {
            EXPECT_EQ(r, SubmitResult::RetypeCode);
            // Even the empty code is sent for checking, which leaves the blank at the end of the
            // record.
            EXPECT_EQ(calls, QStringList {s("QXKT SIGCHECK ")});
        } else {
            EXPECT_EQ(r, SubmitResult::Filed);
            // The signature check and the create: the note is filed unsigned.
            EXPECT_EQ(calls.size(), 2);
            EXPECT_EQ(session.values().NoteDocumentId, s("4711"));
        }
    }
}

TEST_F(NoteFilingTest, TheDischargeTitleAsksConfirmDischargeBeforeAnythingIsFiled)
{
    session.values().NoteTitle = s("DISCHARGE");
    int composed = 0;
    // The note composed at this point is the one filed, not the memo read before.
    hooks.composeDischarge = [&]() -> std::optional<QStringList> {
        ++composed;
        return QStringList {s("Patient has moved")};
    };
    {
        // The block ends the first set of scripted boxes before the second one is made.
        ScriptedMessageBoxes boxes;
        boxes.expect(s("Sending a Discharge note will also inactivate patient from "
                       "anticoagulation clinic.  Send Note?"),
                     IDNO);
        EXPECT_EQ(submit(s("DEMOSIG1")), SubmitResult::Stopped);
        EXPECT_EQ(boxes.shown().at(0).caption, s("Confirm Discharge"));
    }
    EXPECT_EQ(calls, QStringList {s("QXKT SIGCHECK DEMOSIG1")});
    // After No the composer has not run, so the user is not troubled with its messages for a note
    // that will not be sent.
    EXPECT_EQ(composed, 0);
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Send Note?"), IDYES);
    EXPECT_EQ(submit(s("DEMOSIG1")), SubmitResult::Filed);
    EXPECT_EQ(composed, 1);
    // The composed line takes the place of the text handed to submit, of which nothing is left in
    // the call.
    EXPECT_TRUE(calls.last().startsWith(u"DQM CREATE RECORD 1001,DISCHARGE,,,,"
                                        u"[\"TEXT\",1,0=Patient has moved],"))
        << qPrintable(calls.last());
}

// A discharge note that cannot be composed (no reason chosen) is not filed empty.
TEST_F(NoteFilingTest, ADischargeNoteThatCannotBeComposedIsNotFiled)
{
    session.values().NoteTitle = s("DISCHARGE");
    // No value means that composing was stopped, which is not the same as an empty list of lines.
    hooks.composeDischarge = []() -> std::optional<QStringList> { return std::nullopt; };
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Send Note?"), IDYES);
    EXPECT_EQ(submit(s("DEMOSIG1")), SubmitResult::Stopped);
    // Yes was answered, yet the signature check remains the only call.
    EXPECT_EQ(calls, QStringList {s("QXKT SIGCHECK DEMOSIG1")});
    EXPECT_TRUE(session.values().NoteDocumentId.isEmpty());
}

// A create answered without a document number leaves no note behind and says so.
TEST_F(NoteFilingTest, ACreateWithoutADocumentNumberIsReportedAndLeavesNoNote)
{
    // Only a bare positive number counts as a document. The reason shown is the piece after the
    // caret, or the whole answer when it has none; with nothing to show a fixed sentence is used.
    // Thus 4711^x is a failure with reason x, although it begins with a number.
    const struct
    {
        QStringList answer;
        const char *reason;
    } cases[] = {
        {{s("0^Invalid title")}, "Invalid title"},
        {{}, "the server returned no document number."},
        {{s("")}, "the server returned no document number."},
        {{s("-1")}, "-1"},
        {{s("4711^x")}, "x"},
        {{s("Error filing note")}, "Error filing note"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        answers[s("DQM CREATE RECORD")] = c.answer;
        ScriptedMessageBoxes boxes;
        boxes.expect(u"The progress note was not filed: " + s(c.reason));
        EXPECT_EQ(submit(s("DEMOSIG1")), SubmitResult::Stopped);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, s("Progress Note Not Filed"));
        EXPECT_TRUE(session.values().NoteDocumentId.isEmpty());
        EXPECT_FALSE(notePending(session));
        // Without a document there is nothing to cosign, so the hook must not run.
        EXPECT_TRUE(cosignerAsked.isEmpty());
    }
}

TEST_F(NoteFilingTest, SigningSetsTheLocationAndSendsTheScrambledCode)
{
    ScriptedMessageBoxes boxes;
    ASSERT_EQ(submit(s("DEMOSIG1")), SubmitResult::Filed);
    calls.clear();
    // Cleared to make the signing fall back on the site's location 14; the submit had set 12.
    session.values().EncounterLocation.clear();
    EXPECT_TRUE(sign(s("DEMOSIG1")));
    // The update goes out before the signature and puts the same location into both fields. The
    // code arrives in brackets, so it went through the scrambler.
    EXPECT_EQ(calls,
              (QStringList {s("DQM UPDATE RECORD 4711,[(1205)=14;(1211)=14]"),
                            s("DQM SIGN RECORD 4711,<DEMOSIG1>")}));
    // The fallback is also kept in the session and not merely sent.
    EXPECT_EQ(session.values().EncounterLocation, s("14"));
    EXPECT_FALSE(notePending(session));
    EXPECT_EQ(consultChecks, 0); // not a start note
    // Signed once: a second signing (closing the window) sends nothing.
    calls.clear();
    // False here means that nothing was signed in this call, not that the signing failed.
    EXPECT_FALSE(sign(s("DEMOSIG1")));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NoteFilingTest, ANoteSavedWithoutSignatureGoesThroughTheSigningWithAnEmptyCode)
{
    // The title equals the site's intake title, which makes this a start note and brings the
    // consult check.
    session.values().NoteTitle = s("INTAKE");
    session.values().NoteDocumentId = s("88");
    // A location that is already there is kept, so 13 is sent and not the site's 14.
    session.values().EncounterLocation = s("13");
    answers[s("DQM SIGN RECORD")] = {s("0^No signature code was given: the note stays unsigned.")};
    ScriptedMessageBoxes boxes; // no box: unsigned by the user's choice
    EXPECT_FALSE(sign(QString()));
    // The empty code is sent empty: had it gone through the scrambler, the call would end in <>.
    EXPECT_EQ(
        calls,
        (QStringList {s("DQM UPDATE RECORD 88,[(1205)=13;(1211)=13]"), s("DQM SIGN RECORD 88,")}));
    // The consult check runs although sign returned false, because the note itself is filed.
    EXPECT_EQ(consultChecks, 1); // a start note
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(NoteFilingTest, AFailedUpdateOrARefusedSignatureIsTold)
{
    session.values().NoteDocumentId = s("88");
    // A zero with a reason, an empty answer and plain text all count as a failed update and lead
    // to the same box, which does not repeat the server's reason.
    for (const char *update : {"0^The note is signed", "", "abc"}) {
        SCOPED_TRACE(update);
        // Each round starts from an unsigned note, whatever the round before left in the session.
        session.values().NoteSigned = false;
        calls.clear();
        answers[s("DQM UPDATE RECORD")] = {s(update)};
        ScriptedMessageBoxes boxes;
        boxes.expect(s("Problem encountered assigning a cosigner.\r\nPlease check in Calyx for "
                       "the status of this note."));
        EXPECT_FALSE(sign(s("DEMOSIG1")));
        EXPECT_EQ(boxes.shown().at(0).caption, s("Problem Assigning Cosigner"));
        // The single call is the update. After a failed one the signature must not be sent.
        EXPECT_EQ(calls.size(), 1); // not signed
    }
    session.values().NoteSigned = false;
    // Now the update passes and the signature is refused. Since a code was given, the user is told
    // the server's reason, unlike with an empty code.
    answers[s("DQM UPDATE RECORD")] = {s("88")};
    answers[s("DQM SIGN RECORD")] = {
        s("0^The signature code is not correct: the note stays unsigned.")};
    ScriptedMessageBoxes boxes;
    boxes.expect(s("The progress note was not signed: The signature code is not correct"));
    EXPECT_FALSE(sign(s("DEMOSIG1")));
    EXPECT_EQ(boxes.shown().at(0).caption, s("Progress Note Not Signed"));
}

TEST_F(NoteFilingTest, ABrokerFailureLeavesTheNotePendingForClosing)
{
    // A document number set by hand is enough for a pending note, so no submit is needed first.
    session.values().NoteDocumentId = s("88");
    // Replaces the recording call, so the exception comes from the server call within the signing.
    // signNote has to catch it and return false; otherwise the exception would end the test.
    session.setParamsCall(
        [](const QString &, const QList<VisitSession::CallParameter> &) -> QStringList {
            throw std::runtime_error("connection lost");
        });
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the standard error display
    EXPECT_FALSE(sign(s("DEMOSIG1")));
    // The note still counts as unfinished, so closing the window can ask what to do with it.
    EXPECT_TRUE(notePending(session));
}

} // namespace
