// The weekly dosing area of the new flow sheet entry: the pill strength, the tablets and
// milligrams of each weekday with their weekly totals, and the buttons that change the
// schedule for this visit.
#pragma once

#include "app/visit/visitdisplay.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraDosing : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDosing(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The record load's part: the last visit's schedule (or the suggested one).
    void showDosing(const cvn::DosingDisplay &dosing);
    // A new patient: the pill strength marked as a field to fill, no weekly total recorded.
    void markNewPatientFields();
    // The weekly milligram total as the entry panel copies it.
    QString weeklyMilligramsText() const;

Q_SIGNALS:
    // The weekly milligram total changed.
    void weeklyTotalChanged(const QString &text);

private:
    cvn::VisitSession &m_session;

    QComboBox *cboPS = nullptr;
    QCheckBox *ckbTWD = nullptr;
    QLabel *lblAM = nullptr;
    QGroupBox *gbxDailyDosing = nullptr;
    QList<QLineEdit *> m_tabletEdits; // edtCTSun .. edtCTSat
    QList<QLineEdit *> m_mgEdits; // edtCMSun .. edtCMSat
    QLineEdit *edtTotT = nullptr;
    QLineEdit *edtTotM = nullptr;
    QPushButton *btnDD = nullptr;
    QPushButton *btnCanDose = nullptr;
};
