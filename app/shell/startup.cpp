/*
 * Takes a run from the connection to a loaded chart in one fixed pass over the session's procedure
 * call. Parsed answers go into the session's run values, where later calls and hooks read them, so
 * a step cannot move ahead of the one that fills its values. FCreateProgress records how far the
 * pass has come. A stop goes through fail(), which returns the outcome with endProgram set, while
 * a broker exception leaves run() uncaught and without an outcome.
 */
#include "app/shell/startup.h"

#include "app/shell/visitsession.h"

#include <utility>

namespace cvn {

QString applicationContext()
{
    return QStringLiteral("QXKT ANTICOAGULATION CONTEXT");
}

// An empty broker text still makes a box; run() leaves the box out only when it gets no text at
// all.
AppMessage connectErrorMessage(const QString &brokerLastError)
{
    return {brokerLastError, QStringLiteral("Error"), MB_OK | MB_ICONSTOP};
}

AppMessage noPatientMessage()
{
    return {QStringLiteral("No patient selected in your name.\r\n"
                           "Please sign into Calyx and then activate this tool."),
            QStringLiteral("No Patient Selected"), MB_OK | MB_ICONSTOP};
}

// The one start-up box with a choice: run() goes on only for IDYES.
AppMessage newPatientQuestion()
{
    return {QStringLiteral("Patient is NOT in Anticoagulation database.\r\n"
                           "Add patient to file and continue?"),
            QStringLiteral("New Anticoagulation Patient"), MB_YESNO | MB_ICONQUESTION};
}

AppMessage newPatientParametersMissingMessage()
{
    return {QStringLiteral("Corvane parameters must be set\r\nbefore patient data can be added"),
            QStringLiteral("Configuration Required"), MB_OK | MB_ICONSTOP};
}

AppMessage noClinicConfiguredMessage()
{
    return {QStringLiteral("Corvane Parameters must be set\r\nprior to using this program."),
            QStringLiteral("Configuration Required"), MB_OK | MB_ICONSTOP};
}

AppMessage chartUnavailableMessage(const QString &patientName, const QString &holder)
{
    return {QStringLiteral("Chart for ") + patientName
                + QStringLiteral(" not accessible; in use by ") + holder + u'.',
            QStringLiteral("Chart Unavailable"), MB_OK | MB_ICONSTOP};
}

// The session is kept by reference and must outlive this object; the procedure call is copied here
// once.
StartupSequence::StartupSequence(VisitSession &session, StartupHooks hooks)
    : m_session(session)
    , m_call(session.procedureCall())
    , m_hooks(std::move(hooks))
{ }

StartupOutcome StartupSequence::fail(StartupOutcome outcome, StartupFailure failure,
                                     std::optional<AppMessage> message)
{
    // Shown before the move below hands the text to the outcome. Without a message the program
    // ends with no box, as after a declined question.
    if (message)
        m_session.showMessage(*message);
    outcome.endProgram = true;
    outcome.failure = failure;
    outcome.message = std::move(message);
    return outcome;
}

StartupOutcome StartupSequence::run(const QStringList &arguments)
{
    StartupOutcome outcome;
    RunValues &values = m_session.values();

    values.PatientId.clear();
    values.FTabCutWarn = false;
    values.FDosageWarn = false;
    values.IndicChanging = false;
    values.FCreateProgress = ProgressCreated;

    if (m_hooks.installTimer)
        m_hooks.installTimer();
    values.FCreateProgress = ProgressTimerInstalled;

    if (m_hooks.connectToServer && !m_hooks.connectToServer()) {
        std::optional<AppMessage> message;
        if (m_hooks.brokerLastError) {
            if (const std::optional<QString> error = m_hooks.brokerLastError())
                message = connectErrorMessage(*error);
        }
        return fail(std::move(outcome), StartupFailure::ConnectFailed, std::move(message));
    }

    // This number is only what the server is asked about; applyPatientLine replaces it with piece
    // 1 of the answer, which the later calls use.
    values.PatientId = patientIdFromArguments(arguments);
    values.SaveMode = QStringLiteral("SAVE");
    values.ServiceCategory = QStringLiteral("A");

    // value(0) turns an empty answer into an empty line, which parses as unidentified and stops
    // the run below.
    outcome.patient =
        parsePatientLine(m_call(QStringLiteral("QXKT PATIENT"), {values.PatientId}).value(0));
    applyPatientLine(outcome.patient, values);
    if (!outcome.patient.identified())
        return fail(std::move(outcome), StartupFailure::NoPatient, noPatientMessage());
    // The parser caps the count at 4294967 seconds, so the product, at most 4294967000, still fits
    // 32 unsigned bits.
    if (m_hooks.setTimeoutInterval)
        m_hooks.setTimeoutInterval(static_cast<unsigned>(values.TimeoutSeconds) * 1000U);
    if (m_hooks.patientIdentified)
        m_hooks.patientIdentified(values, outcome.patient);
    values.FCreateProgress = ProgressPatientIdentified;

    switch (parsePatientCheck(m_call(QStringLiteral("QXKT1 PTCHECK"), {values.PatientId}))) {
    case PatientCheck::NewPatient:
        // Later picks the branch that reads no anticoagulation data and takes no lock.
        values.IsNewPatient = true;
        if (m_session.showMessage(newPatientQuestion()) != IDYES)
            return fail(std::move(outcome), StartupFailure::NewPatientDeclined, std::nullopt);
        break;
    case PatientCheck::ParametersMissing:
        return fail(std::move(outcome), StartupFailure::NewPatientParametersMissing,
                    newPatientParametersMissingMessage());
    case PatientCheck::KnownPatient:
        break;
    }

    outcome.showBrokerMenu =
        m_hooks.hasSecurityKey && m_hooks.hasSecurityKey(QStringLiteral("PBPROGMODE"));

    applyProviderLine(parseProviderLine(m_call(QStringLiteral("QXKT PROVIDER"), {}).value(0)),
                      values);

    outcome.clinics = parseClinicList(m_call(QStringLiteral("QXKTSET GETCLINS"), {}));
    if (!outcome.clinics.configured)
        return fail(std::move(outcome), StartupFailure::NoClinicConfigured,
                    noClinicConfiguredMessage());
    // A lone clinic overrides the location from the patient line; HomeClinicLocation keeps that
    // one.
    if (outcome.clinics.preselected >= 0)
        values.ClinicLocation =
            clinicLocationOf(outcome.clinics.items.at(outcome.clinics.preselected));
    if (m_hooks.clinicsLoaded)
        m_hooks.clinicsLoaded(values, outcome.clinics);
    values.FCreateProgress = ProgressClinicsLoaded;

    outcome.siteLoad = loadSiteParameters(m_call, values);
    if (!outcome.siteLoad.recordPresent) {
        // Taken out first: the order in which arguments are evaluated is not fixed, so reading the
        // message in the same call that moves outcome could find it already gone.
        std::optional<AppMessage> message = std::exchange(outcome.siteLoad.message, std::nullopt);
        return fail(std::move(outcome), StartupFailure::SiteParametersMissing, std::move(message));
    }
    // With a record present the message is only shown, and start-up goes on.
    if (outcome.siteLoad.message)
        m_session.showMessage(*outcome.siteLoad.message);
    m_session.site() = outcome.siteLoad.site;
    if (m_hooks.siteParametersLoaded)
        m_hooks.siteParametersLoaded(values, outcome.siteLoad);
    values.FCreateProgress = ProgressSiteParametersLoaded;

    if (m_hooks.loadRecordHead)
        m_hooks.loadRecordHead(values);
    values.FCreateProgress = ProgressAnticoagDataNext;

    if (!values.IsNewPatient) {
        const QStringList data =
            m_call(QStringLiteral("QXKT1 ACDATA"), {values.PatientId, values.EncounterDate});
        const ChartLock lock = parseChartLock(data);
        // Tested before the data reach the hook and before the lock call, so for a chart held by
        // someone else nothing is applied and no lock is asked for.
        if (lock.lockedByOther)
            return fail(std::move(outcome), StartupFailure::ChartLocked,
                        chartUnavailableMessage(values.PatientName, lock.holder));
        if (m_hooks.applyAnticoagData)
            m_hooks.applyAnticoagData(values, data);
        m_call(QStringLiteral("QXKT1 LOCK"), {lockParameter(values)});
        // Set only once the lock call has returned without throwing, and before the next hook, so
        // that a failure while the record loads finds the flag and the lock can be released.
        m_session.setChartLocked(true);
        if (m_hooks.loadKnownPatientRecord)
            m_hooks.loadKnownPatientRecord(values);
    } else if (m_hooks.presentNewPatient) {
        m_hooks.presentNewPatient(values);
    }
    if (m_hooks.loadRecordTail)
        m_hooks.loadRecordTail(values);

    if (m_hooks.finishWindow)
        m_hooks.finishWindow(values);
    values.FCreateProgress = ProgressComplete;
    return outcome;
}

} // namespace cvn
