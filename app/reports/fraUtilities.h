// The "Utilities" page: the three clinic reports (percent in goal, the 45-day clinic load,
// patients lost to follow-up) for the clinic chosen in the header when a report runs, each
// printable or saved as PDF, and the record-unlock utility, with which a user releases the
// chart lock of a patient whose record was left locked.
#pragma once

#include "app/letters/documentoutput.h"
#include "app/reports/clinicreports.h"

#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class TQN508StaticText;
class TQXComboBox;

namespace cvn {
class VisitSession;
}

class TfraUtilities : public QWidget
{
    Q_OBJECT

public:
    explicit TfraUtilities(cvn::VisitSession &session, QWidget *parent = nullptr);

    // Where a report's PDF goes instead of a file dialog (tests).
    void setPdfFilePicker(cvn::DocumentOutput::PdfFilePicker picker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildReports();
    void buildResults();
    void btnXPCClick();
    void btnTWeekClick();
    void btnLostClick();
    void printPercentReport();
    void printListReport();
    void printReport(const cvn::ReportSnapshot &report);
    void applyHint(cvn::ReportHints::Event event);
    void showResultPanels(bool percent, bool list);
    cvn::ReportClinic chosenClinic() const;

    void btnUnlockClick();
    void btnUnlockRecClick();
    void qxbxPTlUEnter();

    cvn::VisitSession &m_session;

    QLabel *lblPercentInGoal = nullptr;
    QLineEdit *edtXDays = nullptr;
    QLabel *lblDays = nullptr;
    QPushButton *btnXPC = nullptr;
    QLabel *lbl45DayLoad = nullptr;
    QPushButton *btnTWeek = nullptr;
    QLabel *lblLTFQuery = nullptr;
    QLineEdit *edtLTF = nullptr;
    QLabel *lblLTFDays = nullptr;
    QPushButton *btnLost = nullptr;

    QScrollArea *sbxXPC = nullptr;
    QFrame *pnlPC = nullptr;
    TQN508StaticText *lblXPC = nullptr;
    QLabel *lblPtsNotAtGoal = nullptr;
    QPlainTextEdit *memXPC = nullptr;
    QPushButton *btnXPCPrint = nullptr;
    QFrame *pnlTWeek = nullptr;
    TQN508StaticText *lblBOX = nullptr;
    QPlainTextEdit *memTWeek = nullptr;
    QPushButton *btnTWeekPrint = nullptr;

    QLabel *pnlXPC = nullptr;
    QLabel *pnlCount = nullptr;
    QLabel *pnlLTF = nullptr;
    cvn::ReportHints m_hints;

    // What each result panel shows, as it ran, for its print button.
    std::optional<cvn::ReportSnapshot> m_percentReport;
    std::optional<cvn::ReportSnapshot> m_listReport;
    cvn::DocumentOutput m_output;

    QLabel *lblUnlock = nullptr;
    QPushButton *btnUnlock = nullptr;
    QFrame *pnlPtLookUp = nullptr;
    TQXComboBox *qxbxPTlU = nullptr;
    QPushButton *btnUnlockRec = nullptr;
    QPushButton *btnCancelUnlock = nullptr;
};
