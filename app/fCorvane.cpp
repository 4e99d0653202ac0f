/*
 * Builds the window in the constructor and runs the whole start-up there, before it is ever shown:
 * widgets first, then menus, then the header's signals, then the start-up sequence. The sequence
 * fills m_values and reports back through hooks that write into the header. After that the window
 * reacts to activation, tab changes, menus, the idle timer and closing. Flags such as m_loading,
 * m_closing and m_inTabCheck keep handlers quiet while the window itself causes the changes.
 * Ending after start-up leads through closeEvent, where the close sequence makes its server calls.
 */
#include "app/fCorvane.h"

#include "app/editmenu.h"
#include "app/fAbout.h"
#include "app/fTimeout.h"
#include "app/fraDemographics.h"
#include "app/fraEnterInfo.h"
#include "app/fraExit.h"
#include "app/fraFlowsheet.h"
#include "app/fraHeader.h"
#include "app/fraPreferences.h"
#include "app/fraUtilities.h"
#include "app/mainwindowrules.h"
#include "app/speaker.h"
#include "common/screenreader.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The object name gives the action a fixed handle for lookup, apart from its visible caption with
// the ampersand.
QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Members are initialised in the order of the header, so m_services is already filled when
// m_timeout reads the countdown from it. The timer backend's callback names m_timeout before that
// member exists, which works because it is only called when the timer runs out. In the body,
// buildWindow must come first: the menus, wireHeader and FormCreate all use the pages and the
// header panel it creates.
TfrmCorvane::TfrmCorvane(CorvaneServices services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_timerBackend([this]() { m_timeout.expire(); })
    , m_timeout(
          m_timerBackend,
          m_services.countdown ? m_services.countdown : [this]() { return TfrmTimeout::Run(this); })
{
    setObjectName(QStringLiteral("frmCorvane"));
    setWindowTitle(QStringLiteral("Corvane"));
    buildWindow();
    buildMenus();
    wireHeader();
    FormCreate();
}

// Undoes what wireHeader set up. Without it, children destroyed later by the base class could
// still send focus changes and events to a window whose own members are gone.
TfrmCorvane::~TfrmCorvane()
{
    // The children go after this body: their focus changes must not reach this window.
    disconnect(qApp, nullptr, this, nullptr);
    // Asks every descendant of the header, not just the watched fields; removing a filter that was
    // never installed does nothing.
    for (QObject *watched : pnlTop->findChildren<QObject *>())
        watched->removeEventFilter(this);
    // Needed for a window destroyed without being closed; after a close or an ended start-up the
    // timer has been removed before.
    m_timeout.remove();
}

// Creates the header above the tab pages in a client area of fixed size. The pages are made with
// the tab widget as parent, so Qt's ownership deletes them with the window.
void TfrmCorvane::buildWindow()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(609, 607);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTop = new TfraHeader(client);
    layout->addWidget(pnlTop);

    pcMain = new QTabWidget(client);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(pcMain, 1);
    tsDem = new TfraDemographics(pcMain);
    tsUp = new TfraPreferences(pcMain);
    tsFlow = new TfraFlowsheet(pcMain);
    tsInfo = new TfraEnterInfo(pcMain);
    tsExit = new TfraExit(pcMain);
    tsSTAT = new TfraUtilities(pcMain);
    // One row per page, in the order the tabs appear. The help keyword is kept apart from the
    // caption because they can differ, as with "Pt Preferences" and "Patient Preferences".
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
    // Connected after the tabs are added, since adding the first page to an empty tab widget
    // already changes the current index.
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmCorvane::pcMainChange);
    connect(tsDem, &TfraDemographics::pressed, this, &TfrmCorvane::leaveStayOnTop);
    tsSTAT->setProcedureCall(m_services.call);
    tsSTAT->setSpeaker(&cvn::SpeakToScreenReader);

    setCentralWidget(client);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
}

// Creates the menus and ties each action to its handler. The actions are members, so that
// mnuEditOpen and FormCreate can enable, disable or show them later.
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
    mnuUndo = item(mnuEdit, "mnuUndo", QStringLiteral("&Undo"));
    mnuEdit->addSeparator();
    mnuCut = item(mnuEdit, "mnuCut", QStringLiteral("Cu&t"));
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("&Copy"));
    mnuPaste = item(mnuEdit, "mnuPaste", QStringLiteral("&Paste"));
    connect(mnuEdit, &QMenu::aboutToShow, this, &TfrmCorvane::mnuEditOpen);
    // Runs one operation on the control that mnuEditOpen remembered. The three editor classes
    // share no base with undo, cut, copy and paste, so the generic operation is instantiated for
    // each. If the control has been destroyed, the guarded pointer is null, every cast fails and
    // nothing happens.
    const auto onEdit = [this](auto operation) {
        QWidget *target = m_editCtrl;
        if (auto *line = qobject_cast<QLineEdit *>(target))
            operation(line);
        else if (auto *text = qobject_cast<QTextEdit *>(target))
            operation(text);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(target))
            operation(plain);
    };
    connect(mnuUndo, &QAction::triggered, this, [onEdit]() { onEdit([](auto *e) { e->undo(); }); });
    connect(mnuCut, &QAction::triggered, this, [onEdit]() { onEdit([](auto *e) { e->cut(); }); });
    connect(mnuCopy, &QAction::triggered, this, [onEdit]() { onEdit([](auto *e) { e->copy(); }); });
    connect(mnuPaste, &QAction::triggered, this,
            [onEdit]() { onEdit([](auto *e) { e->paste(); }); });

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuDemographics = item(mnuView, "mnuDemographics", QStringLiteral("&Demographics"));
    mnuPtPreferences = item(mnuView, "mnuPtPreferences", QStringLiteral("&Pt Preferences"));
    mnuFlowSheet = item(mnuView, "mnuFlowSheet", QStringLiteral("&Flowsheet"));
    mnuEnterInformation =
        item(mnuView, "mnuEnterInformation", QStringLiteral("&Enter Information"));
    mnuEnterOutsideLab =
        item(mnuView, "mnuEnterOutsideLab", QStringLiteral("Enter Outside Lab Data"));
    mnuNewFlowSheetEntry =
        item(mnuView, "mnuNewFlowSheetEntry", QStringLiteral("New Flow Sheet Entry"));
    Complications1 = item(mnuView, "Complications1", QStringLiteral("Complications"));
    mnuExitTab = item(mnuView, "mnuExitTab", QStringLiteral("Ex&it Tab"));
    mnuUtilities = item(mnuView, "mnuUtilities", QStringLiteral("&Utilities"));
    connect(mnuDemographics, &QAction::triggered, this, [this]() {
        showPage(tsDem);
        tsDem->update();
    });
    connect(mnuPtPreferences, &QAction::triggered, this, [this]() { showPage(tsUp); });
    connect(mnuFlowSheet, &QAction::triggered, this, [this]() { showPage(tsFlow); });
    connect(mnuEnterInformation, &QAction::triggered, this, [this]() { showPage(tsInfo); });
    connect(mnuEnterOutsideLab, &QAction::triggered, this,
            [this]() { tsInfo->pcInfo->setCurrentWidget(tsInfo->tsOLD); });
    connect(mnuNewFlowSheetEntry, &QAction::triggered, this,
            [this]() { tsInfo->pcInfo->setCurrentWidget(tsInfo->tsNewFSEntry); });
    // The complications entry comes with its page; until then the item shows the page.
    connect(Complications1, &QAction::triggered, this, [this]() {
        showPage(tsInfo);
        tsInfo->pcInfo->setCurrentWidget(tsInfo->tsComplications);
    });
    connect(mnuExitTab, &QAction::triggered, this, [this]() {
        // Blocks the tab widget's signal until the lambda ends, so pcMainChange and its clinic
        // check do not run. Unlike showPage, the focus moves to the page only when the patient is
        // not new.
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(tsExit);
        if (!m_values.IsNewPatient)
            tsExit->setFocus(Qt::OtherFocusReason);
    });
    connect(mnuUtilities, &QAction::triggered, this, [this]() { showPage(tsSTAT); });

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuCorvaneHelp = item(mnuHelp, "mnuCorvaneHelp", QStringLiteral("&Contents"));
    mnuHelpBroker = item(mnuHelp, "mnuHelpBroker", QStringLiteral("&Last Broker Call"));
    // Hidden and disabled until FormCreate learns from the start-up outcome that this user gets
    // the entry.
    mnuHelpBroker->setVisible(false);
    mnuHelpBroker->setEnabled(false);
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("&About Corvane"));
    connect(mnuCorvaneHelp, &QAction::triggered, this, &TfrmCorvane::mnuCorvaneHelpClick);
    connect(mnuHelpBroker, &QAction::triggered, this, [this]() {
        if (m_services.showCallLog)
            m_services.showCallLog();
    });
    connect(mnuAbout, &QAction::triggered, this, [this]() { TfrmAboutCVN::Execute(this); });

    // The menu bar takes its height from the window, so it is added to the client's 607. With a
    // bar of 22 pixels, for instance, the window becomes 609 by 629.
    setFixedSize(609, 607 + bar->sizeHint().height());
}

// Hands the start-up sequence a set of hooks and runs it to its end inside the constructor. The
// hooks capture this window, and the sequence is a local object, so they are not needed once this
// method returns. The result goes to m_outcome, which startupEnded reports to the caller.
void TfrmCorvane::FormCreate()
{
    cvn::StartupHooks hooks;
    // The time-out gets its action and its condition as callbacks, so the condition is evaluated
    // against the m_values of that moment. The call log limit is set in the same step when the
    // service exists.
    hooks.installTimer = [this]() {
        m_timeout.install([this]() { TimeOutAction(); }, [this]() { return TimeoutCondition(); });
        if (m_services.setCallLogLimit)
            m_services.setCallLogLimit(50);
    };
    hooks.connectToServer = m_services.connectToServer;
    hooks.brokerLastError = m_services.brokerLastError;
    hooks.hasSecurityKey = m_services.hasSecurityKey;
    hooks.setTimeoutInterval = [this](unsigned ms) { m_timeout.setInterval(ms); };
    hooks.patientIdentified = [this](const cvn::RunValues &values,
                                     const cvn::PatientLine &patient) {
        pnlTop->lblPname->setCaption(values.PatientName + u' ');
        pnlTop->lblSSN->setCaption(patient.SsnText);
    };
    hooks.clinicsLoaded = [this](const cvn::RunValues &, const cvn::ClinicList &clinics) {
        applyClinics(clinics);
    };
    // The same applySiteLoad serves a later change of clinic, so start-up and cbxSiteChange fill
    // the header alike.
    hooks.siteParametersLoaded = [this](const cvn::RunValues &, const cvn::SiteLoad &load) {
        applySiteLoad(load);
    };
    hooks.presentNewPatient = [this](cvn::RunValues &) { tsDem->pnlNewPt->show(); };
    // Tab stops on static texts are useful only to a screen reader; for other users they would
    // just lengthen the way through the header.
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
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(tsDem);
    }

    cvn::StartupSequence sequence(m_services.call, {}, std::move(hooks));
    // run changes m_values as it goes, so after an exception they may be only partly filled.
    // Setting endProgram then keeps closeEvent from running the close sequence on them.
    try {
        m_outcome = sequence.run(m_values, m_services.arguments);
    } catch (const std::exception &error) {
        // A broker failure in the middle of start-up: the message tells what happened.
        ShowMsgBox(QString::fromUtf8(error.what()), QStringLiteral("Error"), MB_OK | MB_ICONSTOP);
        m_outcome.endProgram = true;
    }
    // An ended start-up never shows the window, so the idle timer must not stay active for it.
    if (m_outcome.endProgram)
        m_timeout.remove();
    else if (m_outcome.showBrokerMenu) {
        mnuHelpBroker->setVisible(true);
        mnuHelpBroker->setEnabled(true);
    }
    // Cleared last: until here the header and tab handlers return early, and TimeOutAction treats
    // an expiry as one during start-up.
    m_loading = false;
}

// Only direct children get an explicit state; deeper widgets follow their parents by Qt's own
// rule. Children that are not widgets, such as layouts, are skipped by the cast. A null container
// is accepted and ignored.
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
    // StrongFocus accepts the focus by Tab and by click.
    for (QWidget *w : pnlTop->staticTexts())
        w->setFocusPolicy(Qt::StrongFocus);
}

void TfrmCorvane::SetDosingTabOrders()
{
    // The dosing grid arrives with the visit entry; nothing to order yet.
}

// Binds the widget-free rule of the same name to this run's values; the cvn qualifier is what
// keeps the call from recursing into this method.
bool TfrmCorvane::TimeoutCondition() const
{
    return cvn::TimeoutCondition(m_values);
}

// Called when the idle time has run out. Start-up and normal running end differently: in the first
// case the process stops at once, in the second the window closes through closeEvent, so that the
// close sequence runs.
void TfrmCorvane::TimeOutAction()
{
    if (m_loading) {
        // Start-up is waiting on a message the user left (the time-out's condition holds
        // only before the chart lock is taken): nothing was written, the program ends here.
        std::fflush(stdout);
        // quick_exit runs no destructors and does not unwind the waiting start-up code. It does
        // not flush the standard streams either, hence the fflush before it.
        std::quick_exit(EXIT_SUCCESS);
    }
    // Tells closeEvent not to show an error box, which would wait for a user who is away. A
    // failure then comes out of close() as an exception and ends the process with a failure code.
    m_closingFromTimeout = true;
    try {
        close();
    } catch (...) {
        // The chart must not stay open on an unattended workstation.
        std::quick_exit(EXIT_FAILURE);
    }
    m_closingFromTimeout = false;
}

// The activation event also arrives when the window loses its activation, so isActiveWindow picks
// out the gain. Once closing has begun, activation work is left out.
void TfrmCorvane::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing)
        FormActivate();
}

// Runs on every activation, not just the first. The splash and stay-on-top steps have nothing left
// to do after the first time, while the INR value, its date and today's date are copied afresh to
// the entry page, whose inner tab is chosen again.
void TfrmCorvane::FormActivate()
{
    // The splash belongs to someone else and is held by a guarded pointer, which turns null if it
    // is deleted earlier. deleteLater leaves the deletion to the event loop.
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    leaveStayOnTop();
    if (const std::optional<cvn::AppMessage> reminder = cvn::TakeActivationReminder(m_values))
        showAppMessage({}, *reminder);
    tsInfo->lblNINRval->setText(pnlTop->lblINRval->text());
    tsInfo->lblNidate->setText(pnlTop->lblINRdt->text());
    tsInfo->lblNdate->setText(m_values.ServerToday);
    // The weekly total (edtTotM) arrives with the dosing entry.
    tsInfo->pcInfo->setCurrentWidget(cvn::ShowOutsideLabPage(QString()) ? tsInfo->tsOLD
                                                                        : tsInfo->tsNewFSEntry);
}

// Drops the stay-on-top flag the first time the user does something with the window. Later calls
// return at once, so any handler may call it freely.
void TfrmCorvane::leaveStayOnTop()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const Qt::WindowFlags flags = windowFlags() & ~Qt::WindowStaysOnTopHint;
    if (QWindow *handle = windowHandle(); handle && isVisible()) {
        // Changed in place: recreating the shown window would take its activation away.
        overrideWindowFlags(flags);
        // overrideWindowFlags changes only what the widget records; the native window learns of
        // the new flags through this call. Both are needed to keep the two in step.
        handle->setFlags(flags);
    } else {
        // With no visible native window there is no activation to lose, so the ordinary call will
        // do.
        setWindowFlags(flags);
    }
}

// Used by the View menu. The signal is blocked only for the switch and released before the focus
// moves, so pcMainChange is not called but focus handling works as usual.
void TfrmCorvane::showPage(QWidget *page)
{
    // Choosing a page from the menu is not a tab change by the user.
    {
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(page);
    }
    page->setFocus(Qt::OtherFocusReason);
}

// Lets the user leave for another tab only when the clinic passes its check. Otherwise the message
// is shown, the tab goes back to Demographics and the focus to the clinic's edit box.
void TfrmCorvane::pcMainChange()
{
    leaveStayOnTop();
    if (m_inTabCheck || m_loading)
        return;
    if (const std::optional<cvn::AppMessage> message =
            cvn::CheckClinicShown(pnlTop->cbxSite->text())) {
        // Going back to Demographics emits currentChanged again. The flag stops that nested call,
        // which would otherwise repeat the check and the message.
        m_inTabCheck = true;
        showAppMessage({}, *message);
        pcMain->setCurrentWidget(tsDem);
        pnlTop->cbxSite->editBox()->setFocus(Qt::OtherFocusReason);
        m_inTabCheck = false;
    }
}

// Takes a snapshot of the focused control as the Edit menu opens and lets EditMenuFor decide which
// items are enabled. The control is remembered because the actions run later, when the menu may
// have moved the focus.
void TfrmCorvane::mnuEditOpen()
{
    QWidget *focused = QApplication::focusWidget();
    cvn::FocusedControl control;
    // Reset first, so that with the focus on a button, say, no earlier edit control remains the
    // target. The default FocusedControl then goes to the rule.
    m_editCtrl = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focused)) {
        m_editCtrl = line;
        control.isEditControl = true;
        // The edit box of a combo box is not a plain edit: it counts as read-only.
        const bool inCombo = qobject_cast<TQXComboBox *>(line->parentWidget())
            || qobject_cast<QComboBox *>(line->parentWidget());
        control.isPlainEdit = !inCombo;
        control.readOnly = line->isReadOnly();
        control.canUndo = line->isUndoAvailable();
        control.selectionLength = static_cast<int>(line->selectedText().size());
    } else if (auto *text = qobject_cast<QTextEdit *>(focused)) {
        m_editCtrl = text;
        control.isEditControl = true;
        control.isPlainEdit = true;
        control.readOnly = text->isReadOnly();
        control.canUndo = text->document()->isUndoAvailable();
        control.selectionLength = static_cast<int>(text->textCursor().selectedText().size());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused)) {
        m_editCtrl = plain;
        control.isEditControl = true;
        control.isPlainEdit = true;
        control.readOnly = plain->isReadOnly();
        control.canUndo = plain->document()->isUndoAvailable();
        control.selectionLength = static_cast<int>(plain->textCursor().selectedText().size());
    }
    // The clipboard may offer no data object at all, hence the null check. An image without text,
    // or an empty text, counts as nothing to paste.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    const cvn::EditMenuState state =
        cvn::EditMenuFor(control, clip && clip->hasText() && !clip->text().isEmpty());
    mnuUndo->setEnabled(state.undo);
    mnuCut->setEnabled(state.cut);
    mnuCopy->setEnabled(state.copy);
    mnuPaste->setEnabled(state.paste);
}

QString TfrmCorvane::HelpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Corvane_help_file.html"));
}

// The working directory of the whole process moves to the program's folder and stays there. The
// path itself is built from that folder and does not depend on the move.
void TfrmCorvane::mnuCorvaneHelpClick()
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const QString file = HelpFilePath();
    if (m_services.openHelp)
        m_services.openHelp(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Used when a change of clinic decides to end the program.
void TfrmCorvane::endAtRuntime()
{
    // Ending after the window was shown goes through closing, so that the chart lock
    // taken at start-up is released.
    close();
    // close() has run closeEvent to its end by now, so the server calls are done before the event
    // loop is told to stop.
    QCoreApplication::quit();
}

// Runs the close sequence once and then accepts the event. A user's close goes ahead even after an
// error, which is shown first. During a time-out close the exception is left to TimeOutAction.
void TfrmCorvane::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Set before the server calls, so that a second close, an activation or a focus change during
    // them or during the error box does not start work again.
    m_closing = true;
    // After an ended start-up there is nothing for the close sequence to finish, so only the timer
    // is removed.
    if (!m_outcome.endProgram) {
        // The note of this run arrives with the progress notes; none can be pending yet.
        const QString noteDocumentId;
        if (m_closingFromTimeout) {
            cvn::RunCloseSequence(m_services.call, {}, m_values, noteDocumentId, {});
        } else {
            try {
                cvn::RunCloseSequence(m_services.call, {}, m_values, noteDocumentId, {});
            } catch (const std::exception &error) {
                ShowMsgBox(QString::fromUtf8(error.what()), QStringLiteral("Error"),
                           MB_OK | MB_ICONSTOP);
            }
        }
    }
    m_timeout.remove();
    event->accept();
}
