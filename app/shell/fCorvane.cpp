/*
 * Assembles the main window and runs the program's life around one VisitSession that the pages
 * share. The constructor builds the pages, wires their signals to each other, fills the menus and
 * then runs start-up in FormCreate(), whose result is kept in m_outcome. The session's phase
 * steers what follows: Loading during start-up, Running while the user works, Closing once the end
 * has begun, and several handlers return early in the wrong phase. Filing a visit gathers a form
 * from the pages and hands it to FileVisit. Ending at run time goes through closeEvent(), which
 * runs the close sequence once.
 */
#include "app/shell/fCorvane.h"

#include "app/flowsheet/fraFlowsheet.h"
#include "app/letters/letterpanels.h"
#include "app/notes/cosigner.h"
#include "app/notes/fCosign.h"
#include "app/notes/fraConsult.h"
#include "app/notes/fraNoteEditor.h"
#include "app/notes/notefiling.h"
#include "app/record/chartpanel.h"
#include "app/record/fraDemographics.h"
#include "app/record/fraHeader.h"
#include "app/record/fraPreferences.h"
#include "app/record/heading.h"
#include "app/record/recordpresenter.h"
#include "app/reports/fraUtilities.h"
#include "app/shell/editmenuactions.h"
#include "app/shell/fAbout.h"
#include "app/shell/fHelp.h"
#include "app/shell/fTimeout.h"
#include "app/shell/mainwindowrules.h"
#include "app/shell/mnemonicpreference.h"
#include "app/shell/speaker.h"
#include "app/visit/filevisit.h"
#include "app/visit/fraComplications.h"
#include "app/visit/fraDosing.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "app/visit/visitrecord.h"
#include "common/screenreader.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"
#include "encounter/dsndata.h"
#include "encounter/fDSN.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

namespace {

QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

namespace {

cvn::VisitSession::Services sessionServices(const CorvaneServices &services)
{
    cvn::VisitSession::Services s;
    s.call = services.call;
    s.connected = services.connected;
    s.speak = services.speak ? services.speak : &cvn::speakToScreenReader;
    return s;
}

} // namespace

// The session is built from m_services because the parameter has been moved from by then, so
// m_services must stay declared before m_session. The timer backend and the timeout refer to each
// other: the backend's callback expires the timeout, and the timeout is built on the backend. A
// countdown service, when given, replaces the TfrmTimeout dialog.
TfrmCorvane::TfrmCorvane(CorvaneServices services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_session(sessionServices(m_services))
    , m_timerBackend([this]() { m_timeout.expire(); })
    , m_timeout(
          m_timerBackend,
          m_services.countdown ? m_services.countdown : [this]() { return TfrmTimeout::Run(this); })
{
    setObjectName(QStringLiteral("frmCorvane"));
    m_session.setListCall(m_services.listCall);
    m_session.setParamsCall(m_services.paramsCall);
    setWindowTitle(QStringLiteral("Corvane"));
    buildWindow();
    cvn::FileVisitHooks hooks;
    hooks.addTop = [this]() { return AddTop(); };
    hooks.setNextAppDate = [this](const QDate &date) { tsExit->setNextAppDate(date); };
    hooks.notePending = [this]() { return tsExit->noteEditor().notePending(); };
    hooks.signPendingNote = [this]() { tsExit->noteEditor().signPendingNote(); };
    hooks.consultsPending = [this]() { return tsExit->consults().consultsPending(); };
    m_fileVisit = std::make_unique<cvn::FileVisit>(m_session, std::move(hooks));
    // The note is filed where the visit's encounter is: SetEClinic from the Exit page.
    cvn::NoteFilingHooks &notes = tsExit->noteEditor().filingHooks();
    // Reads the visit type afresh at each call, so a choice changed on the Exit page since the
    // last filing is followed. The two phone choices and the letter are folded into one flag, and
    // the answer goes into the run values.
    notes.setEClinic = [this]() {
        const cvn::VisitTypeChoice t = visitForm().visitType;
        const cvn::SiteParameters &site = m_session.site();
        const cvn::EClinic e =
            cvn::SetEClinic(t.rbPhoneS || t.rbPhoneC || t.rbLetter, t.ckbNone, site.PhoneLocation,
                            site.FaceToFaceLocation, site.NoVisitLocation);
        m_session.values().EncounterLocation = e.EncounterLocation;
        m_session.values().ServiceCategory = e.ServiceCategory;
    };
    notes.pendingConsultCheck = [this]() { tsExit->consults().checkPendingConsults(); };
    // Resolving (or not) a pending consult ends the program through closing.
    connect(&tsExit->consults(), &TfraConsult::closeRequested, this, &QWidget::close);
    // Both requests take the same path; the flag picks a temporary save (true) or completing the
    // visit (false).
    connect(tsExit, &TfraExit::completeRequested, this, [this]() { fileTheVisit(false); });
    connect(tsExit, &TfraExit::tempSaveRequested, this, [this]() { fileTheVisit(true); });
    buildMenus();
    // A lost connection, whichever frame met it, ends the run through closing.
    connect(&m_session, &cvn::VisitSession::endProgramRequested, this, &TfrmCorvane::endAtRuntime);
    if (m_services.installApplicationEnder)
        m_services.installApplicationEnder([this]() { endAtRuntime(); });
    // Last, since start-up calls into the pages, the menus and the hooks built above. It runs
    // inside the constructor, so m_outcome is settled when the window object is ready.
    FormCreate();
}

TfrmCorvane::~TfrmCorvane()
{
    // The installed callback captures this, so an empty one takes its place before the window
    // goes.
    if (m_services.installApplicationEnder)
        m_services.installApplicationEnder({});
    m_timeout.remove();
}

// Creates the header and the six pages on the shared session, then connects them, so that a change
// on one page reaches the header or another page by way of this window. A page must exist before a
// connect line names it, since the member pointers are read at that moment.
void TfrmCorvane::buildWindow()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(609, 607);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTop = new TfraHeader(m_session, client);
    pnlTop->setDiagnosisLookup(m_services.lookUpOtherDiagnosis);
    layout->addWidget(pnlTop);

    pcMain = new QTabWidget(client);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(pcMain, 1);
    tsDem = new TfraDemographics(m_session, pcMain);
    tsUp = new TfraPreferences(m_session, pcMain);
    tsFlow = new TfraFlowsheet(m_session, pcMain);
    tsFlow->setLogCall(m_services.directParamsCall);
    tsInfo = new TfraEnterInfo(m_session, pcMain);
    tsExit = new TfraExit(m_session, pcMain);
    tsSTAT = new TfraUtilities(m_session, pcMain);
    // The order of the rows is the order of the tabs. The help keyword can differ from the
    // caption: the page shown as Pt Preferences has its help under Patient Preferences.
    const struct
    {
        QWidget *page;
        const char16_t *caption;
        const char16_t *help;
    } tabs[] = {
        {tsDem, u"Demographics", u"Demographics"},
        {tsUp, u"Pt Preferences", u"Patient Preferences"},
        {tsFlow, u"Flowsheet", u"Flowsheet"},
        {tsInfo, u"Enter Information", u"Enter Information"},
        {tsExit, u"Exit", u"Exit"},
        {tsSTAT, u"Utilities", u"Utilities"},
    };
    for (const auto &tab : tabs) {
        pcMain->addTab(tab.page, QString::fromUtf16(tab.caption));
        tab.page->setProperty("helpKeyword", QString::fromUtf16(tab.help));
    }
    // Connected after the pages are added: the first addTab() already changes the current page and
    // would run pcMainChange() too early.
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmCorvane::pcMainChange);
    connect(tsDem, &TfraDemographics::pressed, this, &TfrmCorvane::leaveStayOnTop);
    // "Exit Now?" after a reminder was stored: the usual close (chart lock, pending note).
    connect(tsDem, &TfraDemographics::exitRequested, this, &TfrmCorvane::endAtRuntime);
    connect(pnlTop, &TfraHeader::userClicked, this, &TfrmCorvane::leaveStayOnTop);
    connect(pnlTop, &TfraHeader::endProgramRequested, this, &TfrmCorvane::endAtRuntime);
    connect(tsInfo->complications(), &TfraComplications::endProgramRequested, this,
            &TfrmCorvane::endAtRuntime);
    connect(pnlTop, &TfraHeader::siteParametersApplied, this,
            [this]() { tsExit->applySite(m_session.site(), m_session.encounterGroupEnabled()); });
    connect(tsFlow, &TfraFlowsheet::showTabRequested, this, [this]() { showPage(tsFlow); });
    connect(pnlTop, &TfraHeader::indicationCodeChanged, tsExit, &TfraExit::showIndicationCode);
    connect(pnlTop, &TfraHeader::goalRangeChanged, this,
            [this]() { tsDem->chartPanel().goalRangeChanged(); });
    connect(pnlTop, &TfraHeader::pillStrengthReset, this,
            [this]() { tsInfo->dosing().showPillStrengthInForce(); });
    tsFlow->setDailyDosingPending([this]() { return tsInfo->dosing().changePending(); });
    connect(tsUp, &TfraPreferences::applied, this, [this](const cvn::ApplyResult &r) {
        pnlTop->showAppliedPreferences(r);
        tsInfo->showMorningMeds(r.showMorningMeds);
    });
    connect(tsUp, &TfraPreferences::dischargeChanged, this, [this](bool discharged) {
        pnlTop->showDischarge(discharged);
        tsExit->applyDischarge(discharged);
    });
    connect(tsUp, &TfraPreferences::noDrawDaysChanged, tsExit, &TfraExit::showNoDrawDays);
    connect(&tsExit->noteEditor(), &TfraNoteEditor::dischargeNoteFiled, tsUp,
            &TfraPreferences::markDischarged);
    connect(tsUp, &TfraPreferences::saveExitRequested, this, &TfrmCorvane::saveAndExit);
    // The INR entry's effects on the header and the Exit page.
    connect(tsInfo, &TfraEnterInfo::inrOrderNotNeeded, tsExit, &TfraExit::uncheckInrOrder);
    connect(tsInfo, &TfraEnterInfo::historicalEntryChanged, tsExit, &TfraExit::setHistoricalEntry);
    connect(tsInfo, &TfraEnterInfo::historicalEntryChanged, pnlTop, &TfraHeader::showHistoricalInr);
    connect(tsInfo, &TfraEnterInfo::outsideLabAccepted, pnlTop, &TfraHeader::colourLastInr);
    // The progress note reads the indication and goal, the risks and start date, the dosing
    // and the complications from their pages.
    tsExit->noteEditor().setNoteInputs([this](cvn::NoteInputs &in) {
        // One HeadingInputs is filled by the header and then by the preferences page, and the
        // fields the note needs are copied out. This happens when the callback runs, so the values
        // are current.
        cvn::HeadingInputs heading;
        pnlTop->fillHeading(heading);
        tsUp->fillHeading(heading);
        in.indicationText = heading.indicationText;
        in.indicationCode = heading.indicationCode;
        in.goalText = heading.goalText;
        in.risks = heading.risks;
        in.startDate = heading.startDate;
        in.includeRisks = tsUp->includeRisksInNote();
        in.dosing = tsInfo->dosing().noteDosing();
        in.complicationsText = tsInfo->complications()->entry().text;
        in.includeInstructions = tsExit->letterInstructionsInNote();
        in.letterInstructions = tsExit->letterInstructions();
    });
    // The completed-visit letter quotes the dosing grid as it reads.
    tsExit->setLetterDosing([this]() {
        const cvn::NoteDosing d = tsInfo->dosing().noteDosing();
        return cvn::LetterDosing {d.tablets, d.mg, d.pillStrength};
    });

    setCentralWidget(client);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    // The new patient's instructions are a read-only memo that only a click enters; a screen
    // reader's user reaches it with Tab.
    m_access = new TQN508AccessibilityManager(this);
    // The page control takes the focus for its tabs: it is named for what it holds.
    m_access->setAccessibleText(pcMain, QStringLiteral("Patient record"));
    if (auto *hint = tsDem->findChild<QWidget *>(QStringLiteral("memNewPtInst")))
        m_access->addScreenReaderStop(hint, hint->focusPolicy());
}

void TfrmCorvane::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    m_editMenu = new cvn::EditMenuActions(mnuEdit);

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // The View items show a page, or a page of the visit entry.
    const std::pair<const char *, std::pair<const char16_t *, std::function<void()>>> views[] = {
        {"mnuDemographics",
         {u"&Demographics",
          [this]() {
              showPage(tsDem);
              tsDem->update();
          }}},
        {"mnuPtPreferences", {u"&Pt Preferences", [this]() { showPage(tsUp); }}},
        {"mnuFlowSheet", {u"&Flowsheet", [this]() { showPage(tsFlow); }}},
        {"mnuEnterInformation", {u"&Enter Information", [this]() { showPage(tsInfo); }}},
        // The pages of the visit entry show on the Enter Information tab, from wherever.
        {"mnuEnterOutsideLab",
         {u"Enter Outside Lab Data",
          [this]() {
              showPage(tsInfo);
              tsInfo->showPage(TfraEnterInfo::Page::OutsideLab);
          }}},
        {"mnuNewFlowSheetEntry",
         {u"New Flow Sheet Entry",
          [this]() {
              showPage(tsInfo);
              tsInfo->showPage(TfraEnterInfo::Page::NewEntry);
          }}},
        {"Complications1",
         {u"Complications",
          [this]() {
              showPage(tsInfo);
              tsInfo->showPage(TfraEnterInfo::Page::Complications);
          }}},
        {"mnuExitTab",
         {u"Ex&it Tab",
          [this]() {
              // Does not go through showPage(): the tab signal is blocked here as well, but for a
              // new patient the focus is not moved to the page.
              const QSignalBlocker quiet(pcMain);
              pcMain->setCurrentWidget(tsExit);
              if (!m_session.values().IsNewPatient)
                  tsExit->setFocus(Qt::OtherFocusReason);
          }}},
        {"mnuUtilities", {u"&Utilities", [this]() { showPage(tsSTAT); }}},
    };
    for (const auto &[name, view] : views)
        connect(item(mnuView, name, QString::fromUtf16(view.first)), &QAction::triggered, this,
                view.second);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuCorvaneHelp = item(mnuHelp, "mnuCorvaneHelp", QStringLiteral("&Contents"));
    mnuHelpBroker = item(mnuHelp, "mnuHelpBroker", QStringLiteral("&Last Broker Call"));
    mnuHelpBroker->setVisible(false);
    mnuHelpBroker->setEnabled(false);
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("&About Corvane"));
    connect(mnuCorvaneHelp, &QAction::triggered, this, &TfrmCorvane::mnuCorvaneHelpClick);
    // F1 opens the help at the topic of the page shown.
    auto *contextHelp = new QAction(this);
    contextHelp->setObjectName(QStringLiteral("actContextHelp"));
    contextHelp->setShortcut(QKeySequence::HelpContents);
    contextHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(contextHelp);
    // The keyword is read when the key is pressed. With the Pt Preferences page shown, showHelp()
    // gets "Patient Preferences".
    connect(contextHelp, &QAction::triggered, this,
            [this]() { showHelp(pcMain->currentWidget()->property("helpKeyword").toString()); });
    connect(mnuHelpBroker, &QAction::triggered, this, [this]() {
        if (m_services.showCallLog)
            m_services.showCallLog();
    });
    connect(mnuAbout, &QAction::triggered, this, [this]() { TfrmAboutCVN::Execute(this); });

    // The pages' buttons that share a menu title's letter take it while they show.
    for (const auto &[page, button] : {std::pair<QWidget *, const char *> {tsFlow, "btnEdit"},
                                       std::pair<QWidget *, const char *> {tsSTAT, "btnTWeek"}}) {
        if (auto *b = page->findChild<QAbstractButton *>(QString::fromLatin1(button)))
            new cvn::MnemonicPreference(b, bar);
    }

    // The client area keeps its 609 by 607; with a menu bar 22 pixels high the window becomes 609
    // by 629.
    setFixedSize(609, 607 + bar->sizeHint().height());
}

// Runs start-up as a StartupSequence that calls back through the hooks set here: the timer, the
// server connection, the header's parts and the pages the record fills. How the run ends decides
// the session's next phase, Running or Closing.
void TfrmCorvane::FormCreate()
{
    cvn::StartupHooks hooks;
    hooks.installTimer = [this]() {
        m_timeout.install([this]() { TimeOutAction(); }, [this]() { return TimeoutCondition(); });
        if (m_services.setCallLogLimit)
            m_services.setCallLogLimit(50);
    };
    hooks.connectToServer = m_services.connectToServer;
    hooks.brokerLastError = m_services.brokerLastError;
    hooks.hasSecurityKey = m_services.hasSecurityKey;
    hooks.setTimeoutInterval = [this](unsigned ms) { m_timeout.setInterval(ms); };
    hooks.patientIdentified = [this](const cvn::RunValues &, const cvn::PatientLine &patient) {
        pnlTop->showPatient(patient);
    };
    hooks.clinicsLoaded = [this](const cvn::RunValues &, const cvn::ClinicList &clinics) {
        pnlTop->applyClinics(clinics);
    };
    hooks.siteParametersLoaded = [this](const cvn::RunValues &, const cvn::SiteLoad &load) {
        pnlTop->applySiteLoad(load);
    };
    // The record load, shown by the pages it fills.
    cvn::RecordPresenter record(
        m_session,
        {*pnlTop, *tsDem, *tsUp, *tsFlow, *tsInfo, *tsExit, [this]() { showPage(tsInfo); }});
    record.install(hooks);
    hooks.finishWindow = [this](const cvn::RunValues &) {
        if (ScreenReaderActive()) {
            SetStaticTextTabStopTrue();
            SetDosingTabOrders();
        }
        raise();
    };

    // Until its first activation the window stays above the host application's.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    {
        // Without the blocker pcMainChange() could run here and drop the stay-on-top flag that was
        // just set.
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(tsDem);
    }

    cvn::StartupSequence sequence(m_session, std::move(hooks));
    // A broker failure in the middle of start-up is shown by the guard and ends the run.
    std::optional<cvn::StartupOutcome> outcome =
        m_session.guarded([&]() { return sequence.run(m_services.arguments); });
    // An empty outcome means the guard stopped the run; a full one can still ask for the end
    // through endProgram.
    if (outcome) {
        m_outcome = std::move(*outcome);
    } else {
        m_outcome.endProgram = true;
        m_outcome.failure = cvn::StartupFailure::ServerFailed;
        // A failure after the chart lock was taken must not leave the chart locked.
        releaseChartLockOfStartup();
    }
    if (m_outcome.endProgram)
        m_timeout.remove();
    else if (m_outcome.showBrokerMenu) {
        mnuHelpBroker->setVisible(true);
        mnuHelpBroker->setEnabled(true);
    }
    // Set last: endAtRuntime() ignores requests while the phase is still Loading, and
    // pcMainChange() holds back its clinic check until the session is running.
    m_session.setPhase(m_outcome.endProgram ? cvn::SessionPhase::Closing
                                            : cvn::SessionPhase::Running);
}

void TfrmCorvane::setBridgeDialog(TBridgeCommentDlg *dialog)
{
    tsUp->setBridgeDialog(dialog);
}

// Files the heading assembled from the header and three pages, with the ids and states of the run
// values. Returns true when the guarded call came back, whatever it answered, and false when it
// failed. saveAndExit() stays open on false, and FileVisit gets the same answer through its hook.
bool TfrmCorvane::AddTop()
{
    const cvn::RunValues &values = m_session.values();
    cvn::HeadingInputs in;
    pnlTop->fillHeading(in);
    tsDem->fillHeading(in);
    tsUp->fillHeading(in);
    tsExit->fillHeading(in);
    in.patientId = values.PatientId;
    in.savedEntryStatus = values.SavedEntryStatus;
    in.feeBasisCode = values.FeeBasisCode;
    in.providerId = values.ProviderId;
    in.reminderState = values.ReminderState;
    in.clinicLocation = values.ClinicLocation;
    const cvn::HeadingCall call = cvn::buildHeading(in);
    // Stored before the call, so the text is kept even when the filing fails.
    m_session.values().NextDrawText = call.nextDrawText;
    // Its result is not read: a failure reaches the standard error display.
    return m_session.guardedListCall(QStringLiteral("QXKT1 ADDTOP"), call.keys).has_value();
}

// Called after construction, as it replaces hooks inside the existing FileVisit. The callbacks
// hold the dialog and the record by reference, so the caller must keep both alive as long as a
// visit can be filed.
void TfrmCorvane::setEncounterDialog(TfrmDSN &dialog, TDSNData &record)
{
    cvn::FileVisitHooks &hooks = m_fileVisit->hooks();
    hooks.askServiceConnection = [this, &dialog](const QString &location) {
        const cvn::RunValues &values = m_session.values();
        if (!dialog.initialize(values.PatientId, values.EncounterDate, location))
            return cvn::EncounterAnswer::Failed;
        // With no condition to ask about, the visit counts as answered and the dialog is not
        // shown.
        if (!dialog.SCConditions().AskAny)
            return cvn::EncounterAnswer::Answered;
        return dialog.showUntilAnswered() ? cvn::EncounterAnswer::Answered
                                          : cvn::EncounterAnswer::Cancelled;
    };
    hooks.fileEncounter = [this, &record](const cvn::DSNSetValues &values) {
        cvn::fileEncounterData(m_session.procedureCall(), values, record);
    };
}

// Connects one dialog to two checks: the one for orders, which passes an empty title, and the one
// for a note, which passes the note's title. The dialog is held by reference and must outlive both
// hooks.
void TfrmCorvane::setCosignDialog(TfrmCosign &cosign)
{
    m_fileVisit->hooks().checkCosignerForOrders = [this, &cosign]() {
        return cvn::CheckCosigner(m_session, QString(), cosign.dialogHook());
    };
    // The dialog's OK for orders places them under the provider chosen.
    cosign.setPlaceOrders([this](const QString &providerId) {
        // The form is gathered anew here, so the orders follow the pages as they stand when the
        // provider is chosen.
        m_fileVisit->placeOrdersUnder(providerId, visitForm());
    });
    tsExit->noteEditor().filingHooks().checkCosigner = [this, &cosign](const QString &title) {
        return cvn::CheckCosigner(m_session, title, cosign.dialogHook());
    };
}

// Takes a snapshot of what the pages show. The header and the preferences page fill a heading,
// from which a few fields are copied; the Exit and Enter Information pages write into the form
// directly.
cvn::FileVisitForm TfrmCorvane::visitForm() const
{
    cvn::HeadingInputs in;
    pnlTop->fillHeading(in);
    tsUp->fillHeading(in);
    cvn::FileVisitForm form;
    form.discharged = in.discharged;
    // Only level 1 counts as complex; 0 or 2 gives false.
    form.complex = in.complexityLevel == 1;
    form.siteChosen = !pnlTop->clinicText().isEmpty();
    form.indicationCode = in.indicationCode;
    form.indicationText = in.indicationText;
    form.goalText = in.goalText;
    tsExit->fillVisit(form);
    tsInfo->fillVisit(form);
    return form;
}

// Does nothing outside the Running phase, so a request during start-up or closing is dropped. The
// Exit page is told of the filing, and the program may end, only when the outcome says the visit
// was filed; otherwise the user is at most led to the field to fill in.
void TfrmCorvane::fileTheVisit(bool tempSave)
{
    if (!m_session.running())
        return;
    const cvn::FileVisitForm form = visitForm();
    const cvn::FileVisitOutcome outcome =
        tempSave ? m_fileVisit->tempSave(form) : m_fileVisit->complete(form);
    switch (outcome.focus) {
    case cvn::FileVisitOutcome::Focus::Site:
        // showPage() gives the focus to the page, so the clinic field must be focused after it.
        showPage(tsDem);
        pnlTop->focusClinic();
        break;
    case cvn::FileVisitOutcome::Focus::Indication:
        pnlTop->focusIndication();
        break;
    case cvn::FileVisitOutcome::Focus::None:
        break;
    }
    if (!outcome.filed)
        return;
    tsExit->visitFiled();
    if (outcome.endProgram)
        endAtRuntime();
}

// Files the heading, makes one more server call for a discharged patient, and ends the program.
// Only a failed heading stops it: a refusal or a failure of the second call still leads to the
// end.
void TfrmCorvane::saveAndExit()
{
    // A heading that was not filed keeps the program open, so that nothing typed is lost.
    if (!AddTop())
        return;
    if (tsUp->discharged()) {
        const cvn::RunValues &values = m_session.values();
        const std::optional<QStringList> answer = m_session.guardedCall(
            QStringLiteral("QXKT1 TERASE"), {values.PatientId, m_session.site().ClinicName});
        // The first line is split at the caret. An answer of "0^No clinic set" gives "0", and the
        // message shows "No clinic set"; an empty answer gives an empty line and no warning.
        const QString line = answer && !answer->isEmpty() ? answer->first() : QString();
        if (answer && line.section(u'^', 0, 0) == u"0")
            m_session.showMessage({line.section(u'^', 1, 1) + QStringLiteral("\r\n")
                                       + QStringLiteral("Please notify your CAC."),
                                   QStringLiteral("Clinic Parameter Undefined"),
                                   MB_OK | MB_ICONWARNING});
    }
    endAtRuntime();
}

// Sets the container and its direct child widgets; deeper ones follow their parents. The children
// are set one by one because Qt keeps a child that was disabled by its own call disabled when its
// parent is enabled again.
void TfrmCorvane::EnableChildControls(QWidget *container, bool enabled)
{
    if (!container)
        return;
    container->setEnabled(enabled);
    for (QObject *child : container->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            w->setEnabled(enabled);
    }
}

void TfrmCorvane::SetStaticTextTabStopTrue()
{
    pnlTop->setStaticTextTabStops();
    m_access->applyScreenReader(true);
}

void TfrmCorvane::SetDosingTabOrders()
{
    // The grid's order is the frame's own; a screen reader also reaches the totals.
    tsInfo->dosing().setTotalsTabStops(true);
}

bool TfrmCorvane::TimeoutCondition() const
{
    return cvn::TimeoutCondition(m_session.values());
}

// Ends the program at the time limit in one of two ways. During start-up it frees the chart lock
// and leaves the process at once; later it closes this window, then the other visible ones, and
// then ends the event loop.
void TfrmCorvane::TimeOutAction()
{
    if (m_session.phase() == cvn::SessionPhase::Loading) {
        // Start-up is waiting on a message the user left: a chart lock already taken is
        // released, nothing else was written, and the program ends here.
        releaseChartLockOfStartup();
        // quick_exit() runs no destructors and is not required to flush streams, so buffered
        // output could be lost without this.
        std::fflush(stdout);
        std::quick_exit(EXIT_SUCCESS);
    }
    // Closing releases the chart lock through guarded calls: nothing can escape it. Every
    // other window of the program goes with it (a dialog or box left open ends its loop), and
    // so does the process, whatever the handler that opened a dialog does next.
    close();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible())
            continue;
        // done() ends a dialog's exec() loop and hands its caller Rejected, so the code that
        // opened it goes on as after a cancel.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
    QCoreApplication::exit(0);
}

// Releases the lock if one was taken and the server can still be reached. The flag is cleared
// whether or not the guarded call succeeded, so the unlock is not tried twice; finish() runs in
// either case.
void TfrmCorvane::releaseChartLockOfStartup()
{
    if (m_session.chartLocked() && m_session.serverReachable()) {
        m_session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {m_session.values().PatientId});
        m_session.setChartLocked(false);
    }
    m_session.finish();
}

void TfrmCorvane::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The same event also comes when the window loses its activation, hence the test for being
    // active. During Closing nothing is started any more.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()
        && m_session.phase() != cvn::SessionPhase::Closing)
        FormActivate();
}

// Runs at every activation before Closing, not just the first. The splash screen and stay-on-top
// steps take effect once, as the pointer is cleared and the flag is gone; the reminder check and
// startEntry() are reached each time.
void TfrmCorvane::FormActivate()
{
    // Deleted later: the activation that brought us here is still being sent round the
    // windows. The splash screen announces its leaving the accessible tree when it hides.
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    leaveStayOnTop();
    if (const std::optional<cvn::AppMessage> reminder =
            cvn::takeActivationReminder(m_session.values()))
        m_session.showMessage(*reminder);
    tsInfo->startEntry();
}

// Called from several places, so it returns at once when the flag is already off. Only this one
// flag is removed; the others are kept.
void TfrmCorvane::leaveStayOnTop()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const Qt::WindowFlags flags = windowFlags() & ~Qt::WindowStaysOnTopHint;
    if (QWindow *handle = windowHandle(); handle && isVisible()) {
        // Changed in place: recreating the shown window would take its activation away.
        overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TfrmCorvane::showPage(QWidget *page)
{
    // Choosing a page from the menu is not a tab change by the user.
    {
        // With the signal blocked pcMainChange() does not run, so neither the clinic check nor its
        // message comes up.
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(page);
    }
    page->setFocus(Qt::OtherFocusReason);
}

// Sends the user back to Demographics when checkClinicShown() has a message. Putting the tab back
// fires this handler again, and m_inTabCheck stops that second run before it repeats the message.
// While the session is not running, only the stay-on-top flag is dealt with.
void TfrmCorvane::pcMainChange()
{
    leaveStayOnTop();
    if (m_inTabCheck || !m_session.running())
        return;
    if (const std::optional<cvn::AppMessage> message =
            cvn::checkClinicShown(pnlTop->clinicText())) {
        m_inTabCheck = true;
        m_session.showMessage(*message);
        pcMain->setCurrentWidget(tsDem);
        pnlTop->focusClinic();
        m_inTabCheck = false;
    }
}

QString TfrmCorvane::helpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Corvane_help_file.html"));
}

void TfrmCorvane::mnuCorvaneHelpClick()
{
    showHelp(QString());
}

void TfrmCorvane::showHelp(const QString &keyword)
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // Created on first use and kept, as a child of this window, for later topics.
    if (!m_help)
        m_help = new TfrmHelp(this);
    m_help->showTopic(helpFilePath(), cvn::helpAnchorFor(keyword));
}

void TfrmCorvane::endAtRuntime()
{
    // Ending after the window was shown goes through closing, so that the chart lock
    // taken at start-up is released where the connection still allows it.
    if (m_session.phase() == cvn::SessionPhase::Loading)
        return; // start-up ends by itself once its guard returns
    // The order matters: closeEvent() does its work before quit() ends the event loop. A second
    // request finds the phase at Closing, and closeEvent() accepts it at once.
    close();
    QCoreApplication::quit();
}

// Runs the close steps once. The phase is set before them because a message or a lost connection
// during the sequence can ask to close again; that nested close finds Closing and is accepted
// without repeating them.
void TfrmCorvane::closeEvent(QCloseEvent *event)
{
    if (m_session.phase() == cvn::SessionPhase::Closing) {
        event->accept();
        return;
    }
    m_session.setPhase(cvn::SessionPhase::Closing);
    TfraNoteEditor &note = tsExit->noteEditor();
    // The id passed is that of the pending note, or an empty string when none is pending.
    cvn::runCloseSequence(m_session,
                          note.notePending() ? m_session.values().NoteDocumentId : QString(),
                          [&note]() { note.signPendingNote(); });
    // The sequence may call signPendingNote(), so the signature code is wiped only after it.
    note.wipeSignatureCode();
    m_session.finish();
    m_timeout.remove();
    event->accept();
}
