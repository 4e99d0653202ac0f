// The "Pt Preferences" page: the patient's standing information for the clinic in the group
// "Update Patient Information". Apply refreshes the header from it (also when the page is
// left); the discharge box, the draw-day restriction and the bridging comments act on the
// page and, through the window, on the header and the Exit page; Save/Exit asks the window
// to file the heading and end the program.
#pragma once

#include "app/record/recorddisplay.h"

#include <QPointer>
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
class TBridgeCommentDlg;

namespace cvn {
class VisitSession;
struct ApplyResult;
struct HeadingInputs;
} // namespace cvn

class TfraPreferences : public QWidget
{
    Q_OBJECT

public:
    explicit TfraPreferences(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The record load's part: every control of the page from the stored preferences.
    void showPreferences(const cvn::PreferencesDisplay &preferences);
    // A new patient: the fields to fill marked yellow with "* ", standard complexity.
    void markNewPatientFields();
    // The bridging dialog, created after the window (until then the boxes open nothing).
    void setBridgeDialog(TBridgeCommentDlg *dialog);

    // Apply (btnCUpdate): the flags of the heading and the header's texts.
    void Apply();
    // The load applies when a permission or morning medication is stored or people are listed.
    bool loadWantsApply() const;
    // The preferences' part of the heading.
    void fillHeading(cvn::HeadingInputs &in) const;
    // "Include in Note?" beside the risks.
    bool includeRisksInNote() const;
    bool discharged() const;

    // A discharge note was filed: "d/c from clinic" is checked, with what that changes.
    void markDischarged();
Q_SIGNALS:
    // Apply's result for the header and the dosing group.
    void applied(const cvn::ApplyResult &result);
    // "d/c from clinic" checked or unchecked.
    void dischargeChanged(bool discharged);
    // The no-draw days accepted (their caption for the Exit page) or cancelled (empty).
    void noDrawDaysChanged(const QString &caption);
    // Save/Exit was confirmed and applied: the window files the heading and ends the program.
    void saveExitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void wire();
    void ckbPmsgClick();
    void ckbDCClick();
    void showDischarge(bool discharged);
    void leftRequiredField(QObject *field);
    void ckbRestrictClick();
    void dayBoxChanged();
    void btnROKClick();
    void btnRCanClick();
    void ckbBridgingClick();
    void ckbBridgeCommentsClick();
    void btnSExitClick();
    bool quiet() const;

    void buildBackground(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle);
    void buildStanding(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle);
    void buildRestrictions(QWidget *group);
    void showComplexity(int level);

    cvn::VisitSession &m_session;
    QPointer<TBridgeCommentDlg> m_bridgeDialog;
    bool m_specialChanged = false;
    bool m_risksChanged = false;
    bool m_peopleChanged = false;
    bool m_inFieldCheck = false;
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
