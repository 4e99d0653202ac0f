// The "Utilities" page: the record-unlock utility (clinic reports join it later). A user
// releases the chart lock of a patient whose record was left locked: btnUnlock lists the
// locked records, btnUnlockRec releases the chosen one.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class TQXComboBox;

namespace cvn {
class VisitSession;
}

class TfraUtilities : public QWidget
{
    Q_OBJECT

public:
    explicit TfraUtilities(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    void btnUnlockClick();
    void btnUnlockRecClick();
    void qxbxPTlUEnter();

    cvn::VisitSession &m_session;
    QLabel *lblUnlock = nullptr;
    QPushButton *btnUnlock = nullptr;
    QFrame *pnlPtLookUp = nullptr;
    TQXComboBox *qxbxPTlU = nullptr;
    QPushButton *btnUnlockRec = nullptr;
    QPushButton *btnCancelUnlock = nullptr;
};
