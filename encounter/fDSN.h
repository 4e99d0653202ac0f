// The service-connection dialog ("Service Connection"), created at program start and reused
// for every completion: the patient's rated disabilities on the left, the "Visit Related To"
// questions on the right. The completion step prepares it with initialize, shows it only when
// a question applies (SCConditions().AskAny), and shows it again until it ends with OK or
// Cancel (showUntilAnswered).
#pragma once

#include "encounter/dsndata.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TfraVisitRelated;
class TQN508AccessibilityManager;

class TfrmDSN : public QDialog
{
    Q_OBJECT

public:
    // The modal results of the dialog.
    enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4 };

    // DSNData is the run's encounter record; call is the handlers' guarded server call.
    TfrmDSN(TDSNData &DSNData, cvn::EncounterGuardedCall call, QWidget *parent = nullptr);

    // Reads the disabilities ("QXWDSN SCDIS") and which questions apply ("QXWDSN SCSEL") and
    // sets the boxes from the stored answers. False when a server call failed (it has been
    // shown): nothing is known about the questions then, and the completion must not go on.
    bool initialize(const QString &PtId, const QString &EncDt, const QString &EncLoc);

    // The conditions built by the last initialize.
    const TSCConditions &SCConditions() const { return m_conditions; }

    // Shows the dialog modally until it ends with OK (true) or Cancel (false); a missing
    // answer ends a showing with Retry and the dialog is shown again.
    bool showUntilAnswered();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Closing by other means than the buttons (the window manager) counts as Cancel.
    void reject() override;

private:
    void btnOKClick();
    void FormShow();
    void memSvcConnEnter();

    TDSNData &m_data;
    cvn::EncounterGuardedCall m_call;
    TSCConditions m_conditions;

    QWidget *pnlForm = nullptr;
    QPlainTextEdit *memSvcConn = nullptr;
    QWidget *pnlVisit = nullptr;
    TfraVisitRelated *fraVisitRelated = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TQN508AccessibilityManager *amDSN = nullptr;
};
