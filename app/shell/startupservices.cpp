/*
 * Ties the program's windows to its call layer. installProgramServices sets up the message boxes,
 * sign-on windows and busy cursor, and makeServices fills a table of callables that forward to the
 * shared call functions; makeServices itself connects nothing until connectToServer is invoked.
 */
#include "app/shell/startupservices.h"

#include "app/shell/serverlink.h"
#include "broker/busycursor.h"
#include "broker/rpccall.h"
#include "broker/ui/fxBroker.h"
#include "broker/ui/widgetsignonui.h"
#include "common/widgetmsgbox.h"

#include <QApplication>
#include <QCursor>

namespace cvn {

void installProgramServices(bool onScreenMessages)
{
    if (onScreenMessages)
        installWidgetMessageBoxes();
    installWidgetSignonUi();
    installCallLayerWindows();
    BusyCursorHooks hooks;
    hooks.show = []() {
        // Qt stacks override cursors, so a second one is not pushed over one already showing;
        // false reports that none was set.
        if (QApplication::overrideCursor())
            return false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return true;
    };
    hooks.restore = []() { QApplication::restoreOverrideCursor(); };
    hooks.reset = []() {
        // Pops the whole stack, including cursors set elsewhere.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    setBusyCursorHooks(std::move(hooks));
}

CorvaneServices makeServices(const QStringList &arguments)
{
    CorvaneServices services;
    services.arguments = arguments;
    // The list is captured by copy, so the callable stays valid after the caller's arguments are
    // gone.
    services.connectToServer = [arguments]() {
        return connectWithArguments(arguments, applicationContext());
    };
    services.brokerLastError = &sharedBrokerLastError;
    services.call = &callServerProcedure;
    services.listCall = &callWithListParameter;
    services.paramsCall = &callWithParameters;
    services.directParamsCall = &callDirectWithParameters;
    services.connected = &serverConnected;
    services.installApplicationEnder = [](std::function<void()> ender) {
        setApplicationEnder(std::move(ender));
    };
    services.hasSecurityKey = [](const QString &key) { return HasSecurityKey(key); };
    services.setCallLogLimit = [](int limit) { SetRPCLogLimit(limit); };
    services.showCallLog = []() { ShowCallLog(QApplication::activeWindow()); };
    return services;
}

} // namespace cvn
