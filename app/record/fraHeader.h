// The header panel of the main window (pnlTop): the patient's name and SSN, the INR the
// visit is about (pnlINR), the primary indication with its code, the INR goal range with its
// "Set Other Goal Range" group (shown in place of the contact group), the clinic, the
// official contact information and the patient's flags (complexity, message permissions,
// signed agreement, incomplete entry). It owns its choices: choosing a clinic loads the
// clinic's parameters, choosing an indication sets its code (or opens the diagnosis
// lookup for "Other"), the goal range follows what the user types, and leaving a box that
// needs a value sends the focus back with a message.
#pragma once

#include "app/record/clinics.h"
#include "app/record/recorddisplay.h"
#include "app/shell/startupresults.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQN508AccessibilityManager;
class TQN508StaticText;
class TQXComboBox;

namespace cvn {
class VisitSession;
struct ApplyResult;
struct HeadingInputs;
} // namespace cvn

class TfraHeader : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 204;

    explicit TfraHeader(cvn::VisitSession &session, QWidget *parent = nullptr);
    ~TfraHeader() override;

    // The diagnosis lookup for the indication "Other": code ^ text, empty when cancelled.
    // Unset, the lexicon lookup dialog asks the server.
    void setDiagnosisLookup(std::function<QString()> lookup) { m_lookUp = std::move(lookup); }

    // Start-up's steps.
    void showPatient(const cvn::PatientLine &patient);
    void applyClinics(const cvn::ClinicList &clinics);
    void applySiteLoad(const cvn::SiteLoad &load);

    // The record load's part: the contact group, and the flags (complexity, message
    // permissions, signed agreement, incomplete entry).
    void showContact(const cvn::ContactDisplay &contact);
    void showFlags(const cvn::HeaderFlags &flags);
    // Apply on the preferences page: permissions, complexity, agreement and people.
    void showAppliedPreferences(const cvn::ApplyResult &applied);
    // The goal and the indication with its code, for the heading.
    void fillHeading(cvn::HeadingInputs &in) const;
    // "d/c from clinic" checked ("Inactive Patient" shown) or unchecked (hidden).
    void showDischarge(bool discharged);
    // The record's goal range and indication (line 4 of the anticoagulation record): the goal
    // box's text, the indication chosen as typed (its code from the item, else the record's).
    void showRecordChoices(const QString &goalRange, const QString &indicationText,
                           const QString &indicationCode);
    // A new patient: the indication, goal and clinic marked as fields to fill.
    void markNewPatientFields();
    // ColourLastINR: the Last INR panel against the goal.
    void colourLastInr();
    // The visit is recorded for a past INR: the panel reads "Old INR:" (else "Last INR:").
    void showHistoricalInr(bool historical);

    // What cbxSite shows (empty: no clinic chosen), and the focus back to it.
    QString clinicText() const;
    void focusClinic();
    // The focus to cbxIndic (an indication must be chosen).
    void focusIndication();

    // The static texts and read-only displays become tab stops (for a screen reader).
    void setStaticTextTabStops();

Q_SIGNALS:
    // A click in one of the boxes: the window leaves stay-on-top.
    void userClicked();
    // The chosen clinic has no parameters: the program ends (through closing).
    void endProgramRequested();
    // A clinic's parameters were loaded (start-up or a clinic change): the pages that follow
    // them update.
    void siteParametersApplied();
    // The user changed the goal range: figures computed for the stored goal are dimmed.
    void goalRangeChanged();
    // A new patient's clinic change set the pill strength in force (PillStrength) again.
    void pillStrengthReset();
    // The code of the chosen indication (edtICD9) changed.
    void indicationCodeChanged(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // The spoken names of the header's controls.
    void nameControls();
    void wireChoices();
    QList<QObject *> watchedFields() const;
    void showVisitInr();
    void cbxSiteChange();
    void cbxIndicChange();
    // The indication change of the item shown (also while the record loads).
    void chooseIndication();
    void cbxINRGoalChange();
    void cbxINRGoalActivated(int index);
    void openOtherRange();
    void btnNGOKClick();
    void btnNGCloseClick();
    void leftField(QWidget *field);
    void checkLeftField(QWidget *field);
    void appFocusChanged(QWidget *old, QWidget *now);
    bool quiet() const;

    cvn::VisitSession &m_session;
    std::function<QString()> m_lookUp;
    QString lookUpOtherDiagnosis();
    bool m_inLeaveCheck = false;
    // The clinic item shown before a change, put back when the change fails.
    int m_shownClinic = -1;

    TQN508AccessibilityManager *m_access = nullptr;
    TQN508StaticText *lblPname = nullptr;
    TQN508StaticText *lblSSN = nullptr;
    QLabel *lblComplex = nullptr;
    QFrame *pnlINR = nullptr;
    QLabel *lblLastINR = nullptr;
    TQN508StaticText *lblINRval = nullptr;
    TQN508StaticText *lblINRdt = nullptr;

    TQN508StaticText *lblSign = nullptr;
    QLabel *lblTemp = nullptr;
    TQN508StaticText *lblMSG = nullptr;
    QFrame *sbxPMsg = nullptr;
    TQN508StaticText *lblPMsg = nullptr;

    QLabel *lblAutoPrimIndicCap = nullptr;
    TQN508StaticText *lblAutoPrimIndic = nullptr;
    QLabel *lblAutoSecIndicCap = nullptr;
    TQN508StaticText *lblAutoSecIndic = nullptr;
    QLabel *lblIndication = nullptr;
    TQXComboBox *cbxIndic = nullptr;
    QLabel *lblICD9 = nullptr;
    QLineEdit *edtICD9 = nullptr;

    QLabel *lblGoal = nullptr;
    QComboBox *cbxINRGoal = nullptr;
    QGroupBox *gbxINRset = nullptr;
    QLineEdit *edtMin = nullptr;
    QLineEdit *edtMax = nullptr;
    QPushButton *btnNGOK = nullptr;
    QPushButton *btnNGClose = nullptr;
    QGroupBox *gbxContactInfo = nullptr;
    TQN508StaticText *lblSadr1 = nullptr;
    TQN508StaticText *lblSadr2 = nullptr;
    TQN508StaticText *lblSadr3 = nullptr;
    TQN508StaticText *lblCSZ = nullptr;
    TQN508StaticText *lblHfone = nullptr;
    TQN508StaticText *lblWfone = nullptr;

    QLabel *lblSite = nullptr;
    TQXComboBox *cbxSite = nullptr;
};
