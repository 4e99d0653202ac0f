// The "Flowsheet" page tsFlow: the patient's past visits in the grid stgAC, oldest first
// with the newest in view, and beside it the comments or complications of the selected
// entry. The record load hands the page the flowsheet it read (showFlowsheet); the page
// owns the grid's handlers and the messages of showing and leaving it.
#pragma once

#include "app/flowsheet/flowsheetdata.h"

#include <QWidget>

#include <functional>

class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableView;

namespace cvn {
class FlowsheetModel;
class VisitSession;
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

Q_SIGNALS:
    // Leaving the page was refused: the window shows tsFlow again.
    void showTabRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void stgACSelectCell(const QModelIndex &current);
    void tsFlowShow();
    void tsFlowExit();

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
};
