/*
 * Runs a modal countdown that ends either with the user continuing or with the count at zero. Run
 * brings the owner forward, opens the dialog and returns the answer. Each timer tick advances
 * m_countdown, which holds the count, the next interval and whether the user continued; the
 * widgets only display it.
 */
#include "app/shell/fTimeout.h"

#include "common/formscaling.h"
#include "controls/qn508accessibilitymanager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTimeout::TfrmTimeout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , lblIdle(new QLabel(QStringLiteral("Tessel CVN has been idle and will close!"), this))
    , lblPress(new QLabel(QStringLiteral("Press the button to continue working with CVN."), this))
    , lblCount(new QLabel(this))
    , cmdContinue(new QPushButton(QStringLiteral("Don't Close CVN"), this))
    , timCountDown(new QTimer(this))
{
    setObjectName(QStringLiteral("frmTimeout"));
    setWindowTitle(QStringLiteral("CVN Timeout"));
    lblIdle->setObjectName(QStringLiteral("lblIdle"));
    QFont bold = lblIdle->font();
    bold.setBold(true);
    lblIdle->setFont(bold);
    lblPress->setObjectName(QStringLiteral("lblPress"));
    lblCount->setObjectName(QStringLiteral("lblCount"));
    QFont big = lblCount->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    lblCount->setFont(big);
    lblCount->setAlignment(Qt::AlignCenter);
    lblCount->setText(m_countdown.countText());
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);
    timCountDown->setObjectName(QStringLiteral("timCountDown"));
    // The texts are read as they stand; the bare counter says what it counts.
    m_access = new TQN508AccessibilityManager(this);
    // The name is composed from the label's current text, so it follows the count without a copy
    // of its own.
    m_access->setValueName(lblCount, [this]() {
        return cvn::spokenValue(QStringLiteral("Seconds before closing:"), lblCount->text());
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblIdle, 0, Qt::AlignCenter);
    layout->addWidget(lblPress, 0, Qt::AlignCenter);
    layout->addWidget(lblCount);
    layout->addWidget(cmdContinue, 0, Qt::AlignCenter);
    resize(320, 170);

    // Escape rejects the dialog, which is the continue button's action too.
    connect(cmdContinue, &QPushButton::clicked, this, &QDialog::reject);
    // Button and Escape both arrive here through reject(). The count is checked so that a
    // dismissal at zero can no longer count as continuing.
    connect(this, &QDialog::rejected, this, [this]() {
        if (m_countdown.count() > 0)
            m_countdown.pressContinue();
    });
    connect(timCountDown, &QTimer::timeout, this, &TfrmTimeout::timCountDownTimer);
    // The timer starts here, but its ticks are handled only once exec() runs the event loop.
    timCountDown->start(static_cast<int>(m_countdown.interval()));
}

void TfrmTimeout::timCountDownTimer()
{
    const cvn::TimeoutCountdown::Tick tick = m_countdown.tick();
    if (tick.beep)
        QApplication::beep();
    // The text is set before the refresh because the spoken name is read from this label.
    lblCount->setText(m_countdown.countText());
    m_access->refresh();
    if (tick.finished) {
        // The timer repeats, so it must be stopped before closing. accept() does not emit
        // rejected, so running out is not recorded as continuing.
        timCountDown->stop();
        accept();
        return;
    }
    // Starting a running QTimer again replaces its interval, which lets the first tick change the
    // pace for the rest.
    timCountDown->start(static_cast<int>(tick.nextInterval));
}

bool TfrmTimeout::Run(QWidget *owner)
{
    if (owner) {
        QWidget *window = owner->window();
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
    QApplication::beep();
    TfrmTimeout dialog(owner);
    FitAlignedFormToFont(&dialog);
    dialog.exec();
    // The answer comes from the countdown's state and not from exec(), since continuing is a
    // rejection in dialog terms.
    return dialog.continued();
}
