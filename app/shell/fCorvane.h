// The main window: one patient per process. It is a shell: it creates the session of the
// run and hands it to the header panel and the tab pages (each a frame that owns its
// widgets and handlers), and keeps the menus, the start-up sequence, the window's own acts
// (stay-on-top, showing a page, ending the program) and closing.
#pragma once

#include "app/shell/inactivity.h"
#include "app/shell/startup.h"
#include "app/shell/visitsession.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QTabWidget;
class TBridgeCommentDlg;
class TQN508AccessibilityManager;
class TDSNData;
class TfrmCosign;
class TfrmDSN;
class TfraDemographics;
class TfraEnterInfo;
class TfraExit;
class TfraFlowsheet;
class TfraHeader;
class TfraPreferences;
class TfraUtilities;
class TfrmHelp;

namespace cvn {
class EditMenuActions;
class FileVisit;
struct FileVisitForm;
} // namespace cvn

// What the main window needs of the world outside it.
struct CorvaneServices
{
    // The program's command line (program first).
    QStringList arguments;
    // ConnectToServer with the application context; it reports its own errors.
    std::function<bool()> connectToServer;
    std::function<std::optional<QString>()> brokerLastError;
    cvn::ProcedureCall call;
    // A procedure with one list parameter, on the broker directly (not in the call log).
    std::function<QStringList(const QString &, const QList<QPair<QString, QString>> &)> listCall;
    // A procedure with literal and list parameters, through the call log.
    cvn::VisitSession::ParamsCall paramsCall;
    // The same on the broker directly, outside the call log (the flowsheet's corrections).
    cvn::VisitSession::ParamsCall directParamsCall;
    // Whether the connection to the server is still there.
    std::function<bool()> connected;
    std::function<bool(const QString &key)> hasSecurityKey;
    // How many calls the call log keeps.
    std::function<void(int limit)> setCallLogLimit;
    // The call-log viewer ("Last Broker Call").
    std::function<void()> showCallLog;
    // The diagnosis lookup for the indication "Other": code ^ text, empty when cancelled.
    // Empty: the lexicon lookup dialog over the session's server calls.
    std::function<QString()> lookUpOtherDiagnosis;
    // The countdown before an idle close; true when the user keeps working. Empty: the
    // countdown dialog.
    cvn::InactivityTimeout::Countdown countdown;
    // Speaks a text to a running screen reader; empty: the speech engine.
    std::function<void(const QString &)> speak;
    // Routes the call layer's end of the program (a server error that took the connection
    // with it) to the window; empty: left as it is.
    std::function<void(std::function<void()> ender)> installApplicationEnder;
};

class TfrmCorvane : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and runs the start-up sequence.
    explicit TfrmCorvane(CorvaneServices services, QWidget *parent = nullptr);
    ~TfrmCorvane() override;

    // Start-up decided to end the program: the window is never shown.
    bool startupEnded() const { return m_outcome.endProgram; }
    const cvn::StartupOutcome &startupOutcome() const { return m_outcome; }
    cvn::VisitSession &session() { return m_session; }
    const cvn::RunValues &runValues() const { return m_session.values(); }
    const cvn::SiteParameters &siteParameters() const { return m_session.site(); }
    cvn::InactivityTimeout &inactivityTimeout() { return m_timeout; }
    // The chart's title for the goal range (the chart itself comes with the record).
    QString chartTitle() const { return m_session.chartTitle(); }
    // The splash screen, closed on the first activation if it still exists.
    void setSplash(QWidget *splash) { m_splash = splash; }

    // Enables or disables a container and its direct children.
    void EnableChildControls(QWidget *container, bool enabled);
    // Static texts and read-only displays become tab stops (for a screen reader).
    void SetStaticTextTabStopTrue();
    void SetDosingTabOrders();
    // The inactivity time-out's condition and action, and the outcome of its last expiry.
    bool TimeoutCondition() const;
    void TimeOutAction();
    bool GetTimedOut() const { return m_timeout.timedOut(); }

    // Builds the heading from the pages and files it with "QXKT1 ADDTOP" (also
    // NextDrawText); false when the call failed (its error has been shown).
    bool AddTop();
    // The bridging-comments dialog, created after the window.
    void setBridgeDialog(TBridgeCommentDlg *dialog);
    // The run's encounter record and service-connection dialog, created after the window:
    // the visit completion asks the questions and files the encounter through them.
    void setEncounterDialog(TfrmDSN &dialog, TDSNData &record);
    // The cosigner dialog of the run: the note's cosigner and the provider of lab orders.
    void setCosignDialog(TfrmCosign &cosign);
    // Temp Save and Complete of the Exit page (its hooks: the cosigner, the note and the
    // consults join here).
    cvn::FileVisit &fileVisit() { return *m_fileVisit; }
    // What the pages hold for the visit completion.
    cvn::FileVisitForm visitForm() const;

    // The help file beside the program.
    static QString helpFilePath();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void FormCreate();
    void FormActivate();
    void leaveStayOnTop();
    void showPage(QWidget *page);
    void pcMainChange();
    void mnuCorvaneHelpClick();
    // The program's help window at the topic of a help keyword (empty: its start).
    void showHelp(const QString &keyword);
    void endAtRuntime();
    // Save/Exit of the preferences: the heading, the team list for a discharge, the end.
    void saveAndExit();
    void releaseChartLockOfStartup();
    // Temp Save (true) or Complete: FileVisit, then the end of the program or the page the
    // refusal points to.
    void fileTheVisit(bool tempSave);

    CorvaneServices m_services;
    cvn::VisitSession m_session;
    cvn::StartupOutcome m_outcome;
    cvn::QtTimerBackend m_timerBackend;
    cvn::InactivityTimeout m_timeout;
    QPointer<QWidget> m_splash;
    TQN508AccessibilityManager *m_access = nullptr;
    QPointer<TfrmHelp> m_help;
    cvn::EditMenuActions *m_editMenu = nullptr;
    std::unique_ptr<cvn::FileVisit> m_fileVisit;
    bool m_inTabCheck = false;

    TfraHeader *pnlTop = nullptr;
    QTabWidget *pcMain = nullptr;
    TfraDemographics *tsDem = nullptr;
    TfraPreferences *tsUp = nullptr;
    TfraFlowsheet *tsFlow = nullptr;
    TfraEnterInfo *tsInfo = nullptr;
    TfraExit *tsExit = nullptr;
    TfraUtilities *tsSTAT = nullptr;

    QMenu *mnuFile = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuView = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuCorvaneHelp = nullptr;
    QAction *mnuHelpBroker = nullptr;
    QAction *mnuAbout = nullptr;
};
