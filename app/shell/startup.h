// The start-up sequence of the main form, from the connection to the chart lock, over an
// injected procedure call and message box so that it runs (and is tested) without a
// window. The window's parts of it (labels, boxes, tabs) are hooks; every failure shows
// one message and ends the program before anything is written to the server.
#pragma once

#include "app/record/clinics.h"
#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"
#include "app/shell/startupresults.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cvn {

// The context the program works in.
QString applicationContext();

enum class StartupFailure {
    None,
    ConnectFailed,
    NoPatient,
    NewPatientDeclined,
    NewPatientParametersMissing,
    NoClinicConfigured,
    SiteParametersMissing,
    ChartLocked,
    ServerFailed, // a broker failure, shown by the session's guard
};

// The messages of start-up, with their captions and icons.
AppMessage connectErrorMessage(const QString &brokerLastError);
AppMessage noPatientMessage();
AppMessage newPatientQuestion();
AppMessage newPatientParametersMissingMessage();
AppMessage noClinicConfiguredMessage();
AppMessage chartUnavailableMessage(const QString &patientName, const QString &holder);

struct StartupOutcome
{
    bool endProgram = false;
    StartupFailure failure = StartupFailure::None;
    // The message that ended start-up, when there was one (it has been shown).
    std::optional<AppMessage> message;

    PatientLine patient; // for the header (lblPname, lblSSN)
    bool showBrokerMenu = false; // mnuHelpBroker: the user holds "PBPROGMODE"
    ClinicList clinics; // for cbxSite
    SiteLoad siteLoad;
};

// What the window does at each step. Every hook is optional.
struct StartupHooks
{
    std::function<void()> installTimer;
    // ConnectToServer with applicationContext(); it reports its own errors.
    std::function<bool()> connectToServer;
    // The broker's last error text, or nothing when no broker object exists.
    std::function<std::optional<QString>()> brokerLastError;
    std::function<bool(const QString &key)> hasSecurityKey;
    std::function<void(unsigned milliseconds)> setTimeoutInterval;
    std::function<void(const RunValues &, const PatientLine &)> patientIdentified;
    std::function<void(const RunValues &, const ClinicList &)> clinicsLoaded;
    std::function<void(const RunValues &, const SiteLoad &)> siteParametersLoaded;
    // The record load, in its order: hematocrit, INR history, address and phones ...
    std::function<void(RunValues &)> loadRecordHead;
    // ... for a known patient the anticoagulation data (only when the chart is free), and
    // after the chart lock the flowsheet, dosing and an unfinished visit ...
    std::function<void(RunValues &, const QStringList &anticoagData)> applyAnticoagData;
    std::function<void(RunValues &)> loadKnownPatientRecord;
    // ... or the new-patient presentation; then outside INRs, statistics and colouring.
    std::function<void(RunValues &)> presentNewPatient;
    std::function<void(RunValues &)> loadRecordTail;
    // Tab stops for a screen reader and bringing the window to the front.
    std::function<void(const RunValues &)> finishWindow;
};

class VisitSession;

// Runs over the session's procedure call and shows its messages through the session.
// Broker failures are thrown to the caller.
class StartupSequence
{
public:
    StartupSequence(VisitSession &session, StartupHooks hooks);

    // Runs the whole sequence on the session's run values. arguments are the program's
    // command line (program first).
    StartupOutcome run(const QStringList &arguments);

private:
    StartupOutcome fail(StartupOutcome outcome, StartupFailure failure,
                        std::optional<AppMessage> message);

    VisitSession &m_session;
    ProcedureCall m_call;
    StartupHooks m_hooks;
};

} // namespace cvn
