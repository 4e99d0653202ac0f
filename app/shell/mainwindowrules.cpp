#include "app/shell/mainwindowrules.h"

#include "app/record/clinics.h"
#include "app/shell/visitsession.h"

namespace cvn {

std::optional<AppMessage> TakeActivationReminder(RunValues &values)
{
    if (values.ReminderState != 2)
        return std::nullopt;
    values.ReminderState = 1;
    return AppMessage {values.ReminderMessage, QStringLiteral("Reminder"),
                       MB_OK | MB_ICONINFORMATION};
}

bool ShowOutsideLabPage(const QString &outsideLabLocation)
{
    return !outsideLabLocation.isEmpty() && outsideLabLocation != u"QNMC";
}

std::optional<AppMessage> CheckClinicShown(const QString &clinicText)
{
    if (!clinicText.isEmpty())
        return std::nullopt;
    return ClinicRequiredMessage();
}

std::optional<int> ClinicIndexForRecord(const QStringList &clinicItems, const SiteParameters &site)
{
    if (site.ClinicName.isEmpty())
        return std::nullopt;
    return FindClinicByName(clinicItems, site.ClinicName);
}

AppMessage FileNoteQuestion()
{
    return {QStringLiteral("You have a progress note, do you want to file it?"),
            QStringLiteral("File Progress Note?"), MB_YESNO};
}

void RunCloseSequence(VisitSession &session, const QString &noteDocumentId,
                      const std::function<void()> &signAndFile)
{
    const RunValues &values = session.values();
    if (!values.IsNewPatient && session.serverReachable())
        session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {values.PatientId});
    if (noteDocumentId.isEmpty() || !session.serverReachable())
        return;
    if (session.showMessage(FileNoteQuestion()) == IDYES) {
        if (signAndFile)
            signAndFile();
    } else {
        session.guardedCall(QStringLiteral("DQM DELETE RECORD"), {noteDocumentId});
    }
}

} // namespace cvn
