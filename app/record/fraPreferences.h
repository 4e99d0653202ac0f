// The "Pt Preferences" page: the patient's standing information for the clinic in the group
// "Update Patient Information" (filled with the record load; Apply and Save/Exit come with
// the preferences filing).
#pragma once

#include "app/record/recorddisplay.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace cvn {
class VisitSession;
}

class TfraPreferences : public QWidget
{
    Q_OBJECT

public:
    explicit TfraPreferences(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The record load's part: every control of the page from the stored preferences.
    void showPreferences(const cvn::PreferencesDisplay &preferences);
    // A new patient: the fields to fill marked yellow with "* ", standard complexity.
    void markNewPatientFields();

private:
    void buildBackground(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle);
    void buildStanding(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle);
    void buildRestrictions(QWidget *group);
    void showComplexity(int level);

    cvn::VisitSession &m_session;
    QGroupBox *gbxUpdate = nullptr;

    QPlainTextEdit *memSpInE = nullptr;
    QPlainTextEdit *memRisk = nullptr;
    QCheckBox *ckbIncludeRisksInNote = nullptr;
    QCheckBox *ckbMsg = nullptr;
    QCheckBox *ckbPmsg = nullptr;
    QPlainTextEdit *memPeople = nullptr;

    QLineEdit *edtDur = nullptr;
    QLineEdit *edtSDate = nullptr;
    QLineEdit *edtODate = nullptr;
    QLabel *lblStop = nullptr;
    QLineEdit *edtStop = nullptr;
    QCheckBox *ckbNoStop = nullptr;
    QCheckBox *ckbAMmeds = nullptr;
    QFrame *pnlLevelOfComplexity = nullptr;
    QRadioButton *rbComp = nullptr;
    QRadioButton *rbStand = nullptr;
    QCheckBox *ckbSA = nullptr;
    QCheckBox *ckbDC = nullptr;

    QCheckBox *ckbRestrict = nullptr;
    QFrame *pnlRestrict = nullptr;
    QCheckBox *ckbRM = nullptr;
    QCheckBox *ckbRT = nullptr;
    QCheckBox *ckbRW = nullptr;
    QCheckBox *ckbRTh = nullptr;
    QCheckBox *ckbRF = nullptr;
    QPushButton *btnROK = nullptr;
    QPushButton *btnRCan = nullptr;
    QCheckBox *ckbBridging = nullptr;
    QCheckBox *ckbBridgeComments = nullptr;
    QPushButton *btnCUpdate = nullptr;
    QPushButton *btnSExit = nullptr;
};
