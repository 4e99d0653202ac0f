// The "Complications" page of the visit: major and minor bleeds, a thrombotic event, the
// date and comment of the complication, and its two filings (alone, or with the visit).
#pragma once

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraComplications : public QWidget
{
    Q_OBJECT

public:
    explicit TfraComplications(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;

    QList<QCheckBox *> m_majorBleeds; // ckbMCDeath .. ckbMCother
    QCheckBox *ckbMinorC = nullptr;
    QPlainTextEdit *memMinorC = nullptr;
    QCheckBox *ckbTT = nullptr;
    QDateEdit *dtpComp = nullptr;
    QCheckBox *ckbCC = nullptr;
    QGroupBox *gbxComments = nullptr;
    QPlainTextEdit *memMCother = nullptr;
    QPushButton *btnFileC = nullptr;
    QPushButton *btnCCom = nullptr;
    QPushButton *btnXComp = nullptr;
    QLabel *lblARTReminder = nullptr;
};
