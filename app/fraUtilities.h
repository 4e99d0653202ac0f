// The "Utilities" page: the record-unlock utility (clinic reports join it later). A user
// releases the chart lock of a patient whose record was left locked: btnUnlock lists the
// locked records, btnUnlockRec releases the chosen one.
#pragma once

#include "app/appmessage.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class TQXComboBox;

class TfraUtilities : public QWidget
{
    Q_OBJECT

public:
    explicit TfraUtilities(QWidget *parent = nullptr);

    // The procedure call of the locked-record list and the unlock.
    void setProcedureCall(cvn::ProcedureCall call) { m_call = std::move(call); }
    // What a screen reader says on entering the list (nothing without one).
    void setSpeaker(std::function<void(const QString &)> speak) { m_speak = std::move(speak); }

    QLabel *lblUnlock = nullptr;
    QPushButton *btnUnlock = nullptr;
    QFrame *pnlPtLookUp = nullptr;
    TQXComboBox *qxbxPTlU = nullptr;
    QPushButton *btnUnlockRec = nullptr;
    QPushButton *btnCancelUnlock = nullptr;

private:
    void btnUnlockClick();
    void btnUnlockRecClick();
    void qxbxPTlUEnter();

    cvn::ProcedureCall m_call;
    std::function<void(const QString &)> m_speak;
};
