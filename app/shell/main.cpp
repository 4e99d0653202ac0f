// Corvane: started by the clinical-record application for one patient ("D=" on the
// command line), against the server named there ("S=", "P=").
#include "app/notes/fCosign.h"
#include "app/record/fBridgeCommentsDialog.h"
#include "app/shell/fCorvane.h"
#include "app/shell/fSplash.h"
#include "app/shell/serverlink.h"
#include "app/shell/startupservices.h"
#include "broker/busycursor.h"
#include "broker/rpccall.h"
#include "common/fileversion.h"
#include "common/firstpaint.h"
#include "common/screenreader.h"
#include "encounter/fDSN.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A silent sign-on for scripted runs (the demo without a screen, the benchmark): the
// codes come as one "access;verify" line on standard input, never on the command line or
// in the environment.
void takeCodesFromStandardInput()
{
    if (qEnvironmentVariable("CORVANE_SIGNON_STDIN") != QLatin1String("1"))
        return;
    QTextStream in(stdin);
    QString codes = in.readLine().trimmed();
    cvn::setSilentSignonCodes(codes);
    codes.fill(u' ');
}

// Signs off while the application and its cursor still exist (the broker belongs to the
// application object and would otherwise go last).
void disconnect()
{
    if (TZEDOvorod *broker = SharedBroker())
        broker->setConnected(false);
    cvn::setBusyCursorHooks({});
}

void centreOnScreen(QWidget &window)
{
    if (const QScreen *screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Scripted runs (the demo without a screen, the benchmark) learn when the window is
    // shown and have it closed after a while, through closing: the chart lock is released.
    bool autoCloseOk = false;
    const int autoCloseMs = qEnvironmentVariableIntValue("CORVANE_AUTOCLOSE_MS", &autoCloseOk);
    const bool scripted = autoCloseOk && autoCloseMs >= 0;
    cvn::installProgramServices(!scripted);
    // Found while the window is built and the record loads; the window's last step asks.
    cvn::startScreenReaderCheck();

    auto splash = std::make_unique<TfrmSplashCVN>(
        FileVersionValue(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion")));
    splash->adjustSize();
    centreOnScreen(*splash);
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane"));

    takeCodesFromStandardInput();
    // The encounter record of the run, made before the main form and kept to the end.
    TDSNData dsnData;
    TfrmCorvane main(cvn::makeServices(QCoreApplication::arguments()));
    TfrmCosign cosign(main.session(), &main);
    TfrmDSN dsn(
        dsnData,
        [&main](const QString &procedure, const QStringList &parameters) {
            return main.session().guardedCall(procedure, parameters);
        },
        &main);
    TBridgeCommentDlg bridge(main.session(), &main);
    main.setBridgeDialog(&bridge);
    main.setEncounterDialog(dsn, dsnData);
    main.setCosignDialog(cosign);
    splash.reset();

    if (main.startupEnded()) {
        disconnect();
        return 0;
    }

    if (scripted) {
        QTimer::singleShot(0, &main, [&main, autoCloseMs]() {
            std::fputs("corvane: main window shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(autoCloseMs, &main, &QWidget::close);
        });
        cvn::afterFirstPaint(&main, []() {
            std::fputs("corvane: main window painted\n", stdout);
            std::fflush(stdout);
        });
    }
    centreOnScreen(main);
    main.show();
    const int result = QApplication::exec();
    disconnect();
    return result;
}
