#include "app/reports/fraUtilities.h"

#include "app/reports/unlockrecord.h"
#include "app/shell/visitsession.h"
#include "controls/qxcombobox.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfraUtilities::TfraUtilities(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsSTAT"));
    lblUnlock = new QLabel(QStringLiteral("Unlock Record:"), this);
    lblUnlock->setObjectName(QStringLiteral("lblUnlock"));
    lblUnlock->setGeometry(12, 14, 100, 22);
    btnUnlock = new QPushButton(QStringLiteral("U&nlock"), this);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnUnlock->setGeometry(114, 12, 80, 26);

    pnlPtLookUp = new QFrame(this);
    pnlPtLookUp->setObjectName(QStringLiteral("pnlPtLookUp"));
    pnlPtLookUp->setFrameShape(QFrame::StyledPanel);
    pnlPtLookUp->setGeometry(12, 46, 380, 250);
    auto *lblList = new QLabel(QStringLiteral("Anticoagulation Clinic Patient List:"), pnlPtLookUp);
    lblList->setObjectName(QStringLiteral("lblPtList"));
    lblList->setGeometry(8, 6, 240, 20);
    auto *lblSsn = new QLabel(QStringLiteral("Last 4 SSN"), pnlPtLookUp);
    lblSsn->setObjectName(QStringLiteral("lblLast4"));
    lblSsn->setGeometry(250, 6, 100, 20);
    qxbxPTlU = new TQXComboBox(pnlPtLookUp);
    qxbxPTlU->setObjectName(QStringLiteral("qxbxPTlU"));
    qxbxPTlU->setStyle(TQXComboBox::Simple);
    qxbxPTlU->setPieces(QStringLiteral("2,3"));
    qxbxPTlU->setTabPositions(QStringLiteral("5,45"));
    qxbxPTlU->setSorted(true);
    qxbxPTlU->setCaption(cvn::lockedPatientListCaption());
    qxbxPTlU->setGeometry(8, 28, 360, 180);
    btnUnlockRec = new QPushButton(QStringLiteral("&Unlock"), pnlPtLookUp);
    btnUnlockRec->setObjectName(QStringLiteral("btnUnlockRec"));
    btnUnlockRec->setGeometry(200, 214, 80, 26);
    btnCancelUnlock = new QPushButton(QStringLiteral("&Cancel"), pnlPtLookUp);
    btnCancelUnlock->setObjectName(QStringLiteral("btnCancelUnlock"));
    btnCancelUnlock->setGeometry(288, 214, 80, 26);
    pnlPtLookUp->hide();

    connect(btnUnlock, &QPushButton::clicked, this, &TfraUtilities::btnUnlockClick);
    connect(btnUnlockRec, &QPushButton::clicked, this, &TfraUtilities::btnUnlockRecClick);
    connect(btnCancelUnlock, &QPushButton::clicked, pnlPtLookUp, &QWidget::hide);
    connect(qxbxPTlU, &TQXComboBox::enter, this, &TfraUtilities::qxbxPTlUEnter);
}

void TfraUtilities::btnUnlockClick()
{
    const std::optional<QStringList> locked = m_session.guardedCall(QStringLiteral("QXKT1 GETPT"));
    if (!locked)
        return;
    qxbxPTlU->items().assign(cvn::parseLockedPatients(*locked));
    pnlPtLookUp->show();
    qxbxPTlU->editBox()->setFocus(Qt::OtherFocusReason);
}

void TfraUtilities::qxbxPTlUEnter()
{
    if (qxbxPTlU->itemIndex() < 0 && qxbxPTlU->items().count() > 0)
        qxbxPTlU->setItemIndex(0);
    m_session.speak(cvn::lockedPatientListSpokenHint());
}

void TfraUtilities::btnUnlockRecClick()
{
    // Without a chosen patient there is nothing to release; the panel stays open.
    const int index = qxbxPTlU->itemIndex();
    const std::optional<QString> parameter =
        cvn::unlockParameterFor(index >= 0 ? qxbxPTlU->items().strings(index) : QString());
    if (!parameter)
        return;
    // A failed release keeps the list open, so the user sees the chart is still listed.
    if (!m_session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {*parameter}))
        return;
    pnlPtLookUp->hide();
}
