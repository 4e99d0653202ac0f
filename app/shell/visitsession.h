// The run of one patient: the run values, the clinic's site parameters, the working copy of
// the visit's INR, and the services every frame and dialog works with (the procedure call,
// the guarded call for handlers, message boxes, speech and the clock). The main window
// creates it at start-up and hands it by reference to every frame and dialog it builds;
// frames read what another page shows from here, never from that page's widgets.
#pragma once

#include "app/record/siteparams.h"
#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class EBrokerError;

namespace cvn {

class Clock;

// Thrown by the program's procedure call after the call layer has shown its "Server Error"
// box: the handler gets no result and no second box is shown.
class ServerErrorShown : public std::exception
{
public:
    const char *what() const noexcept override { return "server error (shown)"; }
};

// The application's standard display of a failure that reached a handler.
AppMessage standardErrorMessage(const QString &text);

// Where the run has come: the handlers of the header and the pages do nothing while the
// window loads or closes.
enum class SessionPhase { Loading, Running, Closing };

class VisitSession : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // The server procedure with literal parameters. Broker failures are thrown.
        ProcedureCall call;
        // Whether the connection to the server is still there.
        std::function<bool()> connected;
        // Speaks a text to a running screen reader (nothing without one).
        std::function<void(const QString &)> speak;
    };
    // A procedure with one list parameter (subscript and value in order), called on the
    // broker directly, outside the call log. Broker failures are thrown.
    using ListCall = std::function<QStringList(const QString &procedure,
                                               const QList<QPair<QString, QString>> &entries)>;
    // One parameter of a call with literal and list parameters side by side.
    struct CallParameter
    {
        QString literal;
        bool isList = false;
        QList<QPair<QString, QString>> entries; // subscript and value, in order

        static CallParameter text(const QString &value) { return {value, false, {}}; }
        static CallParameter list(QList<QPair<QString, QString>> entries)
        {
            return {QString(), true, std::move(entries)};
        }
    };
    // A procedure with literal and list parameters, through the call layer (and its call
    // log). Broker failures are thrown.
    using ParamsCall = std::function<QStringList(const QString &procedure,
                                                 const QList<CallParameter> &parameters)>;

    explicit VisitSession(Services services, QObject *parent = nullptr);

    RunValues &values() { return m_values; }
    const RunValues &values() const { return m_values; }
    SiteParameters &site() { return m_site; }
    const SiteParameters &site() const { return m_site; }

    SessionPhase phase() const { return m_phase; }
    void setPhase(SessionPhase phase) { m_phase = phase; }
    bool running() const { return m_phase == SessionPhase::Running; }

    // The visit's encounter data may be entered (site parameter record).
    bool encounterGroupEnabled() const { return m_encounterGroupEnabled; }
    void setEncounterGroupEnabled(bool enabled) { m_encounterGroupEnabled = enabled; }

    // The title of the INR chart, which follows the goal range.
    QString chartTitle() const { return m_chartTitle; }
    void setChartTitle(const QString &title);

    // The INR the visit is about (shown in the header, copied to the new entry, read by
    // completion): its text (may begin with "<" or ">") and its date in the short format.
    QString visitInrValue() const { return m_visitInrValue; }
    QString visitInrDate() const { return m_visitInrDate; }
    void setVisitInr(const QString &value, const QString &dateText);
    // The hematocrit shown as the last one (the record's, or an outside lab's that replaced
    // it): its text and its date text.
    QString visitHctValue() const { return m_visitHctValue; }
    QString visitHctDate() const { return m_visitHctDate; }
    void setVisitHct(const QString &value, const QString &dateText);

    // The raw procedure call, for the widget-free sequences (start-up, record load, filing)
    // that run inside a guard of their own. Broker failures are thrown.
    const ProcedureCall &procedureCall() const { return m_services.call; }

    // The server call of a handler: a failure is shown in the standard error display (the
    // call layer has shown a server error already), the handler gets nothing, and a lost
    // connection ends the program in order.
    std::optional<QStringList> guardedCall(const QString &procedure,
                                           const QStringList &parameters = {});

    void setListCall(ListCall call) { m_listCall = std::move(call); }
    // The same for a procedure with one list parameter (setListCall).
    std::optional<QStringList> guardedListCall(const QString &procedure,
                                               const QList<QPair<QString, QString>> &entries);

    void setParamsCall(ParamsCall call) { m_paramsCall = std::move(call); }
    // The same for a procedure with literal and list parameters (setParamsCall).
    std::optional<QStringList> guardedParamsCall(const QString &procedure,
                                                 const QList<CallParameter> &parameters);

    // Runs a sequence of server calls under the same guard: its result, or nothing when a
    // call failed. The sequence works on copies so that a failure leaves the window as it
    // was.
    template<typename F>
    auto guarded(F &&sequence) -> std::optional<std::invoke_result_t<F>>
    {
        // Once the run has ended (the chart released), a handler that resumes after a
        // modal window reaches the server no more.
        if (m_finished)
            return std::nullopt;
        try {
            return std::forward<F>(sequence)();
        } catch (...) {
            failed(std::current_exception());
            return std::nullopt;
        }
    }
    template<typename F>
    bool guardedAction(F &&sequence)
    {
        return guarded([&sequence]() {
                   std::forward<F>(sequence)();
                   return true;
               })
            .has_value();
    }

    // Shows a message box through the program's message-box service; the answer code.
    int showMessage(const AppMessage &message) const;
    void speak(const QString &text) const;
    const Clock &clock() const;

    // The chart lock of this run was taken (start-up); a failure or a time-out before the
    // window shows must release it.
    bool chartLocked() const { return m_chartLocked; }
    void setChartLocked(bool locked) { m_chartLocked = locked; }
    // The run is over: no further server calls.
    void finish() { m_finished = true; }
    bool finished() const { return m_finished; }

    // True once a lost connection has ended the run.
    bool connectionLost() const { return m_connectionLost; }
    bool serverReachable() const;

Q_SIGNALS:
    void visitInrChanged();
    void visitHctChanged();
    void chartTitleChanged(const QString &title);
    // The connection is gone: the window ends the program in order (it releases the chart
    // lock where it still can).
    void endProgramRequested();

private:
    void failed(const std::exception_ptr &error);

    Services m_services;
    ListCall m_listCall;
    ParamsCall m_paramsCall;
    RunValues m_values;
    SiteParameters m_site;
    SessionPhase m_phase = SessionPhase::Loading;
    bool m_encounterGroupEnabled = false;
    bool m_connectionLost = false;
    bool m_chartLocked = false;
    bool m_finished = false;
    QString m_chartTitle;
    QString m_visitInrValue;
    QString m_visitInrDate;
    QString m_visitHctValue;
    QString m_visitHctDate;
};

} // namespace cvn
