// Filing a progress note without a widget: submitting it (the signature code checked, the
// note created with its text, a cosigner when the title needs one) and signing it when the
// visit is completed or the window closes (the encounter location, the scrambled code, the
// consults of a start note). The note editor fills the hooks and shows the outcome.
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cvn {

class VisitSession;

struct NoteFilingHooks
{
    // SetEClinic: EncounterLocation and ServiceCategory from the visit type.
    std::function<void()> setEClinic;
    // CheckCosigner for the title (CosignPurpose 1): "1" when the cosigner dialog was shown
    // (it may have deleted the note), "0" otherwise.
    std::function<QString(const QString &title)> checkCosigner;
    // The discharge note: its text composed when it was not yet (before it is filed). It
    // gives the note's lines as they are then; none when it could not be composed, which
    // stops the filing.
    std::function<std::optional<QStringList>()> composeDischarge;
    // The pending-consult check, after a start note is signed.
    std::function<void()> pendingConsultCheck;
};

// The messages of submitting and signing.
AppMessage invalidSignatureMessage();
AppMessage saveWithoutSignatureQuestion();
AppMessage confirmDischargeQuestion();
AppMessage noteNotCreatedMessage(const QString &reason);
AppMessage problemAssigningCosignerMessage();
AppMessage noteNotSignedMessage(const QString &reason);

enum class SubmitResult {
    Filed, // the note exists on the server (NoteDocumentId), unless the cosigner dialog deleted it
    RetypeCode, // the code was refused, or the user would not save without one
    Stopped, // the user declined, or a call failed (already shown): nothing was filed
};

// Steps 1 to 8 of submitting: the code as typed and the memo's lines. The caller wipes
// the code it holds.
SubmitResult submitNote(VisitSession &session, const QString &code, const QStringList &lines,
                        const NoteFilingHooks &hooks);

// Whether a note of this run waits for its signing.
bool notePending(const VisitSession &session);

// The signing at completion, for a pending note: the encounter location, "DQM UPDATE
// RECORD", "DQM SIGN RECORD" with the scrambled code (an empty code stays empty), then the
// consults of a start note. The scrambled copy is wiped here; the caller wipes the code.
// scramble is the broker's sign-on scramble. False when the note was not signed.
bool signNote(VisitSession &session, const QString &code,
              const std::function<QString(const QString &)> &scramble,
              const NoteFilingHooks &hooks);

} // namespace cvn
