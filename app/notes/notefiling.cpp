/*
 * Files a progress note on the server in two stages that share the session's RunValues. submitNote
 * checks the code, puts the needed questions to the user, creates the record and leaves its number
 * in NoteDocumentId with NoteSigned false. signNote later picks up that number, updates the record
 * and signs it, and notePending reads the same two fields to decide whether there is anything to
 * sign. A server call that fails gives an empty optional, which ends the stage at that point. Each
 * hook is tested before use, so an unset one is skipped.
 */
#include "app/notes/notefiling.h"

#include "app/notes/notetext.h"
#include "app/shell/visitsession.h"

namespace cvn {

namespace {

// Overwrites a text that held the signature code before it is released.
void wipe(QString &text)
{
    // The fill has to come first: clear alone lets go of the characters without overwriting them.
    text.fill(u' ');
    text.clear();
}

// A document number: a whole positive number and nothing else.
bool isDocumentNumber(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // Converting back and comparing rejects spellings that parse but are not plain: "+12" and
    // "012" both fail, while "12" passes.
    return ok && n > 0 && text == QString::number(n);
}

} // namespace

AppMessage invalidSignatureMessage()
{
    return {QStringLiteral("Please retype your signature code"),
            QStringLiteral("Invalid Signature Code"), MB_OK | MB_ICONWARNING};
}

AppMessage saveWithoutSignatureQuestion()
{
    return {QStringLiteral("Would you like to save your note without signing?"),
            QStringLiteral("Save Without Signature?"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage confirmDischargeQuestion()
{
    return {QStringLiteral("Sending a Discharge note will also inactivate patient from "
                           "anticoagulation clinic.  Send Note?"),
            QStringLiteral("Confirm Discharge"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage noteNotCreatedMessage(const QString &reason)
{
    // The text promises that the note is still in the editor, so a caller of submitNote must keep
    // the memo when it gets Stopped.
    return {u"The progress note was not filed: " + reason
                + u"\r\nYour note is still in the editor; please submit it again or check in "
                  u"Calyx.",
            QStringLiteral("Progress Note Not Filed"), MB_OK | MB_ICONWARNING};
}

AppMessage problemAssigningCosignerMessage()
{
    return {QStringLiteral("Problem encountered assigning a cosigner.\r\nPlease check in Calyx "
                           "for the status of this note."),
            QStringLiteral("Problem Assigning Cosigner"), MB_OK | MB_ICONWARNING};
}

AppMessage noteNotSignedMessage(const QString &reason)
{
    return {u"The progress note was not signed: " + reason
                + u"\r\nPlease check in Calyx for the status of this note.",
            QStringLiteral("Progress Note Not Signed"), MB_OK | MB_ICONWARNING};
}

SubmitResult submitNote(VisitSession &session, const QString &code, const QStringList &lines,
                        const NoteFilingHooks &hooks)
{
    RunValues &values = session.values();
    QStringList noteLines = lines;
    const std::optional<QStringList> check =
        session.guardedCall(QStringLiteral("QXKT SIGCHECK"), {code});
    if (!check)
        return SubmitResult::Stopped;
    // value(0) of an empty answer is an empty string, so a typed code then counts as refused. An
    // empty code skips this test and leads to the question below.
    if (!code.isEmpty() && check->value(0) != u"1") {
        session.showMessage(invalidSignatureMessage());
        return SubmitResult::RetypeCode;
    }
    if (code.isEmpty() && session.showMessage(saveWithoutSignatureQuestion()) != IDYES)
        return SubmitResult::RetypeCode;
    // A site without a discharge title has no discharge notes; without the first test, an empty
    // NoteTitle would match it.
    const bool discharge = !session.site().DischargeNoteTitle.isEmpty()
        && values.NoteTitle == session.site().DischargeNoteTitle;
    if (discharge) {
        if (session.showMessage(confirmDischargeQuestion()) != IDYES)
            return SubmitResult::Stopped;
        if (hooks.composeDischarge) {
            const std::optional<QStringList> composed = hooks.composeDischarge();
            if (!composed)
                return SubmitResult::Stopped;
            // The composed lines replace those passed in, which were taken before the discharge
            // text was complete.
            noteLines = *composed;
        }
    }
    // Must run before the record is created, because the last parameter below is built from the
    // location and service category this hook sets.
    if (hooks.setEClinic)
        hooks.setEClinic();

    using P = VisitSession::CallParameter;
    const std::optional<QStringList> created = session.guardedParamsCall(
        QStringLiteral("DQM CREATE RECORD"),
        {P::text(values.PatientId), P::text(values.NoteTitle), P::text({}), P::text({}),
         P::text({}), P::list(documentTextEntries(noteLines)),
         P::text(values.EncounterLocation + u';' + values.EncounterDate + u';'
                 + values.ServiceCategory)});
    if (!created)
        return SubmitResult::Stopped;
    // Only a document number is a note: an error answer must not become one, or the note
    // would be "signed" later without anyone being told it never existed.
    const QString first = created->value(0);
    if (!isDocumentNumber(first)) {
        // The reason is what follows the first caret: "0^No such title" gives "No such title". An
        // answer without a caret, such as "-1", is shown whole.
        QString reason = first.section(u'^', 1);
        if (reason.isEmpty())
            reason =
                first.isEmpty() ? QStringLiteral("the server returned no document number.") : first;
        session.showMessage(noteNotCreatedMessage(reason));
        return SubmitResult::Stopped;
    }
    // From here on the note counts as pending. The fields are set before the cosigner hook runs,
    // as that hook may delete the note.
    values.NoteDocumentId = first;
    values.NoteSigned = false;
    values.CosignPurpose = 1;
    if (hooks.checkCosigner)
        hooks.checkCosigner(values.NoteTitle);
    return SubmitResult::Filed;
}

bool notePending(const VisitSession &session)
{
    return !session.values().NoteDocumentId.isEmpty() && !session.values().NoteSigned;
}

bool signNote(VisitSession &session, const QString &code,
              const std::function<QString(const QString &)> &scramble, const NoteFilingHooks &hooks)
{
    RunValues &values = session.values();
    if (!notePending(session))
        return false;
    // The fallback location is stored in the session, so it outlasts this call.
    if (values.EncounterLocation.isEmpty())
        values.EncounterLocation = session.site().NoVisitLocation;
    using P = VisitSession::CallParameter;
    const std::optional<QStringList> updated = session.guardedParamsCall(
        QStringLiteral("DQM UPDATE RECORD"),
        {P::text(values.NoteDocumentId),
         P::list({{QStringLiteral("(1205)"), values.EncounterLocation},
                  {QStringLiteral("(1211)"), values.EncounterLocation}})});
    // A call that failed (already shown) leaves the note pending, so that closing can
    // still settle it; an answer of the server settles it: the close-time question is not
    // asked again about a note that went through the signing.
    if (!updated)
        return false;
    // Set before the answer is judged, so a note with a cosigner problem is no longer pending
    // although this returns false.
    values.NoteSigned = true;
    bool ok = false;
    const int number = updated->value(0).section(u'^', 0, 0).toInt(&ok);
    if (!ok || number <= 0) {
        session.showMessage(problemAssigningCosignerMessage());
        return false;
    }
    QString scrambled = code.isEmpty() || !scramble ? QString() : scramble(code);
    const std::optional<QStringList> signedAnswer =
        session.guardedCall(QStringLiteral("DQM SIGN RECORD"), {values.NoteDocumentId, scrambled});
    // Wiped before the result is looked at, so that the failure path is covered too.
    wipe(scrambled);
    if (!signedAnswer) {
        // Makes the note pending again; the next attempt starts over with the update call.
        values.NoteSigned = false;
        return false;
    }
    // A note saved without a signature stays unsigned by choice; a code that the server
    // refuses after all is told, so that nobody takes the note for signed.
    const QString answer = signedAnswer->value(0);
    // An answer of "0^Code expired" is a refusal, and "Code expired" is the reason shown.
    const bool refused = answer.section(u'^', 0, 0) == u"0";
    if (refused && !code.isEmpty())
        session.showMessage(noteNotSignedMessage(answer.section(u'^', 1)));
    if (!session.site().IntakeNoteTitle.isEmpty()
        && values.NoteTitle == session.site().IntakeNoteTitle && hooks.pendingConsultCheck)
        hooks.pendingConsultCheck();
    // False also covers a note left unsigned by choice, so it doesn't mean that the note is still
    // pending; notePending tells that.
    return !refused && !code.isEmpty();
}

} // namespace cvn
