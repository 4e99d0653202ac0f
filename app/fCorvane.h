// The main window: one patient per process. It owns the run values, the header panel and
// the tab pages (each a frame of its own), the menus, the start-up sequence and closing;
// the rules it follows live in the widget-free files next to it.
#pragma once

#include "app/appmessage.h"
#include "app/inactivity.h"
#include "app/runvalues.h"
#include "app/siteparams.h"
#include "app/startup.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QTabWidget;
class TfraDemographics;
class TfraEnterInfo;
class TfraExit;
class TfraFlowsheet;
class TfraHeader;
class TfraPreferences;
class TfraUtilities;

// What the main window needs of the world outside it.
struct CorvaneServices
{
    // The program's command line (program first).
    QStringList arguments;
    // ConnectToServer with the application context; it reports its own errors.
    std::function<bool()> connectToServer;
    std::function<std::optional<QString>()> brokerLastError;
    cvn::ProcedureCall call;
    std::function<bool(const QString &key)> hasSecurityKey;
    // How many calls the call log keeps.
    std::function<void(int limit)> setCallLogLimit;
    // The call-log viewer ("Last Broker Call").
    std::function<void()> showCallLog;
    // The diagnosis lookup for the indication "Other": code ^ text, empty when cancelled.
    std::function<QString()> lookUpOtherDiagnosis;
    // The countdown before an idle close; true when the user keeps working. Empty: the
    // countdown dialog.
    cvn::InactivityTimeout::Countdown countdown;
    // Opens the help file; empty: with the desktop's viewer.
    std::function<void(const QString &file)> openHelp;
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
    const cvn::RunValues &runValues() const { return m_values; }
    const cvn::SiteParameters &siteParameters() const { return m_site; }
    cvn::InactivityTimeout &inactivityTimeout() { return m_timeout; }
    // The chart's title for the goal range (the chart itself comes with the record).
    QString chartTitle() const { return m_chartTitle; }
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

    // The help file beside the program.
    static QString HelpFilePath();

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
    QAction *mnuUndo = nullptr;
    QAction *mnuCut = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuPaste = nullptr;
    QMenu *mnuView = nullptr;
    QAction *mnuDemographics = nullptr;
    QAction *mnuPtPreferences = nullptr;
    QAction *mnuFlowSheet = nullptr;
    QAction *mnuEnterInformation = nullptr;
    QAction *mnuEnterOutsideLab = nullptr;
    QAction *mnuNewFlowSheetEntry = nullptr;
    QAction *Complications1 = nullptr;
    QAction *mnuExitTab = nullptr;
    QAction *mnuUtilities = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuCorvaneHelp = nullptr;
    QAction *mnuHelpBroker = nullptr;
    QAction *mnuAbout = nullptr;

    // The edit control the Edit menu acts on (set when the menu opens).
    QWidget *editControl() const { return m_editCtrl; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void FormCreate();
    void FormActivate();
    void leaveStayOnTop();
    void showPage(QWidget *page);
    void pcMainChange();
    void mnuEditOpen();
    void mnuCorvaneHelpClick();
    void endAtRuntime();

    // Header choices (fCorvaneHeader.cpp).
    void wireHeader();
    void applyClinics(const cvn::ClinicList &clinics);
    void applySiteLoad(const cvn::SiteLoad &load);
    void cbxSiteChange();
    void cbxIndicChange();
    void cbxINRGoalChange();
    void btnNGOKClick();
    void btnNGCloseClick();
    void leftField(QWidget *field);
    void checkLeftField(QWidget *field);
    void appFocusChanged(QWidget *old, QWidget *now);

    CorvaneServices m_services;
    cvn::RunValues m_values;
    cvn::SiteParameters m_site;
    bool m_encounterGroupEnabled = false;
    cvn::StartupOutcome m_outcome;
    cvn::QtTimerBackend m_timerBackend;
    cvn::InactivityTimeout m_timeout;
    QPointer<QWidget> m_splash;
    QPointer<QWidget> m_editCtrl;
    QString m_chartTitle;
    bool m_loading = true;
    bool m_closing = false;
    bool m_inTabCheck = false;
    bool m_inLeaveCheck = false;
    bool m_closingFromTimeout = false;
};
