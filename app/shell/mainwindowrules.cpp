/*
 * Decides what the main window says or shows on activation, on a tab change and at closing. Most
 * functions only return a message, a flag or an index and leave acting on it to the caller. The
 * close sequence acts itself, through the session's guarded calls and message box.
 */
#include "app/shell/mainwindowrules.h"

#include "app/record/clinics.h"
#include "app/shell/visitsession.h"

namespace cvn {

std::optional<AppMessage> takeActivationReminder(RunValues &values)
{
    // State 2 is also a reminder the user cleared: it has no message, and nothing is said.
    if (values.ReminderState != 2 || values.ReminderMessage.isEmpty())
        return std::nullopt;
    // Marked before the caller gets the message, so an activation that follows the message box
    // finds state 1 and stays quiet.
    values.ReminderState = 1;
    return AppMessage {values.ReminderMessage, QStringLiteral("Reminder"),
                       MB_OK | MB_ICONINFORMATION};
}

bool showOutsideLabPage(const QString &outsideLabLocation)
{
    return !outsideLabLocation.isEmpty() && outsideLabLocation != u"QNMC";
}

std::optional<AppMessage> checkClinicShown(const QString &clinicText)
{
    if (!clinicText.isEmpty())
        return std::nullopt;
    return clinicRequiredMessage();
}

std::optional<int> clinicIndexForRecord(const QStringList &clinicItems, const SiteParameters &site)
{
    if (site.ClinicName.isEmpty())
        return std::nullopt;
    return findClinicByName(clinicItems, site.ClinicName);
}

AppMessage fileNoteQuestion()
{
    return {QStringLiteral("You have a progress note, do you want to file it?"),
            QStringLiteral("File Progress Note?"), MB_YESNO};
}

void runCloseSequence(VisitSession &session, const QString &noteDocumentId,
                      const std::function<void()> &signAndFile)
{
    const RunValues &values = session.values();
    if (!values.IsNewPatient && session.serverReachable())
        session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {values.PatientId});
    // Reachability is asked again because the connection may have gone during the unlock call.
    if (noteDocumentId.isEmpty() || !session.serverReachable())
        return;
    if (session.showMessage(fileNoteQuestion()) == IDYES) {
        if (signAndFile)
            signAndFile();
    } else {
        // Any answer other than IDYES ends here.
        session.guardedCall(QStringLiteral("DQM DELETE RECORD"), {noteDocumentId});
    }
}

} // namespace cvn
