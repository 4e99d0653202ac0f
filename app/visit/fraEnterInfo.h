// The "Enter Information" page: the inner page control pcInfo with the outside-lab entry,
// the new flow sheet entry (entry panel and weekly dosing), complications and the hidden
// page shown once an entry is complete. It owns the INR entry: the outside lab with its
// key rules, checks and questions, the entry panel's accept, cancel, "Clear INR" and
// missed appointment; its effects on the header and the Exit page go out as signals.
#pragma once

#include "app/visit/inrentry.h"
#include "app/visit/visitdisplay.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TQN508AccessibilityManager;
class TQN508StaticText;
class TfraComplications;
class TfraDosing;

namespace cvn {
class VisitSession;
struct FileVisitForm;
} // namespace cvn

class TfraEnterInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TfraEnterInfo(cvn::VisitSession &session, QWidget *parent = nullptr);

    // EntryComplete: "Flow Sheet Entry Complete!", a page without a tab of its own.
    enum class Page { OutsideLab, NewEntry, Complications, EntryComplete };
    void showPage(Page page);
    // The new entry's copies of the visit's INR, the note date and the weekly total, and
    // the page the visit starts on (the outside-lab page when an outside lab is set).
    void startEntry();

    // The record load's part: the newest entry's outside lab, the fee basis and standing
    // order dates, the last dosing, and an unfinished visit.
    void showOutsideLab(const QString &location, const QString &phone, const QString &fax);
    void showFeeBasis(int feeBasisCode, const QDate &expiration, const QDate &standingOrder);
    void showDosing(const cvn::DosingDisplay &dosing);
    // "Takes AM meds" on the dosing group, as the preferences' Apply says.
    void showMorningMeds(bool shown);
    void showEntryInProgress(const cvn::EntryInProgress &entry);
    // A new patient: the pill strength marked as a field to fill, no weekly total recorded.
    void markNewPatientFields();
    // The complications page, which the visit's completion and the shell read.
    TfraComplications *complications() const { return tsComplications; }
    // The dosing area of the new entry (strength, schedule, what is filed).
    TfraDosing &dosing() const { return *fraDosing; }
    // The page's part of what the visit completion reads: comments, patient notice, the
    // lab, the INR and HCT typed, the schedule and the complications.
    void fillVisit(cvn::FileVisitForm &form) const;

Q_SIGNALS:
    // An outside INR stands for the local draw (the Exit page unchecks "Order Local INR
    // draw").
    void inrOrderNotNeeded();
    // The visit is (or is no longer) recorded for a past INR.
    void historicalEntryChanged(bool historical);
    // An outside lab was accepted: the header colours the visit's INR against the goal.
    void outsideLabAccepted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildOutsideLab();
    void buildEntry();
    void wireOutsideLab();
    void wireEntry();
    void updateEntryCopies();
    // A page change by a handler of this page (the activation no longer picks the page).
    void navigate(Page page);
    bool filterKey(QLineEdit *edit, QKeyEvent *event) const;
    cvn::HeaderInr headerInr() const;
    void setHeaderInr(const cvn::HeaderInr &inr);
    void showHistoryQuestion(bool shown);

    void btnINRCloseClick();
    void btnYHxClick();
    void btnNHxClick();
    // The outside lab's cancel; false when the user kept the outside lab.
    bool btnCancelClick();
    void btnCloseClick();
    void btnCanEntClick();
    void btnNoINRClick();
    void btnMissedApptClick();
    void rbFeeClick(int feeBasisCode);

    // Once the user or a handler has chosen a page of pcInfo, activating the window leaves
    // it there.
    bool m_pageChosen = false;
    bool m_choosingStartPage = false;

    cvn::VisitSession &m_session;
    QTabWidget *pcInfo = nullptr;
    QWidget *tsOLD = nullptr;
    QWidget *tsNewFSEntry = nullptr;
    TfraComplications *tsComplications = nullptr;
    TfraDosing *fraDosing = nullptr;
    QWidget *tsHidden = nullptr;
    QLabel *lblEntryComplete = nullptr;

    // Outside lab.
    QGroupBox *gbxINREnter = nullptr;
    QLineEdit *edtNewInr = nullptr;
    QDateEdit *dtpINR = nullptr;
    QLineEdit *edtLoc = nullptr;
    QLineEdit *edtLPhone = nullptr;
    QLineEdit *edtLFax = nullptr;
    QLineEdit *edtNewHCT = nullptr;
    QPushButton *btnINRClose = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblHistory = nullptr;
    QPushButton *btnYHx = nullptr;
    QPushButton *btnNHx = nullptr;
    QFrame *pnlFee = nullptr;
    QRadioButton *rbFeeNo = nullptr;
    QRadioButton *rbFeePrim = nullptr;
    QRadioButton *rbFeeSec = nullptr;
    QLabel *lblexp = nullptr;
    QDateEdit *dtpExp = nullptr;
    QLabel *lblStandingOrderExp = nullptr;
    QDateEdit *dtpLAB = nullptr;

    // Entry panel.
    QFrame *pnlNComm = nullptr;
    QLabel *lblFSentry = nullptr;
    TQN508AccessibilityManager *m_access = nullptr;
    TQN508StaticText *lblNINRval = nullptr;
    TQN508StaticText *lblNidate = nullptr;
    TQN508StaticText *lblNdate = nullptr;
    TQN508StaticText *lblNTWDval = nullptr;
    QLineEdit *edtPtNote = nullptr;
    QPlainTextEdit *memNCom = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnCanEnt = nullptr;
    QPushButton *btnNEntry = nullptr;
    QPushButton *btnNoINR = nullptr;
    QPushButton *btnMissedAppt = nullptr;
};
