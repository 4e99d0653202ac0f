/*
 * Keeps the shared display values of a visit and runs the handlers' server calls under one guard.
 * An exception in a guarded call reaches failed(), which chooses the box by type, and the caller
 * gets nothing instead of a result. The first failure that shows the connection gone marks the run
 * and asks for the program's end. The setters signal only real changes.
 */
#include "app/shell/visitsession.h"

#include "broker/brokertypes.h"
#include "broker/wsockerror.h"
#include "common/clock.h"

#include <stdexcept>

namespace cvn {

AppMessage standardErrorMessage(const QString &text)
{
    return {text, QStringLiteral("Error"), MB_OK | MB_ICONSTOP};
}

VisitSession::VisitSession(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

void VisitSession::setChartTitle(const QString &title)
{
    if (title == m_chartTitle)
        return;
    m_chartTitle = title;
    Q_EMIT chartTitleChanged(title);
}

void VisitSession::setVisitInr(const QString &value, const QString &dateText)
{
    // Value and date change as a pair: both are stored before the one signal, so a slot never sees
    // a new value with an old date.
    if (value == m_visitInrValue && dateText == m_visitInrDate)
        return;
    m_visitInrValue = value;
    m_visitInrDate = dateText;
    Q_EMIT visitInrChanged();
}

void VisitSession::setVisitHct(const QString &value, const QString &dateText)
{
    if (value == m_visitHctValue && dateText == m_visitHctDate)
        return;
    m_visitHctValue = value;
    m_visitHctDate = dateText;
    Q_EMIT visitHctChanged();
}

std::optional<QStringList> VisitSession::guardedCall(const QString &procedure,
                                                     const QStringList &parameters)
{
    return guarded([&]() { return m_services.call(procedure, parameters); });
}

std::optional<QStringList>
VisitSession::guardedListCall(const QString &procedure,
                              const QList<QPair<QString, QString>> &entries)
{
    return guarded([&]() {
        // Thrown inside the guard, so an unset call ends as an error box and an empty result.
        if (!m_listCall)
            throw std::runtime_error("no list call");
        return m_listCall(procedure, entries);
    });
}

std::optional<QStringList> VisitSession::guardedParamsCall(const QString &procedure,
                                                           const QList<CallParameter> &parameters)
{
    return guarded([&]() {
        if (!m_paramsCall)
            throw std::runtime_error("no call with list parameters");
        return m_paramsCall(procedure, parameters);
    });
}

bool VisitSession::serverReachable() const
{
    // Without a connected service the server counts as reachable; after a recorded loss it never
    // does again.
    return !m_connectionLost && (!m_services.connected || m_services.connected());
}

void VisitSession::failed(const std::exception_ptr &error)
{
    bool lost = false;
    try {
        // Rethrown to sort by type. ServerErrorShown is itself a std::exception, so its handler
        // must come before that one or a second box would appear.
        std::rethrow_exception(error);
    } catch (const ServerErrorShown &) {
        // The call layer has shown the server's error; the connection may be gone with it.
        lost = !serverReachable();
    } catch (const EBrokerError &e) {
        lost = isConnectionLost(e) || !serverReachable();
        // While the run ends, a second failure is not worth a second box.
        if (!m_connectionLost)
            showMessage(standardErrorMessage(e.Message));
    } catch (const std::exception &e) {
        showMessage(standardErrorMessage(QString::fromUtf8(e.what())));
    } catch (...) {
        showMessage(standardErrorMessage(QStringLiteral("An unexpected error occurred.")));
    }
    if (!lost || m_connectionLost)
        return;
    // Set before the signal, so a slot whose own server call fails cannot request the end a second
    // time.
    m_connectionLost = true;
    Q_EMIT endProgramRequested();
}

int VisitSession::showMessage(const AppMessage &message) const
{
    return ShowMsgBox(message.text, message.caption, message.flags);
}

void VisitSession::speak(const QString &text) const
{
    if (m_services.speak)
        m_services.speak(text);
}

const Clock &VisitSession::clock() const
{
    // Qualified, since a plain clock() would call this member again without end.
    return cvn::clock();
}

} // namespace cvn
