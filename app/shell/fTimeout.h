// The countdown before the idle program closes: the user has 24 seconds to keep working.
#pragma once

#include "app/shell/inactivity.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class TQN508AccessibilityManager;

class TfrmTimeout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTimeout(QWidget *parent = nullptr);

    // Shows the dialog modally (scaled to the application font); true when the user
    // pressed "Don't Close CVN".
    static bool Run(QWidget *owner);

    bool continued() const { return m_countdown.continued(); }
    int count() const { return m_countdown.count(); }

    QLabel *lblIdle;
    QLabel *lblPress;
    QLabel *lblCount;
    QPushButton *cmdContinue;
    QTimer *timCountDown;

    // One tick of timCountDown (also what the timer runs).
    void timCountDownTimer();

private:
    cvn::TimeoutCountdown m_countdown;
    TQN508AccessibilityManager *m_access = nullptr;
};
