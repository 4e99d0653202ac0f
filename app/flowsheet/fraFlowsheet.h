// The "Flowsheet" page tsFlow: the patient's past visits in the grid stgAC, oldest first
// with the newest in view, and beside it the comments or complications of the selected
// entry. The record load hands the page the flowsheet it read (showFlowsheet); the page
// owns the grid's handlers and the messages of showing and leaving it.
//
// Edit mode (btnEdit) lets the clinician correct or delete a past entry: selecting a row
// opens it in gbxEdit, OK sends the corrected entry with "QXKT1 LOG" on the broker directly
// and shows it in the grid; Cancel leaves the entry as it was.
#pragma once

#include "app/flowsheet/flowsheetdata.h"
#include "app/shell/visitsession.h"

#include <QDate>
#include <QPalette>
#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableView;

namespace cvn {
class FlowsheetModel;
} // namespace cvn

class TfraFlowsheet : public QWidget
{
    Q_OBJECT

public:
    explicit TfraFlowsheet(cvn::VisitSession &session, QWidget *parent = nullptr);

    // Fills the grid with every entry in one step and scrolls the newest into view.
    void showFlowsheet(const cvn::FlowsheetData &entries);
    const cvn::FlowsheetData &flowsheet() const { return m_data; }

    // A patient being added has no flowsheet: the comment box is hidden.
    void presentNewPatient();

    // Whether a change of the daily dosing waits for OK or Cancel (btnDD reads "&OK" on the
    // Enter Information page); the page may not be left meanwhile.
    void setDailyDosingPending(std::function<bool()> pending);

    // How "QXKT1 LOG" reaches the server: on the broker directly, outside the call log.
    void setLogCall(cvn::VisitSession::ParamsCall call);

Q_SIGNALS:
    // Leaving the page was refused: the window shows tsFlow again.
    void showTabRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QGroupBox *buildEditGroup();
    void stgACSelectCell(const QModelIndex &current);
    void stgACOpenCell(const QModelIndex &index);
    void tsFlowShow();
    void tsFlowExit();

    bool inEditMode() const;
    void btnEditClick();
    void setEditMode(bool on);
    void openEntry(int entry);
    void btnEditOKClick();
    bool commitEntry();
    void btnEditCanClick();
    void closeEditGroup();
    void ckbEditDelClick();
    void showSelection(const QModelIndex &current);

    struct EditFields
    {
        QDate date;
        QString inr;
        QString notice;
        QString weeklyDose;
        QString comments;
    };
    EditFields editFields() const;
    void setEditFields(const EditFields &fields);

    cvn::VisitSession &m_session;
    cvn::FlowsheetData m_data;
    std::function<bool()> m_dailyDosingPending;
    cvn::FlowsheetModel *m_model = nullptr;
    QLabel *lblACAct = nullptr;
    QTableView *stgAC = nullptr;
    QScrollArea *sbxComm = nullptr;
    QLabel *lblFS = nullptr;
    QPlainTextEdit *memComm = nullptr;
    QPushButton *btnEdit = nullptr;

    cvn::VisitSession::ParamsCall m_logCall;
    // The entry open in gbxEdit (-1: none), its INR date as received and the comment line
    // set aside to come back last.
    int m_editEntry = -1;
    QString m_editInrDate;
    QString m_setAside;
    bool m_commentsShown = true;
    QPalette m_gridPalette;
    QPalette m_captionPalette;

    QGroupBox *gbxEdit = nullptr;
    QDateEdit *dtpEdit = nullptr;
    QLineEdit *edtEditINR = nullptr;
    QLineEdit *edtPN = nullptr;
    QLineEdit *edtTWD = nullptr;
    QPlainTextEdit *memEDIT = nullptr;
    QLabel *lblEditDuz = nullptr;
    QCheckBox *ckbEditDel = nullptr;
    QCheckBox *ckbEditCompR = nullptr;
    QPushButton *btnEditOK = nullptr;
    QPushButton *btnEditCan = nullptr;
};
