// The call-log viewer: the recent logged calls, one at a time, newest first, with the number
// of calls kept and a relative timing of a standard call. Esc (released) or Close closes it.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QLineEdit;
class QTextEdit;
class TQN508StaticText;

class TfrmBroker : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBroker(QWidget *owner = nullptr);

    // Shows the newest entry (the retained index is the last one).
    void showNewest();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Esc on its way down is swallowed and closes the form on its way up.
    bool escapeKey(QKeyEvent *event);
    void cmdPrevClick();
    void cmdNextClick();
    void btnRLTClick();
    void loadCurrent();

    QFrame *pnlTop;
    QLabel *lblMaxCalls;
    QSpinBox *udMax;
    QLineEdit *txtMaxCalls;
    TQN508StaticText *lblCallID;
    QPushButton *btnRLT;
    QPushButton *cmdPrev;
    QPushButton *cmdNext;
    QTextEdit *memData;
    QFrame *pnlBottom;
    QPushButton *btnClose;

    int m_retained = -1;
    int m_current = -1;
};

// Shows the call-log viewer modally over owner.
void ShowCallLog(QWidget *owner = nullptr);

namespace cvn {

// Puts the program's windows behind the call layer: the "Connect To" server list for a
// command line that names no server or port.
void installCallLayerWindows();

} // namespace cvn
